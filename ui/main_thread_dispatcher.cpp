/*
 * A first-in, first-out queue of actions under one recursive lock, and a routine that finishes in
 * its first step.
 */
#include "ui/main_thread_dispatcher.h"

namespace orvia::uiframework {

void MainThreadActionQueue::Post(Action action) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  queue_.push_back(std::move(action));
}

void MainThreadActionQueue::Drain(engine::Component* host) {
  // An action must not wait for a thread that is posting here, because Post needs this lock until
  // the queue is empty.
  std::lock_guard<std::recursive_mutex> hold(lock_);
  while (!queue_.empty()) {
    // Off the queue before it runs: it runs once even if it throws.
    Action next = std::move(queue_.front());
    queue_.pop_front();
    next(host);
  }
}

void MainThreadActionQueue::Clear() {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  queue_.clear();
}

size_t MainThreadActionQueue::size() const {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return queue_.size();
}

engine::Routine RunActionOnce(std::function<void()> action) {
  action();
  co_return;
}

}  // namespace orvia::uiframework

#pragma once
// Main-thread queues: any thread posts work, and once per frame the queue's
// component runs everything posted, on the main thread, in posting order.
// The core library and the SDK layer each keep one (same behaviour, separate
// queues, different singleton policies).
//
// Enqueue is static and never touches the scene, so worker and SDK threads
// may call it at any time, even before the component exists:
//   OrviaGames::MainThreadDispatcher::Enqueue([] { ... });
// Instance() itself (which creates the component) belongs on the main thread.
#include <deque>
#include <functional>
#include <mutex>

#include "platform/routine.h"
#include "ui/orvia_games_singleton.h"
#include "ui/singleton.h"

namespace orvia::uiframework {

// Lock-guarded FIFO of "start this on the host" actions.
class MainThreadActionQueue {
 public:
  using Action = std::function<void(engine::Component* host)>;

  void Post(Action action);
  // Runs queued actions in order until the queue is empty. The lock is held
  // throughout: posts from other threads wait and land in the next drain,
  // while posts made by the actions themselves (same thread) run in this one.
  void Drain(engine::Component* host);
  void Clear();
  size_t size() const;

 private:
  mutable std::recursive_mutex lock_;
  std::deque<Action> queue_;
};

// One-step routine around a plain action.
engine::Routine RunActionOnce(std::function<void()> action);

template <class Self, template <class> class SingletonPolicy>
class MainThreadQueue : public SingletonPolicy<Self> {
 public:
  static void Enqueue(std::function<void()> action) {
    if (action) Enqueue(RunActionOnce(std::move(action)));
  }
  // The routine starts on the queue's component at the next drain, its first
  // step at once; it stops if the component is destroyed.
  static void Enqueue(engine::Routine routine) {
    if (!routine) return;
    auto held = std::make_shared<engine::Routine>(std::move(routine));
    Queue().Post([held](engine::Component* host) { engine::StartRoutine(host, std::move(*held)); });
  }

  static size_t PendingCount() { return Queue().size(); }

  void Update() override { Queue().Drain(this); }

 private:
  static MainThreadActionQueue& Queue() {
    // Never destroyed: SDK threads may still post while the process exits.
    static MainThreadActionQueue* queue = [] {
      auto* q = new MainThreadActionQueue();
      // A reset engine starts a new world; closures posted for the old one
      // would reach objects that no longer exist.
      engine::Engine::Instance().AddResetHook([q] { q->Clear(); });
      return q;
    }();
    return *queue;
  }
};

}  // namespace orvia::uiframework

namespace orvia {

// The core library's queue, under the locking singleton policy.
class MainThreadDispatcher final
    : public uiframework::MainThreadQueue<MainThreadDispatcher, SingletonComponent> {
 public:
  ORVIA_CLASS_NAME(MainThreadDispatcher)
  static std::string FullTypeName() { return "orvia::MainThreadDispatcher"; }
};

}  // namespace orvia

namespace OrviaGames {

// The SDK layer's queue (ads, native listeners, foreground re-show).
class MainThreadDispatcher final
    : public orvia::uiframework::MainThreadQueue<MainThreadDispatcher, Singleton::SingletonComponent> {
 public:
  ORVIA_CLASS_NAME(MainThreadDispatcher)
  static std::string FullTypeName() { return "OrviaGames::MainThreadDispatcher"; }
};

}  // namespace OrviaGames

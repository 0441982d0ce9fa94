/*
 * Adds and removes handlers by building a new list and swapping it in, and makes the tokens that
 * undo a subscription. A token holds the event's bare address, so Release first checks its weak
 * watch on alive_.
 */
#include "ui/fevent.h"

#include <algorithm>

namespace orvia::uiframework {

void FEventRegisterBase::AddEntry(Entry entry) {
  auto next = std::make_shared<HandlerList>();
  next->reserve(ListenerCount() + 1);
  if (_delegate) next->insert(next->end(), _delegate->begin(), _delegate->end());
  next->push_back(std::move(entry));
  _delegate = std::move(next);
}

void FEventRegisterBase::RemoveEntries(const CallbackId& id) {
  if (!_delegate) return;
  auto matches = [&](const Entry& e) { return e.id == id; };
  // Without a match the current list stays in place and nothing is copied.
  if (std::none_of(_delegate->begin(), _delegate->end(), matches)) return;
  auto next = std::make_shared<HandlerList>();
  for (const Entry& e : *_delegate)
    if (!matches(e)) next->push_back(e);
  // Back to null when the last listener leaves: keeps the idle broadcast a single test.
  if (next->empty())
    _delegate.reset();
  else
    _delegate = std::move(next);
}

std::shared_ptr<IRelease> FEventRegisterBase::SubscribeEntry(Entry entry) {
  // Must exist before the token takes its weak_ptr, or the token would count the event as dead
  // from the start.
  if (!alive_) alive_ = std::make_shared<const char>(0);
  AddEntry(entry);
  return std::make_shared<HandlerRemover>(this, std::move(entry), alive_);
}

void FEventRegisterBase::HandlerRemover::Release() {
  if (sourceAlive_.expired()) return;
  _soruce->RemoveEntries(_value.id);
}

}  // namespace orvia::uiframework

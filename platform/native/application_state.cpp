/*
 * Keeps a mutex-guarded list of weak listener references and fans focus changes out to them.
 * Registering a listener also hooks Dispatch into Application's focus listeners if it is not
 * hooked already, and each change then goes to a snapshot of the listeners still alive. Expired
 * entries are swept on dispatch, removal and counting, not on registration.
 */
#include "platform/native/application_state.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/application.h"
#include "platform/log.h"

namespace engine::native {

namespace {

struct State {
  std::mutex mutex;
  std::vector<std::weak_ptr<ApplicationStateListener>> listeners;
  // Id of our hook in Application; 0 means none was added.
  int focusHook = 0;
};

State& S() {
  static State s;
  return s;
}

void Dispatch(bool focused) {
  // Strong references keep each listener alive through its callback, even if its owner lets go
  // meanwhile.
  std::vector<std::shared_ptr<ApplicationStateListener>> live;
  {
    std::lock_guard<std::mutex> lock(S().mutex);
    std::erase_if(S().listeners, [](const auto& w) { return w.expired(); });
    for (auto& w : S().listeners)
      if (auto l = w.lock()) live.push_back(std::move(l));
  }
  // Outside the lock: a listener may set or remove listeners.
  for (auto& l : live) {
    // Caught per listener, so one that throws does not stop the later ones from hearing the
    // change.
    try {
      if (focused)
        l->onForeground();
      else
        l->onBackground();
    } catch (const std::exception& e) {
      Log::Error(std::string("ApplicationStateListener failed: ") + e.what());
    } catch (...) {
      Log::Error("ApplicationStateListener failed");
    }
  }
}

}  // namespace

void MyApplication::setStateListener(const std::shared_ptr<ApplicationStateListener>& listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> lock(S().mutex);
  // The application state is reset between tests: hook in again when ours is gone.
  if (!S().focusHook || !Application::HasFocusListener(S().focusHook))
    S().focusHook = Application::AddFocusListener(Dispatch);
  auto& v = S().listeners;
  // An expired entry locks to null and so cannot match the listener, which is non-null here.
  const bool known = std::any_of(v.begin(), v.end(), [&](const auto& w) { return w.lock() == listener; });
  if (!known) v.push_back(listener);
}

void MyApplication::removeStateListener(const ApplicationStateListener* listener) {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::erase_if(S().listeners, [&](const auto& w) {
    auto l = w.lock();
    return !l || l.get() == listener;
  });
}

size_t MyApplication::listenerCount() {
  std::lock_guard<std::mutex> lock(S().mutex);
  std::erase_if(S().listeners, [](const auto& w) { return w.expired(); });
  return S().listeners.size();
}

void MyApplication::Reset() {
  std::lock_guard<std::mutex> lock(S().mutex);
  S().listeners.clear();
  if (S().focusHook) Application::RemoveFocusListener(S().focusHook);
  // Back at 0, the next setStateListener hooks in again.
  S().focusHook = 0;
}

}  // namespace engine::native

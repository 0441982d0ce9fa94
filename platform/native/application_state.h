#pragma once
// The desktop's side of the app's native application class: who hears when
// the app comes back to the foreground (the ad splash re-show) or leaves it
// (the analytics' focus events).
//
// The events come from engine::Application::NotifyFocus, which the window
// backend raises on focus gained / restored (foreground) and focus lost /
// minimised (background); repeated notifications of one state are dropped
// there, so a listener hears each change once. Headless runs and tests call
// Application::NotifyFocus themselves.
//
// Unlike the phone's single slot, every listener set stays registered until
// it is removed or released: the ad facade and the tracking manager both
// hang on it. Listeners are held weakly; callbacks run on the thread that
// raised the change (the main thread on desktop) in the order they were set.
//
//   auto listener = std::make_shared<MyListener>();   // keep it alive
//   engine::native::MyApplication::setStateListener(listener);
#include <cstddef>
#include <memory>

namespace engine::native {

class ApplicationStateListener {
 public:
  virtual ~ApplicationStateListener() = default;
  // The app returned to the foreground.
  virtual void onForeground() = 0;
  // The app went to the background (window unfocused or minimised).
  virtual void onBackground() {}
};

class MyApplication {
 public:
  // Registers a listener (setting the same object twice keeps one entry).
  static void setStateListener(const std::shared_ptr<ApplicationStateListener>& listener);
  static void removeStateListener(const ApplicationStateListener* listener);
  // Live listeners (released ones are dropped as they are found).
  static size_t listenerCount();
  // Forgets every listener (tests).
  static void Reset();
};

}  // namespace engine::native

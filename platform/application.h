#pragma once
// What the app's host tells the engine and the engine asks of it: the screen
// size in pixels, focus changes (foreground/background), the frame rate the
// game asks for, and the clipboard. The desktop backend fills these in; headless
// runs keep the defaults (a 1080 x 1920 portrait screen, an in-memory clipboard).
#include <functional>
#include <map>
#include <string>

namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  // Called by the backend when the drawable area changes; values below 1 are refused.
  static void SetSize(int width, int height);
  // Dots per inch of the screen's pixels (width() and height() count them):
  // the desktop backend takes the density of the display the window is on
  // and divides it by the scale the window draws the screen at; 160,
  // Android's baseline density, when unknown. Values that are not positive
  // and finite are refused.
  static float dpi();
  static void SetDpi(float dpi);
  static constexpr float kDefaultDpi = 160;
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
};

class Application {
 public:
  // Focus notifications: true when the app comes to the foreground, false when
  // it goes to the background. Listeners run in the order they were added.
  static int AddFocusListener(std::function<void(bool focused)> fn);
  static void RemoveFocusListener(int id);
  static bool HasFocusListener(int id);
  // Raised by the backend; repeated notifications of the same state are dropped.
  static void NotifyFocus(bool focused);
  static bool isFocused();

  static int targetFrameRate();
  static void targetFrameRate(int fps);  // <= 0 means the backend's default (60)

  // Whether the screen may dim or lock while the app runs (the desktop
  // backend holds the screen saver off while this is false).
  static bool screenMaySleep();
  static void screenMaySleep(bool allowed);

  // The backend installs the system clipboard; without one a process-local
  // string serves, so paste works in headless runs and tests.
  static std::string GetClipboard();
  static void SetClipboard(const std::string& text);
  static void InstallClipboard(std::function<std::string()> get, std::function<void(const std::string&)> set);

  // A request to end the app loop (window closed, Quit()).
  static void Quit();
  static bool quitRequested();

  // Back to the defaults (tests).
  static void Reset();
};

}  // namespace engine

/*
 * Keeps the process-wide screen, focus, frame rate, clipboard and quit state in a single record
 * that the static methods read and write. Size and density setters log and refuse bad values,
 * leaving the previous ones in place. Nothing here is locked, so the calls belong on one thread.
 */
#include "platform/application.h"

#include <cmath>
#include <vector>

#include "platform/log.h"

namespace engine {

namespace {
struct AppState {
  int width = Screen::kDefaultWidth, height = Screen::kDefaultHeight;
  float dpi = Screen::kDefaultDpi;
  // Ids only grow and the map is sorted by id, so walking it gives the order in which listeners
  // were added.
  std::map<int, std::function<void(bool)>> focusListeners;
  int nextListener = 1;
  bool focused = true;
  int targetFrameRate = 60;
  bool screenMaySleep = true;
  std::string clipboard;
  std::function<std::string()> getClipboard;
  std::function<void(const std::string&)> setClipboard;
  bool quit = false;
};
AppState& S() {
  static AppState s;
  return s;
}
}  // namespace

int Screen::width() { return S().width; }
int Screen::height() { return S().height; }
void Screen::SetSize(int width, int height) {
  if (width < 1 || height < 1) {
    Log::Error("Screen::SetSize refused " + std::to_string(width) + "x" + std::to_string(height));
    return;
  }
  S().width = width;
  S().height = height;
}

float Screen::dpi() { return S().dpi; }
void Screen::SetDpi(float dpi) {
  // Written as !(dpi > 0) because each comparison with NaN is false, so NaN is refused too;
  // infinity is caught by isfinite.
  if (!(dpi > 0) || !std::isfinite(dpi)) {
    Log::Error("Screen::SetDpi refused " + std::to_string(dpi));
    return;
  }
  S().dpi = dpi;
}

int Application::AddFocusListener(std::function<void(bool)> fn) {
  int id = S().nextListener++;
  S().focusListeners[id] = std::move(fn);
  return id;
}
void Application::RemoveFocusListener(int id) { S().focusListeners.erase(id); }
bool Application::HasFocusListener(int id) { return S().focusListeners.count(id) > 0; }
void Application::NotifyFocus(bool focused) {
  if (S().focused == focused) return;
  // Stored before the listeners run, so isFocused() already gives the new state inside them.
  S().focused = focused;
  // Copy the ids: a listener may remove itself.
  std::vector<int> ids;
  for (auto& [id, fn] : S().focusListeners) ids.push_back(id);
  for (int id : ids) {
    // Each id is looked up again because an earlier listener may have removed it. A listener added
    // during the round waits for the next change.
    auto it = S().focusListeners.find(id);
    if (it != S().focusListeners.end() && it->second) it->second(focused);
  }
}
bool Application::isFocused() { return S().focused; }

int Application::targetFrameRate() { return S().targetFrameRate; }
void Application::targetFrameRate(int fps) { S().targetFrameRate = fps <= 0 ? 60 : fps; }

bool Application::screenMaySleep() { return S().screenMaySleep; }
void Application::screenMaySleep(bool allowed) { S().screenMaySleep = allowed; }

std::string Application::GetClipboard() { return S().getClipboard ? S().getClipboard() : S().clipboard; }
void Application::SetClipboard(const std::string& text) {
  if (S().setClipboard)
    S().setClipboard(text);
  else
    S().clipboard = text;
}
// Empty functions bring back the process-local string.
void Application::InstallClipboard(std::function<std::string()> get, std::function<void(const std::string&)> set) {
  S().getClipboard = std::move(get);
  S().setClipboard = std::move(set);
}

void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }

// This also drops the listeners and restarts their ids, so an id kept from before may later name
// another listener.
void Application::Reset() { S() = AppState{}; }

}  // namespace engine

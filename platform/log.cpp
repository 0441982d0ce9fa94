/*
 * Sends log lines to stderr and to registered callbacks, one line at a time under a single
 * process-wide mutex. The switches are atomics, so changing one doesn't wait for a slow listener.
 * LogCapture is itself a listener: it registers on construction, copies lines into its own buffer
 * and unregisters on destruction.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace engine {
namespace {
struct LogState {
  std::mutex mutex;
  // Keyed by increasing id, so listeners run in the order they were added.
  std::map<int, Log::Listener> listeners;
  int nextId = 1;
  std::atomic<bool> enabled{true};
  std::atomic<bool> echo{true};
  std::atomic<int> echoLevel{static_cast<int>(LogLevel::Info)};
};
LogState& State() {
  static LogState* state = new LogState();  // never destroyed: logging at exit stays safe
  return *state;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, const std::string& text) {
  LogState& s = State();
  // Read once, so both tests below agree even if another thread flips the switch in between.
  const bool enabled = s.enabled.load();
  // With the debug log off, errors still reach the terminal (and nothing
  // else): a player who runs the game from one should see why it failed.
  if (!enabled && level != LogLevel::Error) return;
  std::lock_guard<std::mutex> lock(s.mutex);
  // With the threshold at Error (2), a Warning (1) skips the echo but still goes on to the
  // listeners.
  if (s.echo.load() && static_cast<int>(level) >= s.echoLevel.load()) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), text.c_str());
  if (!enabled) return;
  for (auto& [id, listener] : s.listeners) listener(level, text);
}

void Log::SetEnabled(bool on) { State().enabled = on; }
bool Log::Enabled() { return State().enabled.load(); }
void Log::SetEcho(bool on) { State().echo = on; }
void Log::SetEchoLevel(LogLevel lowest) { State().echoLevel = static_cast<int>(lowest); }

int Log::AddListener(Listener listener) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  int id = s.nextId++;
  s.listeners[id] = std::move(listener);
  return id;
}

void Log::RemoveListener(int id) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Ids count up from 1 and are not handed out again, so erasing an already removed id does
  // nothing.
  s.listeners.erase(id);
}

LogCapture::LogCapture() {
  id_ = Log::AddListener([this](LogLevel level, const std::string& text) {
    // Taken while the log's mutex is held; logging with mutex_ held would reverse that order and
    // could deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back({level, text});
  });
}
// Waits for the log's mutex, so no callback is still using lines_ when the members are destroyed.
LogCapture::~LogCapture() { Log::RemoveListener(id_); }

std::vector<LogCapture::Line> LogCapture::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}
bool LogCapture::Contains(const std::string& text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& l : lines_)
    if (l.text == text) return true;
  return false;
}
bool LogCapture::ContainsSubstring(const std::string& part) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& l : lines_)
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}
void LogCapture::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

}  // namespace engine

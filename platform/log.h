#pragma once
// The engine's debug log stream. Every line goes to the registered listeners
// (the error reporter, the scenario runner, tests) and, unless muted, to stderr.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

class Log {
 public:
  using Listener = std::function<void(LogLevel, const std::string&)>;

  static void Info(const std::string& text) { Write(LogLevel::Info, text); }
  static void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
  static void Error(const std::string& text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, const std::string& text);

  // Global switch: while off, nothing reaches the listeners and only errors
  // are echoed to stderr.
  static void SetEnabled(bool on);
  static bool Enabled();

  // Echo to stderr (on by default; tests and the headless runner turn it off).
  static void SetEcho(bool on);
  // Lines below this level reach the listeners but are not echoed: the
  // desktop app echoes only errors unless asked to be verbose.
  static void SetEchoLevel(LogLevel lowest);

  // Returns an id for RemoveListener. Listeners may be called from any thread
  // that logs; they run under the log's lock, so they must not log themselves.
  static int AddListener(Listener listener);
  static void RemoveListener(int id);
};

// Collects log lines while alive; handy in tests.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Line> Lines() const;
  bool Contains(const std::string& text) const;  // exact line match
  bool ContainsSubstring(const std::string& part) const;
  void Clear();

 private:
  int id_;
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace engine

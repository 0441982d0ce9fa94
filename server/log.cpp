/*
 * Turns each event into one line of JSON and sends it to stderr or to an installed sink. Write
 * drops entries below the threshold before it builds anything, and it formats the text before
 * taking g_mutex, so the lock covers the output alone and lines from several threads don't mix.
 * The threshold and the sink are atomics, so they can change while other threads are logging.
 */
#include "server/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace server {
namespace {

std::atomic<int> g_level{static_cast<int>(LogLevel::Info)};
std::atomic<void (*)(const std::string&)> g_sink{nullptr};
std::mutex g_mutex;

const char* LevelName(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

// UTC with milliseconds. Both parts come from one clock reading, so they belong to the same
// second; 1700000000123 ms gives .123.
std::string Timestamp() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

}  // namespace

void ServerLog::SetLevel(LogLevel level) { g_level = static_cast<int>(level); }

bool ServerLog::Enabled(LogLevel level) { return static_cast<int>(level) >= g_level.load(); }

// Names must match exactly, in lower case; an unknown one leaves the threshold as it was.
bool ServerLog::SetLevel(const std::string& name) {
  for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warning, LogLevel::Error}) {
    if (name == LevelName(l)) {
      SetLevel(l);
      return true;
    }
  }
  return false;
}

void ServerLog::SetSink(void (*sink)(const std::string&)) { g_sink = sink; }

void ServerLog::Write(LogLevel level, const std::string& event, nlohmann::ordered_json fields) {
  if (static_cast<int>(level) < g_level.load()) return;
  nlohmann::ordered_json line = nlohmann::ordered_json::object();
  line["ts"] = Timestamp();
  line["level"] = LevelName(level);
  line["event"] = event;
  // A field named "ts", "level" or "event" replaces the value set above. Anything but an object is
  // dropped.
  if (fields.is_object())
    for (auto& [k, v] : fields.items()) line[k] = v;
  // Replace invalid UTF-8 rather than throw from a log call.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The sink runs under this lock, so it must not log: the mutex is not recursive.
  std::lock_guard<std::mutex> lock(g_mutex);
  if (auto sink = g_sink.load()) {
    sink(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
}

}  // namespace server

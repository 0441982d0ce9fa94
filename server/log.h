// Structured server log: one JSON object per line on stderr. Request bodies,
// names, accounts and phone numbers never go through here.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace server {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class ServerLog {
 public:
  static void SetLevel(LogLevel level);
  static bool SetLevel(const std::string& name);  // "debug", "info", "warning", "error"
  // Redirects the lines (tests); null restores stderr.
  static void SetSink(void (*sink)(const std::string& line));
  static bool Enabled(LogLevel level);
  static void Write(LogLevel level, const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object());
  static void Info(const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object()) {
    Write(LogLevel::Info, event, std::move(fields));
  }
  static void Warning(const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object()) {
    Write(LogLevel::Warning, event, std::move(fields));
  }
  static void Error(const std::string& event, nlohmann::ordered_json fields = nlohmann::ordered_json::object()) {
    Write(LogLevel::Error, event, std::move(fields));
  }
};

}  // namespace server

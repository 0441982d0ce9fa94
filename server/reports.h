// The report store's operator side: the analytics and error reports the game
// posts ("report/event", "report/login", "MusicError"), each kept with the
// time it arrived and the device that sent it, listed by the admin command
// and kept for a set number of days.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/db.h"

namespace server {

// The device a report names: the "deviceUDID" member of an event or login
// record, or the "UDID:" line of an error report; "" when it names none.
std::string ReportDevice(const std::string& kind, const std::string& body);

struct StoredReport {
  std::int64_t id = 0;
  std::string kind;  // "event", "login" or "error"
  std::string device;
  std::string body;
  std::int64_t receivedAt = 0;  // milliseconds since 1970-01-01 UTC
};

struct ReportQuery {
  std::string kind;    // "" = every kind
  std::string device;  // "" = every device
  std::int64_t sinceMs = 0;
  int limit = 100;     // newest first
};

class ReportAdmin {
 public:
  explicit ReportAdmin(Database& db) : db_(db) {}
  std::vector<StoredReport> List(const ReportQuery& query);
  // Deletes the reports received before `beforeMs`; answers how many.
  std::int64_t Purge(std::int64_t beforeMs);

 private:
  Database& db_;
};

// The time before which reports are past a retention of `days` (0: none are).
std::optional<std::int64_t> RetentionCutoff(int days, std::int64_t nowMs);

}  // namespace server

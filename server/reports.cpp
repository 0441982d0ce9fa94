/*
 * Finds the device that a report body names, and lists or deletes stored reports through Database
 * transactions. Filters reach the SQL as bound parameters; only fixed text is joined to the
 * statement. RetentionCutoff gives a time that suits Purge, which keeps a report received exactly
 * at the cutoff.
 */
#include "server/reports.h"

#include <nlohmann/json.hpp>

namespace server {

std::string ReportDevice(const std::string& kind, const std::string& body) {
  if (kind == "error") {
    // The device block's line "UDID:<id>".
    std::size_t at = body.rfind("UDID:", 0) == 0 ? 0 : body.find("\nUDID:");
    if (at == std::string::npos) return "";
    // `at` is either the "U" or the newline before it; searching for the colon covers both.
    std::size_t start = body.find(':', at) + 1;
    std::size_t end = body.find('\n', start);
    return body.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  // With exceptions off, bad JSON gives a discarded value, which is not an object and so answers
  // "".
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object()) return "";
  auto it = j.find("deviceUDID");
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

std::vector<StoredReport> ReportAdmin::List(const ReportQuery& q) {
  std::vector<StoredReport> out;
  db_.Transact([&](DbTransaction& tx) {
    std::string sql = "SELECT id, kind, device, body, received_at FROM reports WHERE received_at >= ?";
    std::vector<DbValue> params{q.sinceMs};
    if (!q.kind.empty()) {
      sql += " AND kind = ?";
      params.emplace_back(q.kind);
    }
    if (!q.device.empty()) {
      sql += " AND device = ?";
      params.emplace_back(q.device);
    }
    sql += " ORDER BY id DESC LIMIT ?";
    // A limit of 0 or less means 100.
    params.emplace_back(static_cast<std::int64_t>(q.limit > 0 ? q.limit : 100));
    for (const DbRow& r : tx.Query(sql, params)) out.push_back({r.Int(0), r.Text(1), r.Text(2), r.Text(3), r.Int(4)});
  });
  return out;
}

std::int64_t ReportAdmin::Purge(std::int64_t beforeMs) {
  std::int64_t n = 0;
  db_.Transact([&](DbTransaction& tx) { n = tx.Exec("DELETE FROM reports WHERE received_at < ?", {beforeMs}); });
  return n;
}

std::optional<std::int64_t> RetentionCutoff(int days, std::int64_t nowMs) {
  if (days <= 0) return std::nullopt;
  // Widened before multiplying: 30 days is 2592000000 ms, too much for a 32-bit int.
  return nowMs - static_cast<std::int64_t>(days) * 24 * 3600 * 1000;
}

}  // namespace server

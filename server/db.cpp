#include "server/db.h"

#include <charconv>

namespace server {

bool Database::Healthy() {
  try {
    bool ok = false;
    Transact([&](DbTransaction& tx) { ok = !tx.Query("SELECT 1").empty(); });
    return ok;
  } catch (const DbError&) {
    return false;
  }
}

std::int64_t DbRow::Int(size_t i) const {
  const DbValue& v = cells.at(i);
  if (auto p = std::get_if<std::int64_t>(&v)) return *p;
  if (auto p = std::get_if<double>(&v)) return static_cast<std::int64_t>(*p);
  if (auto p = std::get_if<std::string>(&v)) {
    std::int64_t out = 0;
    auto res = std::from_chars(p->data(), p->data() + p->size(), out);
    if (res.ec != std::errc() || res.ptr != p->data() + p->size()) throw DbError("not an integer: " + *p);
    return out;
  }
  return 0;
}

std::string DbRow::Text(size_t i) const {
  const DbValue& v = cells.at(i);
  if (auto p = std::get_if<std::string>(&v)) return *p;
  if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
  if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
  return "";
}

void Database::Migrate() {
  Transact([&](DbTransaction& tx) {
    ExecScript(tx,
               "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, name TEXT NOT NULL, "
               "applied_at BIGINT NOT NULL)");
  });
  int newest = Migrations().empty() ? 0 : Migrations().back().version;
  Transact([&](DbTransaction& tx) {
    auto rows = tx.Query("SELECT MAX(version) FROM schema_migrations");
    if (!rows.empty() && !rows[0].IsNull(0) && rows[0].Int(0) > newest)
      throw DbError("database schema version " + std::to_string(rows[0].Int(0)) +
                    " is newer than this server (" + std::to_string(newest) + ")");
  });
  for (const Migration& m : Migrations()) {
    Transact([&](DbTransaction& tx) {
      if (!tx.Query(std::string("SELECT version FROM schema_migrations WHERE version = ?") + tx.LockRows(),
                    {std::int64_t{m.version}})
               .empty())
        return;
      std::string sql = m.sql;
      const std::string token = "{{ID}}";
      for (size_t pos; (pos = sql.find(token)) != std::string::npos;) sql.replace(pos, token.size(), IdentityColumn());
      ExecScript(tx, sql);
      tx.Exec("INSERT INTO schema_migrations (version, name, applied_at) VALUES (?, ?, ?)",
              {std::int64_t{m.version}, std::string(m.name), std::int64_t{0}});
    });
  }
}

std::unique_ptr<Database> OpenDatabase(const std::string& spec, int poolSize) {
  if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0) return OpenPostgres(spec, poolSize);
  return OpenSqlite(spec.empty() ? std::string() : spec);
}

}  // namespace server

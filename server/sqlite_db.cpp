// SQLite backend: one connection in WAL mode. SQLite has a single writer
// anyway, so transactions are serialised here with a mutex instead of
// retrying on SQLITE_BUSY inside the process; another process (the admin
// command) waits on the busy timeout.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "server/db.h"
#include "server/settings.h"

namespace server {
namespace {

class SqliteTx final : public DbTransaction {
 public:
  SqliteTx(sqlite3* db, std::unordered_map<std::string, sqlite3_stmt*>& cache) : db_(db), cache_(cache) {}

  std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params) override {
    sqlite3_stmt* st = Prepare(sql, params);
    std::vector<DbRow> rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(st, "step");
      DbRow row;
      int n = sqlite3_column_count(st);
      for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER: row.cells.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(st, i))); break;
          case SQLITE_FLOAT: row.cells.emplace_back(sqlite3_column_double(st, i)); break;
          case SQLITE_NULL: row.cells.emplace_back(nullptr); break;
          default: {
            const unsigned char* t = sqlite3_column_text(st, i);
            row.cells.emplace_back(std::string(t ? reinterpret_cast<const char*>(t) : "",
                                               static_cast<size_t>(sqlite3_column_bytes(st, i))));
          }
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(st);
    return rows;
  }

  std::int64_t Exec(const std::string& sql, const std::vector<DbValue>& params) override {
    sqlite3_stmt* st = Prepare(sql, params);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail(st, "exec");
    sqlite3_reset(st);
    return sqlite3_changes(db_);
  }

  const char* LockRows() const override { return ""; }

 private:
  sqlite3_stmt* Prepare(const std::string& sql, const std::vector<DbValue>& params) {
    sqlite3_stmt*& st = cache_[sql];
    if (!st && sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
      cache_.erase(sql);
      throw DbError(std::string("prepare: ") + sqlite3_errmsg(db_));
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < params.size(); ++i) {
      int idx = static_cast<int>(i + 1);
      const DbValue& v = params[i];
      int rc;
      if (auto p = std::get_if<std::int64_t>(&v)) rc = sqlite3_bind_int64(st, idx, *p);
      else if (auto p = std::get_if<double>(&v)) rc = sqlite3_bind_double(st, idx, *p);
      else if (auto p = std::get_if<std::string>(&v))
        rc = sqlite3_bind_text(st, idx, p->data(), static_cast<int>(p->size()), SQLITE_TRANSIENT);
      else rc = sqlite3_bind_null(st, idx);
      if (rc != SQLITE_OK) throw DbError(std::string("bind: ") + sqlite3_errmsg(db_));
    }
    return st;
  }
  [[noreturn]] void Fail(sqlite3_stmt* st, const char* what) {
    std::string msg = std::string(what) + ": " + sqlite3_errmsg(db_);
    sqlite3_reset(st);
    throw DbError(msg);
  }

  sqlite3* db_;
  std::unordered_map<std::string, sqlite3_stmt*>& cache_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(const std::string& path) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DbError("cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    // FULL: an acknowledged balance change survives a power cut, not only a
    // process crash.
    Run("PRAGMA journal_mode=WAL");
    Run("PRAGMA synchronous=FULL");
    Run("PRAGMA foreign_keys=ON");
  }
  ~SqliteDatabase() override {
    for (auto& [_, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  std::string Kind() const override { return "sqlite"; }

  void Transact(const std::function<void(DbTransaction&)>& body) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Run("BEGIN IMMEDIATE");
    SqliteTx tx(db_, cache_);
    try {
      body(tx);
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::string msg = sqlite3_errmsg(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw DbError("commit: " + msg);
    }
  }

 protected:
  void ExecScript(DbTransaction&, const std::string& sql) override { Run(sql); }
  std::string IdentityColumn() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }

 private:
  void Run(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw DbError(msg);
    }
  }

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

}  // namespace

std::unique_ptr<Database> OpenSqlite(const std::string& path) {
  return std::make_unique<SqliteDatabase>(path.empty() ? DefaultDatabasePath() : path);
}

}  // namespace server

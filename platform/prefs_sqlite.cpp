// The SQLite file backend of the preferences store.
//
// Layout: one table prefs(key TEXT PRIMARY KEY, type INTEGER, value) where
// type is the PrefType number and value an INTEGER, REAL or TEXT. A NaN float
// reads back from SQLite as NULL, so a NULL float row means NaN. Every row is
// also kept in memory, so reads never touch the disk.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

enum class OpenOutcome {
  Ok,
  Unusable,  // the file itself is bad: keep it aside and start fresh
  Failed,    // something around the file is wrong (locks, I/O, space): leave the file alone
};

struct Opened {
  fs::path path;
  OpenOutcome outcome = OpenOutcome::Failed;
  sqlite3* db = nullptr;
  std::map<std::string, PrefValue> values;
  std::string reason;
};

std::string Errmsg(sqlite3* db, int rc) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

// Whether an SQLite result code says the file's content or access rights are
// bad, as opposed to a passing condition (busy, out of memory, I/O, disk full).
bool MeansUnusableFile(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return true;
    default:
      return false;
  }
}

Opened Close(Opened opened, OpenOutcome outcome, std::string reason) {
  opened.outcome = outcome;
  opened.reason = std::move(reason);
  sqlite3_close_v2(opened.db);
  opened.db = nullptr;
  opened.values.clear();
  return opened;
}

// SQLite says "cannot open" both for a file we may not read and for passing
// trouble (no file handles left); only the first makes the file unusable.
bool AccessDenied(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return false;
  }
  return errno == EACCES || errno == EPERM;
}

Opened Fail(Opened opened, int rc, const std::string& what) {
  std::string reason = what + ": " + Errmsg(opened.db, rc);
  bool unusable = MeansUnusableFile(rc) || ((rc & 0xff) == SQLITE_CANTOPEN && AccessDenied(opened.path));
  return Close(std::move(opened), unusable ? OpenOutcome::Unusable : OpenOutcome::Failed, reason);
}

// The file opened but its content is not a sound preferences store.
Opened Bad(Opened opened, const std::string& reason) {
  return Close(std::move(opened), OpenOutcome::Unusable, reason);
}

// Reads one row into a typed value; nullopt for a row this code did not write.
std::optional<PrefValue> ReadRow(sqlite3_stmt* row) {
  int type = sqlite3_column_int(row, 1);
  int storage = sqlite3_column_type(row, 2);
  switch (type) {
    case static_cast<int>(PrefType::Int): {
      if (storage != SQLITE_INTEGER) return std::nullopt;
      sqlite3_int64 v = sqlite3_column_int64(row, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
      return PrefValue(static_cast<int32_t>(v));
    }
    case static_cast<int>(PrefType::Float):
      if (storage == SQLITE_NULL) return PrefValue(std::numeric_limits<float>::quiet_NaN());
      if (storage != SQLITE_FLOAT) return std::nullopt;
      return PrefValue(static_cast<float>(sqlite3_column_double(row, 2)));
    case static_cast<int>(PrefType::String): {
      if (storage != SQLITE_TEXT) return std::nullopt;
      const unsigned char* text = sqlite3_column_text(row, 2);
      int bytes = sqlite3_column_bytes(row, 2);
      return PrefValue(std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)));
    }
    default:
      return std::nullopt;
  }
}

std::string ColumnString(sqlite3_stmt* row, int column) {
  const unsigned char* text = sqlite3_column_text(row, column);
  int bytes = sqlite3_column_bytes(row, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

Opened TryOpen(const fs::path& path) {
  Opened opened;
  opened.path = path;
  int rc = sqlite3_open_v2(path.c_str(), &opened.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(opened), rc, "open");
  sqlite3_extended_result_codes(opened.db, 1);
  // Another process briefly holding the file (a second instance) is waited for.
  sqlite3_busy_timeout(opened.db, 2000);
  if (sqlite3_db_readonly(opened.db, "main") == 1) return Bad(std::move(opened), "the file is read-only");

  // Look before writing anything: a file that is not ours must reach the side
  // exactly as it was found.
  sqlite3_stmt* check = nullptr;
  rc = sqlite3_prepare_v2(opened.db, "PRAGMA integrity_check", -1, &check, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(opened), rc, "integrity check");
  std::string verdict;
  while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
    if (!verdict.empty()) verdict += "; ";
    verdict += ColumnString(check, 0);
  }
  sqlite3_finalize(check);
  if (rc != SQLITE_DONE) return Fail(std::move(opened), rc, "integrity check");
  if (verdict != "ok") return Bad(std::move(opened), "integrity check reports \"" + verdict + "\"");

  sqlite3_stmt* tables = nullptr;
  rc = sqlite3_prepare_v2(opened.db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &tables, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(opened), rc, "read schema");
  bool empty = true, hasPrefs = false;
  while ((rc = sqlite3_step(tables)) == SQLITE_ROW) {
    empty = false;
    hasPrefs = hasPrefs || ColumnString(tables, 0) == "prefs";
  }
  sqlite3_finalize(tables);
  if (rc != SQLITE_DONE) return Fail(std::move(opened), rc, "read schema");
  if (!empty && !hasPrefs) return Bad(std::move(opened), "not a preferences store");
  if (hasPrefs) {
    sqlite3_stmt* probe = nullptr;
    rc = sqlite3_prepare_v2(opened.db, "SELECT key, type, value FROM prefs", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc != SQLITE_OK) return Bad(std::move(opened), "not a preferences store: " + Errmsg(opened.db, rc));
  }

  // WAL with a sync of every commit: each change is durable when its statement
  // returns, and a torn write is rolled back on the next open. Should the
  // filesystem refuse WAL, the rollback journal with FULL sync is as safe.
  rc = sqlite3_exec(opened.db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(opened), rc, "journal mode");
  rc = sqlite3_exec(opened.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(opened), rc, "synchronous");
  rc = sqlite3_exec(opened.db,
                    "CREATE TABLE IF NOT EXISTS prefs("
                    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)",
                    nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(opened), rc, "create table");

  sqlite3_stmt* rows = nullptr;
  rc = sqlite3_prepare_v2(opened.db, "SELECT key, type, value FROM prefs", -1, &rows, nullptr);
  if (rc != SQLITE_OK) return Fail(std::move(opened), rc, "read table");
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    std::string key = ColumnString(rows, 0);
    if (std::optional<PrefValue> value = ReadRow(rows)) {
      opened.values[key] = std::move(*value);
    } else {
      Log::Warning("PlayerPrefs: ignoring malformed entry \"" + key + "\" in " + path.string());
    }
  }
  sqlite3_finalize(rows);
  if (rc != SQLITE_DONE) return Fail(std::move(opened), rc, "read table");
  opened.outcome = OpenOutcome::Ok;
  return opened;
}

std::string UtcStamp() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
  return fs::path(path.string() + suffix);
}

// Renames the bad file (and the journals that belong to it) to a free name.
// Answers the new name, or empty when the file could not be moved.
fs::path MoveAside(const fs::path& path, std::string& error) {
  std::string base = ".corrupt-" + UtcStamp();
  fs::path aside = WithSuffix(path, base);
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = WithSuffix(path, base + "-" + std::to_string(n));
  fs::rename(path, aside, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  // A leftover WAL or journal would otherwise be replayed into the fresh file.
  for (const char* journal : {"-wal", "-journal"}) {
    fs::path from = WithSuffix(path, journal);
    if (fs::exists(fs::symlink_status(from, ec))) fs::rename(from, WithSuffix(aside, journal), ec);
  }
  fs::remove(WithSuffix(path, "-shm"), ec);  // derived from the WAL, rebuilt on open
  return aside;
}

class SqlitePrefsStore final : public PrefsStore {
 public:
  SqlitePrefsStore(fs::path path, sqlite3* db, std::map<std::string, PrefValue> values)
      : PrefsStore(std::move(values)), path_(std::move(path)), db_(db) {}
  ~SqlitePrefsStore() override {
    for (sqlite3_stmt* stmt : {upsert_, remove_, clear_}) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }
  SqlitePrefsStore(const SqlitePrefsStore&) = delete;
  SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

  std::string Describe() const override { return path_.string(); }

 protected:
  bool Persist(const std::string& key, const PrefValue& value) override {
    sqlite3_stmt* stmt = Statement(upsert_,
                                   "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                                   "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
    if (stmt == nullptr) return Report("write", &key, sqlite3_errcode(db_));
    BindKey(stmt, key);
    sqlite3_bind_int(stmt, 2, static_cast<int>(TypeOf(value)));
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      sqlite3_bind_int(stmt, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      if (std::isnan(*f)) sqlite3_bind_null(stmt, 3);
      else sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
    } else {
      const std::string& s = std::get<std::string>(value);
      sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    return Run(stmt, "write", &key);
  }

  bool Unpersist(const std::string& key) override {
    sqlite3_stmt* stmt = Statement(remove_, "DELETE FROM prefs WHERE key = ?1");
    if (stmt == nullptr) return Report("delete", &key, sqlite3_errcode(db_));
    BindKey(stmt, key);
    return Run(stmt, "delete", &key);
  }

  bool UnpersistAll() override {
    sqlite3_stmt* stmt = Statement(clear_, "DELETE FROM prefs");
    if (stmt == nullptr) return Report("delete all entries", nullptr, sqlite3_errcode(db_));
    return Run(stmt, "delete all entries", nullptr);
  }

 private:
  sqlite3_stmt* Statement(sqlite3_stmt*& slot, const char* sql) {
    if (slot == nullptr && sqlite3_prepare_v2(db_, sql, -1, &slot, nullptr) != SQLITE_OK) {
      sqlite3_finalize(slot);
      slot = nullptr;
    }
    return slot;
  }

  static void BindKey(sqlite3_stmt* stmt, const std::string& key) {
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }

  // One statement in autocommit mode is one transaction.
  bool Run(sqlite3_stmt* stmt, const char* verb, const std::string* key) {
    int rc = sqlite3_step(stmt);
    bool done = rc == SQLITE_DONE || Report(verb, key, rc);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return done;
  }

  // Logs a change that did not reach the file; answers false.
  bool Report(const char* verb, const std::string* key, int rc) {
    std::string what = verb;
    if (key != nullptr) what += " \"" + *key + "\"";
    Log::Error("PlayerPrefs: cannot " + what + " in " + path_.string() + ": " + Errmsg(db_, rc) +
               "; the change holds for this run only");
    return false;
  }

  fs::path path_;
  sqlite3* db_;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
};

}  // namespace

std::unique_ptr<PrefsStore> OpenSqlitePrefsStore(const fs::path& path) {
  const std::string where = path.string();
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    Log::Error("PlayerPrefs: store path " + where + " is a directory");
    return nullptr;
  }
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      Log::Error("PlayerPrefs: cannot create the directory of " + where + ": " + ec.message());
      return nullptr;
    }
  }

  Opened opened = TryOpen(path);
  if (opened.outcome == OpenOutcome::Unusable && fs::exists(path, ec)) {
    std::string moveError;
    fs::path aside = MoveAside(path, moveError);
    if (aside.empty()) {
      Log::Error("PlayerPrefs: store file " + where + " is unusable (" + opened.reason +
                 ") and cannot be moved aside (" + moveError + "); leaving it untouched");
      return nullptr;
    }
    Log::Error("PlayerPrefs: store file " + where + " is unusable (" + opened.reason + "); kept it as " +
               aside.string() + " and started a fresh store");
    opened = TryOpen(path);
  }
  if (opened.outcome != OpenOutcome::Ok) {
    Log::Error("PlayerPrefs: cannot open store " + where + ": " + opened.reason);
    return nullptr;
  }
  return std::make_unique<SqlitePrefsStore>(path, opened.db, std::move(opened.values));
}

std::unique_ptr<PrefsStore> OpenPlatformPrefsStore(const fs::path& path) { return OpenSqlitePrefsStore(path); }

}  // namespace engine

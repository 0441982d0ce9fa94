// SQLite backend in WAL mode: one writer connection, on which the groups of
// Database commit, and reader connections that read a snapshot without
// blocking the writer or each other. Another process (the admin command)
// waits on the busy timeout.
#include <pthread.h>
#include <signal.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "server/db.h"
#include "server/settings.h"

namespace server {
namespace {

class SqliteTx final : public DbTransaction {
 public:
  SqliteTx(sqlite3* db, std::unordered_map<std::string, sqlite3_stmt*>& cache, bool writable)
      : db_(db), cache_(cache), writable_(writable) {}

  std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params) override {
    sqlite3_stmt* st = Prepare(sql, params);
    std::vector<DbRow> rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) Fail(st, "step");
      DbRow row;
      int n = sqlite3_column_count(st);
      row.cells.reserve(static_cast<size_t>(n));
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
    if (!writable_) throw NeedsWrite();
    sqlite3_stmt* st = Prepare(sql, params);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) Fail(st, "exec");
    sqlite3_reset(st);
    return sqlite3_changes(db_);
  }

  const char* LockRows() const override { return ""; }
  void Script(const std::string& sql) {
    if (!writable_) throw NeedsWrite();
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "unknown error";
      sqlite3_free(err);
      throw DbError(msg);
    }
  }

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
  bool writable_;
};

void Run(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw DbError(msg);
  }
}

class SqliteConnection final : public DbConnection {
 public:
  SqliteConnection(const std::string& path, bool writer) : path_(path), writer_(writer) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw DbError("cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    Run(db_, "PRAGMA journal_mode=WAL");
    // FULL: an acknowledged change survives a power cut, not only a process
    // crash. The writer's commits only write the log; Sync() (the syncer
    // thread) then makes it durable, once for all the groups committed
    // while the previous sync ran, before any of them is acknowledged.
    Run(db_, writer ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    Run(db_, "PRAGMA foreign_keys=ON");
    if (!writer) Run(db_, "PRAGMA query_only=1");
    // The writer does not copy the log back into the database itself (that
    // would stall a group behind two more syncs); the checkpointer thread
    // does. The large limit only keeps the log bounded should it fall
    // behind.
    if (writer) sqlite3_wal_autocheckpoint(db_, 20000);
    tx_ = std::make_unique<SqliteTx>(db_, cache_, writer);
  }
  ~SqliteConnection() override {
    if (walFd_ >= 0) ::close(walFd_);
    tx_.reset();
    for (auto& [_, st] : cache_) sqlite3_finalize(st);
    for (auto& [_, st] : control_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }
  DbTransaction& Tx() override { return *tx_; }
  void Begin() override { Step(writer_ ? "BEGIN IMMEDIATE" : "BEGIN"); }
  void Commit() override { Step("COMMIT"); }
  void Rollback() noexcept override {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Savepoint(int depth) override { Step("SAVEPOINT w" + std::to_string(depth)); }
  void ReleaseSavepoint(int depth) override { Step("RELEASE w" + std::to_string(depth)); }
  void RollbackToSavepoint(int depth) override { Step("ROLLBACK TO w" + std::to_string(depth)); }
  bool InTransaction() override { return !sqlite3_get_autocommit(db_); }
  void Script(const std::string& sql) override { Run(db_, sql); }
  void Sync() override {
    // Our own descriptor of the log file: fdatasync flushes the file, not
    // the descriptor, and the writer's own one is never touched here.
    std::string wal = path_ + "-wal";
    struct stat now {}, open {};
    if (walFd_ >= 0 && (::stat(wal.c_str(), &now) != 0 || ::fstat(walFd_, &open) != 0 || now.st_ino != open.st_ino)) {
      ::close(walFd_);
      walFd_ = -1;
    }
    if (walFd_ < 0) walFd_ = ::open(wal.c_str(), O_RDWR | O_CLOEXEC);
    if (walFd_ < 0) throw DbError("cannot open " + wal + " to sync it");
    if (::fdatasync(walFd_) != 0) throw DbError("sync of " + wal + " failed");
  }
  // Copies what it can of the log into the database without blocking the
  // writer or the readers.
  void Checkpoint() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr); }

 private:
  // Transaction control runs on every request: prepared once, like the
  // queries.
  void Step(const std::string& sql) {
    sqlite3_stmt*& st = control_[sql];
    if (!st && sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
      control_.erase(sql);
      throw DbError(std::string("prepare: ") + sqlite3_errmsg(db_));
    }
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) throw DbError(sql + ": " + sqlite3_errmsg(db_));
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  bool writer_;
  int walFd_ = -1;  // the syncer's
  std::unordered_map<std::string, sqlite3_stmt*> cache_, control_;
  std::unique_ptr<SqliteTx> tx_;
};

class SqliteDatabase final : public Database {
 public:
  explicit SqliteDatabase(const std::string& path) : path_(path) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    // The file opens and takes WAL mode, or this throws now; the connection
    // then serves the checkpoints.
    checkpointConn_ = std::make_unique<SqliteConnection>(path_, true);
    // No signals for this thread (see Database::StartWriter).
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    checkpointer_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(checkpointMutex_);
      while (!checkpointCv_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopCheckpoints_; }))
        checkpointConn_->Checkpoint();
    });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~SqliteDatabase() override {
    StopWriter();
    {
      std::lock_guard<std::mutex> lock(checkpointMutex_);
      stopCheckpoints_ = true;
    }
    checkpointCv_.notify_all();
    checkpointer_.join();
  }
  std::string Kind() const override { return "sqlite"; }

 protected:
  std::unique_ptr<DbConnection> OpenWriter() override { return std::make_unique<SqliteConnection>(path_, true); }
  std::unique_ptr<DbConnection> OpenReader() override { return std::make_unique<SqliteConnection>(path_, false); }
  void ExecScript(DbTransaction& tx, const std::string& sql) override { static_cast<SqliteTx&>(tx).Script(sql); }
  std::string IdentityColumn() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }

 private:
  std::string path_;
  std::unique_ptr<SqliteConnection> checkpointConn_;
  std::thread checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointCv_;
  bool stopCheckpoints_ = false;
};

}  // namespace

void ConfigureSqliteForServer() { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); }

std::unique_ptr<Database> OpenSqlite(const std::string& path) {
  return std::make_unique<SqliteDatabase>(path.empty() ? DefaultDatabasePath() : path);
}

}  // namespace server

// Storage behind one interface. SQL is written once with '?' placeholders and
// always run with bound parameters; each backend maps the few dialect
// differences (row locks, identity columns) itself.
//
// Writes go through one writer connection that commits in groups: every
// piece of work that arrived while the previous group ran runs in the next
// group's transaction (each in its own savepoint). Where the backend lets
// the sync be split from the commit (SQLite), a syncer thread makes the log
// durable while the writer already runs the next group, and one sync covers
// every group committed meanwhile. Nobody is told "done" before the group
// holding their work is durable. Reads run on reader connections in a
// read-only snapshot and take no write lock at all.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace server {

using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by Exec inside a read-only snapshot: the work has to run on the
// writer. Not a DbError: nothing failed.
class NeedsWrite : public std::exception {
 public:
  const char* what() const noexcept override { return "work needs a write transaction"; }
};

// A row of text or integer cells; PostgreSQL hands back text, SQLite typed
// values, and these accessors read either.
struct DbRow {
  std::vector<DbValue> cells;
  bool IsNull(size_t i) const { return std::holds_alternative<std::nullptr_t>(cells.at(i)); }
  std::int64_t Int(size_t i) const;
  std::string Text(size_t i) const;
};

class DbTransaction {
 public:
  virtual ~DbTransaction() = default;
  virtual std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params = {}) = 0;
  // Returns the number of rows changed. Throws NeedsWrite in a read snapshot.
  virtual std::int64_t Exec(const std::string& sql, const std::vector<DbValue>& params = {}) = 0;
  // " FOR UPDATE" where the backend locks rows that way (and only in a write
  // transaction); SQLite's writer lock already covers the whole transaction.
  virtual const char* LockRows() const = 0;
};

// One backend connection, used either as the writer or as a reader.
class DbConnection {
 public:
  virtual ~DbConnection() = default;
  virtual DbTransaction& Tx() = 0;
  virtual void Begin() = 0;     // the writer's group transaction, or a read snapshot
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
  virtual void Savepoint(int depth) = 0;
  virtual void ReleaseSavepoint(int depth) = 0;
  virtual void RollbackToSavepoint(int depth) = 0;
  // False when the backend dropped the transaction on its own (a full disk
  // in SQLite, a lost connection): what follows must not run outside it.
  virtual bool InTransaction() = 0;
  // Errors worth running the same work again for (deadlock, serialisation).
  virtual bool Retryable(const DbError&) const { return false; }
  // Makes everything committed so far durable, for a writer whose commits
  // do not sync by themselves. Called from the syncer thread, never at the
  // same time as another Sync; must not touch what the writer uses.
  virtual void Sync() {}
  virtual void Script(const std::string& sql) = 0;
};

struct GroupStats {
  std::uint64_t groups = 0;  // commits of the writer
  std::uint64_t jobs = 0;    // pieces of work committed in them
};

class Database {
 public:
  virtual ~Database();
  virtual std::string Kind() const = 0;  // "sqlite" or "postgresql"

  // Runs `body` in a write transaction: durable when it returns, rolled back
  // when it throws (the exception is passed on). On the writer (inside
  // Submit's work) it is a savepoint of the running group; inside Read it
  // runs on the read snapshot; anywhere else it waits for its group.
  void Transact(const std::function<void(DbTransaction&)>& body);

  // Runs `work` with every Transact inside it on one read-only snapshot.
  // Returns false, with nothing done, when the work tried to write.
  bool Read(const std::function<void()>& work);

  // Like Read, but the snapshot stays open after the work, and the next
  // ReadKept calls on this thread run on it too, until EndKept() on this
  // thread. Only for work that all arrived before the snapshot was taken
  // (an event loop ends it at the end of the turn in which it took it: the
  // requests it then handles were read before), so that each is still
  // answered as of a moment after it arrived. Beginning and ending a
  // snapshot is most of the cost of a short read.
  bool ReadKept(const std::function<void()>& work);
  void EndKept();
  // Whether this thread keeps a snapshot of this database open.
  bool HoldsKept() const;

  // Queues `work` for the writer's next group; `done` runs on the syncer
  // thread once that group is durable (null) or failed (the exception of the
  // work, or the group's commit or sync error). Never blocks on the disk.
  void Submit(std::function<void()> work, std::function<void(std::exception_ptr)> done);

  // What a read may have seen: call after Read returned. A reply built from
  // that read goes out through WhenDurable, so no one is shown a state a
  // crash could still take back.
  std::uint64_t VisibleSeq() const { return visibleSeq_.load(); }
  // Runs `fn` (here, or later on the syncer thread) once everything up to
  // `seq` is durable.
  void WhenDurable(std::uint64_t seq, std::function<void()> fn);

  // Brings the schema up to the newest embedded migration.
  void Migrate();
  // A trivial query answers on a reader: the store is reachable.
  virtual bool Healthy();
  GroupStats Stats() const { return {groups_.load(), jobs_.load()}; }

 protected:
  virtual std::unique_ptr<DbConnection> OpenWriter() = 0;
  virtual std::unique_ptr<DbConnection> OpenReader() = 0;
  // Runs a script of several statements without parameters (migrations only).
  virtual void ExecScript(DbTransaction& tx, const std::string& sql) = 0;
  virtual std::string IdentityColumn() const = 0;
  // Backends call this first in their destructor: the writer finishes the
  // work already queued and stops.
  void StopWriter();
  // Reader connections kept open between reads (more are opened while many
  // reads run at once, and closed after).
  void KeepReaders(std::size_t n) { maxIdleReaders_ = n; }

 private:
  struct Job {
    std::function<void()> work;
    std::function<void(std::exception_ptr)> done;
    std::exception_ptr error;
  };
  struct Committed {
    std::uint64_t seq = 0;
    std::vector<Job> jobs;
    std::exception_ptr error;  // the group failed as a whole
  };
  void WriterLoop();
  void SyncerLoop();
  void RunGroup(std::vector<Job>& group);
  void StartWriter();
  std::unique_ptr<DbConnection> BorrowReader();
  void ReturnReader(std::unique_ptr<DbConnection> c);

  std::once_flag writerStarted_;
  std::unique_ptr<DbConnection> writer_;
  std::thread writerThread_;
  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  bool groupBroken_ = false;  // writer thread only
  int depth_ = 0;             // writer thread only: savepoint nesting
  std::atomic<std::uint64_t> groups_{0}, jobs_{0};
  std::uint64_t nextSeq_ = 0;  // writer thread only
  std::atomic<std::uint64_t> visibleSeq_{0}, durableSeq_{0};
  std::atomic<bool> syncFailed_{false};

  std::thread syncerThread_;
  std::mutex syncMutex_;
  std::condition_variable syncCv_;
  std::deque<Committed> toSync_;
  bool writerDone_ = false;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> waiters_;

  std::mutex readersMutex_;
  std::vector<std::unique_ptr<DbConnection>> readers_;
  std::size_t maxIdleReaders_ = 64;
};

struct Migration {
  int version;
  const char* name;
  const char* sql;  // "{{ID}}" stands for the backend's identity primary key
};
const std::vector<Migration>& Migrations();

std::unique_ptr<Database> OpenSqlite(const std::string& path);
// Process-wide SQLite options for a process that is a server: call once,
// before any SQLite use in the process. SQLite's memory statistics go off:
// they take one global lock on every allocation of every connection.
void ConfigureSqliteForServer();
// `url` is a libpq connection URL (postgresql://...). Throws when the server
// was built without libpq.
std::unique_ptr<Database> OpenPostgres(const std::string& url, int poolSize);
bool PostgresAvailable();

// "postgresql://" or "postgres://" URLs go to PostgreSQL; anything else is a
// SQLite file path ("" = the default in the user's data directory).
std::unique_ptr<Database> OpenDatabase(const std::string& spec, int poolSize);

}  // namespace server

#include "server/db.h"

#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <future>

namespace server {
namespace {

// What the current thread is inside of: a group of the writer, or a read
// snapshot of some database.
struct ThreadDb {
  const Database* group = nullptr;   // running a group's work
  const Database* reader = nullptr;  // inside Read
  DbConnection* readConn = nullptr;
};
thread_local ThreadDb t_db;

// The snapshot ReadKept leaves open on this thread, and whose it is.
struct KeptSnapshot {
  const Database* owner = nullptr;
  std::unique_ptr<DbConnection> conn;
};
thread_local KeptSnapshot t_kept;

// Large enough that a burst of clients shares one fsync, small enough that
// the first of them is not kept waiting long behind the rest.
constexpr std::size_t kMaxGroup = 512;

}  // namespace

Database::~Database() { StopWriter(); }

void Database::StopWriter() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    stopping_ = true;
  }
  queueCv_.notify_all();
  if (writerThread_.joinable()) writerThread_.join();
  {
    std::lock_guard<std::mutex> lock(syncMutex_);
    writerDone_ = true;
  }
  syncCv_.notify_all();
  if (syncerThread_.joinable()) syncerThread_.join();
}

void Database::StartWriter() {
  std::call_once(writerStarted_, [this] {
    writer_ = OpenWriter();
    // The writer takes no signals: a process that waits for SIGTERM on one
    // thread must not have it delivered (and kill it) here.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    writerThread_ = std::thread([this] { WriterLoop(); });
    syncerThread_ = std::thread([this] { SyncerLoop(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  });
}

void Database::Submit(std::function<void()> work, std::function<void(std::exception_ptr)> done) {
  StartWriter();
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (stopping_ && !writerThread_.joinable()) {
      done(std::make_exception_ptr(DbError("the database is closing")));
      return;
    }
    queue_.push_back(Job{std::move(work), std::move(done), nullptr});
  }
  queueCv_.notify_one();
}

void Database::WriterLoop() {
  std::vector<Job> group;
  for (;;) {
    group.clear();
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      queueCv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and everything queued is done
      while (!queue_.empty() && group.size() < kMaxGroup) {
        group.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    RunGroup(group);
  }
}

void Database::RunGroup(std::vector<Job>& group) {
  std::exception_ptr groupError;
  groupBroken_ = false;
  depth_ = 0;
  std::uint64_t seq = ++nextSeq_;
  try {
    // After a failed sync nothing is known about what reached the disk:
    // refuse writes until an operator has looked (a restart recovers).
    if (syncFailed_) throw DbError("the database log could not be made durable; restart the server");
    writer_->Begin();
  } catch (...) {
    groupError = std::current_exception();
  }
  if (!groupError) {
    t_db.group = this;
    for (Job& job : group) {
      try {
        job.work();
      } catch (...) {
        job.error = std::current_exception();
      }
    }
    t_db.group = nullptr;
    try {
      if (groupBroken_ || !writer_->InTransaction()) throw DbError("the write transaction was lost");
      // Before the commit: a read that sees this group's rows must wait for
      // this group's sync.
      visibleSeq_ = seq;
      writer_->Commit();
    } catch (...) {
      groupError = std::current_exception();
      writer_->Rollback();
    }
  }
  {
    std::lock_guard<std::mutex> lock(syncMutex_);
    toSync_.push_back(Committed{seq, std::move(group), groupError});
  }
  syncCv_.notify_one();
}

void Database::SyncerLoop() {
  std::vector<Committed> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock<std::mutex> lock(syncMutex_);
      syncCv_.wait(lock, [&] { return writerDone_ || !toSync_.empty(); });
      if (toSync_.empty()) return;
      while (!toSync_.empty()) {
        batch.push_back(std::move(toSync_.front()));
        toSync_.pop_front();
      }
    }
    // One sync for every group committed since the last one.
    std::exception_ptr syncError;
    bool anyCommitted = false;
    for (const Committed& c : batch) anyCommitted |= !c.error;
    if (anyCommitted) {
      try {
        writer_->Sync();
      } catch (...) {
        syncError = std::current_exception();
        syncFailed_ = true;
      }
    }
    std::vector<std::function<void()>> ready;
    {
      std::lock_guard<std::mutex> lock(syncMutex_);
      durableSeq_ = batch.back().seq;
      for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (it->first <= durableSeq_) {
          ready.push_back(std::move(it->second));
          it = waiters_.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Only now, with the groups durable (or failed as a whole), is anyone
    // told.
    for (Committed& c : batch) {
      if (!c.error) {
        ++groups_;
        jobs_ += c.jobs.size();
      }
      for (Job& job : c.jobs) job.done(c.error ? c.error : syncError ? syncError : job.error);
    }
    for (auto& fn : ready) fn();
  }
}

void Database::WhenDurable(std::uint64_t seq, std::function<void()> fn) {
  // The common case (nothing written since) needs no lock: the durable
  // sequence only grows.
  if (durableSeq_.load(std::memory_order_acquire) >= seq) return fn();
  {
    std::lock_guard<std::mutex> lock(syncMutex_);
    if (durableSeq_ < seq) {
      waiters_.emplace_back(seq, std::move(fn));
      return;
    }
  }
  fn();
}

void Database::Transact(const std::function<void(DbTransaction&)>& body) {
  if (t_db.reader == this) {
    body(t_db.readConn->Tx());
    return;
  }
  if (t_db.group == this) {
    // One savepoint per piece of work: a refusal or an error undoes that
    // work alone and the rest of the group commits.
    for (int attempt = 0;; ++attempt) {
      if (groupBroken_ || !writer_->InTransaction()) {
        groupBroken_ = true;
        throw DbError("the write transaction was lost");
      }
      int depth = ++depth_;
      auto undo = [&] {
        try {
          writer_->RollbackToSavepoint(depth);
          writer_->ReleaseSavepoint(depth);
        } catch (...) {
          groupBroken_ = true;
        }
        --depth_;
      };
      try {
        writer_->Savepoint(depth);
      } catch (...) {
        --depth_;
        groupBroken_ = true;
        throw;
      }
      try {
        body(writer_->Tx());
        writer_->ReleaseSavepoint(depth);
        --depth_;
        return;
      } catch (const DbError& e) {
        bool retry = writer_->Retryable(e) && attempt < 5;
        undo();
        if (retry) continue;
        throw;
      } catch (...) {
        undo();
        throw;
      }
    }
  }
  std::promise<void> finished;
  std::future<void> result = finished.get_future();
  Submit([&] { Transact(body); },
         [&](std::exception_ptr e) {
           if (e) finished.set_exception(e);
           else finished.set_value();
         });
  result.get();
}

bool Database::Read(const std::function<void()>& work) {
  if (t_db.reader == this || t_db.group == this) {
    work();
    return true;
  }
  std::unique_ptr<DbConnection> conn = BorrowReader();
  conn->Begin();  // a connection that cannot begin is dropped with the exception
  ThreadDb saved = t_db;
  t_db.reader = this;
  t_db.readConn = conn.get();
  try {
    work();
  } catch (const NeedsWrite&) {
    t_db = saved;
    conn->Rollback();
    ReturnReader(std::move(conn));
    return false;
  } catch (...) {
    t_db = saved;
    conn->Rollback();
    ReturnReader(std::move(conn));
    throw;
  }
  t_db = saved;
  conn->Commit();
  ReturnReader(std::move(conn));
  return true;
}

bool Database::ReadKept(const std::function<void()>& work) {
  if (t_db.reader == this || t_db.group == this) {
    work();
    return true;
  }
  if (t_kept.conn && t_kept.owner != this) return Read(work);
  if (!t_kept.conn) {
    std::unique_ptr<DbConnection> conn = BorrowReader();
    conn->Begin();  // a connection that cannot begin is dropped with the exception
    t_kept = {this, std::move(conn)};
  }
  ThreadDb saved = t_db;
  t_db.reader = this;
  t_db.readConn = t_kept.conn.get();
  try {
    work();
  } catch (const NeedsWrite&) {
    // Nothing was written (a snapshot refuses writes before they start): it
    // stays good for the next reads.
    t_db = saved;
    return false;
  } catch (...) {
    t_db = saved;
    EndKept();
    throw;
  }
  t_db = saved;
  return true;
}

void Database::EndKept() {
  if (!t_kept.conn || t_kept.owner != this) return;
  std::unique_ptr<DbConnection> conn = std::move(t_kept.conn);
  t_kept.owner = nullptr;
  try {
    conn->Commit();
  } catch (...) {
    conn->Rollback();
    return;  // dropped: a connection that cannot end a read is not reused
  }
  ReturnReader(std::move(conn));
}

bool Database::HoldsKept() const { return t_kept.conn && t_kept.owner == this; }

std::unique_ptr<DbConnection> Database::BorrowReader() {
  {
    std::lock_guard<std::mutex> lock(readersMutex_);
    if (!readers_.empty()) {
      auto c = std::move(readers_.back());
      readers_.pop_back();
      return c;
    }
  }
  return OpenReader();
}

void Database::ReturnReader(std::unique_ptr<DbConnection> c) {
  std::lock_guard<std::mutex> lock(readersMutex_);
  if (readers_.size() < maxIdleReaders_) readers_.push_back(std::move(c));
}

bool Database::Healthy() {
  try {
    bool ok = false;
    Read([&] { Transact([&](DbTransaction& tx) { ok = !tx.Query("SELECT 1").empty(); }); });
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

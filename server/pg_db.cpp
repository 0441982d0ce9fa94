// PostgreSQL backend through libpq: one writer connection on which the
// groups of Database commit, and reader connections that read a
// repeatable-read snapshot. Rows a write changes are still locked with
// SELECT ... FOR UPDATE first, so the admin command working next to the
// server queues up on a player's row instead of overwriting it.
#include "server/db.h"

#ifdef BV_HAVE_LIBPQ
#include <libpq-fe.h>

#include <algorithm>


namespace server {
namespace {

// '?' placeholders become $1, $2, ...; our SQL never has '?' inside literals.
std::string NumberPlaceholders(const std::string& sql) {
  // "a = ? AND b = ?" becomes "a = $1 AND b = $2". Numbers follow the order of appearance, so the
  // parameters must be given in that order.
  std::string out;
  out.reserve(sql.size() + 8);
  int n = 0;
  for (char c : sql) {
    if (c == '?') out += "$" + std::to_string(++n);
    else out += c;
  }
  return out;
}

// Keeps the SQLSTATE with the error, so that Retryable can tell a conflict from other failures
// after the error has travelled as a DbError.
class PgError : public DbError {
 public:
  PgError(const std::string& msg, std::string state) : DbError(msg), sqlState(std::move(state)) {}
  std::string sqlState;
};

// For SQL without parameters. PQexec accepts several statements in one string, which PQexecParams
// refuses, so scripts have to come this way.
void Simple(PGconn* c, const std::string& sql) {
  PGresult* res = PQexec(c, sql.c_str());
  ExecStatusType st = PQresultStatus(res);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    // Copies the message and the state before PQclear, because `state` points into the result.
    PgError err(PQerrorMessage(c), state ? state : "");
    PQclear(res);
    throw err;
  }
  PQclear(res);
}

class PgTx final : public DbTransaction {
 public:
  PgTx(PGconn* c, bool writable) : conn_(c), writable_(writable) {}

  std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params) override {
    PGresult* res = Run(sql, params);
    std::vector<DbRow> rows;
    int nrows = PQntuples(res), ncols = PQnfields(res);
    rows.reserve(static_cast<size_t>(nrows));
    for (int r = 0; r < nrows; ++r) {
      DbRow row;
      for (int c = 0; c < ncols; ++c) {
        // PQgetvalue gives an empty string for SQL NULL as well, so NULL has to be asked for
        // separately. Other cells are kept as the text the server sent, whatever the column's
        // type.
        if (PQgetisnull(res, r, c)) row.cells.emplace_back(nullptr);
        else row.cells.emplace_back(std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c))));
      }
      rows.push_back(std::move(row));
    }
    PQclear(res);
    return rows;
  }

  std::int64_t Exec(const std::string& sql, const std::vector<DbValue>& params) override {
    // On a reader connection this throws before anything is sent.
    if (!writable_) throw NeedsWrite();
    PGresult* res = Run(sql, params);
    const char* n = PQcmdTuples(res);
    // PQcmdTuples answers "" for statements that have no row count, such as CREATE TABLE; that
    // counts as 0.
    std::int64_t changed = (n && *n) ? std::stoll(n) : 0;
    PQclear(res);
    return changed;
  }

  // A read-only snapshot takes no row locks.
  const char* LockRows() const override { return writable_ ? " FOR UPDATE" : ""; }
  void Script(const std::string& sql) {
    if (!writable_) throw NeedsWrite();
    Simple(conn_, sql);
  }

 private:
  // Sends one statement and hands back its result. The caller owns that result and must PQclear
  // it; on an error it is cleared here and a PgError is thrown instead.
  PGresult* Run(const std::string& sql, const std::vector<DbValue>& params) {
    // Owns the converted values while `values` points into them. It gets its full size up front,
    // since growing it later could move short strings and leave those pointers dangling.
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const DbValue& v = params[i];
      if (auto p = std::get_if<std::int64_t>(&v)) text[i] = std::to_string(*p);
      else if (auto p = std::get_if<double>(&v)) text[i] = std::to_string(*p);
      else if (auto p = std::get_if<std::string>(&v)) text[i] = *p;
      // A pointer left null is sent as SQL NULL, while an empty string still gets a pointer and
      // stays an empty string.
      if (!std::holds_alternative<std::nullptr_t>(v)) values[i] = text[i].c_str();
    }
    // With null types the server infers each parameter's type from the SQL. Null lengths and
    // formats mean NUL-terminated text, and the final 0 asks for text results.
    PGresult* res = PQexecParams(conn_, NumberPlaceholders(sql).c_str(), static_cast<int>(params.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0);
    ExecStatusType st = PQresultStatus(res);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
      PgError err(PQerrorMessage(conn_), state ? state : "");
      PQclear(res);
      throw err;
    }
    return res;
  }
  // Borrowed from PgConnection, which closes it.
  PGconn* conn_;
  bool writable_;
};

// Owns one libpq connection and the single PgTx used for every transaction on it. That PgTx stays
// valid across PQreset, which reconnects the same PGconn in place.
class PgConnection final : public DbConnection {
 public:
  PgConnection(const std::string& url, bool writer) : writer_(writer) {
    conn_ = PQconnectdb(url.c_str());
    // libpq hands back an object even when connecting fails. It must be finished here because the
    // destructor doesn't run when a constructor throws, and the message is copied first because it
    // belongs to that object.
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw DbError("cannot connect to PostgreSQL: " + msg);
    }
    Simple(conn_, "SET client_min_messages TO warning");
    tx_ = std::make_unique<PgTx>(conn_, writer);
  }
  ~PgConnection() override { PQfinish(conn_); }
  DbTransaction& Tx() override { return *tx_; }
  void Begin() override {
    // Reconnects a link known to be lost before a new transaction starts. PQreset reports nothing
    // itself; if the server is still away, the BEGIN below throws.
    if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    Simple(conn_, writer_ ? "BEGIN" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }
  void Commit() override {
    PGresult* res = PQexec(conn_, "COMMIT");
    // A transaction in the failed state answers COMMIT with ROLLBACK.
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK && std::string(PQcmdStatus(res)) == "COMMIT";
    std::string msg = ok ? "" : std::string("commit: ") + PQerrorMessage(conn_);
    PQclear(res);
    if (!ok) throw DbError(msg);
  }
  // Must not throw, so the result of ROLLBACK is ignored. On a dead link the transaction status is
  // unknown rather than idle: the ROLLBACK fails, and the reset below then makes a fresh
  // connection.
  void Rollback() noexcept override {
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
    if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
  }
  // The depth makes the name, so level 2 uses "w2"; releasing or rolling back must pass the same
  // depth.
  void Savepoint(int depth) override { Simple(conn_, "SAVEPOINT w" + std::to_string(depth)); }
  void ReleaseSavepoint(int depth) override { Simple(conn_, "RELEASE SAVEPOINT w" + std::to_string(depth)); }
  // The savepoint itself survives this and can be rolled back to again or released.
  void RollbackToSavepoint(int depth) override { Simple(conn_, "ROLLBACK TO SAVEPOINT w" + std::to_string(depth)); }
  // False also for a transaction that is open but has failed, which libpq reports as
  // PQTRANS_INERROR.
  bool InTransaction() override { return PQtransactionStatus(conn_) == PQTRANS_INTRANS; }
  bool Retryable(const DbError& e) const override {
    auto pg = dynamic_cast<const PgError*>(&e);
    // 40001 is a serialization failure and 40P01 a detected deadlock; either may succeed when the
    // whole transaction is run again.
    return pg && (pg->sqlState == "40001" || pg->sqlState == "40P01");
  }
  void Script(const std::string& sql) override { Simple(conn_, sql); }

 private:
  PGconn* conn_ = nullptr;
  bool writer_;
  std::unique_ptr<PgTx> tx_;
};

class PgDatabase final : public Database {
 public:
  PgDatabase(const std::string& url, int poolSize) : url_(url) {
    PgConnection probe(url_, false);  // reachable, or this throws now
    // A pool size of 0 or less is raised to 1.
    KeepReaders(static_cast<std::size_t>(std::max(1, poolSize)));
  }
  // Called here because url_ and this class's OpenWriter are already gone when the base destructor
  // runs.
  ~PgDatabase() override { StopWriter(); }
  std::string Kind() const override { return "postgresql"; }

 protected:
  std::unique_ptr<DbConnection> OpenWriter() override { return std::make_unique<PgConnection>(url_, true); }
  std::unique_ptr<DbConnection> OpenReader() override { return std::make_unique<PgConnection>(url_, false); }
  // The advisory lock lasts until the transaction ends, so a second server waits at the query
  // until the first has committed or rolled back.
  void ExecScript(DbTransaction& tx, const std::string& sql) override {
    // Two servers starting at once must not apply a migration twice.
    tx.Query("SELECT pg_advisory_xact_lock(727001)");
    // The cast holds because the connections opened by this class give out a PgTx.
    static_cast<PgTx&>(tx).Script(sql);
  }
  std::string IdentityColumn() const override { return "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"; }

 private:
  std::string url_;
};

}  // namespace

bool PostgresAvailable() { return true; }

std::unique_ptr<Database> OpenPostgres(const std::string& url, int poolSize) {
  return std::make_unique<PgDatabase>(url, poolSize);
}

}  // namespace server

#else

namespace server {
// The same two functions exist without libpq, so callers link either way.
bool PostgresAvailable() { return false; }
std::unique_ptr<Database> OpenPostgres(const std::string&, int) {
  throw DbError("this server was built without PostgreSQL support (libpq)");
}
}  // namespace server

#endif

// PostgreSQL backend through libpq: a small pool of connections, each
// transaction on one of them. Rows a transaction changes are locked with
// SELECT ... FOR UPDATE first, so concurrent requests for one player queue up
// on that row instead of failing.
#include "server/db.h"

#ifdef BV_HAVE_LIBPQ
#include <libpq-fe.h>

#include <condition_variable>
#include <mutex>

namespace server {
namespace {

// '?' placeholders become $1, $2, ...; our SQL never has '?' inside literals.
std::string NumberPlaceholders(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 8);
  int n = 0;
  for (char c : sql) {
    if (c == '?') out += "$" + std::to_string(++n);
    else out += c;
  }
  return out;
}

class PgError : public DbError {
 public:
  PgError(const std::string& msg, std::string state) : DbError(msg), sqlState(std::move(state)) {}
  std::string sqlState;
};

void Simple(PGconn* c, const std::string& sql) {
  PGresult* res = PQexec(c, sql.c_str());
  ExecStatusType st = PQresultStatus(res);
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    PgError err(PQerrorMessage(c), state ? state : "");
    PQclear(res);
    throw err;
  }
  PQclear(res);
}

class PgTx final : public DbTransaction {
 public:
  explicit PgTx(PGconn* c) : conn_(c) {}

  std::vector<DbRow> Query(const std::string& sql, const std::vector<DbValue>& params) override {
    PGresult* res = Run(sql, params);
    std::vector<DbRow> rows;
    int nrows = PQntuples(res), ncols = PQnfields(res);
    rows.reserve(static_cast<size_t>(nrows));
    for (int r = 0; r < nrows; ++r) {
      DbRow row;
      for (int c = 0; c < ncols; ++c) {
        if (PQgetisnull(res, r, c)) row.cells.emplace_back(nullptr);
        else row.cells.emplace_back(std::string(PQgetvalue(res, r, c), static_cast<size_t>(PQgetlength(res, r, c))));
      }
      rows.push_back(std::move(row));
    }
    PQclear(res);
    return rows;
  }

  std::int64_t Exec(const std::string& sql, const std::vector<DbValue>& params) override {
    PGresult* res = Run(sql, params);
    const char* n = PQcmdTuples(res);
    std::int64_t changed = (n && *n) ? std::stoll(n) : 0;
    PQclear(res);
    return changed;
  }

  const char* LockRows() const override { return " FOR UPDATE"; }
  void Script(const std::string& sql) { Simple(conn_, sql); }

 private:
  PGresult* Run(const std::string& sql, const std::vector<DbValue>& params) {
    std::vector<std::string> text(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const DbValue& v = params[i];
      if (auto p = std::get_if<std::int64_t>(&v)) text[i] = std::to_string(*p);
      else if (auto p = std::get_if<double>(&v)) text[i] = std::to_string(*p);
      else if (auto p = std::get_if<std::string>(&v)) text[i] = *p;
      if (!std::holds_alternative<std::nullptr_t>(v)) values[i] = text[i].c_str();
    }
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
  PGconn* conn_;
};

class PgDatabase final : public Database {
 public:
  PgDatabase(const std::string& url, int poolSize) : url_(url) {
    for (int i = 0; i < std::max(1, poolSize); ++i) idle_.push_back(Connect());
  }
  ~PgDatabase() override {
    for (PGconn* c : idle_) PQfinish(c);
  }
  std::string Kind() const override { return "postgresql"; }

  void Transact(const std::function<void(DbTransaction&)>& body) override {
    // Deadlocks and serialisation failures are retried a few times; each try
    // starts from a clean transaction so nothing half-done is kept.
    for (int attempt = 0;; ++attempt) {
      PGconn* c = Acquire();
      try {
        Simple(c, "BEGIN");
        PgTx tx(c);
        body(tx);
        Simple(c, "COMMIT");
        Release(c);
        return;
      } catch (const PgError& e) {
        Abort(c);
        if ((e.sqlState == "40001" || e.sqlState == "40P01") && attempt < 5) continue;
        throw;
      } catch (...) {
        Abort(c);
        throw;
      }
    }
  }

  bool Healthy() override {
    try {
      bool ok = false;
      Transact([&](DbTransaction& tx) { ok = !tx.Query("SELECT 1").empty(); });
      return ok;
    } catch (const DbError&) {
      return false;
    }
  }

 protected:
  void ExecScript(DbTransaction& tx, const std::string& sql) override {
    // Two servers starting at once must not apply a migration twice.
    tx.Query("SELECT pg_advisory_xact_lock(727001)");
    static_cast<PgTx&>(tx).Script(sql);
  }
  std::string IdentityColumn() const override { return "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"; }

 private:
  PGconn* Connect() {
    PGconn* c = PQconnectdb(url_.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
      std::string msg = PQerrorMessage(c);
      PQfinish(c);
      throw DbError("cannot connect to PostgreSQL: " + msg);
    }
    Simple(c, "SET client_min_messages TO warning");
    return c;
  }
  PGconn* Acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [&] { return !idle_.empty(); });
    PGconn* c = idle_.back();
    idle_.pop_back();
    return c;
  }
  void Release(PGconn* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(c);
    cv_.notify_one();
  }
  void Abort(PGconn* c) {
    PGresult* res = PQexec(c, "ROLLBACK");
    PQclear(res);
    if (PQstatus(c) != CONNECTION_OK) PQreset(c);
    Release(c);
  }

  std::string url_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<PGconn*> idle_;
};

}  // namespace

bool PostgresAvailable() { return true; }

std::unique_ptr<Database> OpenPostgres(const std::string& url, int poolSize) {
  return std::make_unique<PgDatabase>(url, poolSize);
}

}  // namespace server

#else

namespace server {
bool PostgresAvailable() { return false; }
std::unique_ptr<Database> OpenPostgres(const std::string&, int) {
  throw DbError("this server was built without PostgreSQL support (libpq)");
}
}  // namespace server

#endif

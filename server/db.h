// Storage behind one interface. SQL is written once with '?' placeholders and
// always run with bound parameters; each backend maps the few dialect
// differences (row locks, identity columns) itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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
  // Returns the number of rows changed.
  virtual std::int64_t Exec(const std::string& sql, const std::vector<DbValue>& params = {}) = 0;
  // " FOR UPDATE" where the backend locks rows that way; SQLite's writer lock
  // already covers the whole transaction.
  virtual const char* LockRows() const = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  virtual std::string Kind() const = 0;  // "sqlite" or "postgresql"
  // Runs `body` in one transaction: committed when it returns, rolled back
  // when it throws (the exception is passed on).
  virtual void Transact(const std::function<void(DbTransaction&)>& body) = 0;
  // Brings the schema up to the newest embedded migration.
  void Migrate();
  // A trivial query answers: the store is reachable and usable.
  virtual bool Healthy();

 protected:
  // Runs a script of several statements without parameters (migrations only).
  virtual void ExecScript(DbTransaction& tx, const std::string& sql) = 0;
  virtual std::string IdentityColumn() const = 0;
};

struct Migration {
  int version;
  const char* name;
  const char* sql;  // "{{ID}}" stands for the backend's identity primary key
};
const std::vector<Migration>& Migrations();

std::unique_ptr<Database> OpenSqlite(const std::string& path);
// `url` is a libpq connection URL (postgresql://...). Returns null with an
// error text when the server was built without libpq.
std::unique_ptr<Database> OpenPostgres(const std::string& url, int poolSize);
bool PostgresAvailable();

// "postgresql://" or "postgres://" URLs go to PostgreSQL; anything else is a
// SQLite file path ("" = the default in the user's data directory).
std::unique_ptr<Database> OpenDatabase(const std::string& spec, int poolSize);

}  // namespace server

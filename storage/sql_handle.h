// The one surface every shop-table operation is written against, whatever engine holds
// the tables: the SQLite file of a shop (database.h) or an óptica's schema in the
// multi-shop service's PostgreSQL (postgres_database.h).
//
// Contract shared by both handles:
// Parameters: SQL texts write `$1`, `$2`, ...; `$N` is the N-th element of the list
//   wherever it stands, may repeat and come in any order; a `$N` past the end binds NULL.
// Results: rows as JSON objects, column name -> value in column order; NULL -> null,
//   integers -> integer, reals -> double, texts -> string, bytes -> array of byte values.
//   Or row by row through `forEachRow`, each row read in place (`Row`).
// Transactions: `transaction` runs its body as one transaction; nested calls join the
//   outer one and are undone alone (a savepoint) when their body throws. The body may
//   run more than once on an engine that retries conflicts (PostgreSQL): it must do
//   nothing outside the database that it cannot repeat.
// Dialect: the few constructs that differ between engines are picked by `engine()`
//   (sql_dialect.h); everything else is one text for both.
// Errors: DatabaseError with the engine's message.
// Thread-safety: none; one thread uses a handle at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct sqlite3_stmt;

namespace zelmora::storage {

using Json = nlohmann::ordered_json;

enum class Engine { Sqlite, Postgres };

class DatabaseError : public std::runtime_error {
 public:
  explicit DatabaseError(const std::string& message) : std::runtime_error(message) {}
};

struct ExecResult {
  std::uint64_t rowsAffected = 0;
  std::int64_t lastInsertId = 0;
};

// How an engine other than SQLite hands one row to `Row` (SQLite's rows are read
// straight from the statement, without a virtual call: that path is the hot one).
class RowSource {
 public:
  enum class Kind { Null, Integer, Real, Text, Blob };
  virtual int size() const = 0;
  virtual std::string_view name(int col) const = 0;
  virtual Kind kind(int col) const = 0;
  virtual std::int64_t integer(int col) const = 0;
  virtual double real(int col) const = 0;
  virtual std::string_view text(int col) const = 0;
  virtual Json value(int col) const = 0;

 protected:
  ~RowSource() = default;
};

// One result row as the engine holds it, read in place by column position (the order of
// the statement's column list). Valid only during the `forEachRow` callback that
// received it; texts are views into the engine's buffer, so copy what must outlive it.
class Row {
 public:
  using Kind = RowSource::Kind;  // SQLite's storage classes

  // Over a row of another engine.
  explicit Row(const RowSource& source) : source_(&source) {}

  int size() const;                       // number of columns
  std::string_view name(int col) const;   // the column's name (its AS alias)
  Kind kind(int col) const;
  bool isNull(int col) const { return kind(col) == Kind::Null; }
  std::int64_t integer(int col) const;    // REQUIRES: kind Integer
  double real(int col) const;             // REQUIRES: kind Integer or Real
  std::string_view text(int col) const;   // REQUIRES: kind Text
  Json value(int col) const;              // the value as `select` gives it

 private:
  friend class Database;
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
  sqlite3_stmt* stmt_ = nullptr;
  const RowSource* source_ = nullptr;
};

class SqlHandle {
 public:
  virtual ~SqlHandle() = default;

  virtual ExecResult execute(std::string_view sql, const Json& params = Json::array()) = 0;
  virtual Json select(std::string_view sql, const Json& params = Json::array()) = 0;
  // The same statement(s), each row handed to `onRow` in order instead of collected as
  // JSON; returns the number of rows. An exception from `onRow` ends the statement and
  // propagates. Counts statements like `select`.
  virtual std::size_t forEachRow(std::string_view sql, const Json& params,
                                 const std::function<void(const Row&)>& onRow) = 0;

  virtual void transaction(const std::function<void()>& body) = 0;
  virtual bool inTransaction() const noexcept = 0;

  // Number of statements prepared through this handle (benchmarks count queries per call).
  virtual std::uint64_t statementCount() const noexcept = 0;

  virtual Engine engine() const noexcept = 0;
};

// The text of `sqlite` or of `postgres`, by the handle's engine: one statement built for
// each engine at compile time (sql_dialect.h), picked when it runs.
inline std::string_view forEngine(const SqlHandle& db, std::string_view sqlite, std::string_view postgres) {
  return db.engine() == Engine::Postgres ? postgres : sqlite;
}

}  // namespace zelmora::storage

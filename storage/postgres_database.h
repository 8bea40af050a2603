// The PostgreSQL handle: one libpq connection with the surface of the SQLite handle
// (database.h), so code written against `execute`/`select`/`transaction` reads the same
// rows from either engine. Native only (the multi-shop service); never in the page.
//
// Owns: the connection (closed on destruction).
// Parameters: `$1`, `$2`, ... natively. As in the SQLite handle a `$N` may repeat, come
//   in any order, and a `$N` past the end of the list binds NULL; list elements the
//   text never names are sent typed as text (the server would refuse a parameter whose
//   type it cannot infer). Sent by JSON kind: null -> NULL, string -> its text, numbers
//   -> their decimal text (an integral number without ".0", so it fits an INTEGER
//   column), true/false/arrays/objects -> their JSON text, binary -> bytea.
// Results: rows as JSON objects, column name -> value in column order, with the shapes
//   of the SQLite handle: NULL -> null; smallint/integer/bigint/oid -> integer;
//   boolean -> 1 or 0; real/double -> double; numeric -> integer when it has no
//   fraction (sum() of bigint answers numeric), else double; bytea -> array of byte
//   values; every other type (text, json, timestamps) -> its text.
// `lastInsertId`: the first column of the first row a statement returned when it is an
//   integer (INSERT ... RETURNING id), else 0: PostgreSQL has no rowid.
// Transactions: `transaction` runs BEGIN ISOLATION LEVEL <isolation> ... COMMIT; nested
//   calls take a SAVEPOINT each, as in the SQLite handle. A serialization failure or a
//   deadlock (SQLSTATE 40001, 40P01), from any statement or from COMMIT, rolls the
//   whole transaction back and runs the outermost body again, up to kSerializationRetries
//   times with a short random pause; the body must therefore do nothing outside the
//   database that it cannot repeat. Unlike SQLite, a failed statement spoils the
//   transaction it is in (every later statement fails) unless it ran inside a nested
//   `transaction`, whose savepoint undoes it.
// Errors: PostgresError (a DatabaseError) with the server's message and its SQLSTATE.
// Thread-safety: none; one thread uses a handle at a time (the service keeps a pool).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "storage/postgres_url.h"  // redactedUrl: what its errors show of the URL
#include "storage/sql_handle.h"

struct pg_conn;

namespace zelmora::storage {

inline constexpr int kSerializationRetries = 8;

class PostgresError : public DatabaseError {
 public:
  PostgresError(const std::string& message, std::string sqlstate)
      : DatabaseError(message), sqlstate_(std::move(sqlstate)) {}
  const std::string& sqlstate() const noexcept { return sqlstate_; }
  // Serialization failure or deadlock: the transaction may succeed when run again.
  bool retryable() const noexcept { return sqlstate_ == "40001" || sqlstate_ == "40P01"; }
  bool uniqueViolation() const noexcept { return sqlstate_ == "23505"; }

 private:
  std::string sqlstate_;
};

// Serializable is every transaction's level; ReadCommitted is for the transactions that
// queue behind a writer lock (serializeWritesOf).
enum class Isolation { ReadCommitted, Serializable };

class PostgresDatabase final : public SqlHandle {
 public:
  // Connects with a libpq URL ("postgresql://user@host:port/db?..."). A failure names
  // the host part only: the URL may carry a password.
  static std::unique_ptr<PostgresDatabase> open(const std::string& url,
                                                Isolation isolation = Isolation::Serializable);

  ~PostgresDatabase();
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;

  ExecResult execute(std::string_view sql, const Json& params = Json::array()) override;
  Json select(std::string_view sql, const Json& params = Json::array()) override;
  // Rows read in place from the server's answer (kinds as in `select`: booleans are
  // integers, numeric without a fraction an integer, bytea a blob).
  std::size_t forEachRow(std::string_view sql, const Json& params,
                         const std::function<void(const Row&)>& onRow) override;

  void transaction(const std::function<void()>& body) override;
  bool inTransaction() const noexcept override { return txDepth_ > 0; }

  // Where unqualified table names resolve: `schema` first, then `public` (where the
  // shared extensions live). The name is passed as a parameter and quoted by the
  // server, never spliced into SQL. Kept by the handle and set per transaction
  // (set_config(..., true) as the first statement of each `transaction`, and in the same
  // pipeline as each statement run outside one), never as state of the server
  // connection: a transaction-mode pooler (PgBouncer) may run each transaction on
  // another server connection. Inside a transaction it also takes effect at once.
  void useSchema(const std::string& schema);
  const std::string& schema() const noexcept { return schema_; }

  // One writer at a time per name, like SQLite's write lock on a shop file: while a name
  // is set, every outermost `transaction` runs at READ COMMITTED and first takes a
  // transaction advisory lock keyed by it (pg_advisory_xact_lock, released by COMMIT or
  // ROLLBACK); each later statement's snapshot then sees what the previous writer
  // committed. Writers of one óptica queue instead of aborting each other on a hot
  // item; SERIALIZABLE stays the rule for every transaction without such a name. Keyed
  // on the server (any process of the service shares it). Empty: no such lock.
  void serializeWritesOf(std::string name) { writerLock_ = std::move(name); }
  const std::string& writesSerializedBy() const noexcept { return writerLock_; }

  std::uint64_t statementCount() const noexcept override { return statements_; }
  Engine engine() const noexcept override { return Engine::Postgres; }
  // Transactions run again after a serialization failure (measurements, tests).
  std::uint64_t retryCount() const noexcept { return retries_; }
  // False once the server has gone away; the pool drops such a handle.
  bool healthy() const noexcept;
  // Whether an idle connection is still usable, without a round trip: one the server
  // closed meanwhile (a restart, a terminated backend) has its end of stream, or the
  // server's farewell, waiting on the socket. A pool asks before lending a handle again.
  bool idleConnectionAlive() noexcept;

 private:
  PostgresDatabase(pg_conn* conn, Isolation isolation) : conn_(conn), isolation_(isolation) {}
  Json run(std::string_view sql, const Json& params, ExecResult* result,
           const std::function<void(const Row&)>* onRow = nullptr, std::size_t* rowCount = nullptr);
  void control(const std::string& sql);
  // The transaction's own schema and writer lock (`writer`, empty: none), right after BEGIN.
  void enterTransaction(const std::string& writer);
  void controlQuietly(const std::string& sql) noexcept;

  pg_conn* conn_;
  Isolation isolation_;
  int txDepth_ = 0;
  std::uint64_t statements_ = 0;
  std::uint64_t retries_ = 0;
  std::string writerLock_;
  std::string schema_;
};

}  // namespace zelmora::storage

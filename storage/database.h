// The shop database handle: one SQLite connection with `execute` and `select`.
//
// Owns: the connection (closed on destruction).
// Parameters: SQL texts write `$1`, `$2`, ...; `$N` is the N-th element of the list
//   wherever it stands, may repeat and come in any order; a `$N` past the end binds NULL.
//   Binding by JSON kind: null -> NULL, string -> TEXT, every number -> 64-bit REAL
//   (column affinity then stores 3.0 in an INTEGER column as 3), true/false, arrays and
//   objects -> their JSON text.
// Results: rows as JSON objects, column name -> value in column order; by storage
//   class NULL -> null, INTEGER -> integer, REAL -> double, TEXT -> string,
//   BLOB -> array of byte values. Or, without JSON, row by row through `forEachRow`:
//   each row is read in place (typed columns by position), so a service can build its
//   records straight from the statement.
// Errors: storage::DatabaseError with the engine's message (or the texts below).
// Sharing: the file may be open in other processes. Writes wait their turn: every
//   `transaction` takes the write lock at its start (BEGIN IMMEDIATE), and a statement
//   that finds the file locked waits for it, looking every few milliseconds, for up to
//   kBusyWaitMs before it fails with "database is locked".
// Thread-safety: none. One thread (the database worker) uses a handle at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "storage/sql_handle.h"

struct sqlite3;

namespace zelmora::storage {

// How long a statement waits for another connection's lock before it gives up.
inline constexpr int kBusyWaitMs = 30000;

class Database final : public SqlHandle {
 public:
  // Opens "sqlite:<file>" inside `dataDir` (folder and file created when missing),
  // with foreign keys on. Fails with "invalid connection url: {url}" on another scheme.
  static std::unique_ptr<Database> open(std::string_view url, const std::filesystem::path& dataDir);
  // Opens a file by path (tests, tools); its folder is created when missing.
  // A file that is not a database, or that cannot be written, fails naming the file.
  static std::unique_ptr<Database> openFile(const std::filesystem::path& file);
  // Opens an existing file for reading only (checks that must change nothing);
  // a missing file fails naming it.
  static std::unique_ptr<Database> openFileReadOnly(const std::filesystem::path& file);
  // A private database in memory (the client store's tests, scratch work).
  static std::unique_ptr<Database> openInMemory();

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  ExecResult execute(std::string_view sql, const Json& params = Json::array()) override;
  Json select(std::string_view sql, const Json& params = Json::array()) override;
  // The same statement(s), each row handed to `onRow` in order instead of collected as
  // JSON; returns the number of rows. An exception from `onRow` ends the statement and
  // propagates. Counts statements like `select`.
  std::size_t forEachRow(std::string_view sql, const Json& params,
                         const std::function<void(const Row&)>& onRow) override;

  // Runs `body` inside BEGIN IMMEDIATE ... COMMIT; rolls back and rethrows on any
  // exception. Nested calls join the outer transaction: they commit only with it. A
  // nested body that throws is undone back to where it started (a savepoint), so an
  // outer body that catches the error never keeps half of the inner one's writes.
  void transaction(const std::function<void()>& body) override;
  bool inTransaction() const noexcept override { return txDepth_ > 0; }

  // Number of statements run through this handle, prepared or taken from the handle's
  // cache of prepared statements (benchmarks count queries per call).
  std::uint64_t statementCount() const noexcept override { return statements_; }
  Engine engine() const noexcept override { return Engine::Sqlite; }

  const std::filesystem::path& path() const noexcept { return path_; }
  sqlite3* raw() noexcept { return db_; }

 private:
  struct StatementCache;  // prepared statements kept by SQL text (database.cpp)
  Database(sqlite3* db, std::filesystem::path path);
  static std::unique_ptr<Database> openConnection(const std::filesystem::path& file,
                                                  const std::string& sqliteName, bool readOnly);
  sqlite3* db_;
  std::filesystem::path path_;
  int txDepth_ = 0;
  std::uint64_t statements_ = 0;
  int busyWaitedMs_ = 0;  // the lock wait of the statement in progress
  std::unique_ptr<StatementCache> cache_;
};

}  // namespace zelmora::storage

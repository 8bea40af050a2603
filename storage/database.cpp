// The shop database handle over the SQLite C API.
//
// Lifecycle of a handle:
//   opened    `open`/`openFile` created the folder and the file when missing, checked
//             that the file is a writable SQLite database and turned foreign keys on.
//             Every statement commits on its own (autocommit).
//   in a transaction  `transaction` ran BEGIN IMMEDIATE; depth 1. Nested calls take a
//             SAVEPOINT each (depth > 1) and release it into the outer transaction.
//             The outermost call commits, or rolls back when its body throws.
//   closed    the destructor closes the connection; an open transaction is rolled back
//             by SQLite itself.
//
// Parameters: SQLite already reads `$1` as a named parameter "$1" (its tokenizer knows
// string literals, quoted identifiers and comments, so a `$` inside '...' is left alone).
// We bind by name: parameter "$N" takes element N of the list, so repeats and any order
// work without rewriting the SQL text.
#include "storage/database.h"
#include "storage/path_text.h"

#include <sqlite3.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <list>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace zelmora::storage {
namespace {

// The list index (0-based) that parameter `index` of `stmt` stands for.
std::size_t parameterSlot(sqlite3_stmt* stmt, int index) {
  const char* name = sqlite3_bind_parameter_name(stmt, index);
  if (name == nullptr) return static_cast<std::size_t>(index - 1);  // a bare `?`
  const char* digits = name + 1;
  bool numeric = (name[0] == '$' || name[0] == '?') && *digits != '\0' && std::strlen(digits) <= 9;
  for (const char* c = digits; numeric && *c != '\0'; ++c) numeric = (*c >= '0' && *c <= '9');
  std::size_t n = numeric ? std::stoul(digits) : 0;
  if (n == 0) {
    throw DatabaseError(std::string("unsupported parameter ") + name +
                        " (SQL texts use $1, $2, ...)");
  }
  return n - 1;
}

void bindValue(sqlite3* db, sqlite3_stmt* stmt, int index, const Json& value) {
  int rc = SQLITE_OK;
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      rc = sqlite3_bind_null(stmt, index);
      break;
    case Json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Every number binds as REAL: column affinity stores an integral REAL in an
      // INTEGER column as an integer, and LIMIT accepts it.
      rc = sqlite3_bind_double(stmt, index, value.get<double>());
      break;
    case Json::value_t::binary: {
      const auto& bytes = value.get_binary();
      rc = sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
      break;
    }
    case Json::value_t::boolean:
    case Json::value_t::array:
    case Json::value_t::object: {
      std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
      rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
  }
  if (rc != SQLITE_OK) throw DatabaseError(sqlite3_errmsg(db));
}

void bindAll(sqlite3* db, sqlite3_stmt* stmt, const Json& params) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    std::size_t slot = parameterSlot(stmt, i);
    // A `$N` past the end of the list binds NULL (the engine's default, made explicit).
    if (slot < params.size()) {
      bindValue(db, stmt, i, params[slot]);
    } else if (sqlite3_bind_null(stmt, i) != SQLITE_OK) {
      throw DatabaseError(sqlite3_errmsg(db));
    }
  }
}

Json columnValue(sqlite3_stmt* stmt, int col) {
  const int type = sqlite3_column_type(stmt, col);
  switch (type) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT:
      return sqlite3_column_double(stmt, col);
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
      const int size = sqlite3_column_bytes(stmt, col);
      Json bytes = Json::array();
      for (int i = 0; i < size; ++i) bytes.push_back(static_cast<int>(data[i]));
      return bytes;
    }
    default:
      throw DatabaseError("unsupported datatype: " + std::to_string(type));
  }
}

const Json& checkedParams(const Json& params) {
  static const Json kEmpty = Json::array();
  if (params.is_null()) return kEmpty;
  if (!params.is_array()) throw DatabaseError("SQL parameters must be a list");
  return params;
}

// Runs a fixed control statement (BEGIN, COMMIT, SAVEPOINT ...).
void control(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw DatabaseError(sqlite3_errmsg(db));
  }
}

void controlQuietly(sqlite3* db, const char* sql) noexcept {
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Waiting for another connection's lock (another counter's program on a shared file,
// `zelmora db check`). SQLite's own timeout handler backs off to 100 ms between looks,
// so a program that writes in a steady stream wins the lock again and again while the
// other sleeps, and the other's write fails with "database is locked" after the timeout.
// Looking every few milliseconds (with a little jitter, so two waiters do not move in
// step) finds the gaps between the writer's transactions; the total wait is bounded.
int waitForLock(void* state, int attempt) {
  auto* waited = static_cast<int*>(state);
  if (attempt == 0) *waited = 0;
  if (*waited >= kBusyWaitMs) return 0;  // give up: the caller gets SQLITE_BUSY
  const int pause = (attempt < 200 ? 1 : 4) + (attempt * 7919) % 3;
  *waited += sqlite3_sleep(pause);
  return 1;
}

bool folderWritable(const std::filesystem::path& dir) {
#ifndef _WIN32
  return ::access(dir.empty() ? "." : dir.c_str(), W_OK) == 0;
#else
  (void)dir;
  return true;
#endif
}

}  // namespace

// Prepared statements kept by their SQL text. Preparing costs a few microseconds, about
// as much as a small read itself, and the services run the same fixed texts again and
// again. Only a text that is one statement is kept (migration scripts of many are
// prepared each time). A kept statement is lent out while it runs, so the same text run
// again from inside a row callback prepares a copy of its own; it comes back reset and
// with its bindings cleared, so a kept statement never holds a read transaction or a
// bound value. A statement whose run failed in any way is finalised, never kept. Bounded:
// past kCapacity texts the least recently used one that is not lent out is finalised.
// Schema changes need nothing here: SQLite prepares a kept statement again by itself.
struct Database::StatementCache {
  static constexpr std::size_t kCapacity = 64;

  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt;  // nullptr while lent out
  };
  using Entries = std::list<Entry>;  // most recently used first

  // One statement of a text, for the length of one step loop.
  class Lease {
   public:
    Lease(StatementCache& cache, std::string_view sql, sqlite3_stmt* stmt, Entries::iterator entry,
          bool fromCache, bool cacheable)
        : cache_(cache), sql_(sql), stmt_(stmt), entry_(entry), fromCache_(fromCache), cacheable_(cacheable) {}
    ~Lease() { cache_.giveBack(*this); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    void succeeded() { ok_ = true; }

   private:
    friend struct StatementCache;
    StatementCache& cache_;
    std::string_view sql_;
    sqlite3_stmt* stmt_;
    Entries::iterator entry_;
    bool fromCache_, cacheable_, ok_ = false;
  };

  ~StatementCache() {
    for (Entry& e : entries) sqlite3_finalize(e.stmt);
  }

  // The next statement of the text from `tail`: kept or prepared. The Lease holds
  // nullptr when only blanks or a comment were left. Moves `tail` past it.
  Lease next(sqlite3* db, std::string_view sql, const char*& tail) {
    const char* end = sql.data() + sql.size();
    if (tail == sql.data()) {
      auto found = index.find(sql);
      if (found != index.end() && found->second->stmt != nullptr) {
        Entries::iterator entry = found->second;
        sqlite3_stmt* stmt = entry->stmt;
        entry->stmt = nullptr;
        entries.splice(entries.begin(), entries, entry);
        tail = end;
        return Lease(*this, sql, stmt, entry, true, true);
      }
    }
    const bool first = tail == sql.data();
    sqlite3_stmt* stmt = nullptr;
    const char* after = nullptr;
    if (sqlite3_prepare_v2(db, tail, static_cast<int>(end - tail), &stmt, &after) != SQLITE_OK) {
      throw DatabaseError(sqlite3_errmsg(db));
    }
    tail = after;
    const char* rest = after;
    while (rest < end && std::isspace(static_cast<unsigned char>(*rest))) ++rest;
    return Lease(*this, sql, stmt, entries.end(), false, first && rest == end);
  }

  void giveBack(Lease& lease) {
    sqlite3_stmt* stmt = lease.stmt_;
    if (stmt == nullptr) return;
    if (!lease.ok_ || !lease.cacheable_) {
      sqlite3_finalize(stmt);
      if (lease.fromCache_) forget(lease.entry_);
      return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (lease.fromCache_) {
      lease.entry_->stmt = stmt;
      return;
    }
    if (index.count(lease.sql_) != 0) {  // a copy of a text that is already kept (run nested)
      sqlite3_finalize(stmt);
      return;
    }
    entries.push_front(Entry{std::string(lease.sql_), stmt});
    index.emplace(entries.front().sql, entries.begin());
    if (entries.size() > kCapacity) {
      for (auto e = std::prev(entries.end()); e != entries.begin(); --e) {
        if (e->stmt != nullptr) {
          sqlite3_finalize(e->stmt);
          forget(e);
          break;
        }
      }
    }
  }

  void forget(Entries::iterator entry) {
    index.erase(entry->sql);
    entries.erase(entry);
  }

  Entries entries;
  // Keys are views into the entries' own texts (list nodes never move).
  std::unordered_map<std::string_view, Entries::iterator> index;
};

Database::Database(sqlite3* db, std::filesystem::path path)
    : db_(db), path_(std::move(path)), cache_(std::make_unique<StatementCache>()) {}

std::unique_ptr<Database> Database::open(std::string_view url, const std::filesystem::path& dataDir) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || url.substr(0, colon) != "sqlite" || colon + 1 == url.size()) {
    throw DatabaseError("invalid connection url: " + std::string(url));
  }
  return openFile(dataDir / std::string(url.substr(colon + 1)));
}

std::unique_ptr<Database> Database::openFile(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      throw DatabaseError("No se pudo crear la carpeta de datos " + dir.string() + ": " + ec.message());
    }
  }
  // SQLite needs to create its journal beside the file, so a folder that refuses
  // writes breaks the first change even when the file itself is writable.
  if (!folderWritable(dir)) {
    throw DatabaseError("No se puede escribir en la carpeta de datos " +
                        (dir.empty() ? std::string(".") : dir.string()));
  }
  return openConnection(file, pathText(file), false);
}

std::unique_ptr<Database> Database::openFileReadOnly(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw DatabaseError("No existe la base de datos " + file.string());
  }
  return openConnection(file, pathText(file), true);
}

std::unique_ptr<Database> Database::openInMemory() { return openConnection({}, ":memory:", false); }

std::unique_ptr<Database> Database::openConnection(const std::filesystem::path& file,
                                                   const std::string& sqliteName, bool readOnly) {
  std::error_code ec;
  const bool existed = !file.empty() && std::filesystem::exists(file, ec);
  sqlite3* raw = nullptr;
  const int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  const int rc = sqlite3_open_v2(sqliteName.c_str(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string reason = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    sqlite3_close(raw);
    if (!existed) {
      throw DatabaseError("No se pudo crear la base de datos " + file.string() + " en la carpeta " +
                          file.parent_path().string() + ": " + reason);
    }
    throw DatabaseError("No se pudo abrir la base de datos " + file.string() + ": " + reason);
  }
  std::unique_ptr<Database> db(new Database(raw, file));
  // A shared shop file may be busy for a moment (another program, `zelmora db check`).
  sqlite3_busy_handler(raw, &waitForLock, &db->busyWaitedMs_);
  control(raw, "PRAGMA foreign_keys = ON");
  // Reading the schema is the first access to the file's header: a file that is not a
  // database fails here, at open, instead of at the first service call.
  if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const int code = sqlite3_errcode(raw);
    std::string reason = sqlite3_errmsg(raw);
    if (code == SQLITE_NOTADB) {
      throw DatabaseError("El archivo " + file.string() + " no es una base de datos (" + reason + ")");
    }
    throw DatabaseError("No se pudo leer la base de datos " + file.string() + ": " + reason);
  }
  // Page cache of a shop file, set once the file is known to be a database. SQLite's
  // default (2 MiB) holds a small fraction of a shop that has sold for years, and the
  // searches that look up each sale's patient then read most pages from the file again
  // on every call — slower, and slower still as the shop grows (measured on 50,000 /
  // 100,000 sales: a history search 20 -> 32 ms with the default, 7 -> 8 ms with 32 MiB).
  // It is an upper bound: a small shop uses what its file needs. In-memory databases
  // keep every page anyway.
  if (!file.empty()) control(raw, "PRAGMA cache_size = -32768");
  if (!readOnly && sqlite3_db_readonly(raw, "main") == 1) {
    throw DatabaseError("No se puede escribir en la base de datos " + file.string() +
                        ": revise los permisos del archivo");
  }
  return db;
}

Database::~Database() {
  cache_.reset();  // every kept statement is finalised before the connection closes
  sqlite3_close_v2(db_);
}

ExecResult Database::execute(std::string_view sql, const Json& params) {
  const Json& list = checkedParams(params);
  const sqlite3_int64 changesBefore = sqlite3_total_changes64(db_);
  const char* tail = sql.data();
  const char* end = sql.data() + sql.size();
  // A text of several statements runs them all in order (the migration scripts).
  while (tail < end) {
    StatementCache::Lease stmt = cache_->next(db_, sql, tail);
    sqlite3_stmt* raw = stmt.get();
    if (raw == nullptr) continue;  // only blanks or a comment were left
    ++statements_;
    bindAll(db_, raw, list);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(db_));
    stmt.succeeded();
  }
  ExecResult result;
  result.rowsAffected = static_cast<std::uint64_t>(sqlite3_total_changes64(db_) - changesBefore);
  result.lastInsertId = sqlite3_last_insert_rowid(db_);
  return result;
}

// A row of another engine goes through its source; SQLite's is read from the statement.
int Row::size() const { return source_ ? source_->size() : sqlite3_column_count(stmt_); }

std::string_view Row::name(int col) const {
  if (source_) return source_->name(col);
  const char* name = sqlite3_column_name(stmt_, col);
  return name ? std::string_view(name) : std::string_view();
}

Row::Kind Row::kind(int col) const {
  if (source_) return source_->kind(col);
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
      return Kind::Integer;
    case SQLITE_FLOAT:
      return Kind::Real;
    case SQLITE_TEXT:
      return Kind::Text;
    case SQLITE_BLOB:
      return Kind::Blob;
    default:
      return Kind::Null;
  }
}

std::int64_t Row::integer(int col) const {
  return source_ ? source_->integer(col) : sqlite3_column_int64(stmt_, col);
}
double Row::real(int col) const { return source_ ? source_->real(col) : sqlite3_column_double(stmt_, col); }

std::string_view Row::text(int col) const {
  if (source_) return source_->text(col);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
              : std::string_view();
}

Json Row::value(int col) const { return source_ ? source_->value(col) : columnValue(stmt_, col); }

Json Database::select(std::string_view sql, const Json& params) {
  Json rows = Json::array();
  forEachRow(sql, params, [&rows](const Row& r) {
    const int columns = r.size();
    Json row = Json::object();
    for (int c = 0; c < columns; ++c) row[std::string(r.name(c))] = r.value(c);
    rows.push_back(std::move(row));
  });
  return rows;
}

std::size_t Database::forEachRow(std::string_view sql, const Json& params,
                                 const std::function<void(const Row&)>& onRow) {
  const Json& list = checkedParams(params);
  std::size_t count = 0;
  const char* tail = sql.data();
  const char* end = sql.data() + sql.size();
  while (tail < end) {
    StatementCache::Lease stmt = cache_->next(db_, sql, tail);
    sqlite3_stmt* raw = stmt.get();
    if (raw == nullptr) continue;
    ++statements_;
    bindAll(db_, raw, list);
    const Row row(raw);
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      onRow(row);
      ++count;
    }
    if (rc != SQLITE_DONE) throw DatabaseError(sqlite3_errmsg(db_));
    stmt.succeeded();
  }
  return count;
}

void Database::transaction(const std::function<void()>& body) {
  if (txDepth_ == 0) {
    control(db_, "BEGIN IMMEDIATE");
    txDepth_ = 1;
    try {
      body();
      // SQLite ends a transaction on its own after some errors (disk full, I/O); a
      // COMMIT then would report success for writes that are already gone.
      if (sqlite3_get_autocommit(db_) != 0) {
        throw DatabaseError("la transacción fue deshecha por el motor de la base de datos");
      }
      control(db_, "COMMIT");
    } catch (...) {
      if (sqlite3_get_autocommit(db_) == 0) controlQuietly(db_, "ROLLBACK");
      txDepth_ = 0;
      throw;
    }
    txDepth_ = 0;
    return;
  }
  // Nested: joins the outer transaction; a savepoint makes the inner body all-or-nothing.
  const std::string name = "zelmora_nested_" + std::to_string(txDepth_);
  control(db_, ("SAVEPOINT " + name).c_str());
  ++txDepth_;
  try {
    body();
    control(db_, ("RELEASE " + name).c_str());
  } catch (...) {
    if (sqlite3_get_autocommit(db_) == 0) {
      controlQuietly(db_, ("ROLLBACK TO " + name).c_str());
      controlQuietly(db_, ("RELEASE " + name).c_str());
    }
    --txDepth_;
    throw;
  }
  --txDepth_;
}

}  // namespace zelmora::storage

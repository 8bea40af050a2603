// The PostgreSQL handle over libpq.
//
// Lifecycle of a handle:
//   connected   `open` connected and checked the server answers. Every statement
//               commits on its own (autocommit).
//   in a transaction  `transaction` ran BEGIN ISOLATION LEVEL ...; depth 1. Nested calls
//               take a SAVEPOINT each and release it into the outer transaction.
//   aborted     a statement failed inside the transaction: the server refuses every
//               statement until ROLLBACK. The outermost call rolls back; a COMMIT is
//               never sent for it (the server would answer "ROLLBACK" and the caller
//               would take it for success).
//   closed      the destructor closes the connection; the server rolls back whatever
//               was open.
//
// Statements go out with the extended protocol (PQsendQueryParams) when the text names
// a parameter or a list is given: one statement per text. A text without parameters and
// without a list goes out with the simple protocol, which runs several statements in
// order (the migration scripts).
#include "storage/postgres_database.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace zelmora::storage {
namespace {

// The schema of one transaction (or of one statement's implicit transaction).
constexpr const char* kSetPathLocal = "SELECT set_config('search_path', quote_ident($1) || ', public', true) AS path";

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kNumeric = 1700;

// The `$N` numbers a text names, outside string literals, quoted identifiers, comments
// and dollar-quoted bodies (where a `$` is just a character). `several`, when given, is
// set when a `;` outside those is followed by more text (a script of statements).
std::set<int> parameterNumbers(std::string_view sql, bool* several = nullptr) {
  std::set<int> found;
  const std::size_t n = sql.size();
  std::size_t i = 0;
  auto isIdent = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' ) {
      // E'...' strings take backslash escapes; standard strings only doubled quotes.
      const bool escapes = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') && (i < 2 || !isIdent(sql[i - 2]));
      ++i;
      while (i < n) {
        if (escapes && sql[i] == '\\') { i += 2; continue; }
        if (sql[i] == '\'') {
          if (i + 1 < n && sql[i + 1] == '\'') { i += 2; continue; }
          break;
        }
        ++i;
      }
      ++i;
    } else if (c == '"') {
      i = sql.find('"', i + 1);
      i = (i == std::string_view::npos) ? n : i + 1;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      i = sql.find('\n', i);
      if (i == std::string_view::npos) i = n;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      i = sql.find("*/", i + 2);
      i = (i == std::string_view::npos) ? n : i + 2;
    } else if (c == '$') {
      std::size_t j = i + 1;
      if (j < n && sql[j] >= '0' && sql[j] <= '9' && (i == 0 || !isIdent(sql[i - 1]))) {
        int number = 0;
        while (j < n && sql[j] >= '0' && sql[j] <= '9' && number < 100000) number = number * 10 + (sql[j++] - '0');
        found.insert(number);
        i = j;
        continue;
      }
      // $tag$ ... $tag$ (the tag may be empty).
      while (j < n && isIdent(sql[j]) && !(sql[j] >= '0' && sql[j] <= '9' && j == i + 1)) ++j;
      if (j < n && sql[j] == '$' && (i == 0 || !isIdent(sql[i - 1]))) {
        const std::string_view tag = sql.substr(i, j - i + 1);
        const std::size_t close = sql.find(tag, j + 1);
        i = (close == std::string_view::npos) ? n : close + tag.size();
      } else {
        ++i;
      }
    } else {
      if (c == ';' && several && sql.find_first_not_of(" \t\r\n;", i + 1) != std::string_view::npos) *several = true;
      ++i;
    }
  }
  return found;
}

std::string numberText(const Json& value) {
  if (value.is_number_integer()) return std::to_string(value.get<std::int64_t>());
  if (value.is_number_unsigned()) return std::to_string(value.get<std::uint64_t>());
  const double v = value.get<double>();
  // An integral double goes as an integer so that it fits INTEGER columns, as SQLite's
  // affinity stores 3.0 there as 3.
  if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9.0e15) {
    return std::to_string(static_cast<std::int64_t>(v));
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

Json columnValue(const PGresult* res, int row, int col) {
  if (PQgetisnull(res, row, col)) return nullptr;
  const char* text = PQgetvalue(res, row, col);
  const int length = PQgetlength(res, row, col);
  switch (PQftype(res, col)) {
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
      return static_cast<std::int64_t>(std::stoll(text));
    case kBool:
      return text[0] == 't' ? 1 : 0;
    case kFloat4:
    case kFloat8:
      return std::stod(text);
    case kNumeric: {
      const std::string value(text, static_cast<std::size_t>(length));
      if (value.find_first_of(".eEN") == std::string::npos) return static_cast<std::int64_t>(std::stoll(value));
      return std::stod(value);
    }
    case kBytea: {
      // Text output of bytea: "\x" followed by two hex digits per byte.
      Json bytes = Json::array();
      for (int i = 2; i + 1 < length; i += 2) bytes.push_back(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
      return bytes;
    }
    default:
      return std::string(text, static_cast<std::size_t>(length));
  }
}

const Json& checkedParams(const Json& params) {
  static const Json kEmpty = Json::array();
  if (params.is_null()) return kEmpty;
  if (!params.is_array()) throw DatabaseError("SQL parameters must be a list");
  return params;
}

PostgresError errorOf(const PGresult* res, pg_conn* conn) {
  const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
  const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string message = primary ? primary : PQerrorMessage(conn);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return PostgresError(message, state ? state : "");
}

const char* isolationText(Isolation level) {
  switch (level) {
    case Isolation::ReadCommitted: return "BEGIN ISOLATION LEVEL READ COMMITTED";
    case Isolation::Serializable: break;
  }
  return "BEGIN ISOLATION LEVEL SERIALIZABLE";
}

}  // namespace

std::unique_ptr<PostgresDatabase> PostgresDatabase::open(const std::string& url, Isolation isolation) {
  // The encoding goes in the start-up packet, not as a SET afterwards: a transaction-mode
  // pooler hands each transaction to any server connection, and only start-up
  // parameters follow the client there.
  const char* keywords[] = {"dbname", "client_encoding", nullptr};
  const char* values[] = {url.c_str(), "UTF8", nullptr};
  pg_conn* conn = PQconnectdbParams(keywords, values, 1);
  if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
    std::string reason = conn ? PQerrorMessage(conn) : "sin memoria";
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    PQfinish(conn);
    throw DatabaseError("No se pudo conectar con la base de datos " + redactedUrl(url) + ": " + reason);
  }
  std::unique_ptr<PostgresDatabase> db(new PostgresDatabase(conn, isolation));
  // Notices (an IF NOT EXISTS that found the object) are not the caller's business.
  PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
  return db;
}

PostgresDatabase::~PostgresDatabase() { PQfinish(conn_); }

bool PostgresDatabase::healthy() const noexcept { return PQstatus(conn_) == CONNECTION_OK; }

bool PostgresDatabase::idleConnectionAlive() noexcept {
  if (PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
  pollfd p{PQsocket(conn_), POLLIN, 0};
  const int ready = ::poll(&p, 1, 0);
  if (ready < 0) return false;
  // Nothing is sent to an idle connection unasked (it listens to no notifications), so
  // whatever arrived is the server's farewell or the end of the stream.
  return ready == 0;
}

namespace {

// One row of a PGresult for `Row`.
class PgRow final : public RowSource {
 public:
  PgRow(const PGresult* res, int row) : res_(res), row_(row) {}
  int size() const override { return PQnfields(res_); }
  std::string_view name(int col) const override { return PQfname(res_, col); }
  Kind kind(int col) const override {
    if (PQgetisnull(res_, row_, col)) return Kind::Null;
    switch (PQftype(res_, col)) {
      case kInt2:
      case kInt4:
      case kInt8:
      case kOid:
      case kBool:
        return Kind::Integer;
      case kFloat4:
      case kFloat8:
        return Kind::Real;
      case kNumeric:
        return text(col).find_first_of(".eEN") == std::string_view::npos ? Kind::Integer : Kind::Real;
      case kBytea:
        return Kind::Blob;
      default:
        return Kind::Text;
    }
  }
  std::int64_t integer(int col) const override {
    if (PQftype(res_, col) == kBool) return PQgetvalue(res_, row_, col)[0] == 't' ? 1 : 0;
    return std::strtoll(PQgetvalue(res_, row_, col), nullptr, 10);
  }
  double real(int col) const override { return std::strtod(PQgetvalue(res_, row_, col), nullptr); }
  std::string_view text(int col) const override {
    return {PQgetvalue(res_, row_, col), static_cast<std::size_t>(PQgetlength(res_, row_, col))};
  }
  Json value(int col) const override { return columnValue(res_, row_, col); }

 private:
  const PGresult* res_;
  int row_;
};

}  // namespace

Json PostgresDatabase::run(std::string_view sql, const Json& rawParams, ExecResult* result,
                           const std::function<void(const Row&)>* onRow, std::size_t* rowCount) {
  const Json& params = checkedParams(rawParams);
  // Text parameters travel as C strings: a NUL would silently cut the value. PostgreSQL's
  // text holds none, so it is refused as the server refuses one, before anything is sent
  // (a pipeline begun and left would spoil the connection).
  for (const Json& value : params) {
    if (value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos) {
      throw PostgresError("invalid byte sequence for encoding \"UTF8\": 0x00", "22021");
    }
  }
  bool several = false;
  const std::set<int> named = parameterNumbers(sql, &several);
  // Outside a transaction the schema is set for this one statement (see useSchema): the
  // statement and set_config(..., true) go out in one pipeline, one implicit transaction
  // and one round trip. A script of several statements cannot be one extended-protocol
  // statement; it runs in a transaction of its own instead.
  const bool pathPerStatement = txDepth_ == 0 && !schema_.empty();
  if (pathPerStatement && several && named.empty() && params.empty()) {
    Json rows;
    transaction([&] { rows = run(sql, rawParams, result, onRow, rowCount); });
    return rows;
  }
  const std::string text(sql);
  int sent;
  if (pathPerStatement) {
    if (!PQenterPipelineMode(conn_)) throw PostgresError(errorOf(nullptr, conn_));
    const char* schema = schema_.c_str();
    sent = PQsendQueryParams(conn_, kSetPathLocal, 1, nullptr, &schema, nullptr, nullptr, 0);
  } else {
    sent = 1;
  }
  if (!sent) {
    PQexitPipelineMode(conn_);
    throw PostgresError(errorOf(nullptr, conn_));
  }
  if (named.empty() && params.empty() && !pathPerStatement) {
    sent = PQsendQuery(conn_, text.c_str());
  } else if (named.empty() && params.empty()) {
    sent = PQsendQueryParams(conn_, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
  } else {
    const int count = std::max<int>(static_cast<int>(params.size()), named.empty() ? 0 : *named.rbegin());
    std::vector<std::string> storage(static_cast<std::size_t>(count));
    std::vector<const char*> values(static_cast<std::size_t>(count), nullptr);
    std::vector<int> lengths(static_cast<std::size_t>(count), 0), formats(static_cast<std::size_t>(count), 0);
    std::vector<Oid> types(static_cast<std::size_t>(count), 0);
    for (int i = 0; i < count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // A list element the text never names still needs a type the server accepts.
      if (named.count(i + 1) == 0) types[k] = kText;
      if (k >= params.size()) continue;  // past the end: NULL
      const Json& value = params[k];
      switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
          continue;
        case Json::value_t::string:
          storage[k] = value.get_ref<const std::string&>();
          break;
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
          storage[k] = numberText(value);
          break;
        case Json::value_t::binary: {
          const auto& bytes = value.get_binary();
          storage[k].assign(bytes.begin(), bytes.end());
          formats[k] = 1;
          types[k] = kBytea;
          break;
        }
        default:
          storage[k] = value.dump(-1, ' ', false, Json::error_handler_t::replace);
          break;
      }
      values[k] = storage[k].data();
      lengths[k] = static_cast<int>(storage[k].size());
    }
    sent = PQsendQueryParams(conn_, text.c_str(), count, types.data(), values.data(), lengths.data(),
                             formats.data(), 0);
  }
  std::optional<PostgresError> failure;
  if (pathPerStatement) {
    if (sent) sent = PQpipelineSync(conn_);
    if (!sent) {
      const PostgresError error = errorOf(nullptr, conn_);
      PQexitPipelineMode(conn_);
      throw error;
    }
    // The set_config's own answer comes first.
    while (PGresult* res = PQgetResult(conn_)) {
      if (PQresultStatus(res) != PGRES_TUPLES_OK && !failure) failure = errorOf(res, conn_);
      PQclear(res);
    }
  }
  if (!sent) throw PostgresError(errorOf(nullptr, conn_));
  ++statements_;

  Json rows = Json::array();
  std::exception_ptr callbackFailure;  // from `onRow`: the answer is still drained first
  ExecResult totals;
  bool sawRows = false;
  while (PGresult* res = PQgetResult(conn_)) {
    const ExecStatusType status = PQresultStatus(res);
    if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
      const int columns = PQnfields(res);
      const int count = PQntuples(res);
      for (int r = 0; onRow && r < count && !callbackFailure && !failure; ++r) {
        try {
          (*onRow)(Row(PgRow(res, r)));
          if (rowCount) ++*rowCount;
        } catch (...) {
          callbackFailure = std::current_exception();
        }
      }
      for (int r = 0; !onRow && r < count; ++r) {
        Json row = Json::object();
        for (int c = 0; c < columns; ++c) row[PQfname(res, c)] = columnValue(res, r, c);
        if (!sawRows && columns > 0 && row.front().is_number_integer()) {
          totals.lastInsertId = row.front().get<std::int64_t>();
        }
        sawRows = true;
        rows.push_back(std::move(row));
      }
      const char* tuples = PQcmdTuples(res);
      if (tuples && *tuples && PQnfields(res) > 0 && std::string_view(PQcmdStatus(res)).rfind("SELECT", 0) != 0) {
        totals.rowsAffected += std::stoull(tuples);
      }
    } else if (status == PGRES_COMMAND_OK) {
      const char* tuples = PQcmdTuples(res);
      if (tuples && *tuples) totals.rowsAffected += std::stoull(tuples);
    } else if (status != PGRES_EMPTY_QUERY && !failure) {
      failure = errorOf(res, conn_);
    }
    PQclear(res);
  }
  if (pathPerStatement) {
    // Then the pipeline's end; a broken connection answers nothing more.
    for (int empty = 0; empty < 2 && PQstatus(conn_) == CONNECTION_OK;) {
      PGresult* res = PQgetResult(conn_);
      if (res == nullptr) {
        ++empty;
        continue;
      }
      const ExecStatusType status = PQresultStatus(res);
      if (status == PGRES_FATAL_ERROR && !failure) failure = errorOf(res, conn_);
      PQclear(res);
      if (status == PGRES_PIPELINE_SYNC) break;
    }
    PQexitPipelineMode(conn_);
  }
  if (failure) throw *failure;
  if (callbackFailure) std::rethrow_exception(callbackFailure);
  if (result) *result = totals;
  return rows;
}

ExecResult PostgresDatabase::execute(std::string_view sql, const Json& params) {
  ExecResult result;
  run(sql, params, &result);
  return result;
}

Json PostgresDatabase::select(std::string_view sql, const Json& params) { return run(sql, params, nullptr); }

std::size_t PostgresDatabase::forEachRow(std::string_view sql, const Json& params,
                                         const std::function<void(const Row&)>& onRow) {
  std::size_t count = 0;
  run(sql, params, nullptr, &onRow, &count);
  return count;
}

void PostgresDatabase::control(const std::string& sql) {
  PGresult* res = PQexec(conn_, sql.c_str());
  const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
  if (!ok) {
    PostgresError error = errorOf(res, conn_);
    PQclear(res);
    throw error;
  }
  const std::string status = PQcmdStatus(res);
  PQclear(res);
  // COMMIT of a transaction the server already gave up answers "ROLLBACK".
  if (sql == "COMMIT" && status != "COMMIT") {
    throw DatabaseError("la transacción fue deshecha por el motor de la base de datos");
  }
}

void PostgresDatabase::controlQuietly(const std::string& sql) noexcept {
  PQclear(PQexec(conn_, sql.c_str()));
}

void PostgresDatabase::useSchema(const std::string& schema) {
  schema_ = schema;
  if (txDepth_ > 0) select(kSetPathLocal, Json::array({schema_}));
}

void PostgresDatabase::enterTransaction(const std::string& writer) {
  // Both are the transaction's own (set_config(..., true), a transaction-scoped lock):
  // nothing of them stays on the server connection, which a pooler may hand to anyone
  // once this transaction ends.
  if (!writer.empty() && !schema_.empty()) {
    select("SELECT pg_advisory_xact_lock(hashtext($1)) AS locked,"
           " set_config('search_path', quote_ident($2) || ', public', true) AS path",
           Json::array({writer, schema_}));
  } else if (!writer.empty()) {
    select("SELECT pg_advisory_xact_lock(hashtext($1)) AS locked", Json::array({writer}));
  } else if (!schema_.empty()) {
    select(kSetPathLocal, Json::array({schema_}));
  }
}

void PostgresDatabase::transaction(const std::function<void()>& body) {
  if (txDepth_ > 0) {
    const std::string name = "zelmora_nested_" + std::to_string(txDepth_);
    control("SAVEPOINT " + name);
    ++txDepth_;
    try {
      body();
      control("RELEASE SAVEPOINT " + name);
    } catch (...) {
      controlQuietly("ROLLBACK TO SAVEPOINT " + name);
      controlQuietly("RELEASE SAVEPOINT " + name);
      --txDepth_;
      throw;
    }
    --txDepth_;
    return;
  }
  // A queued writer (serializeWritesOf) reads at READ COMMITTED: its lock is taken by the
  // transaction's first statement, and a SERIALIZABLE snapshot would be taken by that
  // very statement, before the wait, so it would miss what the writer ahead of it
  // committed. With every writer of the name queued, each statement's own snapshot sees
  // all earlier writers: the writers run one after another, which is serializable.
  // The name and the schema are those of the transaction's start, kept here: the body may
  // name another writer meanwhile (a nested call ends its own naming when it returns), and
  // a retry must take the same lock at the same isolation and start from the same schema.
  const std::string writer = writerLock_;
  const std::string schemaAtStart = schema_;
  const char* begin = writer.empty() ? isolationText(isolation_) : isolationText(Isolation::ReadCommitted);
  thread_local std::minstd_rand jitter(std::random_device{}());
  for (int attempt = 0;; ++attempt) {
    try {
      schema_ = schemaAtStart;
      control(begin);
      txDepth_ = 1;
      enterTransaction(writer);
      body();
      if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        throw DatabaseError("la transacción fue deshecha por el motor de la base de datos");
      }
      control("COMMIT");
      txDepth_ = 0;
      return;
    } catch (const PostgresError& e) {
      if (PQtransactionStatus(conn_) != PQTRANS_IDLE) controlQuietly("ROLLBACK");
      txDepth_ = 0;
      if (!e.retryable() || attempt >= kSerializationRetries) throw;
      ++retries_;
      // Two transactions that collided would collide again if they restarted in step.
      const int pause = 1 + static_cast<int>(jitter() % static_cast<unsigned>(2 << std::min(attempt, 6)));
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    } catch (...) {
      if (PQtransactionStatus(conn_) != PQTRANS_IDLE) controlQuietly("ROLLBACK");
      txDepth_ = 0;
      throw;
    }
  }
}

}  // namespace zelmora::storage

// Hostile input against the whole dispatcher: random operation names, argument lists
// and raw bodies (wrong kinds, nulls, huge and non-finite numbers, deep nesting, long
// texts, bytes that are not UTF-8, text that looks like SQL, forged contexts) sent to a
// real local program on a real shop file in a temporary folder.
//
// For every call: an answer that is one JSON envelope, an error only of the three kinds
// with a message of the program's own (no engine text, no path, no SQL, not the generic
// "unexpected" or "database" failure), and no change to the shop file by a call that
// answered an error, except the permission check's own record of a wrong PIN. At the end
// `zelmora db check` finds the file sound.
//
// Seeded: ZELMORA_FUZZ_SEED (default 1) and ZELMORA_FUZZ_SECONDS (default 20) choose the
// run; a failure prints the seed, the call number, the name and the body, so it replays.
// The kept corpus (api/testdata/hostile_corpus.jsonl) runs first, every time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/operation_names.h"
#include "api/protocol.h"
#include "api/testing/test_app.h"
#include "storage/database.h"
#include "storage/db_command.h"

namespace zelmora::api {
namespace {

using testing::Json;

// Texts that must never reach the page: they would mean an engine or library message,
// a file path or a statement went out as the answer.
const char* const kLeaks[] = {"sqlite",          "SQLITE",
                              "SELECT ",         "INSERT ",
                              "UPDATE ",         "DELETE ",
                              "no such",         "constraint failed",
                              "syntax error",    "datatype",
                              "[json.exception", "/tmp/",
                              "optica.db",       "database is locked",
                              "pin_hash",        "LIKE or GLOB"};

// Produces the names and bodies of the random calls. All choices come from one engine, so a seed
// replays only while the draws keep their number and order: adding one `pick` changes everything
// generated after it. The ids fed in through `addId` matter as well, since `text` draws from them.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Repeats are kept, so an id added several times is drawn more often.
  void addId(const std::string& id) { ids_.push_back(id); }

  // Gives an index from 0 to n - 1. `n` must not be zero: n - 1 would wrap around to the largest
  // `std::size_t`, and the index would fall outside the caller's list.
  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  // `pick(100)` gives 0 to 99, so 0 percent never holds and 100 percent always does.
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }

  // Out of 20 draws on average, 18 name a real operation, one a host operation and one is
  // arbitrary text. Mostly real names matter because an unknown name is refused before its
  // arguments are looked at closely.
  std::string name() {
    const auto& names = operationNames();
    static const char* const kHost[] = {
        "store.get",   "store.set",     "store.remove",     "store.clearSignedInState",
        "boot.decide", "backend.state", "backend.useLocal", "backend.useRemote"};
    switch (pick(20)) {
      case 0:
        return kHost[pick(std::size(kHost))];
      case 1:
        return text();
      default:
        return std::string(names[pick(names.size())]);
    }
  }

  std::string text() {
    static const char* const kTexts[] = {"",
                                         " ",
                                         "Lucía",
                                         "Ñandú Pérez",
                                         "12345678",
                                         "987654321",
                                         "1234",
                                         "0000",
                                         "dueno",
                                         "vendedor",
                                         "optometra",
                                         "montura",
                                         "ingreso",
                                         "salida_venta",
                                         "ajuste",
                                         "efectivo",
                                         "yape",
                                         "pendiente",
                                         "all",
                                         "recent_stock",
                                         "2026-03-10",
                                         "2026-02-30",
                                         "2026-03-10T15:00:00.000Z",
                                         "'; DROP TABLE items; --",
                                         "' OR '1'='1",
                                         "%",
                                         "_",
                                         "%_%",
                                         "\\",
                                         "\"",
                                         "$1",
                                         "?",
                                         "NULL",
                                         "null",
                                         "NaN",
                                         "Infinity",
                                         "-0",
                                         "1e999",
                                         "local-dueno",
                                         "local-optica",
                                         "cat-montura",
                                         "cat-lente",
                                         "optica_theme",
                                         "optica_session",
                                         "optica_current_staff:local-optica",
                                         "optica_current_staff:",
                                         "active_sucursal_id",
                                         "local-elev-00000000-0000-4000-8000-000000000000",
                                         "\u202e\u0000x",
                                         "💥",
                                         "../../etc/passwd"};
    switch (pick(10)) {
      case 0:
        // The length is 1, 20001 or 40001 bytes of one repeated byte. In UTF-8 "ñ" fills indexes 4
        // and 5 of the literal, so those draws repeat half a character, which is not valid UTF-8;
        // `body` has to cope with that when it writes the JSON.
        return std::string(1 + pick(3) * 20000, "aZ%_ñ'"[pick(6)]);
      case 1:
      case 2:
        // Two draws in ten use a known id, so that calls get past the "does it exist" checks.
        // While no id is known they fall through to the fixed texts.
        if (!ids_.empty()) return ids_[pick(ids_.size())];
        [[fallthrough]];
      default:
        return kTexts[pick(std::size(kTexts))];
    }
  }

  // Half of the draws are integers at the limits of 64 bits, kept as integers and not as doubles:
  // the unsigned maximum does not even fit the signed type. The other half are doubles, among them
  // 1.005, which has no exact binary form, and 2^53 + 1, which rounds to 2^53.
  Json number() {
    static const double kNumbers[] = {0,
                                      1,
                                      -1,
                                      2,
                                      0.5,
                                      1.005,
                                      -3,
                                      100,
                                      1000,
                                      1e15,
                                      1e308,
                                      -1e308,
                                      4.9e-324,
                                      2147483648.0,
                                      9007199254740993.0};
    switch (pick(6)) {
      case 0:
        return Json(std::numeric_limits<std::int64_t>::max());
      case 1:
        return Json(std::numeric_limits<std::int64_t>::min());
      case 2:
        return Json(std::numeric_limits<std::uint64_t>::max());
      default:
        return Json(kNumbers[pick(std::size(kNumbers))]);
    }
  }

  // Builds any JSON value, however unsuitable for the operation. Keys are drawn from names the
  // operations may read, so some objects come close to a real argument while their values have the
  // wrong kind.
  Json value(int depth) {
    static const char* const kKeys[] = {"nombre",
                                        "apellido",
                                        "telefono",
                                        "dni",
                                        "notas",
                                        "fechaNacimiento",
                                        "id",
                                        "itemId",
                                        "clienteId",
                                        "items",
                                        "cantidad",
                                        "rx",
                                        "lunas",
                                        "od",
                                        "oi",
                                        "esfera",
                                        "cilindro",
                                        "eje",
                                        "adicion",
                                        "tipo_foco",
                                        "material",
                                        "precio",
                                        "precio_compra",
                                        "cobro",
                                        "monto",
                                        "medio",
                                        "limit",
                                        "q",
                                        "from",
                                        "to",
                                        "tipo",
                                        "sucursalId",
                                        "categoryId",
                                        "plantilla",
                                        "plantillas",
                                        "attrs",
                                        "marca",
                                        "codigo",
                                        "stock_min",
                                        "activo",
                                        "role",
                                        "pin",
                                        "currentPin",
                                        "staffId",
                                        "includeInactive",
                                        "stocked",
                                        "sort",
                                        "opticaNombre",
                                        "sucursalNombre",
                                        "withDemo",
                                        "proveedorId",
                                        "motivo",
                                        "estado",
                                        "ajustes",
                                        "kind",
                                        "__proto__"};
    // Past depth 6 only cases 0 to 4 remain, which are all scalars, so the recursion ends.
    // Starting at depth 0, containers exist at depths 0 to 6 and whatever lies at depth 7 is a
    // scalar. Above that, arrays get one draw in eight and objects two, through `default`.
    const std::size_t kinds = depth > 6 ? 5 : 8;
    switch (pick(kinds)) {
      case 0:
        return Json();
      case 1:
        return Json(chance(50));
      case 2:
      case 3:
        return number();
      case 4:
        return Json(text());
      case 5: {
        Json a = Json::array();
        for (std::size_t i = pick(5); i > 0; --i) a.push_back(value(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        // Up to six keys are drawn with repetition; a repeated key overwrites its earlier value,
        // so the object may end up smaller.
        for (std::size_t i = pick(7); i > 0; --i)
          o[kKeys[pick(std::size(kKeys))]] = value(depth + 1);
        return o;
      }
    }
  }

  // Each member is present or absent independently, so contexts with a PIN but no actor, or a
  // token alone, occur too.
  Json ctx() {
    Json c = Json::object();
    // Starting `value` at depth 5 leaves at most two levels of containers for an actor id of the
    // wrong kind.
    if (chance(40)) c["actorId"] = chance(80) ? Json(text()) : value(5);
    if (chance(40)) c["actorPin"] = chance(50) ? Json(std::string("1234")) : Json(text());
    if (chance(15)) c["elevationToken"] = Json(text());
    return c;
  }

  // A body as the transport would hand it over: mostly well-formed envelopes, some
  // raw text a JSON writer would never produce.
  std::string body() {
    Json args = Json::array();
    for (std::size_t i = pick(5); i > 0; --i) args.push_back(value(0));
    Json envelope = Json::object();
    // One envelope in twenty has no `args` at all, which is different from an empty list.
    if (!chance(5)) envelope["args"] = args;
    if (chance(50)) envelope["ctx"] = ctx();
    // The default `dump` throws on text that is not UTF-8, which `text` can produce; `replace`
    // writes the replacement character instead. Truly invalid bytes therefore have to be put
    // together by hand, as in the first case below.
    std::string text = envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
    switch (pick(25)) {
      case 0:  // bytes that are not UTF-8 inside a string
        // Joined as raw text because the JSON writer would not let these bytes through: 0xFF and
        // 0xFE never occur in UTF-8, 0xC3 lacks its second byte, and ED A0 80 encodes a surrogate.
        return R"({"args":[")" + std::string("\xff\xfe\xc3(\xed\xa0\x80") + R"(", "a"]})";
      case 1:  // numbers JSON cannot carry
        // These exceed the range of a double. They are written as text because a `Json` holding
        // infinity is dumped as `null`.
        return R"({"args":[1e999, -1e999, {"limit": 1e400}]})";
      case 2: {  // deep nesting, around and beyond the limit
        // Gives 90, 105, 120, 40090 or 80090 levels; the envelope object and its `args` array add
        // two more.
        const std::size_t levels = 90 + pick(3) * (pick(2) ? 15 : 40000);
        return R"({"args":[)" + std::string(levels, '[') + std::string(levels, ']') + "]}";
      }
      case 3:  // cut short
        // The cut may fall anywhere from 0 to the full size, so an empty body and an uncut one are
        // both possible.
        return text.substr(0, pick(text.size() + 1));
      case 4:
        return "null";
      default:
        return text;
    }
  }

 private:
  std::mt19937 rng_;
  std::vector<std::string> ids_;
};

// An unset or empty variable gives the fallback. Text that does not start with a number gives 0,
// because `strtoul` reports no error here.
unsigned envNumber(const char* name, unsigned fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) : fallback;
}

// Everything of the shop except the permission check's own records of a wrong PIN
// (the failure count, the lock time and the `pin_failed` events). Virtual tables (the
// search indexes) are read through their shadow tables, which hold all they store: a
// contentless index cannot be read whole.
std::string shopContents(storage::Database& db) {
  // Turns the whole shop into one text, so that two moments can be compared with a plain string
  // comparison.
  std::ostringstream out;
  const Json tables = db.select(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
      "AND sql NOT LIKE 'CREATE VIRTUAL TABLE%' ORDER BY name");
  for (const Json& t : tables) {
    const std::string name = t["name"].get<std::string>();
    // Table names come from the schema itself, never from a caller.
    std::string sql = "SELECT * FROM \"" + name + "\"";
    if (name == "audit_events") sql += " WHERE action <> 'pin_failed'";
    // Without an explicit order SQLite may return rows in any order, and the same contents could
    // then look like a change.
    sql += " ORDER BY 1";
    Json rows = db.select(sql);
    // A wrong PIN legitimately updates these two columns while the call is refused, so they are
    // left out of the comparison.
    if (name == "staff") {
      for (Json& r : rows) {
        r.erase("failed_pin_count");
        r.erase("locked_until");
      }
    }
    // Stored text may hold bytes that are not UTF-8, on which a strict `dump` would throw.
    out << name << rows.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
  }
  return out.str();
}

// SQLite changes this number when another connection commits, not when this one does. Values are
// comparable only if read on the same connection.
std::int64_t dataVersion(storage::Database& db) {
  return db.select("PRAGMA data_version")[0]["data_version"].get<std::int64_t>();
}

struct Corpus {
  std::string name, body;
};

// Reads one JSON object per line. A file that cannot be opened gives an empty list and no error
// here; the caller's check on the size catches it.
std::vector<Corpus> loadCorpus() {
  std::vector<Corpus> out;
  const char* src = std::getenv("ZELMORA_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/api/testdata/hostile_corpus.jsonl");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const Json entry = Json::parse(line);
    std::string body = entry["body"].get<std::string>();
    // Deep bodies are stored in short form: the first `@` in the body is replaced by `nest`
    // openings followed by as many closings. With `nest` 3 and the default brackets, `@` becomes
    // `[[[]]]`. Such an entry must contain an `@`, or `replace` throws.
    if (entry.contains("nest")) {
      const std::size_t times = entry["nest"].get<std::size_t>();
      const std::string open = entry.value("open", std::string("["));
      const std::string close = entry.value("close", std::string("]"));
      std::string middle;
      middle.reserve(times * (open.size() + close.size()));
      for (std::size_t i = 0; i < times; ++i) middle += open;
      for (std::size_t i = 0; i < times; ++i) middle += close;
      body.replace(body.find('@'), 1, middle);
    }
    out.push_back({entry["name"].get<std::string>(), body});
  }
  return out;
}

TEST(DispatcherFuzz, HostileCallsGetEnvelopesAndChangeNothingWhenRefused) {
  const unsigned seed = envNumber("ZELMORA_FUZZ_SEED", 1);
  const unsigned seconds = envNumber("ZELMORA_FUZZ_SECONDS", 20);
  testing::TestApp app;
  app.setUpShop();
  const std::string vendedor = app.addStaff("vendedor", "Vera", "2468");
  app.data("createCliente", Json::array({"Lucía", "Quispe"}));
  // A second connection to the same file: it sees what the program has really committed, and only
  // a separate connection notices the program's commits through `data_version`.
  auto reader = storage::Database::openFile(app.dir() / "optica.db");

  Generator gen(seed);
  // Real ids from the start let the first random calls reach existing records.
  for (const char* table : {"staff", "clientes", "items", "categories", "sucursales"}) {
    for (const Json& r : reader->select(std::string("SELECT id FROM ") + table)) {
      gen.addId(r["id"].get<std::string>());
    }
  }

  const std::vector<Corpus> corpus = loadCorpus();
  ASSERT_GE(corpus.size(), 10u) << "the kept corpus was not found";
  // The baseline is taken after the setup and the seeding above, so only changes made by the calls
  // below count.
  std::int64_t version = dataVersion(*reader);
  std::string contents = shopContents(*reader);
  std::size_t calls = 0, errors = 0, generic = 0, changedOnError = 0, malformed = 0, leaks = 0;
  std::set<std::string> namesSeen;
  // The clock starts before the corpus runs, so the corpus uses up part of the time, but it is
  // never cut short.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);

  for (std::size_t i = 0;; ++i) {
    std::string name, body;
    if (i < corpus.size()) {
      name = corpus[i].name;
      body = corpus[i].body;
    } else {
      if (std::chrono::steady_clock::now() >= end) break;
      // Now and then PINs switch on or off behind the program's back, as another
      // program on the same file would do: the guard must follow the file.
      if (gen.chance(1)) {
        // Goes through the reader's connection, so the program meets a change it did not make
        // itself.
        reader->execute("UPDATE app_settings SET value = $1 WHERE key = 'require_pin'",
                        Json::array({gen.chance(50) ? "1" : "0"}));
        version = dataVersion(*reader);
        // The reader's own commit does not move its `data_version`, so the contents must be read
        // again here. Otherwise a later refusal that commits only its PIN record would be blamed
        // for this change.
        contents = shopContents(*reader);
      }
      name = gen.name();
      body = gen.body();
    }
    ++calls;
    namesSeen.insert(name);
    const std::string answerText = app.raw(name, body);
    // With exceptions off, text that is not JSON gives a discarded value, which is not an object
    // and so fails the next check.
    const Json answer = Json::parse(answerText, nullptr, false);
    const std::string where = "seed " + std::to_string(seed) + " call " + std::to_string(i) + " " +
                              name.substr(0, 60) + " " + body.substr(0, 300);
    // The equality is true when both members are present and also when neither is; an envelope has
    // exactly one.
    if (!answer.is_object() || answer.contains("data") == answer.contains("error")) {
      ++malformed;
      ADD_FAILURE() << "not an envelope: " << answerText.substr(0, 300) << "\n  " << where;
      continue;
    }
    bool failed = answer.contains("error");
    if (failed) {
      ++errors;
      const Json& e = answer["error"];
      const std::string kind = e.value("kind", "");
      const std::string message = e.value("message", "");
      EXPECT_TRUE(kind == "ServiceError" || kind == "ApiError" || kind == "InvalidFieldError")
          << kind << "\n  " << where;
      EXPECT_FALSE(message.empty()) << where;
      // `status` must accompany an `ApiError` and must be absent from the other two kinds.
      EXPECT_EQ(kind == "ApiError", e.contains("status")) << where;
      // These messages stand for a failure that no operation foresaw, so hostile input that
      // provokes one counts as a failed test even though the envelope is well formed.
      if (message == kErrorInesperado || message == kErrorBaseDeDatos) {
        ++generic;
        ADD_FAILURE() << "generic failure \"" << message << "\"\n  " << where;
      }
      for (const char* leak : kLeaks) {
        if (message.find(leak) != std::string::npos) {
          ++leaks;
          ADD_FAILURE() << "leaked \"" << leak << "\": " << message.substr(0, 200) << "\n  "
                        << where;
        }
      }
    }
    // Comparing one number per call avoids reading the whole shop again when nothing was
    // committed.
    const std::int64_t now = dataVersion(*reader);
    if (now != version) {
      version = now;
      std::string after = shopContents(*reader);
      // A refusal may move the version and still pass: recording a wrong PIN commits, but
      // `shopContents` leaves those records out.
      if (failed && after != contents) {
        ++changedOnError;
        ADD_FAILURE() << "an error answer changed the shop\n  " << where;
      }
      // The new state becomes the baseline, so each change is attributed to one call.
      contents = std::move(after);
      // New records become ids the next calls may name.
      for (const Json& r :
           reader->select("SELECT id FROM clientes UNION ALL SELECT id FROM gafas"
                          " UNION ALL SELECT id FROM movements ORDER BY 1 DESC LIMIT 5")) {
        // The query returns the five highest ids of the three tables together, so ids already
        // known are often added again and gain weight in later draws.
        gen.addId(r["id"].get<std::string>());
      }
    }
    // `EXPECT_` and `ADD_FAILURE` are not fatal, so an ordinary finding does not end the run and
    // one run can report several.
    if (::testing::Test::HasFatalFailure()) break;
  }
  std::cout << "fuzz: seed " << seed << ", " << calls << " calls over " << namesSeen.size()
            << " names, " << errors << " refusals, " << generic << " generic failures, "
            << changedOnError << " refusals that changed data, " << malformed
            << " non-envelope answers, " << leaks << " leaks\n";
  ::testing::Test::RecordProperty("calls", static_cast<int>(calls));
  // Fails if no random call was made, for instance when the time is set to 0 or the corpus alone
  // used it up.
  EXPECT_GT(calls, corpus.size());
  (void)vendedor;

  // The program is stopped first, so that the check examines the file after the last call has
  // finished.
  app.stop();
  std::ostringstream out, err;
  EXPECT_EQ(storage::runDbCommand("check", app.dir(), out, err), 0) << out.str() << err.str();
}

}  // namespace
}  // namespace zelmora::api

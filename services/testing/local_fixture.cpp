// Lifecycle: constructed (folder made, database migrated, Local ready) -> used by one
// test -> destroyed (connection closed, then the folder removed).
#include "services/testing/local_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "domain/dates.h"
#include "domain/ids.h"
#include "services/client_store_keys.h"
#include "services/pin.h"
#include "services/settings.h"
#include "services/staff.h"
#include "services/sucursales.h"
#include "storage/postgres_database.h"
#include "storage/postgres_migrations.h"
#include "storage/shop_database.h"
#include "storage/sql_dialect.h"

namespace zelmora::services::testing {
namespace {

// Builds a name from a clock reading and a process-wide counter, then tries to create it.
// create_directory returns false if the folder already exists, so the next attempt takes a new
// counter value; other failures throw. The caller owns the folder and must remove it.
std::filesystem::path makeTempDir() {
  static std::atomic<unsigned> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zelmora-services-" + std::to_string(stamp) + "-" +
                             std::to_string(counter++));
    if (std::filesystem::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("could not create a temporary folder");
}

// Table names are fixed here so that no text of a test reaches the SQL.
const char* tableSql(const std::string& table, bool byId) {
  static const char* const kTables[] = {"staff",    "audit_events", "sucursales", "app_settings",
                                        "clientes", "gafas",        "cobros",     "items",
                                        "movements", "categories",  "proveedores", "marcas",
                                        "encargos", "gafa_items",  "cierres_caja"};
  for (const char* t : kTables) {
    if (table == t) {
      // The returned pointer refers to this per-thread buffer and holds only until the next
      // successful call on the same thread. Pass it straight to the query and don't keep it.
      static thread_local std::string sql;
      sql = byId ? std::string("SELECT * FROM ") + t + " WHERE id = $1"
                 : std::string("SELECT COUNT(*) AS n FROM ") + t;
      return sql.c_str();
    }
  }
  throw std::invalid_argument("unknown table " + table);
}

// Migrating costs a few seconds of disk syncs on a busy machine; every harness starts
// from a copy of one database migrated once per process (then opened the way the
// program does, which checks the recorded migrations again).
class MigratedTemplate {
 public:
  // The connection is closed at once, because freshDatabaseDir copies just the one file and
  // nothing may still be writing to it.
  MigratedTemplate() : dir_(makeTempDir()) { storage::openShopDatabase(dir_).reset(); }
  ~MigratedTemplate() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path file() const { return dir_ / "optica.db"; }

 private:
  std::filesystem::path dir_;
};

std::filesystem::path freshDatabaseDir() {
  // Built on the first call and kept until the process ends. If its constructor throws, the next
  // call tries again.
  static const MigratedTemplate migrated;
  std::filesystem::path dir = makeTempDir();
  std::filesystem::copy_file(migrated.file(), dir / "optica.db");
  return dir;
}

// The cluster of the test run, and one database of this process on it: created at the
// first harness, dropped when the process ends.
class PostgresTestDatabase {
 public:
  // Takes the cluster's URL from ZELMORA_TEST_PG_URL, or else from the first line of the file
  // named by ZELMORA_TEST_PG_URL_FILE. It then creates the database through that connection, and
  // opens the new database to run the hub migrations there before any shop schema is made.
  PostgresTestDatabase() {
    std::string admin;
    if (const char* url = std::getenv("ZELMORA_TEST_PG_URL"); url && *url) admin = url;
    if (const char* file = std::getenv("ZELMORA_TEST_PG_URL_FILE"); admin.empty() && file && *file) {
      std::ifstream in(file);
      std::getline(in, admin);
    }
    if (admin.empty()) throw std::runtime_error("ZELMORA_TEST_ENGINE=postgres needs the cluster's URL");
    // Random numbers keep test processes that share a cluster from choosing the same database
    // name.
    std::random_device rd;
    name_ = "zs_" + std::to_string(rd()) + std::to_string(rd());
    admin_ = admin;
    // A name of digits made here: the one place a name is spliced, in tests only.
    storage::PostgresDatabase::open(admin_)->execute("CREATE DATABASE " + name_);
    // Replaces what follows the last slash: a URL ending in /postgres becomes one ending in /zs_
    // and digits. The URL must therefore end with the database name, with no parameters containing
    // a slash.
    url_ = admin_.substr(0, admin_.rfind('/') + 1) + name_;
    auto db = storage::PostgresDatabase::open(url_);
    storage::migrateSchema(*db, storage::kHubSchema, storage::hubMigrations());  // pg_trgm
  }
  // FORCE ends sessions that are still connected, which would otherwise block the drop. Errors are
  // swallowed because an exception leaving a destructor ends the process.
  ~PostgresTestDatabase() {
    try {
      storage::PostgresDatabase::open(admin_)->execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
  }
  const std::string& url() const { return url_; }

 private:
  std::string admin_, name_, url_;
};

const PostgresTestDatabase& postgresTestDatabase() {
  static PostgresTestDatabase database;
  return database;
}

// An empty name means the SQLite file, and both openForTest and reopen choose the engine by it. On
// PostgreSQL the names run optica_t0, optica_t1 and so on; they need to be unique only within this
// process, which has a database of its own.
std::string newSchemaName() {
  if (!onPostgres()) return {};
  static std::atomic<unsigned> counter{0};
  return "optica_t" + std::to_string(counter++);
}

// With a schema name, `dir` is not used: the copied optica.db stays in the folder unopened, and
// the new schema is migrated from nothing.
std::unique_ptr<storage::SqlHandle> openForTest(const std::filesystem::path& dir, const std::string& schema) {
  if (!schema.empty()) {
    auto db = storage::PostgresDatabase::open(postgresTestDatabase().url());
    storage::migrateSchema(*db, schema, storage::postgresShopMigrations());
    return db;
  }
  auto db = storage::openShopDatabase(dir);
  // Tests never survive a power cut: skip the disk syncs.
  db->execute("PRAGMA synchronous = OFF");
  return db;
}

// A shop file keeps what only a file has (backups); another engine has none.
Local localOver(storage::SqlHandle& db, storage::ClientStore& store, const domain::Clock& clock) {
  // The cast gives null for an engine that is not a shop file, which selects the more general
  // Local constructor.
  if (auto* file = dynamic_cast<storage::Database*>(&db)) return Local(*file, store, clock);
  return Local(db, store, clock);
}

}  // namespace

bool onPostgres() {
  // The variable is read once, so changing it later in the process has no effect. Any value other
  // than "postgres" leaves the tests on SQLite.
  static const bool on = [] {
    const char* engine = std::getenv("ZELMORA_TEST_ENGINE");
    return engine && std::string(engine) == "postgres";
  }();
  return on;
}

std::string insertionOrder(const storage::SqlHandle& db) {
  return std::string(storage::dialect::insertionOrder(db.engine()));
}

// Members are initialized in the order the class declares them, not the order written here. The
// header must keep clock, dir_, schema_ and the two owners ahead of db, store and local, since
// each step uses earlier ones.
LocalHarness::LocalHarness()
    : dir_(freshDatabaseDir()),
      schema_(newSchemaName()),
      dbOwned_(openForTest(dir_, schema_)),
      storeOwned_(storage::ClientStore::inMemory()),
      db(*dbOwned_),
      store(*storeOwned_),
      local(localOver(db, store, clock)) {}

LocalHarness::~LocalHarness() {
  // Closes the connection before its file is deleted, as some systems refuse to remove an open
  // file. From here on `db` refers to a destroyed object. A PostgreSQL schema is not dropped here;
  // it goes with the whole database at process end.
  dbOwned_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// Unlike openForTest this runs no migrations, since the constructor has already prepared the shop.
// The caller owns the connection and should release it before the harness goes away.
std::unique_ptr<storage::SqlHandle> LocalHarness::reopen() const {
  if (!schema_.empty()) {
    auto db = storage::PostgresDatabase::open(postgresTestDatabase().url());
    db->useSchema(schema_);
    return db;
  }
  return storage::Database::openFile(dir_ / "optica.db");
}

std::string LocalHarness::addSucursal(const std::string& nombre) {
  // Asked before the insert, and about the active branch rather than the number of rows. After "A"
  // and "B", A stays active; if a test has already set an active id itself, an added branch
  // doesn't replace it.
  const bool first = !activeSucursalOrNone(local).has_value();
  const std::string id = insertSucursal(local, nombre).id;
  if (first) setActiveSucursal(local, id);
  return id;
}

// The PIN is stored hashed, and an empty one as "". Members added while the clock stands still
// share the same created_at, so that column can't tell their order.
std::string LocalHarness::addStaff(const std::string& role, const std::string& pin,
                                   const std::string& nombre, const std::string& apellido) {
  const std::string id = domain::newId();
  db.execute(
      "INSERT INTO staff (id, nombre, apellido, role, pin_hash, activo, failed_pin_count,"
      " locked_until, created_at) VALUES ($1, $2, $3, $4, $5, 1, 0, NULL, $6)",
      Json::array({id, nombre, apellido, role, pin.empty() ? "" : hashPin(pin),
                   domain::nowIso(clock)}));
  return id;
}

std::string LocalHarness::addOwner(const std::string& pin) {
  ensureOwner(local);
  if (!pin.empty()) {
    // Sets the PIN on each row with this role, including owners that a test added through
    // addStaff.
    db.execute("UPDATE staff SET pin_hash = $1 WHERE role = 'dueno'", Json::array({hashPin(pin)}));
  }
  // With several owners, the one inserted first is returned.
  const Json rows =
      db.select("SELECT id FROM staff WHERE role = 'dueno' ORDER BY " + insertionOrder(db) + " LIMIT 1");
  return rows.at(0).at("id").get<std::string>();
}

// The setting and the copy in `local` must change together, or calls through this `local` would go
// by the old value.
void LocalHarness::setPinRequired(bool on) {
  writeSetting(local, kKeyRequirePin, on ? "1" : "0");
  local.requirePin = on;
}

// Writes only the stored setting. For `require_pin` use setPinRequired, which also updates the
// copy in `local`.
void LocalHarness::setSetting(const std::string& key, const std::string& value) {
  writeSetting(local, key, value);
}

// The choice lives in the client store of this installation, not in the shop database, so it is
// absent from what reopen() sees.
void LocalHarness::chooseCurrentStaff(const std::string& staffId) {
  if (staffId.empty()) {
    store.remove(kKeyCurrentStaffLocal);
  } else {
    store.set(kKeyCurrentStaffLocal, staffId);
  }
}

CallContext LocalHarness::as(const std::string& id, const std::string& pin) {
  CallContext ctx;
  ctx.actorId = id;
  // An empty PIN leaves the field at its default, so the context says that no PIN was given rather
  // than giving a blank one.
  if (!pin.empty()) ctx.actorPin = pin;
  return ctx;
}

CallContext LocalHarness::withToken(const std::string& token) {
  CallContext ctx;
  ctx.elevationToken = token;
  return ctx;
}

// Goes through the real `elevate` with an empty context, so `pin` must be the one the owner was
// given, for example through addOwner. The returned context carries only the token, with no actor
// id or PIN.
CallContext LocalHarness::elevatedOwner(const std::string& ownerId, const std::string& pin) {
  const Json grant = elevate(local, CallContext{}, ownerId, pin);
  return withToken(grant.at("token").get<std::string>());
}

// Counts all rows of the table, including those with `activo` 0. A table missing from the list in
// tableSql throws.
int LocalHarness::count(const std::string& table) {
  const Json rows = db.select(tableSql(table, false));
  return rows.at(0).at("n").get<int>();
}

Json LocalHarness::row(const std::string& table, const std::string& id) {
  const Json rows = db.select(tableSql(table, true), Json::array({id}));
  return rows.empty() ? Json() : rows[0];
}

}  // namespace zelmora::services::testing

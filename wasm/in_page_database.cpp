/*
 * Opens the shop database, in memory or as the pool's file, and exports it whole as Base64. Both
 * openers finish with applyMigrations. openOpfsDatabase reuses openInPageDatabase when it is given
 * a snapshot, so the copy is decoded, checked and upgraded in memory before its pages go into the
 * file. A DatabaseError caught on the way is rethrown as OpenError.
 */
#include "wasm/in_page_database.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>

#include "storage/crypto.h"
#include "storage/migration_runner.h"
#include "storage/migrations.h"
#include "wasm/legacy_upgrade.h"
#include "wasm/opfs_vfs.h"

namespace zelmora::wasm {
namespace {

bool hasBookkeeping(storage::Database& db) {
  return !db.select("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = '_schema_migrations'")
              .empty();
}

// Also moves the mark to now, so consecutive calls time adjacent phases without a gap.
double msSince(std::chrono::steady_clock::time_point& mark) {
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - mark).count();
  mark = now;
  return ms;
}

// The bytes become the connection's main database; SQLite owns and may grow them.
void loadBytes(storage::Database& db, const storage::Bytes& bytes, OpenTimings& timings) {
  auto mark = std::chrono::steady_clock::now();
  // sqlite3_malloc64(0) returns null, so an empty snapshot asks for one byte and is not taken for
  // a lack of memory. The buffer has to come from SQLite's allocator, because the flags below let
  // SQLite resize and free it.
  auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(bytes.empty() ? 1 : bytes.size()));
  if (buffer == nullptr) throw OpenError("No hay memoria para abrir la base de datos guardada");
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  const int rc = sqlite3_deserialize(db.raw(), "main", buffer, static_cast<sqlite3_int64>(bytes.size()),
                                     static_cast<sqlite3_int64>(bytes.size()),
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  // With FREEONCLOSE SQLite frees the buffer even when this call fails; freeing it here would be a
  // double free.
  if (rc != SQLITE_OK) throw OpenError(std::string(kSnapshotNotDatabase) + ": " + sqlite3_errstr(rc));
  // Reading the schema is what tells a database from other bytes.
  try {
    db.select("SELECT count(*) AS n FROM sqlite_master");
    timings.load = msSince(mark);
    const storage::Json check = db.select("PRAGMA quick_check");
    timings.check = msSince(mark);
    // A sound database gives one row holding "ok"; otherwise the rows describe the damage. The
    // throw lands in the catch below and gets the same message as unreadable bytes.
    if (check.empty() || check[0].begin().value() != "ok") throw storage::DatabaseError("quick_check");
  } catch (const storage::DatabaseError& e) {
    throw OpenError(std::string(kSnapshotNotDatabase) + ": " + e.what());
  }
}

}  // namespace

std::unique_ptr<storage::Database> openInPageDatabase(std::optional<std::string_view> snapshot,
                                                      OpenTimings* timings) {
  OpenTimings ignored;
  OpenTimings& t = timings != nullptr ? *timings : ignored;
  auto db = storage::Database::openInMemory();
  auto mark = std::chrono::steady_clock::now();
  if (snapshot) {
    const auto bytes = storage::base64Decode(*snapshot);
    t.decode = msSince(mark);
    if (!bytes) throw OpenError(kSnapshotNotBase64);
    loadBytes(*db, *bytes, t);
    mark = std::chrono::steady_clock::now();
    // Has to come before applyMigrations: the upgrade creates the bookkeeping table and records
    // the versions the old tables already cover.
    if (!hasBookkeeping(*db)) {
      try {
        upgradeLegacyDatabase(*db);
      } catch (const storage::DatabaseError& e) {
        throw OpenError(std::string("No se pudo actualizar la base de datos guardada: ") + e.what());
      }
    }
  }
  try {
    storage::applyMigrations(*db, storage::shopMigrations());
  } catch (const storage::DatabaseError& e) {
    throw OpenError(e.what());
  }
  t.migrate = msSince(mark);
  return db;
}

std::unique_ptr<storage::Database> openOpfsDatabase(std::optional<std::string_view> snapshot,
                                                    OpenTimings* timings) {
  OpenTimings ignored;
  OpenTimings& t = timings != nullptr ? *timings : ignored;
  // Comes before openFile, because the shop file lives in the pool behind this VFS.
  useOpfsVfs();
  std::unique_ptr<storage::Database> db;
  auto mark = std::chrono::steady_clock::now();
  try {
    db = storage::Database::openFile(kShopFile);
  } catch (const storage::DatabaseError& e) {
    throw OpenError(std::string("La óptica guardada en este navegador no se puede abrir: ") + e.what());
  }
  t.load = msSince(mark);
  if (snapshot) {
    auto moved = openInPageDatabase(snapshot, &t);
    mark = std::chrono::steady_clock::now();
    sqlite3_backup* copy = sqlite3_backup_init(db->raw(), "main", moved->raw(), "main");
    // A step of -1 copies all pages in one call and ends in SQLITE_DONE. When init gave no handle,
    // the reason is on the destination connection.
    int rc = copy == nullptr ? sqlite3_errcode(db->raw()) : sqlite3_backup_step(copy, -1);
    if (copy != nullptr) {
      const int finished = sqlite3_backup_finish(copy);
      // finish has to run even after a failed step, to release the handle. Its code replaces only
      // SQLITE_DONE, so it cannot hide an earlier step error.
      if (rc == SQLITE_DONE) rc = finished;
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
      const std::string failure = takeStorageFailure();
      throw OpenError(failure.empty() ? std::string("No se pudo pasar la óptica al nuevo almacenamiento del navegador: ") +
                                            sqlite3_errstr(rc)
                                      : failure);
    }
    // Added rather than assigned: loadBytes has already put the snapshot's own load time here.
    t.load += msSince(mark);
  }
  mark = std::chrono::steady_clock::now();
  try {
    storage::applyMigrations(*db, storage::shopMigrations());
  } catch (const storage::DatabaseError& e) {
    const std::string failure = takeStorageFailure();
    throw OpenError(failure.empty() ? std::string(e.what()) : failure);
  }
  t.migrate = msSince(mark);
  return db;
}

std::string snapshotBase64(storage::Database& db) {
  sqlite3_int64 size = 0;
  // With flags 0 SQLite returns a copy in memory of its own allocator, which the caller must
  // release with sqlite3_free.
  unsigned char* bytes = sqlite3_serialize(db.raw(), "main", &size, 0);
  if (bytes == nullptr) throw storage::DatabaseError("No se pudo exportar la base de datos (sin memoria)");
  std::string text = storage::base64Encode(bytes, static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  return text;
}

// Counts the rows changed since the connection opened, so one reading says little:
// zelmora_dispatch compares the values before and after an operation.
std::int64_t totalChanges(storage::Database& db) { return sqlite3_total_changes64(db.raw()); }

}  // namespace zelmora::wasm

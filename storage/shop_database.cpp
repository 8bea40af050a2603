/*
 * Opens the shop database and brings its schema up to date, or inspects it without changing it.
 * Opening gets a handle, applies the migration list to it and only then returns it, so a throw on
 * the way leaves the caller with no handle. Checking compares the file's recorded migrations with
 * the same kind of list, adds SQLite's own checks, and gathers what it finds in one report.
 */
#include "storage/shop_database.h"

#include "storage/migration_runner.h"

namespace zelmora::storage {
namespace {

constexpr const char* kShopFile = "optica.db";

void addIntegrityProblems(Database& db, ShopCheckReport& report) {
  // A healthy file yields a single row "ok"; otherwise each row describes one fault and becomes
  // one problem line.
  for (const auto& row : db.select("PRAGMA integrity_check")) {
    for (const auto& [column, value] : row.items()) {
      if (value.is_string() && value != "ok") report.problems.push_back("Integridad: " + value.get<std::string>());
    }
  }
  for (const auto& row : db.select("PRAGMA foreign_key_check")) {
    // dump() prints a null as well as a number: SQLite gives a NULL rowid for rows of WITHOUT
    // ROWID tables.
    report.problems.push_back("Referencia rota: la fila " + row["rowid"].dump() + " de " +
                              row["table"].get<std::string>() + " apunta a un registro inexistente de " +
                              row["parent"].get<std::string>());
  }
}

}  // namespace

std::unique_ptr<Database> openShopDatabase(const std::filesystem::path& dataDir) {
  return openShopDatabase(dataDir, shopMigrations());
}

std::unique_ptr<Database> openShopDatabase(const std::filesystem::path& dataDir,
                                           const std::vector<Migration>& list) {
  auto db = Database::open(kShopDatabaseUrl, dataDir);
  applyMigrations(*db, list);
  return db;
}

std::unique_ptr<Database> openShopDatabase(const std::filesystem::path& dataDir,
                                           const std::function<void()>& beforeUpgrade) {
  const std::vector<Migration>& list = shopMigrations();
  auto db = Database::open(kShopDatabaseUrl, dataDir);
  if (beforeUpgrade) {
    // Must run before applyMigrations, after which nothing would be pending. A file at version 13
    // with 14 pending triggers the callback; version 0 does not.
    const MigrationStatus status = inspectMigrations(*db, list);
    if (status.bookkeeping && status.version > 0 && !status.pending.empty()) beforeUpgrade();
  }
  applyMigrations(*db, list);
  return db;
}

ShopCheckReport checkShopDatabase(const std::filesystem::path& dataDir) {
  return checkShopDatabase(dataDir, shopMigrations());
}

ShopCheckReport checkShopDatabase(const std::filesystem::path& dataDir, const std::vector<Migration>& list) {
  ShopCheckReport report;
  report.file = dataDir / kShopFile;
  // Relies on ascending order: the last entry is the highest.
  report.latest = list.empty() ? 0 : list.back().version;
  try {
    auto db = Database::openFileReadOnly(report.file);
    const MigrationStatus status = inspectMigrations(*db, list);
    report.version = status.version;
    report.pending = status.pending;
    if (!status.bookkeeping) {
      report.problems.push_back("La base de datos " + report.file.string() +
                                " no tiene registro de migraciones (_schema_migrations)");
    }
    // One status per version gives one line each: partial {3, 5} adds two problems.
    for (auto v : status.partial) report.problems.push_back(refusalMessage(MigrationStatus{true, 0, {v}, {}, {}, {}}));
    for (auto v : status.unknown) report.problems.push_back(refusalMessage(MigrationStatus{true, 0, {}, {v}, {}, {}}));
    for (auto v : status.modified) report.problems.push_back(refusalMessage(MigrationStatus{true, 0, {}, {}, {v}, {}}));
    addIntegrityProblems(*db, report);
  } catch (const std::exception& e) {
    // A failure becomes a problem, and fields already filled in stay.
    report.problems.push_back(e.what());
  }
  report.sound = report.problems.empty();
  return report;
}

}  // namespace zelmora::storage

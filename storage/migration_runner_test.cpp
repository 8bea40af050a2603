// The runner's bookkeeping: what it records, and the databases it refuses without
// touching them.
#include "storage/migration_runner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "storage/crypto.h"
#include "storage/db_command.h"
#include "storage/shop_database.h"
#include "storage/testing/shop_fixture.h"

namespace zelmora::storage {
namespace {

using testing::freshShopDatabase;
using testing::migrateUpTo;
using testing::migrationsUpTo;
using testing::openUnmigrated;
using testing::TempDir;

// Snapshot used to prove that a refused open changed nothing: the text of every table, index and
// trigger, then each bookkeeping row. Rows of other tables, installed_on and execution_time are
// not part of it. The database must already have `_schema_migrations`, or the second query fails.
std::string schemaOf(Database& db) {
  std::string text;
  // SQLite stores a NULL sql for the indexes it creates itself for PRIMARY KEY and UNIQUE, and
  // those could not be read as strings. Ordering by name keeps two snapshots comparable.
  for (const auto& row : db.select("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name")) {
    text += row["sql"].get<std::string>() + ";\n";
  }
  for (const auto& row : db.select("SELECT version, success, hex(checksum) AS c FROM _schema_migrations ORDER BY version")) {
    text += row.dump() + "\n";
  }
  return text;
}

// Runs `list` on a fresh open of `dir`'s optica.db and returns the refusal.
std::string refusalOpening(const TempDir& dir, const std::vector<Migration>& list, std::int64_t* version) {
  // Only a MigrationError counts as a refusal; another exception escapes and fails the test. When
  // the open succeeds `*version` keeps the caller's value.
  try {
    openShopDatabase(dir.path(), list);
  } catch (const MigrationError& e) {
    *version = e.version();
    return e.what();
  }
  return "(opened)";
}

TEST(MigrationRunner, RecordsEachEntryWithTheSha384OfItsText) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  auto outcome = applyMigrations(*db, migrationsUpTo(3));
  EXPECT_EQ(outcome.version, 3);
  EXPECT_EQ(outcome.applied, (std::vector<std::int64_t>{1, 2, 3}));
  Json row = db->select("SELECT description, hex(checksum) AS c FROM _schema_migrations WHERE version = 2")[0];
  EXPECT_EQ(row["description"], "sucursales and per-branch stock");
  // The list counts from 0, so index 1 is version 2, the row read above.
  std::string expected = sha384Hex(shopMigrations()[1].sql);
  // SQLite's hex() writes capital letters, so the expected digest is raised to match. toupper
  // needs an unsigned char value, hence the inner cast.
  for (auto& ch : expected) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(row["c"], expected);

  // The same list again applies nothing; a longer one applies only what is new.
  EXPECT_TRUE(applyMigrations(*db, migrationsUpTo(3)).applied.empty());
  outcome = applyMigrations(*db, shopMigrations());
  EXPECT_EQ(outcome.applied.front(), 4);
  EXPECT_EQ(outcome.version, latestShopVersion());
}

TEST(MigrationRunner, OneChangedCharacterInMigrationFiveRefusesEveryLaterStart) {
  TempDir dir;
  // The reset drops the handle at once, so the snapshot and the later opens work on a file this
  // test no longer holds.
  freshShopDatabase(dir).reset();
  const std::string before = schemaOf(*Database::openFile(dir.file("optica.db")));

  std::vector<Migration> tampered = shopMigrations();
  // Index 4 is version 5. SQL ignores the case of column names, so the changed text would build an
  // equivalent table; it is refused because the checksum covers bytes, not meaning.
  tampered[4].sql[tampered[4].sql.find("dni TEXT")] = 'D';  // dni -> Dni
  // The second attempt shows that the first refusal left nothing behind that would let the changed
  // list through.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::int64_t version = 0;
    std::string message = refusalOpening(dir, tampered, &version);
    EXPECT_EQ(version, 5);
    EXPECT_EQ(message, "La migración 5 se aplicó antes pero ha sido modificada");
  }
  EXPECT_EQ(schemaOf(*Database::openFile(dir.file("optica.db"))), before);
}

TEST(MigrationRunner, RefusesDatabasesItCannotVouchFor) {
  struct Case {
    const char* name;
    std::int64_t recordedUpTo;  // the database's migrations
    std::vector<Migration> list;  // the program's list
    const char* damage;           // applied to the bookkeeping before the open
    std::int64_t version;
    const char* words;
  };
  // In the first case rows 16 and 17 are both unknown to a list ending at 15, and the lowest, 16,
  // is named. In the second, 12 and 13 are both partial and 12 is named. In the third, 5 and later
  // are pending, yet the partial row 4 stops the run before any of them is applied.
  const std::vector<Case> cases = {
      {"recorded version missing from a shorter list", 17, migrationsUpTo(15), "", 16, "falta en la lista"},
      {"partially applied entry", 13, shopMigrations(),
       "UPDATE _schema_migrations SET success = FALSE WHERE version IN (12, 13)", 12, "aplicada a medias"},
      {"partial wins over a pending entry", 4, shopMigrations(),
       "UPDATE _schema_migrations SET success = FALSE WHERE version = 4", 4, "borre la fila"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    {
      // The inner block ends the handle's life before the snapshot and the open under test.
      auto db = openUnmigrated(dir);
      migrateUpTo(*db, c.recordedUpTo);
      // An empty damage text means that the shorter list alone causes the refusal.
      if (*c.damage) db->execute(c.damage);
    }
    const std::string before = schemaOf(*Database::openFile(dir.file("optica.db")));
    std::int64_t version = 0;
    std::string message = refusalOpening(dir, c.list, &version);
    EXPECT_EQ(version, c.version);
    EXPECT_NE(message.find("La migración " + std::to_string(c.version)), std::string::npos) << message;
    EXPECT_NE(message.find(c.words), std::string::npos) << message;
    EXPECT_EQ(schemaOf(*Database::openFile(dir.file("optica.db"))), before);
  }
}

TEST(MigrationRunner, FailingEntryLeavesNoTraceAndStopsTheList) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  migrateUpTo(*db, 2);
  std::vector<Migration> list = migrationsUpTo(2);
  // The first statement succeeds and the second fails, so `nueva` exists for a moment inside the
  // transaction. Its absence below proves that the rollback also undoes the CREATE TABLE.
  list.push_back({3, "half done", "CREATE TABLE nueva (x); INSERT INTO tabla_que_no_existe VALUES (1);"});
  list.push_back({4, "never tried", "CREATE TABLE cuarta (x);"});
  EXPECT_THAT([&] { applyMigrations(*db, list); },
              ::testing::Throws<MigrationError>(::testing::AllOf(
                  ::testing::ResultOf("version", [](const MigrationError& e) { return e.version(); }, 3),
                  ::testing::ResultOf(
                      "message", [](const MigrationError& e) { return std::string(e.what()); },
                      ::testing::HasSubstr("La migración 3 (half done) falló: no such table")))));
  EXPECT_TRUE(db->select("SELECT 1 FROM sqlite_master WHERE name IN ('nueva', 'cuarta')").empty());
  EXPECT_EQ(db->select("SELECT max(version) AS v FROM _schema_migrations")[0]["v"], 2);
  // A transaction left open here would trip the assertion at the start of the next applyMigrations
  // on this handle.
  EXPECT_FALSE(db->inTransaction());
}

// The window says "Actualizando la base de datos…" only when an existing shop is brought
// up to date: never for a new file, never for one already up to date, and before the
// migrations run (they may take seconds).
TEST(ShopDatabaseOpen, TellsOfAnUpgradeOnlyForAnExistingShopWithPendingMigrations) {
  struct Case {
    const char* what;
    std::int64_t existingVersion;  // 0: no file yet; -1: up to date
    bool told;
  };
  const Case cases[] = {{"new file", 0, false}, {"version 15", 15, true}, {"up to date", -1, false}};
  for (const Case& c : cases) {
    TempDir dir;
    if (c.existingVersion > 0) {
      auto db = openUnmigrated(dir);
      migrateUpTo(*db, c.existingVersion);
    } else if (c.existingVersion < 0) {
      // The returned handle is dropped at once; the call serves only to leave a fully migrated
      // file.
      openShopDatabase(dir.path());
    }
    int told = 0;
    // -1 is no real version, so a callback that never ran cannot pass for one that saw the old
    // schema.
    std::int64_t versionWhenTold = -1;
    auto db = openShopDatabase(dir.path(), [&] {
      ++told;
      // Reads the file from inside the callback: seeing 15 here proves that no migration had been
      // committed when the notice was given.
      versionWhenTold = checkShopDatabase(dir.path()).version;
    });
    EXPECT_EQ(told, c.told ? 1 : 0) << c.what;
    if (c.told) EXPECT_EQ(versionWhenTold, c.existingVersion) << c.what;
    EXPECT_EQ(inspectMigrations(*db, shopMigrations()).pending.size(), 0u) << c.what;
  }
}

TEST(ShopDatabaseCheck, ReportsSoundPendingAndDamagedFilesWithoutChangingThem) {
  TempDir dir;
  auto missing = checkShopDatabase(dir.path());
  EXPECT_FALSE(missing.sound);
  // A check must not create the file it failed to find.
  EXPECT_FALSE(std::filesystem::exists(dir.file("optica.db")));

  {
    auto db = openUnmigrated(dir);
    migrateUpTo(*db, 15);
  }
  auto older = checkShopDatabase(dir.path());
  EXPECT_TRUE(older.sound);
  EXPECT_EQ(older.version, 15);
  std::vector<std::int64_t> pendingAfter15;
  for (const Migration& m : shopMigrations()) {
    if (m.version > 15) pendingAfter15.push_back(m.version);  // the list may skip a version
  }
  EXPECT_EQ(older.pending, pendingAfter15);

  {
    auto db = Database::openFile(dir.file("optica.db"));
    // One byte can never equal a 48-byte SHA-384, so version 9 counts as modified.
    db->execute("UPDATE _schema_migrations SET checksum = x'00' WHERE version = 9");
    // Enforcement is per connection and has to be off for the orphan row to go in. At version 15
    // the columns left out of the insert are nullable or have defaults.
    db->execute("PRAGMA foreign_keys = OFF");
    db->execute("INSERT INTO gafas (id, cliente_id, sucursal_id, created_at) VALUES ('g', 'nadie', 'ninguna', 't')");
  }
  auto damaged = checkShopDatabase(dir.path());
  EXPECT_FALSE(damaged.sound);
  std::string all;
  for (const auto& p : damaged.problems) all += p + "\n";
  // Both problems must appear in one report: the bookkeeping fault must not keep the foreign keys
  // from being checked.
  EXPECT_NE(all.find("La migración 9 se aplicó antes pero ha sido modificada"), std::string::npos) << all;
  EXPECT_NE(all.find("de gafas apunta a un registro inexistente de clientes"), std::string::npos) << all;
  // Still 15 rows: checking neither applied the pending entries nor removed the damaged one.
  EXPECT_EQ(Database::openFile(dir.file("optica.db"))->select("SELECT count(*) AS c FROM _schema_migrations")[0]["c"],
            15);
}

TEST(DbCommand, MigrateThenCheckThroughTheCommandLineEntry) {
  TempDir dir;
  const std::string latest = std::to_string(latestShopVersion());
  std::ostringstream out, err;
  EXPECT_EQ(runDbCommand("migrate", dir.path() / "datos", out, err), 0) << err.str();
  EXPECT_NE(out.str().find("Versión del esquema: " + latest + "\n"), std::string::npos) << out.str();

  // Emptied between commands so that each search sees only the text of the latest one.
  out.str("");
  EXPECT_EQ(runDbCommand("check", dir.path() / "datos", out, err), 0) << err.str();
  EXPECT_NE(out.str().find("está en buen estado (versión del esquema " + latest + " de " + latest + ")"), std::string::npos) << out.str();

  // Marks the newest entry as half applied. The check then reports it and migrate refuses it, both
  // with exit code 1.
  Database::openFile(dir.path() / "datos" / "optica.db")
      ->execute("UPDATE _schema_migrations SET success = FALSE WHERE version = $1", Json::array({latestShopVersion()}));
  err.str("");
  EXPECT_EQ(runDbCommand("check", dir.path() / "datos", out, err), 1);
  EXPECT_NE(err.str().find("La migración " + latest + " quedó aplicada a medias"), std::string::npos) << err.str();
  err.str("");
  EXPECT_EQ(runDbCommand("migrate", dir.path() / "datos", out, err), 1);
  EXPECT_NE(err.str().find("La migración " + latest), std::string::npos) << err.str();
  // The name is rejected before the folder is used, so its contents do not matter.
  EXPECT_EQ(runDbCommand("vacuum", dir.path(), out, err), 2);
}

}  // namespace
}  // namespace zelmora::storage

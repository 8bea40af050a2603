/*
 * Checks copying, rotation and restoring, mostly against real database files in temporary folders.
 * The rotation tests work on names alone and need no files. The copy test runs a writer thread
 * beside backupFile and looks for a torn state. The restore tests put a marker row in each
 * database, so that reading it back tells which content a file holds. The last test drives the
 * daily copy with fixed instants instead of the clock.
 */
#include "storage/backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "storage/backup_folder.h"
#include "storage/shop_database.h"
#include "storage/testing/shop_fixture.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::storage {
namespace {

using testing::TempDir;

TEST(BackupRotation, KeepsTheNewestOfSevenDaysAndOfFourWeeksBeforeThem) {
  // One copy a day from 2026-11-01 (a Sunday) to 2026-12-15, and a second copy on the
  // last day and on 2026-12-10.
  std::vector<std::string> names;
  for (int m : {11, 12}) {
    for (int d = 1; d <= (m == 11 ? 30 : 15); ++d) {
      // With the four names added below, the list holds 30 + 15 + 4 = 49 entries, of which 47 are
      // copies.
      names.push_back(backupFileName(LocalStamp{2026, m, d, 9, 0, 0}));
    }
  }
  // Later than the 09:00 copy of its day, so it replaces that one; the 07:00 copy below is earlier
  // than its day's 09:00 one and must go.
  names.push_back(backupFileName(LocalStamp{2026, 12, 15, 18, 30, 5}));
  names.push_back(backupFileName(LocalStamp{2026, 12, 10, 7, 0, 0}));
  names.push_back("notas.txt");                    // not a copy: never touched
  names.push_back("optica-2026-13-01-000000.db");  // not a valid date: not a copy

  const auto removed = backupsToRemove(names);
  std::set<std::string> kept;
  for (const auto& n : names) {
    // Names that are not copies are left out here, since backupsToRemove never returns them and
    // they would look kept.
    if (parseBackupFileName(n) && std::find(removed.begin(), removed.end(), n) == removed.end())
      kept.insert(n);
  }
  const std::set<std::string> expected = {
      // daily: 9 to 15 December, the newest of each day
      "optica-2026-12-15-183005.db", "optica-2026-12-14-090000.db", "optica-2026-12-13-090000.db",
      "optica-2026-12-12-090000.db", "optica-2026-12-11-090000.db", "optica-2026-12-10-090000.db",
      "optica-2026-12-09-090000.db",
      // weekly, before 9 December: the newest of the weeks starting 7 Dec (the 8th),
      // 30 Nov (6 Dec), 23 Nov (29 Nov) and 16 Nov (22 Nov)
      "optica-2026-12-08-090000.db", "optica-2026-12-06-090000.db", "optica-2026-11-29-090000.db",
      "optica-2026-11-22-090000.db"};
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(std::count(removed.begin(), removed.end(), "notas.txt"), 0);
  // 49 names less 2 that are not copies less 11 kept leaves 36 removed.
  EXPECT_EQ(removed.size(), names.size() - 2 - expected.size());

  // Few copies: nothing is removed.
  EXPECT_TRUE(
      backupsToRemove({"optica-2026-12-15-090000.db", "optica-2026-12-01-090000.db"}).empty());
}

TEST(BackupRotation, NamesReadBackAsTheirLocalTime) {
  const LocalStamp at{2026, 3, 7, 8, 5, 9};
  EXPECT_EQ(backupFileName(at), "optica-2026-03-07-080509.db");
  const auto back = parseBackupFileName("optica-2026-03-07-080509.db");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->day, 7);
  EXPECT_EQ(back->second, 9);
  // Only the name with hour 25 has the right length and separators, so it is the one that reaches
  // the range check.
  for (const char* bad :
       {"optica-2026-03-07-080509.db.part", "optica-2026-3-07-080509.db",
        "copia-2026-03-07-080509.db", "optica-2026-03-07-250509.db", "../optica.db"}) {
    EXPECT_FALSE(parseBackupFileName(bad)) << bad;
  }
}

// Each transaction of the writer adds a row to `t` and adds 1 to the counter: in any
// consistent state the counter equals the number of rows.
TEST(Backup, ACopyTakenWhileAnotherConnectionWritesIsOneCommittedState) {
  TempDir dir;
  {
    // The inner block closes this connection before the writer opens its own.
    auto db = Database::openFile(dir.file("live.db"));
    db->execute(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, payload TEXT); CREATE TABLE c (n INTEGER);"
        "INSERT INTO c VALUES (0)");
  }
  std::atomic<bool> stop{false};
  std::atomic<int> commits{0};
  std::thread writer([&] {
    auto db = Database::openFile(dir.file("live.db"));
    while (!stop) {
      // Both statements share one transaction; a copy that caught only the first would show one
      // row more than the counter.
      db->transaction([&] {
        db->execute("INSERT INTO t (payload) VALUES (hex(randomblob(300)))");
        db->execute("UPDATE c SET n = n + 1");
      });
      // Counted after the commit, so the wait for 20 below means 20 rows are really in the file.
      ++commits;
      // A busy counter, not a flood: a writer that never pauses starves every reader of
      // a rollback journal, copies or not.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Joined on every path, so a failed check never leaves the thread running.
  struct Join {
    std::atomic<bool>& stop;
    std::thread& thread;
    // `join` is declared after `writer`, so it is destroyed first; destroying a std::thread that
    // is still joinable would end the process. The flag is set before joining, or the loop would
    // never finish.
    ~Join() {
      stop = true;
      thread.join();
    }
  } join{stop, writer};
  while (commits < 20) std::this_thread::yield();
  for (int i = 0; i < 3; ++i) {
    const auto copy = dir.file("copy" + std::to_string(i) + ".db");
    // Works from the path through a connection of its own, as the command line does while the
    // program runs.
    backupFile(dir.file("live.db"), copy);
    auto db = Database::openFileReadOnly(copy);
    EXPECT_EQ(db->select("PRAGMA integrity_check")[0]["integrity_check"], "ok");
    const Json rows =
        db->select("SELECT (SELECT count(*) FROM t) AS written, (SELECT n FROM c) AS counted");
    EXPECT_EQ(rows[0]["written"], rows[0]["counted"]);
    // Without this, an empty copy would pass the comparison above as 0 = 0.
    EXPECT_GT(rows[0]["written"].get<int>(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("copy0.db.part")));
}

// Gives each test a live optica.db marked 'actual', and builds copies carrying other markers to
// restore over it.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto live = testing::freshShopDatabase(dir);
    live->execute("INSERT INTO app_settings (key, value) VALUES ('marca_test', 'actual')");
  }
  // An empty result means the row is absent. The file is opened read-only, so looking at it does
  // not change what is being tested.
  std::string marker(const std::filesystem::path& file) {
    auto db = Database::openFileReadOnly(file);
    const Json rows = db->select("SELECT value FROM app_settings WHERE key = 'marca_test'");
    return rows.empty() ? "" : rows[0]["value"].get<std::string>();
  }
  // The source database lives in a folder of its own, so the live one in `dir` is untouched; only
  // the finished copy is written to `dir`.
  std::filesystem::path shopCopyWith(const std::string& value) {
    TempDir other;
    auto db = testing::freshShopDatabase(other);
    db->execute("INSERT INTO app_settings (key, value) VALUES ('marca_test', $1)",
                Json::array({value}));
    const auto file = dir.file("copia-" + value + ".db");
    backupDatabase(*db, file);
    return file;
  }
  TempDir dir;
};

TEST_F(RestoreTest, ReplacesTheDatabaseAndKeepsTheOldOneAside) {
  const auto copy = shopCopyWith("restaurada");
  const RestoreOutcome outcome =
      restoreShopDatabase(dir.path(), copy, shopMigrations(), "2026-12-15-100000");
  EXPECT_EQ(marker(dir.file("optica.db")), "restaurada");
  EXPECT_EQ(outcome.keptAside, dir.file("optica-reemplazada-2026-12-15-100000.db"));
  // The file kept aside must hold the content from before the restore, not the restored one.
  EXPECT_EQ(marker(outcome.keptAside), "actual");
  EXPECT_TRUE(checkShopDatabase(dir.path()).sound);
  // A second restore in the same second never overwrites the first copy kept aside.
  const RestoreOutcome again =
      restoreShopDatabase(dir.path(), copy, shopMigrations(), "2026-12-15-100000");
  // The stamp is the same as before, so the name gets "-2"; the check below shows the first file
  // still holds its old content.
  EXPECT_EQ(again.keptAside, dir.file("optica-reemplazada-2026-12-15-100000-2.db"));
  EXPECT_EQ(marker(outcome.keptAside), "actual");
}

TEST_F(RestoreTest, RefusesFilesThatAreNotCopiesThisProgramCanOpenAndChangesNothing) {
  const auto text = dir.file("notas.db");
  std::ofstream(text) << "esto no es una base de datos";
  const auto plain = dir.file("otra.db");
  // A sound SQLite file without the migration bookkeeping, so it gets further than the text file
  // and is refused for another reason.
  Database::openFile(plain)->execute("CREATE TABLE x (a)");
  const auto newer = shopCopyWith("nueva");
  // Recorded as successful, so the unknown version 999 is what refuses it, not a half-applied
  // migration.
  Database::openFile(newer)->execute(
      "INSERT INTO _schema_migrations (version, description, success, checksum, execution_time) "
      "VALUES (999, 'del futuro', TRUE, x'00', 1)");
  const auto edited = shopCopyWith("editada");
  // The version stays known while its checksum no longer matches the one in the list.
  Database::openFile(edited)->execute(
      "UPDATE _schema_migrations SET checksum = x'01' WHERE version = 5");

  const std::pair<std::filesystem::path, std::string> cases[] = {
      {text, "no es una base de datos"},
      {plain, kNoEsCopiaDeZelmora},
      {dir.file("no-existe.db"), "No existe"},
      {newer, "999, que este programa no conoce"},
      {edited, "La migración 5 se aplicó antes pero ha sido modificada"},
  };
  for (const auto& [file, message] : cases) {
    try {
      // If a refused file got as far as the set-aside step, the copy would be named with "x" and
      // the folder scan at the end would find it.
      restoreShopDatabase(dir.path(), file, shopMigrations(), "x");
      // Does not stop the test, so the remaining cases still run.
      ADD_FAILURE() << file << " was accepted";
    } catch (const DatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(marker(dir.file("optica.db")), "actual");
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    // rfind with position 0 matches only at the start of the name, so npos means the file is not
    // one kept aside.
    EXPECT_EQ(entry.path().filename().string().rfind("optica-reemplazada", 0), std::string::npos);
  }
}

TEST(BackupFolder, DailyCopyOnlyWhenTodayHasNoneAndListedNewestFirst) {
  TempDir dir;
  auto db = testing::freshShopDatabase(dir);
  const auto folder = backupFolder(dir.path());
  const std::int64_t day = 1773154800000;  // 2026-03-10T15:00Z
  ASSERT_TRUE(takeDailyBackupIfDue(*db, folder, day));
  // One hour later, 16:00Z on the same date, the first copy already covers the day; the next call,
  // 24 hours after the first, falls on 11 March.
  EXPECT_FALSE(takeDailyBackupIfDue(*db, folder, day + 3600 * 1000));
  EXPECT_TRUE(takeDailyBackupIfDue(*db, folder, day + 24 * 3600 * 1000));
  const auto list = listBackups(folder);
  // Both copies survive the rotation that ran after the second, as they belong to two different
  // days.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_GT(list[0].name, list[1].name);
  EXPECT_GT(list[0].bytes, 0u);
  // An automatic copy must also pass the check a restore makes before accepting a file.
  EXPECT_TRUE(inspectBackup(folder / list[0].name, shopMigrations()).usable);
}

}  // namespace
}  // namespace zelmora::storage

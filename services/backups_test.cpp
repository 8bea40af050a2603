/*
 * Exercises the backup service on files in a data folder: copies taken while a second connection
 * records sales, listing and download, and the refusal of staff who are not the owner. The tests
 * move the fixture's clock by hand, because it decides which day a copy belongs to and so what the
 * rotation keeps. The first test goes on to restore each copy into its own folder and count the
 * rows there over a read-only connection.
 */
#include "services/backups.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "domain/dates.h"
#include "domain/errors.h"
#include "services/gafas.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "storage/backup.h"
#include "storage/backup_folder.h"
#include "storage/crypto.h"
#include "storage/migrations.h"
#include "storage/shop_database.h"

namespace zelmora::services {
namespace {

using testing::addCliente;
using testing::addItem;
using testing::addStock;
using testing::saleInput;

class BackupsTest : public testing::LocalFixture {};

// Sales recorded on a second connection (another process, as far as SQLite knows) while
// the program's connection takes copies: every copy, restored, is a sound shop whose
// sales each have their line, the line's stock movement and the first payment.
TEST_F(BackupsTest, ACopyTakenDuringSalesRestoresToAConsistentShop) {
  const std::string sucursal = addSucursal("Centro");
  const std::string frame = addItem(*this, "cat-montura", "Montura Lima 52", 320);
  addStock(*this, frame, sucursal, 100000);
  const std::string cliente = addCliente(*this, "Lucía", "Quispe");

  std::atomic<bool> stop{false};
  std::atomic<int> sales{0};
  // The seller has its own connection, client store and clock, because a Local is not made to be
  // used from two threads. Apart from the database file, the two sides signal each other through
  // the atomics alone.
  std::thread seller([&] {
    auto db = reopen();
    auto store = storage::ClientStore::inMemory();
    domain::FixedClock clock{testing::kStartMs};
    Local other(*db, *store, clock);
    while (!stop) {
      Json input = saleInput(cliente, frame, 180);
      input["sucursalId"] = sucursal;
      input["cobro"] = {{"monto", 100}, {"medio", "yape"}};
      clock.advance(1000);
      createGafa(other, {}, input);
      ++sales;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // Destroying a std::thread that is still joinable terminates the process, so this guard stops
  // and joins the seller even when a copy throws. Declared after stop and seller, it is destroyed
  // before them.
  struct Join {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Join() {
      stop = true;
      thread.join();
    }
  } join{stop, seller};
  while (sales < 5) std::this_thread::yield();
  std::vector<Json> copies;
  for (int i = 0; i < 3; ++i) {
    clock.advance(24 * 3600 * 1000);  // one copy per day: the rotation keeps all three
    copies.push_back(createBackup(local, nobody()));
  }
  stop = true;

  const auto folder = storage::backupFolder(dataDir());
  for (const Json& copy : copies) {
    const auto restored = dataDir() / ("restaurada-" + copy["nombre"].get<std::string>());
    storage::restoreShopDatabase(restored, folder / copy["nombre"].get<std::string>(),
                                 storage::shopMigrations(), "t");
    const auto check = storage::checkShopDatabase(restored);
    EXPECT_TRUE(check.sound) << (check.problems.empty() ? "" : check.problems.front());
    auto db = storage::Database::openFileReadOnly(restored / "optica.db");
    // Half a sale would make these counts differ: lines takes only items whose movement is a sale
    // exit of exactly one unit, while salidas takes every sale exit, with or without an item.
    const Json counts = db->select(
        "SELECT (SELECT count(*) FROM gafas) AS gafas, "
        "(SELECT count(*) FROM gafa_items gi JOIN movements m ON m.id = gi.movement_id "
        " WHERE m.tipo = 'salida_venta' AND m.cantidad = -1) AS lines, "
        "(SELECT count(*) FROM cobros) AS cobros, "
        "(SELECT count(*) FROM movements WHERE tipo = 'salida_venta') AS salidas");
    // Equal counts would also hold in an empty shop; the wait for five sales before the first copy
    // gives this check its rows.
    EXPECT_GT(counts[0]["gafas"].get<int>(), 0);
    EXPECT_EQ(counts[0]["lines"], counts[0]["gafas"]);
    EXPECT_EQ(counts[0]["cobros"], counts[0]["gafas"]);
    EXPECT_EQ(counts[0]["salidas"], counts[0]["gafas"]);
  }
}

TEST_F(BackupsTest, StatusListsTheCopiesAndDownloadGivesOnlyTheFoldersOwnFiles) {
  EXPECT_TRUE(getBackupStatus(local, nobody())["ultima"].is_null());
  EXPECT_FALSE(takeDailyBackupIfDue(local).is_null());
  EXPECT_TRUE(takeDailyBackupIfDue(local).is_null());  // today's exists
  clock.advance(60 * 1000);
  const Json made = createBackup(local, nobody());
  const Json status = getBackupStatus(local, nobody());
  EXPECT_EQ(status["ultima"]["nombre"], made["nombre"]);
  // The newest copy of a day stands for that day: the morning's automatic one is gone.
  EXPECT_EQ(status["copias"].size(), 1u);
  EXPECT_EQ(status["carpeta"],
            std::filesystem::absolute(storage::backupFolder(dataDir())).string());
  // The expected time drops the milliseconds by integer division, since fecha has whole seconds:
  // 61234 becomes 61000.
  EXPECT_EQ(made["fecha"], domain::nowIso(clock.nowMs() / 1000 * 1000));

  const Json newest = downloadBackup(local, nobody(), std::nullopt);
  EXPECT_EQ(newest["nombre"], made["nombre"]);
  EXPECT_EQ(newest["bytes"], made["bytes"]);
  const auto bytes = storage::base64Decode(newest["base64"].get<std::string>());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 15), "SQLite format 3");
  for (const char* name : {"../optica.db", "optica.db", "/etc/passwd", "client.db"}) {
    try {
      downloadBackup(local, nobody(), std::string(name));
      ADD_FAILURE() << name;
    } catch (const domain::ServiceError& e) {
      EXPECT_STREQ(e.what(), kCopiaNoEncontrada);
    }
  }
}

TEST_F(BackupsTest, OnlyTheOwnerMayCopyOrDownload) {
  const std::string vendedor = addStaff("vendedor");
  // The unary plus turns each captureless lambda into a function pointer; otherwise the three have
  // different types and the braced list cannot be deduced.
  for (auto op :
       {+[](Local&l, const CallContext&c) { return getBackupStatus(l, c); },
        +[](Local&l, const CallContext&c) { return createBackup(l, c); },
        +[](Local&l, const CallContext&c) { return downloadBackup(l, c, std::nullopt); }}) {
    try {
      op(local, as(vendedor));
      ADD_FAILURE();
    } catch (const domain::ApiError& e) {
      EXPECT_EQ(e.status(), 403);
    }
  }
  // An empty folder shows that the refused createBackup stopped before leaving a file.
  EXPECT_TRUE(storage::listBackups(storage::backupFolder(dataDir())).empty());
}

}  // namespace
}  // namespace zelmora::services

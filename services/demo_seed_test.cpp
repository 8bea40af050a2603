/*
 * Tests the demo shop from end to end: the back-dating arithmetic, the full set-up with its stock,
 * patients and sales, and the cases where seeding must stop or roll back. Most tests enter through
 * completeSetup, createOptica or initDb and then read the tables directly, because the seed
 * returns nothing. Expected instants depend on the fixture's clock and on the Lima time zone held
 * for the length of each test. The last test opens further connections to the same shop file to
 * check that the patients step runs only once.
 */
#include "domain/testing/environment.h"
#include "services/demo_seed.h"

#include <cstdlib>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/setup.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "storage/shop_database.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::Raises;

using testing::addItem;
using testing::addStock;
using testing::stockOf;

// Lima has no summer time, so the back-dated instants are plain UTC-5.
class LimaTime {
 public:
  LimaTime() {
    const char* tz = std::getenv("TZ");
    // Copied before TZ is changed, since the pointer from getenv may not survive a change to the
    // environment.
    if (tz) saved_ = tz;
    testing_env::setVariable("TZ", testing_env::cRuntimeZone("America/Lima"));
    // localtime_r need not reread TZ by itself, so the new zone is applied explicitly here and
    // again on restore.
    tzset();
  }
  ~LimaTime() {
    // A variable that was not set before is removed, so later tests in the process see the zone
    // they would have had.
    if (saved_.empty()) testing_env::unsetVariable("TZ");
    else testing_env::setVariable("TZ", saved_.c_str());
    tzset();
  }

 private:
  std::string saved_;
};

class DemoSeedTest : public testing::LocalFixture {
 protected:
  // As a member of the derived fixture it is built after the LocalFixture base and before SetUp or
  // the test body runs, and it restores the zone before the base is destroyed.
  LimaTime lima;  // 2026-03-10T15:00Z is 10:00 in Lima
};

TEST_F(DemoSeedTest, BackDatesInLocalCalendarDays) {
  // 40 days back from 10 March crosses the 28 days of February: 10 reach 28 February, 28 more
  // reach 31 January, and the last 2 reach 29 January. 09:15 in Lima is then 14:15 UTC.
  EXPECT_EQ(backdatedIso(clock, 40, 9, 15), "2026-01-29T14:15:00.000Z");
  // Zero days back is still today's local date, but 23:59 in Lima already falls on the next day in
  // UTC.
  EXPECT_EQ(backdatedIso(clock, 0, 23, 59), "2026-03-11T04:59:00.000Z");
  EXPECT_EQ(backdatedIso(clock, 130, 11, 0), "2025-10-31T16:00:00.000Z");
}

TEST_F(DemoSeedTest, FullSetupLeavesTheDemoShopInItsDocumentedState) {
  EXPECT_EQ(hasSetup(local), false);
  const Json sucursal =
      toJson(completeSetup(local, nobody(), {{"opticaNombre", " Óptica Demo "}, {"sucursalNombre", "Centro"}, {"withDemo", true}}));
  const std::string b = sucursal["id"];
  EXPECT_EQ(hasSetup(local), true);
  EXPECT_EQ(requireActiveSucursal(local), b);
  EXPECT_EQ(db.select("SELECT value FROM app_settings WHERE key = 'optica_nombre'")[0]["value"],
            "Óptica Demo");

  // Stock per item and the alert state of each (stock at or below its minimum).
  const Json items = db.select(
      "SELECT id, codigo, stock_minimo, tipo FROM items ORDER BY created_at, rowid");
  ASSERT_EQ(items.size(), 6u);
  // Stock left after the sales: frame A enters with 4 and is sold three times, frame B enters with
  // 1 and is sold once. Both cover what the patients step needs, so it adds no top-up.
  const std::vector<std::pair<std::string, int>> expected = {
      {"M-RB-2140", 1}, {"M-VG-8821", 0}, {"L-CR39-AR", 6},
      {"L-POLI-BLUE", 2}, {"LC-ACUVUE-8.5", 3}, {"FUN-01", 12}};
  std::vector<std::string> alerts;
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]["codigo"], expected[i].first);
    const double stock = stockOf(*this, items[i]["id"], b);
    EXPECT_EQ(stock, expected[i].second) << expected[i].first;
    if (stock <= items[i]["stock_minimo"].get<double>()) alerts.push_back(items[i]["codigo"]);
  }
  // L-POLI-BLUE is listed because 2 in stock equals its minimum of 2; LC-ACUVUE-8.5 with 3 against
  // 2 is not.
  EXPECT_EQ(alerts, (std::vector<std::string>{"M-RB-2140", "M-VG-8821", "L-POLI-BLUE"}));
  // The tipo is derived from the plantilla of the item's category, so the case with code "funda"
  // is stored as an accesorio.
  EXPECT_EQ(items[4]["tipo"], "contacto");
  EXPECT_EQ(items[5]["tipo"], "accesorio");

  const Json proveedores = db.select("SELECT nombre, telefono, notas FROM proveedores ORDER BY rowid");
  ASSERT_EQ(proveedores.size(), 2u);
  EXPECT_EQ(proveedores[0]["nombre"], "Essilor Perú");
  EXPECT_TRUE(proveedores[0]["telefono"].is_null());
  // Seeded as "999-0000"; normalizePhone drops the hyphen.
  EXPECT_EQ(proveedores[1]["telefono"], "9990000");
  EXPECT_EQ(db.select("SELECT group_concat(nombre, ',') AS n FROM (SELECT nombre FROM marcas ORDER BY rowid)")[0]["n"],
            "Ray-Ban,Vogue,Acuvue,Genérico");

  // Six patients, back-dated; the four sales owe their whole totals.
  const Json clientes = db.select(
      "SELECT c.id, c.created_at, c.telefono, c.dni, c.notas, "
      "(SELECT COUNT(*) FROM gafas g WHERE g.cliente_id = c.id) AS ventas "
      "FROM clientes c ORDER BY c.rowid");
  ASSERT_EQ(clientes.size(), 6u);
  EXPECT_EQ(clientes[0]["created_at"], "2026-01-29T14:15:00.000Z");
  EXPECT_EQ(clientes[2]["notas"], "Viene cada año por control");
  EXPECT_EQ(clientes[5]["notas"], "Prefiere lentes de contacto");
  // The sales name patients 1, 3, 4 and 5, counted from one, so the second and the sixth have
  // none.
  const std::vector<int> ventas = {1, 0, 1, 1, 1, 0};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(clientes[i]["ventas"], ventas[i]);
    // Typed in three groups with spaces, stored as nine digits.
    EXPECT_EQ(clientes[i]["telefono"].get<std::string>().size(), 9u);
    EXPECT_EQ(clientes[i]["telefono"].get<std::string>()[0], '9');
    EXPECT_EQ(clientes[i]["dni"].get<std::string>().size(), 8u);
  }

  const Json sales = db.select(
      "SELECT g.created_at, g.controla_cobro, gi.precio_unitario, json_extract(g.lunas, '$.precio') AS lunas, "
      "(SELECT COUNT(*) FROM cobros co WHERE co.gafa_id = g.id) AS cobros, "
      "g.rx_updated_at, g.lunas_updated_at, m.created_at AS salida_at, i.nombre AS frame "
      "FROM gafas g JOIN gafa_items gi ON gi.gafa_id = g.id JOIN movements m ON m.id = gi.movement_id "
      "JOIN items i ON i.id = gi.item_id ORDER BY g.rowid");
  ASSERT_EQ(sales.size(), 4u);
  // Dates are Lima times moved to UTC, totals are frame plus lenses. The first sale is 18 days
  // back at 11:40, so 20 February 16:40 UTC, and 320 + 180 = 500. The last has no lens details and
  // owes the frame's 320 alone.
  const std::vector<std::pair<std::string, double>> saleFacts = {
      {"2026-02-20T16:40:00.000Z", 500}, {"2026-01-17T15:15:00.000Z", 400},
      {"2026-03-04T22:05:00.000Z", 600}, {"2025-11-12T17:30:00.000Z", 320}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(sales[i]["created_at"], saleFacts[i].first);
    EXPECT_EQ(sales[i]["controla_cobro"], 1);
    EXPECT_EQ(sales[i]["cobros"], 0);
    const double lunas = sales[i]["lunas"].is_null() ? 0 : sales[i]["lunas"].get<double>();
    EXPECT_EQ(sales[i]["precio_unitario"].get<double>() + lunas, saleFacts[i].second);
    // Everything of a sale carries its date, never the set-up's "Hoy".
    EXPECT_EQ(sales[i]["salida_at"], saleFacts[i].first);
    EXPECT_EQ(sales[i]["rx_updated_at"], saleFacts[i].first);
    // The back-dating keeps a null here, so a sale without lenses does not gain a lens date.
    EXPECT_EQ(sales[i]["lunas_updated_at"], sales[i]["lunas"].is_null() ? Json() : Json(saleFacts[i].first));
  }
  // Frames are named by their model, as the catalog names the frames it creates.
  EXPECT_EQ(sales[0]["frame"], "2140");
  EXPECT_EQ(sales[1]["frame"], "VO8821");
}

TEST_F(DemoSeedTest, NeverMixesWithARealCatalogAndStartsDoNotSeed) {
  const std::string old = addItem(*this, "cat-funda", "Funda vieja", 5);
  // The seed looks for any item without testing activo, so one deactivated item is enough to stop
  // it.
  db.execute("UPDATE items SET activo = 0 WHERE id = $1", Json::array({old}));
  completeSetup(local, nobody(), {{"opticaNombre", "Óptica"}, {"sucursalNombre", "Centro"}, {"withDemo", true}});
  initDb(local);
  EXPECT_EQ(count("items"), 1);
  EXPECT_EQ(count("movements"), 0);
  EXPECT_EQ(count("clientes"), 0);
  // The set-up itself still succeeds and creates the branch; only the demo data is left out.
  EXPECT_EQ(count("sucursales"), 1);
}

TEST_F(DemoSeedTest, WithoutDemoCreatesOnlyTheBranch) {
  const Json result = toJson(createOptica(local, nobody(), {{"nombre", "Óptica Sol"}, {"sucursalNombre", "Norte"}, {"withDemo", false}}));
  EXPECT_EQ(result["optica"]["nombre"], "Óptica Sol");
  EXPECT_EQ(result["sucursal"]["nombre"], "Norte");
  for (const char* t : {"items", "movements", "proveedores", "marcas", "clientes", "gafas"}) {
    EXPECT_EQ(count(t), 0) << t;
  }
}

TEST_F(DemoSeedTest, AnExistingBrandLeavesNothingHalfCreated) {
  // The seed adds Ray-Ban first and then fails on Vogue, by which time items, stock and suppliers
  // are already written.
  db.execute("INSERT INTO marcas (id, nombre, activo, created_at) VALUES ('m1', 'Vogue', 1, 'x')");
  EXPECT_THAT([&] { completeSetup(local, nobody(), {{"opticaNombre", "Óptica"}, {"sucursalNombre", "Centro"}, {"withDemo", true}}); }, Raises<domain::ServiceError>("Ya existe una marca con ese nombre"));
  for (const char* t : {"items", "movements", "proveedores", "clientes", "sucursales"}) {
    EXPECT_EQ(count(t), 0) << t;
  }
  // Only the row inserted above remains: Ray-Ban was rolled back with the rest, and so was the
  // branch created by the same set-up.
  EXPECT_EQ(count("marcas"), 1);
  EXPECT_EQ(hasSetup(local), false);
}

TEST_F(DemoSeedTest, InitDbSeedsCategoriesOnlyWhenNoneIsActive) {
  db.execute("UPDATE categories SET activo = 0");
  // No category is active now and one row is gone, so initDb has to seed.
  db.execute("DELETE FROM categories WHERE id = 'cat-funda'");
  initDb(local);
  EXPECT_EQ(count("categories"), 5);
  // Five rows with one active: the categories that were switched off are not switched on again.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM categories WHERE activo = 1")[0]["n"], 1);
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM staff WHERE role = 'dueno'")[0]["n"], 1);
  // An active category now exists, so the second run adds nothing.
  initDb(local);
  EXPECT_EQ(count("categories"), 5);
}

// Two installations on the same shop file run the patients step at the same moment:
// the data is created once.
TEST_F(DemoSeedTest, TwoRunsTogetherCreateThePatientsOnce) {
  const std::string b = addSucursal("Centro");
  // The codes are the ones seedDemoPatients looks for when it picks frames A and B.
  const std::string a = addItem(*this, "cat-montura", "Ray-Ban 2140 Negro", 320, "M-RB-2140");
  const std::string v = addItem(*this, "cat-montura", "Vogue VO8821 Havana", 180, "M-VG-8821");
  addStock(*this, a, b, 1);  // the step tops A up to 3

  auto run = [&] {
    // Each run opens its own connection and its own Local, since a Local is not meant to be shared
    // between threads. The write lock on the common file is what makes the second run wait.
    auto db2 = storage::openShopDatabase(dataDir());
    auto store2 = storage::ClientStore::inMemory();
    Local other(*db2, *store2, clock);
    seedDemoPatients(other, b);
  };
  std::thread first(run), second(run);
  first.join();
  second.join();
  run();                          // a third one later, on yet another connection
  seedDemoPatients(local, b);     // and one in a row on this one

  EXPECT_EQ(count("clientes"), 6);
  EXPECT_EQ(count("gafas"), 4);
  EXPECT_EQ(stockOf(*this, a, b), 0);  // topped up to 3, then three sales
  EXPECT_EQ(stockOf(*this, v, b), 0);
  // One from addStock, one of 2 that lifts A from 1 to 3, and one of 1 for B, which had no stock.
  // A repeated top-up would show here as a higher count.
  EXPECT_EQ(db.select("SELECT COUNT(*) AS n FROM movements WHERE tipo = 'ingreso'")[0]["n"], 3);
}

}  // namespace
}  // namespace zelmora::services

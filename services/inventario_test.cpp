// Counts and alerts at the active branch on a real shop database, with a fixed clock.
#include "services/inventario.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "domain/ids.h"
#include "domain/dates.h"
#include "domain/errors.h"
#include "services/catalog_items.h"
#include "services/settings.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"

namespace zelmora::services {
namespace {

using domain::ApiError;
using domain::InvalidFieldError;
using testing::LocalFixture;

// Several cases satisfy more than one condition, so they pin the order of the checks: -1 against 5
// and 0 against 3 are also at or below their minimum, yet must not read "low". 2 against 2 shows
// that the minimum itself counts as low, and 1 against 0 or -4 that a minimum of zero or less is
// no minimum.
TEST(StockStatus, CheckedInOrder) {
  struct Case {
    double stock, minimo;
    std::string_view status;
  };
  const Case cases[] = {{-1, 5, "faltante"}, {0, 0, "zero"}, {0, 3, "zero"}, {2, 2, "low"},
                        {3, 2, "ok"},        {1, 0, "ok"},   {1, -4, "ok"}};
  for (const Case& c : cases) EXPECT_EQ(stockStatus(c.stock, c.minimo), c.status) << c.stock << "/" << c.minimo;
}

// Gives each test two branches. The tests rely on `branch` being the active one, where counts are
// posted and alerts are read; `other` is there to show that stock elsewhere neither changes nor
// leaks into the results.
class InventarioTest : public LocalFixture {
 protected:
  void SetUp() override {
    branch = addSucursal("Centro");
    other = addSucursal("Norte");
  }
  // Creates an item and, for a nonzero stock, a movement at `branch` that brings it there. The
  // minimum is written straight to the row.
  std::string item(const std::string& nombre, int stock, int minimo = 0, const std::string& cat = "cat-montura") {
    const std::string id = testing::addItem(*this, cat, nombre, 100);
    db.execute("UPDATE items SET stock_minimo = $2 WHERE id = $1", Json::array({id, minimo}));
    // With a stock of 0 no movement is written, so the item counts as never moved and stays out of
    // the alerts and the count list. A test that needs a moved item standing at zero calls touch()
    // afterwards.
    if (stock != 0) {
      testing::addStock(*this, id, branch, stock);
    }
    return id;
  }
  // A movement that leaves the stock where it is, so that the item counts as moved.
  void touch(const std::string& id) {
    testing::addStock(*this, id, branch, 1);
    db.execute("INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, created_at) "
               "VALUES ($3, $1, $2, 'ajuste', -1, 'x')",
               Json::array({id, branch, domain::newId()}));
  }
  // A contact lens with 4 units and no minimum, so it raises no stock alert and whatever alert
  // appears comes from its expiry. The attributes are stored as JSON text, the form the reader has
  // to parse.
  std::string contacto(const std::string& nombre, const std::string& vencimiento) {
    const std::string id = item(nombre, 4, 0, "cat-contacto");
    db.execute("UPDATE items SET attrs = $2 WHERE id = $1",
               Json::array({id, Json({{"marca", ""}, {"lote", "L1"}, {"vencimiento", vencimiento}}).dump()}));
    return id;
  }
  // Counts from the fixture's clock, the same one getAlertas reads, so the day difference does not
  // depend on when the test runs. The LL suffix matters: 30 days are 2,592,000,000 ms, more than a
  // 32-bit int holds.
  std::string dayFromToday(int days) {
    return domain::localDateKey(domain::nowIso(clock.nowMs() + days * 86400000LL));
  }
  std::string branch, other;
};

// Four lines, two movements: A goes from 3 to 5 (+2), B from -2 to 0 (+2), C already holds its 4
// units, and the unknown id is skipped without failing the rest.
TEST_F(InventarioTest, CountPostsTheDifferenceAndReturnsHowMany) {
  const std::string a = item("A", 3);
  const std::string b = item("B", 0);
  testing::addStock(*this, b, branch, -2);
  const std::string c = item("C", 4);

  const Json n = postInventarioAjustes(
      local, nobody(), {{{"itemId", a}, {"counted", 5}}, {{"itemId", b}, {"counted", 0}},
                        {{"itemId", c}, {"counted", 4}}, {{"itemId", "desconocido"}, {"counted", 9}}});
  EXPECT_EQ(n, 2);
  EXPECT_EQ(testing::stockOf(*this, a, branch), 5);
  EXPECT_EQ(testing::stockOf(*this, b, branch), 0);
  EXPECT_EQ(testing::stockOf(*this, a, other), 0);
  // A single row here also relies on the opening stock of 3 being recorded under another tipo than
  // `ajuste`.
  const Json m = db.select("SELECT * FROM movements WHERE item_id = $1 AND tipo = 'ajuste'", Json::array({a}));
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]["cantidad"], 2);
  EXPECT_EQ(m[0]["motivo"], "Corrección de stock");
  EXPECT_EQ(m[0]["referencia"], "Había 3, ahora 5");
  EXPECT_EQ(db.select("SELECT referencia FROM movements WHERE item_id = $1 AND tipo = 'ajuste'",
                      Json::array({b}))[0]["referencia"],
            "Había -2, ahora 0");

  // The ledger now agrees with the shelf, so sending the same count again finds a difference of 0
  // and posts nothing. An empty list is a valid count too.
  EXPECT_EQ(postInventarioAjustes(local, nobody(), {{{"itemId", a}, {"counted", 5}}}), 0);
  EXPECT_EQ(postInventarioAjustes(local, nobody(), Json::array()), 0);
}

// The first line is valid and would move A from 3 to 7. It must not be posted, because the entries
// are all read before the transaction starts and one refusal replaces the whole list.
TEST_F(InventarioTest, ABadEntryLeavesTheWholeCountUnapplied) {
  const std::string a = item("A", 3);
  const std::string b = item("B", 3);
  const int before = count("movements");
  // Text and an object fail the is_number check in countedUnits; 2.5 passes it and is refused by
  // requireQuantity. Both routes must give the same message.
  for (const Json& bad : {Json("muchos"), Json(2.5), Json::object()}) {
    try {
      postInventarioAjustes(local, nobody(), {{{"itemId", a}, {"counted", 7}}, {{"itemId", b}, {"counted", bad}}});
      ADD_FAILURE() << bad.dump();
    } catch (const InvalidFieldError& e) {
      EXPECT_STREQ(e.what(), "Cantidad inválido");
    }
  }
  EXPECT_EQ(count("movements"), before);
  EXPECT_EQ(testing::stockOf(*this, a, branch), 3);
}

TEST_F(InventarioTest, ACountWithoutANumberIsRefusedRatherThanReadAsZero) {
  const std::string a = item("A", 3);
  const int before = count("movements");
  // Each of these once read as 0 and emptied the shelf.
  const Json entries[] = {Json{{"itemId", a}},
                          Json{{"itemId", a}, {"counted", nullptr}},
                          Json{{"itemId", a}, {"counted", ""}},
                          Json{{"itemId", a}, {"counted", "  "}},
                          Json{{"itemId", a}, {"counted", "3"}},
                          Json{{"itemId", a}, {"counted", true}},
                          Json{{"itemId", a}, {"counted", Json::array({1})}}};
  for (const Json& e : entries) {
    try {
      postInventarioAjustes(local, nobody(), Json::array({e}));
      ADD_FAILURE() << e.dump();
    } catch (const InvalidFieldError& err) {
      EXPECT_STREQ(err.what(), "Cantidad inválido") << e.dump();
    }
  }
  EXPECT_EQ(count("movements"), before);
  EXPECT_EQ(testing::stockOf(*this, a, branch), 3);
}

// The correction is the exact difference, fraction included: +0.5, -2.5, +2.5 and -0.5 for the
// four cases. Rounding the stored 2.5 before comparing would make one of the counts of 3 and 2
// look already correct and leave the fraction in place.
TEST_F(InventarioTest, ACountLeavesExactlyTheCountedUnitsOverAFractionalStock) {
  // Older versions could store fractional quantities.
  struct Case {
    double stored;
    int counted;
    const char* referencia;
  };
  const Case cases[] = {{2.5, 3, "Había 2.5, ahora 3"},
                        {2.5, 0, "Había 2.5, ahora 0"},
                        {-0.5, 2, "Había -0.5, ahora 2"},
                        {2.5, 2, "Había 2.5, ahora 2"}};
  for (const Case& c : cases) {
    const std::string id = item("Fraccion", 0);
    // The item helper takes whole units only, so the fractional movement is inserted directly; it
    // is the item's entire stock.
    db.execute(
        "INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, created_at) "
        "VALUES ($4, $1, $2, 'ingreso', $3, 'x')",
        Json::array({id, branch, c.stored, domain::newId()}));
    EXPECT_EQ(postInventarioAjustes(local, nobody(), {{{"itemId", id}, {"counted", c.counted}}}),
              1);
    EXPECT_DOUBLE_EQ(testing::stockOf(*this, id, branch), c.counted) << c.referencia;
    EXPECT_EQ(db.select("SELECT referencia FROM movements WHERE item_id = $1 AND tipo = 'ajuste'",
                        Json::array({id}))[0]["referencia"],
              c.referencia);
    // The second count must find nothing to do. Halves are exact in binary floating point, so the
    // sum of the movements equals the counted units and the comparison with 0 holds.
    EXPECT_EQ(postInventarioAjustes(local, nobody(), {{{"itemId", id}, {"counted", c.counted}}}),
              0);
  }
}

TEST_F(InventarioTest, AnItemWithUnreadableAttributesBreaksNoListOfItsBranch) {
  const std::string good = item("Bueno", 2, 5);
  const std::string bad = item("Dañado", 1, 3);
  // This text is not valid JSON. The item must still be listed, searched, counted and checked for
  // alerts like its neighbour.
  db.execute("UPDATE items SET attrs = '{marca: sin comillas' WHERE id = $1", Json::array({bad}));

  const Json listed = toJson(listAllItemsForCount(local, nobody()));
  ASSERT_EQ(listed.size(), 2u);
  for (const Json& i : listed) {
    // Only the damaged item carries the marker; its attributes read as an empty object, the same
    // as those of an item that has none, so the marker is what tells the two apart.
    EXPECT_EQ(i.contains("attrs_ilegibles"), i["id"] == bad) << i.dump();
    EXPECT_EQ(i["attrs"], Json::object());
  }
  EXPECT_EQ(toJson(searchItems(local, nobody(), {{"q", "Da"}})).size(), 1u);
  EXPECT_EQ(getAlertas(local, nobody()).size(), 2u);  // both are at or below their minimum
  // Only the damaged item differs, 1 on the ledger against 4 counted; the other already holds its
  // 2.
  EXPECT_EQ(
      postInventarioAjustes(
          local, nobody(), {{{"itemId", bad}, {"counted", 4}}, {{"itemId", good}, {"counted", 2}}}),
      1);
  EXPECT_EQ(testing::stockOf(*this, bad, branch), 4);
  // The count wrote only a movement: the stored text waits for its repair.
  EXPECT_EQ(db.select("SELECT attrs FROM items WHERE id = $1", Json::array({bad}))[0]["attrs"],
            "{marca: sin comillas");
}

// The guard runs before the kept entries are opened, so the refusal is an ApiError and nothing is
// written. The other count tests choose no staff member and are let through.
TEST_F(InventarioTest, CountNeedsInventarioAjuste) {
  const std::string a = item("A", 3);
  chooseCurrentStaff(addStaff("optometra"));
  EXPECT_THROW(postInventarioAjustes(local, nobody(), {{{"itemId", a}, {"counted", 1}}}), ApiError);
  EXPECT_EQ(testing::stockOf(*this, a, branch), 3);
}

// A negative stock alerts even without a minimum, while zero and low stock need one. "Justo"
// stands exactly at its minimum of 2 and alerts; "Holgado", one unit above, does not.
TEST_F(InventarioTest, StockAlertsMarkNegativeZeroAndMinimum) {
  const std::string neg = item("Negativo", 0, 0);
  testing::addStock(*this, neg, branch, -1);
  const std::string zero = item("Cero", 0, 2);
  touch(zero);
  const std::string low = item("Justo", 2, 2);
  item("Holgado", 3, 2);
  const std::string noMin = item("Sin mínimo", 0, 0);
  touch(noMin);  // zero stock but no minimum: no alert
  item("Nunca movido", 0, 5);  // never moved at the branch: not examined

  const Json alerts = domain::toJson(getAlertas(local, nobody()));
  std::map<std::string, std::string> byId;
  for (const Json& a : alerts) {
    EXPECT_EQ(a["tipo"], "stock_bajo");
    byId[a["id"]] = a["mensaje"];
  }
  // Three entries also prove that the two items without a reason to alert and the one never moved
  // added none.
  EXPECT_EQ(byId.size(), 3u);
  EXPECT_EQ(byId["stock-" + neg], "Faltan 1 (más salidas que ingresos)");
  EXPECT_EQ(byId["stock-" + zero], "Sin existencias");
  EXPECT_EQ(byId["stock-" + low], "Quedan 2 (mínimo 2)");
  EXPECT_EQ(alerts[0]["item"]["stock_actual"], 0);  // "Cero" sorts first
}

// Covers both ends of the notice period: day 0 and day 30 are announced, day 31 is not, and day -1
// is already expired. A blank date is skipped.
TEST_F(InventarioTest, ContactLensExpiry) {
  const std::string today = contacto("Hoy", dayFromToday(0));
  const std::string yesterday = contacto("Ayer", dayFromToday(-1));
  const std::string in30 = contacto("En 30", dayFromToday(30));
  contacto("En 31", dayFromToday(31));
  contacto("Sin fecha", "");
  // Expired but never moved at this branch: not examined.
  const std::string elsewhere = testing::addItem(*this, "cat-contacto", "Otra sede", 10);
  db.execute("UPDATE items SET attrs = $2 WHERE id = $1",
             Json::array({elsewhere, Json({{"vencimiento", dayFromToday(-10)}}).dump()}));
  testing::addStock(*this, elsewhere, other, 1);

  std::map<std::string, Json> byId;
  for (const Json& a : domain::toJson(getAlertas(local, nobody()))) byId[a["id"]] = a;
  ASSERT_EQ(byId.size(), 3u);
  EXPECT_EQ(byId["vence-" + today]["mensaje"], "Vence en 0 días");
  EXPECT_EQ(byId["vence-" + today]["tipo"], "contacto_vence");
  EXPECT_EQ(byId["venc-" + yesterday]["mensaje"], "Vencido hace 1 días");
  EXPECT_EQ(byId["venc-" + yesterday]["tipo"], "contacto_vencido");
  EXPECT_EQ(byId["vence-" + in30]["mensaje"], "Vence en 30 días");
}

// Stock of 4 against a minimum of 10, and an expiry three days past. The two alerts carry
// different id prefixes, so one item can appear twice without its ids clashing.
TEST_F(InventarioTest, AnItemCanRaiseBothAlertsStockFirst) {
  const std::string id = contacto("Doble", dayFromToday(-3));
  db.execute("UPDATE items SET stock_minimo = 10 WHERE id = $1", Json::array({id}));
  const Json alerts = domain::toJson(getAlertas(local, nobody()));
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0]["id"], "stock-" + id);
  EXPECT_EQ(alerts[0]["mensaje"], "Quedan 4 (mínimo 10)");
  EXPECT_EQ(alerts[1]["id"], "venc-" + id);
}

TEST_F(InventarioTest, ItemsForCountAreTheMovedOnesWithoutPurchasePrice) {
  const std::string a = item("A", 2);
  item("B", 0);
  db.execute("UPDATE items SET precio_compra = 50 WHERE id = $1", Json::array({a}));
  const Json list = toJson(listAllItemsForCount(local, nobody()));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], a);
  EXPECT_EQ(list[0]["stock_actual"], 2);
  // The key is left out altogether, not sent as null. The same caller sees 50 once the setting is
  // on, which shows the price was withheld here and not missing.
  EXPECT_FALSE(list[0].contains("precio_compra"));
  setSetting(kKeyAllowPrecioCompra, "1");
  EXPECT_EQ(toJson(listAllItemsForCount(local, nobody()))[0]["precio_compra"], 50);
}

// A branch of 3,000 items is counted to its last item: the list holds every one, and a
// count of all of them corrects exactly those whose shelf differs.
TEST_F(InventarioTest, AThreeThousandItemBranchIsCountedToTheEnd) {
  constexpr int kItems = 3000;
  std::vector<std::string> ids;
  db.transaction([&] {
    for (int i = 0; i < kItems; ++i) {
      char name[16];
      // Padding to four digits makes the order by name match the order of creation, so the last
      // item listed is the last one added.
      std::snprintf(name, sizeof name, "Item %04d", i);
      ids.push_back(testing::addItem(*this, "cat-montura", name, 100));
      testing::addStock(*this, ids.back(), branch, 2);
    }
  });
  const std::vector<domain::Item> list = listAllItemsForCount(local, nobody());
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kItems));
  EXPECT_EQ(list.back().nombre, "Item 2999");
  // The lists read a page at a time show this total, and a search reaches past any page.
  EXPECT_EQ(countItems(local, nobody(), {{"stocked", true}}), kItems);
  // Items 2900 to 2999 match, which is 100; the query is in lower case and the names are not.
  EXPECT_EQ(countItems(local, nobody(), {{"q", "item 29"}, {"stocked", true}}), 100);
  db.execute("UPDATE items SET nombre = 'Montura Ámbar Ñusta' WHERE id = $1", Json::array({ids.back()}));
  // Neither case nor accents count in the search: "ambar nusta" finds "Ámbar Ñusta", and the
  // accented capitals below find it as well.
  const std::vector<domain::Item> found = searchItems(local, nobody(), {{"q", "ambar nusta"}, {"limit", 20}});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].nombre, "Montura Ámbar Ñusta");
  EXPECT_EQ(searchItems(local, nobody(), {{"q", "ÁMBAR"}, {"limit", 20}}).size(), 1u);

  Json counts = Json::array();
  // The last five items are counted as 7 against a stock of 2 and the rest as they stand, so five
  // corrections are due, all at the far end of the list, where a count cut short would miss them.
  for (int i = 0; i < kItems; ++i) counts.push_back({{"itemId", ids[i]}, {"counted", i >= kItems - 5 ? 7 : 2}});
  EXPECT_EQ(postInventarioAjustes(local, nobody(), counts), 5);
  EXPECT_EQ(testing::stockOf(*this, ids.back(), branch), 7);
  EXPECT_EQ(testing::stockOf(*this, ids.front(), branch), 2);
}

}  // namespace
}  // namespace zelmora::services

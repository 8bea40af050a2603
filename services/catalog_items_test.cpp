// Items on a real shop database: create/update/delete per plantilla, the search with its
// stock figures per branch, and purchase prices by who is asking.
#include "services/catalog_items.h"

#include <gtest/gtest.h>

#include <functional>

#include "domain/ids.h"
#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/vocabulary.h"
#include "services/catalog_categories.h"
#include "services/settings.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::Raises;

using domain::ApiError;
using domain::InvalidFieldError;
using domain::ServiceError;
using testing::LocalFixture;

// Runs `f` and gives back the text of what it threw. A call that returns normally gives "(no
// error)", so a missing refusal shows up as a plain text mismatch in EXPECT_EQ.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

// Fixture with two branches. The tests treat `branch`, added first, as the active one: operations
// called without a branch are expected to show the stock moved there, while `other` is named
// explicitly wherever it is meant.
class ItemsTest : public LocalFixture {
 protected:
  void SetUp() override {
    branch = addSucursal("Centro");
    other = addSucursal("Norte");
  }
  // A complete valid item, with the keys of `extra` written over it. A null in `extra` replaces
  // the default instead of removing the key, which is how the tests send an explicit null.
  Json input(const std::string& categoryId, const std::string& nombre, Json extra = Json::object()) {
    Json in = {{"category_id", categoryId}, {"codigo", nullptr}, {"nombre", nombre}, {"precio", 100},
               {"stock_minimo", 0}, {"attrs", Json::object()}, {"activo", 1}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return in;
  }
  // Creates through the JSON overload, so the input passes itemInputFromJson as the page's does.
  // Refusals are thrown on to the caller.
  std::string create(const std::string& categoryId, const std::string& nombre, Json extra = Json::object()) {
    return toJson(createItem(local, nobody(), input(categoryId, nombre, extra)))["id"].get<std::string>();
  }
  // Writes a ledger row straight into the table, past the movement operations. `cantidad` carries
  // its own sign (a sale is passed as -3), `tipo` does not change it, and an empty `at` means
  // `branch`. The row id is bound last, as $6.
  void move(const std::string& item, int cantidad, const char* tipo = "ingreso", const std::string& at = "") {
    db.execute(
        "INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, created_at) "
        "VALUES ($6, $1, $2, $3, $4, $5)",
        Json::array({item, at.empty() ? branch : at, tipo, cantidad, domain::nowIso(clock), domain::newId()}));
    // Gives the next movement a later created_at; the recent_stock order compares these times and
    // would otherwise fall back to the name.
    clock.advance(1000);
  }
  // Keeps the order of the list, so comparing the result checks the sorting as well as the
  // content.
  std::vector<std::string> names(const Json& list) {
    std::vector<std::string> out;
    for (const Json& i : list) out.push_back(i["nombre"]);
    return out;
  }
  std::string branch, other;
};

TEST_F(ItemsTest, CreateDerivesTheKindFromThePlantilla) {
  // No plantilla is passed here; the last case below expects such a category to read as
  // `generico`, whose items get the kind `accesorio`.
  const std::string generico = toJson(createCategory(local, nobody(), "Estuches"))["id"];
  struct Case {
    std::string category;
    const char* tipo;
    const char* plantilla;
  };
  const Case cases[] = {{"cat-montura", "montura", "montura"},
                        {"cat-lente", "lente_stock", "lente_stock"},
                        {"cat-contacto", "contacto", "contacto"},
                        {"cat-funda", "accesorio", "generico"},
                        {generico, "accesorio", "generico"}};
  for (const Case& c : cases) {
    const Json attrs = domain::shapeAttrs(c.plantilla, {{"marca", "Rayo"}});
    // The price goes in as the text "12.5" and must come back as the number 12.5: requireNumber
    // accepts numeric text.
    const Json item = toJson(createItem(local, nobody(), input(c.category, "X", {{"attrs", attrs}, {"precio", "12.5"}})));
    EXPECT_EQ(row("items", item["id"])["tipo"], c.tipo) << c.category;
    EXPECT_EQ(item["plantilla"], c.plantilla);
    EXPECT_EQ(item["attrs"], attrs);
    EXPECT_EQ(item["precio"], 12.5);
    EXPECT_EQ(item["stock_actual"], 0);
    EXPECT_FALSE(item.contains("precio_compra"));
    // The insert names no created_by column, so it stays null; the acting person goes to the audit
    // entry instead.
    EXPECT_TRUE(row("items", item["id"])["created_by"].is_null());
  }
}

// Each case spoils one field of a valid input. Bad numbers and attributes are thrown when
// createItem unwraps the Checked values, before the transaction; an unknown category is found
// inside it, ahead of the INSERT. A null category_id is read as "", which matches no category.
TEST_F(ItemsTest, CreateRefusesBadInputAndWritesNothing) {
  struct Case {
    Json extra;
    std::string message;
  };
  const Case cases[] = {{{{"precio", "caro"}}, "Precio inválido"},
                        {{{"stock_minimo", "x"}}, "Mínimo inválido"},
                        // A count of units: no fractions, nothing past what both engines
                        // store exactly.
                        {{{"stock_minimo", 1.5}}, "Mínimo inválido"},
                        {{{"stock_minimo", 1e308}}, "Mínimo inválido"},
                        {{{"stock_minimo", 9223372036854775808.0}}, "Mínimo inválido"},
                        {{{"stock_minimo", "2.5"}}, "Mínimo inválido"},
                        {{{"attrs", "marca"}}, "Atributos inválidos"},
                        {{{"category_id", "nope"}}, "Categoría no encontrada"},
                        {{{"category_id", nullptr}}, "Categoría no encontrada"}};
  for (const Case& c : cases) {
    try {
      createItem(local, nobody(), input("cat-montura", "X", c.extra));
      // Reached only if the create was accepted; it names the input that got through and lets the
      // loop go on.
      ADD_FAILURE() << c.extra.dump();
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(count("items"), 0);
}

// createItem asks for the active branch before it opens the transaction. If it asked only when
// reading the item back, the row would already be stored when the error reached the caller.
TEST_F(ItemsTest, CreateWithoutActiveBranchFailsWithoutCreating) {
  forgetActiveSucursal(local);
  store.remove(kKeyActiveSucursal);
  EXPECT_THAT([&] { create("cat-montura", "X"); }, Raises<ServiceError>("No hay sucursal activa"));
  EXPECT_EQ(count("items"), 0);
}

TEST_F(ItemsTest, UpdateMergesThePatchAndFollowsTheNewCategory) {
  const std::string id = create("cat-funda", "Funda rígida", {{"codigo", "F-1"}, {"attrs", {{"marca", "A"}}}});
  // created_at and updated_at both come from this clock, so without the step the two could be
  // equal and the check on them below would fail.
  clock.advance(5000);
  // Null for `precio` and `nombre` means "keep the stored value". The kind is worked out again
  // from the category on each update, so the move to cat-lente also changes `tipo` to lente_stock.
  Json u = toJson(updateItem(local, nobody(), id, {{"category_id", "cat-lente"}, {"precio", nullptr}, {"nombre", nullptr}}));
  EXPECT_EQ(u["nombre"], "Funda rígida");
  EXPECT_EQ(u["precio"], 100);
  EXPECT_EQ(u["codigo"], "F-1");
  EXPECT_EQ(u["plantilla"], "lente_stock");
  EXPECT_EQ(row("items", id)["tipo"], "lente_stock");
  EXPECT_NE(u["updated_at"], u["created_at"]);

  // Unlike `precio` or `nombre`, a null `codigo` clears the column: itemPatchFromJson turns it
  // into a present but null Patch.
  u = toJson(updateItem(local, nobody(), id, {{"codigo", nullptr}, {"attrs", {{"material", "CR39"}}}, {"activo", 0}}));
  EXPECT_TRUE(u["codigo"].is_null());
  EXPECT_EQ(u["attrs"], Json({{"material", "CR39"}}));  // replaced whole, not merged
  EXPECT_EQ(u["activo"], 0);
  // An inactive item can still be updated.
  EXPECT_EQ(toJson(updateItem(local, nobody(), id, {{"stock_minimo", "3"}}))["stock_minimo"], 3);

  EXPECT_THROW(updateItem(local, nobody(), id, {{"precio", "abc"}}), InvalidFieldError);
  for (const Json& minimo : {Json(1.5), Json(1e308), Json(9223372036854775808.0)}) {
    EXPECT_THAT([&] { updateItem(local, nobody(), id, {{"stock_minimo", minimo}}); },
                Raises<InvalidFieldError>("Mínimo inválido"))
        << minimo;
  }
  // The item and its category are looked up inside the transaction, before the UPDATE, so neither
  // refusal changes a row. The minimum read afterwards is still the 3 set earlier.
  EXPECT_THROW(updateItem(local, nobody(), "nope", {{"precio", 1}}), ServiceError);
  EXPECT_THROW(updateItem(local, nobody(), id, {{"category_id", "nope"}}), ServiceError);
  EXPECT_EQ(toJson(getItem(local, nobody(), id))["stock_minimo"], 3);
}

TEST_F(ItemsTest, DeleteHidesTheItemButKeepsIt) {
  const std::string id = create("cat-montura", "Aviador");
  // Gives the item a history, to show that the stock of 2 can still be read after the delete.
  move(id, 2);
  EXPECT_TRUE(deleteItem(local, nobody(), id).is_null());
  EXPECT_EQ(toJson(searchItems(local, nobody(), Json::object())).size(), 0u);
  const Json kept = toJson(getItem(local, nobody(), id));
  EXPECT_EQ(kept["activo"], 0);
  EXPECT_EQ(kept["stock_actual"], 2);
  // The item is still stored, but deleteItem also requires `activo` to be 1, so a second delete is
  // refused just like an unknown id.
  EXPECT_THROW(deleteItem(local, nobody(), id), ServiceError);
  EXPECT_THROW(deleteItem(local, nobody(), "nope"), ServiceError);
}

TEST_F(ItemsTest, UnreadableAttributesAreKeptUntilNewOnesRepairThem) {
  const std::string id = create("cat-montura", "Aviador", {{"attrs", {{"modelo", "Aviador"}}}});
  // Leaves JSON text that breaks off halfway, written past the service because updateItem only
  // stores attributes it has serialized itself.
  db.execute("UPDATE items SET attrs = '{\"modelo\": \"Avia' WHERE id = $1", Json::array({id}));
  // Reads the raw column. The item itself shows unreadable attributes as {}, which could not tell
  // kept text from text overwritten with {}.
  auto stored = [&] {
    return db.select("SELECT attrs FROM items WHERE id = $1", Json::array({id}))[0]["attrs"];
  };

  const Json read = toJson(getItem(local, nobody(), id));
  EXPECT_EQ(read["attrs_ilegibles"], 1);
  EXPECT_EQ(read["attrs"], Json::object());

  // A save without attributes (a price change) must not turn the damaged text into {}.
  const Json repriced = toJson(updateItem(local, nobody(), id, {{"precio", 150}}));
  EXPECT_EQ(repriced["precio"], 150);
  EXPECT_EQ(repriced["attrs_ilegibles"], 1);
  EXPECT_EQ(stored(), "{\"modelo\": \"Avia");

  // New attributes replace the damaged text whole; the stored value parses again, so the flag
  // disappears from the answer.
  const Json repaired =
      toJson(updateItem(local, nobody(), id, {{"attrs", {{"modelo", "Aviador"}, {"color", "Oro"}}}}));
  EXPECT_FALSE(repaired.contains("attrs_ilegibles"));
  EXPECT_EQ(repaired["attrs"]["color"], "Oro");

  // Deleting reads the item first, so damaged attributes must not make that read fail; the UPDATE
  // then leaves the attrs column alone.
  db.execute("UPDATE items SET attrs = 'no es json' WHERE id = $1", Json::array({id}));
  EXPECT_TRUE(deleteItem(local, nobody(), id).is_null());
  EXPECT_EQ(toJson(getItem(local, nobody(), id))["activo"], 0);
}

TEST_F(ItemsTest, UnknownPlantillasAreRefusedAndStoredOnesReadAsGenerico) {
  const int before = count("categories");
  // An unknown word, an empty text and a number are all refused, whereas a null plantilla in the
  // update below is accepted and gives `generico`.
  for (const Json& bad : {Json("zapatos"), Json(""), Json(7)}) {
    EXPECT_EQ(messageOf([&] { createCategory(local, nobody(), "Zapatos", bad); }),
              "Plantilla inválida")
        << bad.dump();
  }
  EXPECT_EQ(count("categories"), before);
  const std::string cat = toJson(createCategory(local, nobody(), "Cordones"))["id"];
  EXPECT_EQ(messageOf([&] {
              updateCategory(local, nobody(), cat, {{"plantilla", "zapatos"}});
            }),
            "Plantilla inválida");
  EXPECT_EQ(toJson(updateCategory(local, nobody(), cat, {{"plantilla", nullptr}}))["plantilla"],
            "generico");

  // A category an older version stored with a plantilla outside the vocabulary.
  db.execute("UPDATE categories SET plantilla = 'zapatos' WHERE id = $1", Json::array({cat}));
  // The answer shows the plantilla as the category stores it, while the item's kind goes through
  // the fallback: "zapatos" is read as `generico`, which gives `accesorio`.
  const Json created = toJson(createItem(local, nobody(), input(cat, "Cordón negro")));
  EXPECT_EQ(created["plantilla"], "zapatos");
  const std::string id = created["id"];
  EXPECT_EQ(db.select("SELECT tipo FROM items WHERE id = $1", Json::array({id}))[0]["tipo"],
            "accesorio");
  // An update derives the kind again, so it depends on the same fallback even when only the price
  // changes.
  EXPECT_EQ(toJson(updateItem(local, nobody(), id, {{"precio", 12}}))["precio"], 12);
  EXPECT_EQ(toJson(searchItems(local, nobody(), {{"q", "Cordón"}})).size(), 1u);
}

TEST_F(ItemsTest, StockIsPerBranchAndCountsOnlyMovementsInForce) {
  const std::string id = create("cat-montura", "Aviador");
  move(id, 5);
  move(id, -1, "salida_venta");
  move(id, 9, "ingreso", other);
  // An undone movement and its undo entry are both out of the sum.
  db.execute("INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, created_at, reverted_at) "
             "VALUES ('u1', $1, $2, 'ingreso', 50, 'a', 'b')",
             Json::array({id, branch}));
  db.execute("INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, created_at, reverts_id) "
             "VALUES ('u2', $1, $2, 'ajuste', -50, 'b', 'u1')",
             Json::array({id, branch}));
  // 5 - 1 = 4 at the active branch; the 9 at the other one is not added. Dropping only one half of
  // the undone pair would give 54 or -46.
  EXPECT_EQ(toJson(getItem(local, nobody(), id))["stock_actual"], 4);
  EXPECT_EQ(toJson(getItem(local, nobody(), id, other))["stock_actual"], 9);
  EXPECT_EQ(toJson(searchItems(local, nobody(), Json::object()))[0]["stock_actual"], 4);
  EXPECT_EQ(toJson(searchItems(local, nobody(), {{"sucursalId", other}}))[0]["stock_actual"], 9);
  EXPECT_TRUE(toJson(getItem(local, nobody(), "nope")).is_null());
}

TEST_F(ItemsTest, SearchFiltersAndOrders) {
  // The name sorts ahead of the other categories used here, so Beta leads the default list
  // although Alfa comes first by item name.
  const std::string lentes = toJson(createCategory(local, nobody(), "Armazones B"))["id"];
  const std::string a = create("cat-montura", "Zeta", {{"codigo", "Z-9"}});
  const std::string b = create("cat-montura", "Alfa", {{"attrs", {{"marca", "Rayo"}}}});
  const std::string c = create(lentes, "Beta");
  const std::string d = create("cat-contacto", "Gamma");
  const std::string e = create("cat-funda", "Delta");
  (void)d;
  (void)e;
  move(a, 3);
  move(a, -3, "salida_venta");  // stock 0, but moved
  move(c, 2);
  // The latest movement of all, yet Alfa is expected after Beta in recent_stock: an adjustment
  // does not count as a last move, so its time is null and sorts last.
  move(b, 1, "ajuste");         // stock 1, but no ingreso or sale

  // Default order: category name, then item name.
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), Json::object()))),
            (std::vector<std::string>{"Beta", "Delta", "Gamma", "Alfa", "Zeta"}));
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"limit", 2}}))), (std::vector<std::string>{"Beta", "Delta"}));
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"stocked", true}}))),
            (std::vector<std::string>{"Beta", "Alfa", "Zeta"}));
  // recent_stock: stock above 0 only, last ingreso/sale first, items without one last.
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"sort", "recent_stock"}, {"stocked", true}}))),
            (std::vector<std::string>{"Beta", "Alfa"}));
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"plantillas", domain::framePlantillas()}}))),
            (std::vector<std::string>{"Alfa", "Zeta"}));
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"categoryId", lentes}}))), (std::vector<std::string>{"Beta"}));
  EXPECT_EQ(toJson(searchItems(local, nobody(), {{"categoryId", "all"}})).size(), 5u);
  // The spaces are trimmed before the pattern is built, and the match on the code ignores case.
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"q", " z-9 "}}))), (std::vector<std::string>{"Zeta"}));
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"q", "rayo"}}))), (std::vector<std::string>{"Alfa"}));
  // The raw attribute text is searched, key names included.
  EXPECT_EQ(names(toJson(searchItems(local, nobody(), {{"q", "marca"}}))), (std::vector<std::string>{"Alfa"}));

  // An item of a deleted category disappears from the search but is still readable.
  db.execute("UPDATE categories SET activo = 0 WHERE id = $1", Json::array({lentes}));
  EXPECT_EQ(toJson(searchItems(local, nobody(), Json::object())).size(), 4u);
  EXPECT_EQ(toJson(getItem(local, nobody(), c))["nombre"], "Beta");
  EXPECT_THROW(searchItems(local, nobody(), {{"limit", "mucho"}}), InvalidFieldError);
}

// A list read a page at a time: each page starts after the last item of the one before,
// in the list's order (category, name, id: items of one name in several categories and
// twice in one), so the pages hold every item once, whatever the page size, also with a
// text or the stocked filter; past the last item the page is empty.
TEST_F(ItemsTest, PagesAfterTheLastItemHeldHoldEveryItemOnce) {
  const std::string lentes = toJson(createCategory(local, nobody(), "Armazones B"))["id"];
  // Two items named "Aro" in each of two categories leave only the id to tell them apart. A page
  // boundary between them would repeat or skip one if the order stopped at the name.
  for (const char* nombre : {"Aro", "Aro", "Beta", "Zeta", "Aro Ñandú", "Delta"}) {
    move(create("cat-montura", nombre), 1);
    move(create(lentes, nombre), 1);
  }
  // Has no movement, so the stocked filter leaves it out: 13 items in all, 12 of them stocked.
  create("cat-funda", "Aro sin stock");
  auto ids = [&](Json search) {
    std::vector<std::string> out;
    for (const Json& i : toJson(searchItems(local, nobody(), search))) out.push_back(i["id"]);
    return out;
  };
  for (const Json& filter : {Json::object(), Json{{"q", "aro"}}, Json{{"stocked", true}}, Json{{"q", "nandu"}}}) {
    // The reference list in one read; 13 items fit within the default limit of 50.
    const std::vector<std::string> whole = ids(filter);
    for (int page : {1, 2, 5}) {
      std::vector<std::string> paged;
      Json search = filter;
      search["limit"] = page;
      // The bound only stops an endless loop if `after` failed to advance. The longest run is page
      // size 1 over 13 items: 13 full pages and an empty one, 14 reads.
      for (int guard = 0; guard < 40; ++guard) {
        const std::vector<std::string> next = ids(search);
        paged.insert(paged.end(), next.begin(), next.end());
        // A short page is the last one. Leaving here also keeps back() from being called on an
        // empty page, which happens when the total is a multiple of the page size.
        if (static_cast<int>(next.size()) < page) break;
        search["after"] = next.back();
      }
      EXPECT_EQ(paged, whole) << filter.dump() << " page " << page;
    }
    EXPECT_EQ(countItems(local, nobody(), filter), static_cast<std::int64_t>(whole.size())) << filter.dump();
    Json last = filter;
    last["after"] = whole.back();
    EXPECT_TRUE(ids(last).empty()) << filter.dump();
  }
}

// `stocked` asks only for a movement at the branch, whatever the sum, while `recent_stock` adds
// stock > 0. With 3 - 3 = 0 the two therefore disagree.
TEST_F(ItemsTest, StockedKeepsAnItemSoldOutButRecentStockDoesNot) {
  const std::string id = create("cat-montura", "Aviador");
  move(id, 3);
  move(id, -3, "salida_venta");
  EXPECT_EQ(toJson(searchItems(local, nobody(), {{"stocked", true}})).size(), 1u);
  EXPECT_EQ(toJson(searchItems(local, nobody(), {{"stocked", true}, {"sort", "recent_stock"}})).size(), 0u);
}

// Adds nothing to the fixture; it only gives the purchase price tests a suite name of their own.
class PurchasePriceTest : public ItemsTest {};

TEST_F(PurchasePriceTest, OnlyTheOwnerWithTheSwitchOnSeesOrSetsIt) {
  // Must come before the create: with the switch off, a create that carries a purchase price is
  // refused with 403.
  setSetting(kKeyAllowPrecioCompra, "1");
  const std::string id = create("cat-montura", "Aviador", {{"precio_compra", 80}});
  EXPECT_EQ(toJson(getItem(local, nobody(), id))["precio_compra"], 80);
  EXPECT_EQ(toJson(searchItems(local, nobody(), Json::object()))[0]["precio_compra"], 80);

  // Switch off: hidden everywhere, refused on writes, kept when the patch does not touch it.
  setSetting(kKeyAllowPrecioCompra, "0");
  EXPECT_FALSE(toJson(getItem(local, nobody(), id)).contains("precio_compra"));
  EXPECT_FALSE(toJson(searchItems(local, nobody(), Json::object()))[0].contains("precio_compra"));
  // The UPDATE writes precio_compra each time, taking the stored 80 when the patch lacks the key.
  // That works because findItem reads the price unfiltered and it is withheld only from the
  // answer.
  const Json u = toJson(updateItem(local, nobody(), id, {{"precio", 150}}));
  EXPECT_FALSE(u.contains("precio_compra"));
  EXPECT_EQ(row("items", id)["precio_compra"], 80);
  // A null counts as touching the price, since it would clear it, so it needs the same permission
  // as a new value.
  for (const Json& patch : {Json({{"precio_compra", 90}}), Json({{"precio_compra", nullptr}})}) {
    try {
      updateItem(local, nobody(), id, patch);
      ADD_FAILURE() << patch.dump();
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status(), 403);
      EXPECT_STREQ(e.what(), "No tienes permiso");
    }
  }
  EXPECT_THROW(create("cat-montura", "Otro", {{"precio_compra", 10}}), ApiError);
  // On a create there is nothing to clear, so null counts as not given and passes without the
  // permission.
  create("cat-montura", "Sin costo", {{"precio_compra", nullptr}});  // null is no price
  EXPECT_EQ(row("items", id)["precio_compra"], 80);

  // Switch on but a salesperson acting: still hidden.
  setSetting(kKeyAllowPrecioCompra, "1");
  chooseCurrentStaff(addStaff("vendedor"));
  EXPECT_FALSE(toJson(getItem(local, nobody(), id)).contains("precio_compra"));
  EXPECT_THROW(updateItem(local, nobody(), id, {{"precio_compra", 1}}), ApiError);
  // Goes back to no chosen staff member, the state in which the price was visible at the start.
  chooseCurrentStaff("");
  // Now allowed, null clears the stored price, and an item without one leaves the key out of its
  // JSON.
  EXPECT_EQ(toJson(updateItem(local, nobody(), id, {{"precio_compra", nullptr}})).contains("precio_compra"), false);
  EXPECT_TRUE(row("items", id)["precio_compra"].is_null());
  // Permission is checked before the value, so the error about the value shows that the caller got
  // past the 403.
  EXPECT_THROW(updateItem(local, nobody(), id, {{"precio_compra", "barato"}}), InvalidFieldError);
}

}  // namespace
}  // namespace zelmora::services

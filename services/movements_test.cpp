// The stock ledger on a real shop database: signs per movement type, the stock rule per
// branch, undo and its switch, and the movement list with its sale columns.
#include "services/movements.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/gafas.h"
#include "services/settings.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;

using domain::ApiError;
using domain::InvalidFieldError;
using domain::ServiceError;
using testing::LocalFixture;

// Gives each test two branches and one item with no movements posted yet, so stock starts at 0 and
// every count or total in a test comes from that test's own posts.
class LedgerTest : public LocalFixture {
 protected:
  void SetUp() override {
    branch = addSucursal("Centro");
    other = addSucursal("Norte");
    item = testing::addItem(*this, "cat-montura", "Aviador", 320, "AV-1");
  }
  // An empty `at` stands for `branch`, so stock() and stock(other) check the two branches side by
  // side.
  double stock(const std::string& at = "") { return testing::stockOf(*this, item, at.empty() ? branch : at); }
  // Posts through postMovement and returns the new movement's id. `cantidad` is Json so that a
  // test can also send text, and the keys of `extra` are copied last, so they add to or replace
  // the three basic fields. No `sucursalId` is sent unless `extra` brings one, which leaves the
  // branch to the service.
  std::string post(const std::string& tipo, Json cantidad, Json extra = Json::object()) {
    Json in = {{"itemId", item}, {"tipo", tipo}, {"cantidad", cantidad}};
    for (auto& [k, v] : extra.items()) in[k] = v;
    return postMovement(local, nobody(), in);
  }
  std::string branch, other, item;
};

TEST_F(LedgerTest, EachTypeAddsItsSignedQuantityAtItsBranchOnly) {
  struct Case {
    const char* tipo;
    int cantidad;
    double expected;  // running stock at the branch
  };
  // The cases build on each other, so their order matters: 0+5=5, 5-1=4, 4-1=3, 3+2=5, 5-3=2.
  const Case cases[] = {{"ingreso", 5, 5}, {"salida_otra", -1, 4}, {"merma", -1, 3},
                        {"ajuste", 2, 5}, {"ajuste", -3, 2}};
  for (const Case& c : cases) {
    const std::string id = post(c.tipo, c.cantidad);
    EXPECT_EQ(stock(), c.expected) << c.tipo;
    const Json row = this->row("movements", id);
    EXPECT_EQ(row["cantidad"], c.cantidad);  // stored as given: no sign per type
    EXPECT_EQ(row["sucursal_id"], branch);
  }
  EXPECT_EQ(stock(other), 0);

  // An explicit `sucursalId` moves only that branch: the other one goes from 0 to 7 while the
  // first keeps its 2.
  post("ingreso", 7, {{"sucursalId", other}});
  EXPECT_EQ(stock(other), 7);
  EXPECT_EQ(stock(), 2);
}

TEST_F(LedgerTest, SaleStockOutAlwaysTakesUnitsOut) {
  struct Case {
    Json quantity;
    int expected;
  };
  // The sign of the request does not matter, only its size: 1 and -1 both store -1, and -3 stores
  // -3. A missing quantity or 0 counts as one unit.
  const Case cases[] = {{Json(), -1}, {0, -1}, {1, -1}, {-1, -1}, {2, -2}, {-3, -3}};
  for (const Case& c : cases) {
    const std::string id = postSalidaVenta(local, nobody(), item, c.quantity);
    const Json row = this->row("movements", id);
    EXPECT_EQ(row["tipo"], "salida_venta");
    EXPECT_EQ(row["cantidad"], c.expected) << c.quantity;
    EXPECT_EQ(row["referencia"], "Historial clínico");
  }
  // A given reference and branch replace the default text and the active branch.
  const std::string id = postSalidaVenta(local, nobody(), item, 1, "G-1", other);
  EXPECT_EQ(row("movements", id)["referencia"], "G-1");
  EXPECT_EQ(row("movements", id)["sucursal_id"], other);
}

TEST_F(LedgerTest, ChosenSupplierWinsOverTypedOneAndIsCopied) {
  // Inserted directly so that the supplier has the known id p1 for the posts below.
  db.execute("INSERT INTO proveedores (id, nombre, activo, created_at) VALUES ('p1', 'Visión SAC', 1, 'x')");
  // Both a registered supplier and a typed name are sent; the registered name is stored and "Otro"
  // is dropped.
  const std::string chosen = post("ingreso", 3, {{"proveedorId", "p1"}, {"proveedor", "Otro"}});
  EXPECT_EQ(row("movements", chosen)["proveedor"], "Visión SAC");
  EXPECT_EQ(row("movements", chosen)["proveedor_id"], "p1");

  // The movement holds its own copy of the name, so renaming the supplier later must not change
  // what was recorded.
  db.execute("UPDATE proveedores SET nombre = 'Nuevo nombre' WHERE id = 'p1'");
  EXPECT_EQ(row("movements", chosen)["proveedor"], "Visión SAC");

  // A typed name is trimmed and stored without a supplier id; one that is blank after trimming is
  // stored as NULL, not as an empty text.
  const std::string typed = post("ingreso", 1, {{"proveedor", "  Feria  "}, {"motivo", "m"}});
  EXPECT_EQ(row("movements", typed)["proveedor"], "Feria");
  EXPECT_TRUE(row("movements", typed)["proveedor_id"].is_null());
  const std::string blank = post("ingreso", 1, {{"proveedor", "   "}});
  EXPECT_TRUE(row("movements", blank)["proveedor"].is_null());
}

TEST_F(LedgerTest, BadInputIsRefusedBeforeAnyWrite) {
  const int before = count("movements");
  // Expects a ServiceError with exactly this message. Without the ADD_FAILURE an accepted input
  // would throw nothing and the case would pass unnoticed.
  auto refuses = [&](Json in, const std::string& message) {
    try {
      postMovement(local, nobody(), in);
      ADD_FAILURE() << "accepted " << in.dump();
    } catch (const ServiceError& e) {
      EXPECT_EQ(std::string(e.what()), message) << in.dump();
    }
  };
  // Each input has a single wrong field, so the message shows which check refused it. Text that is
  // no number and a fraction such as 2.5 share one message.
  refuses({{"itemId", item}, {"tipo", "ingreso"}, {"cantidad", "abc"}}, "Cantidad inválido");
  refuses({{"itemId", item}, {"tipo", "ingreso"}, {"cantidad", 2.5}}, "Cantidad inválido");
  refuses({{"itemId", item}, {"tipo", "regalo"}, {"cantidad", 1}}, "Tipo de movimiento inválido");
  refuses({{"itemId", "nope"}, {"tipo", "ingreso"}, {"cantidad", 1}}, "Artículo no encontrado");
  refuses({{"itemId", item}, {"tipo", "ingreso"}, {"cantidad", 1}, {"sucursalId", "nope"}},
          "Sucursal no encontrada");
  refuses({{"itemId", item}, {"tipo", "ingreso"}, {"cantidad", 1}, {"proveedorId", "nope"}},
          "Proveedor no encontrado");
  // Counted before the valid post below, so that any row left by a refused input shows up here.
  EXPECT_EQ(count("movements"), before);
  // Text that reads as a whole number is a quantity.
  post("ingreso", " 4 ");
  EXPECT_EQ(stock(), 4);
}

TEST_F(LedgerTest, NoActiveBranchIsAnError) {
  forgetActiveSucursal(local);
  // The stored key goes as well, so that the calls below find no earlier choice of branch to fall
  // back on.
  store.remove(kKeyActiveSucursal);
  EXPECT_THROW(post("ingreso", 1), ServiceError);
  // An unfiltered list shows the active branch, so it needs one just as a post does.
  EXPECT_THROW(listMovements(local, nobody(), Json::object()), ServiceError);
  // An explicit branch needs no active one.
  post("ingreso", 1, {{"sucursalId", other}});
  EXPECT_EQ(stock(other), 1);
}

TEST_F(LedgerTest, CapabilitiesFollowTheType) {
  // Every call here passes the same nobody(), so the chosen staff member alone makes the
  // difference between the refusals and the accepted posts further down.
  chooseCurrentStaff(addStaff("optometra"));
  for (const char* tipo : {"ingreso", "ajuste", "merma"}) {
    try {
      post(tipo, 1);
      ADD_FAILURE() << tipo;
    } catch (const ApiError& e) {
      EXPECT_EQ(e.status(), 403);
      EXPECT_STREQ(e.what(), "No tienes permiso");
    }
  }
  // A sale's stock-out is posted through its own function, so its permission check is tested apart
  // from the loop.
  EXPECT_THROW(postSalidaVenta(local, nobody(), item), ApiError);
  // The fixture posts no movement, so 0 proves that none of the four refused calls wrote one.
  EXPECT_EQ(count("movements"), 0);
  chooseCurrentStaff(addStaff("vendedor"));
  post("ingreso", 1);
  post("ajuste", 1);
  EXPECT_EQ(stock(), 2);
}

class UndoTest : public LedgerTest {
 protected:
  void SetUp() override {
    // This override replaces the base SetUp, so it must call it: the branches and the item are
    // filled in there.
    LedgerTest::SetUp();
    setSetting(kKeyAllowUndo, "1");
  }
};

TEST_F(UndoTest, UndoCancelsTheMovementAsIfNeverPosted) {
  // The steps are 0+5=5, then the sale takes one unit for 4, and undoing the sale gives 5 again.
  post("ingreso", 5);
  const std::string sale = postSalidaVenta(local, nobody(), item);
  EXPECT_EQ(stock(), 4);
  // Gives the undo a later time than the two posts.
  clock.advance(1000);
  EXPECT_TRUE(undoMovement(local, nobody(), sale).is_null());
  EXPECT_EQ(stock(), 5);
  // Undo deletes nothing: the receipt, the sale and the entry that reverses the sale are all
  // there.
  EXPECT_EQ(count("movements"), 3);

  const Json undone = row("movements", sale);
  ASSERT_TRUE(undone["reverted_at"].is_string());
  // The new entry points to the movement it cancels through reverts_id. The size is asserted
  // before entries[0] is read.
  const Json entries = db.select("SELECT * FROM movements WHERE reverts_id = $1", Json::array({sale}));
  ASSERT_EQ(entries.size(), 1u);
  const Json& e = entries[0];
  EXPECT_EQ(e["tipo"], "ajuste");
  // The opposite of the sale's -1.
  EXPECT_EQ(e["cantidad"], 1);
  EXPECT_EQ(e["motivo"], "Deshacer movimiento");
  EXPECT_EQ(e["referencia"], "Revierte " + sale.substr(0, 8));
  EXPECT_EQ(e["sucursal_id"], branch);
  EXPECT_EQ(e["created_at"], undone["reverted_at"]);  // one instant for both writes
  // The entry itself starts out not undone, which is why it can be the target of a later undo.
  EXPECT_TRUE(e["reverted_at"].is_null());
}

TEST_F(UndoTest, SecondUndoAndUnknownIdsFailWithoutWriting) {
  const std::string id = post("ingreso", 2);
  undoMovement(local, nobody(), id);
  const int after = count("movements");
  // The first id was undone just above and the second never existed; both get the same message, so
  // a caller cannot tell the two apart by it.
  for (const std::string& target : {id, std::string("nope")}) {
    try {
      undoMovement(local, nobody(), target);
      ADD_FAILURE() << target;
    } catch (const ServiceError& e) {
      EXPECT_STREQ(e.what(), "Movimiento no encontrado o ya revertido");
    }
  }
  EXPECT_EQ(count("movements"), after);
}

TEST_F(UndoTest, UndoOfAnUndoEntryChangesNoStock) {
  // Stock goes 3, then 4, then 1 once the first receipt is undone. Undoing that undo's own entry
  // leaves 1: the three units do not come back.
  const std::string id = post("ingreso", 3);
  post("ingreso", 1);
  undoMovement(local, nobody(), id);
  EXPECT_EQ(stock(), 1);
  const std::string entry =
      db.select("SELECT id FROM movements WHERE reverts_id = $1", Json::array({id}))[0]["id"].get<std::string>();
  undoMovement(local, nobody(), entry);
  EXPECT_EQ(stock(), 1);
  // Two receipts, the entry that undid the first, and one more for undoing that entry.
  EXPECT_EQ(count("movements"), 4);
  EXPECT_TRUE(row("movements", entry)["reverted_at"].is_string());
}

TEST_F(UndoTest, UndoOfAnotherBranchStaysThere) {
  // The undo names no branch, so its entry must take the branch of the movement: 4 goes back to 0
  // there, and the active branch keeps its 1.
  const std::string id = post("ingreso", 4, {{"sucursalId", other}});
  post("ingreso", 1);
  undoMovement(local, nobody(), id);
  EXPECT_EQ(stock(other), 0);
  EXPECT_EQ(stock(), 1);
}

TEST_F(UndoTest, SwitchOffRefusesEvenTheOwnerAndWritesNothing) {
  const std::string id = post("ingreso", 2);
  // Switched off only after the post, so that there is a movement which could otherwise be undone.
  setSetting(kKeyAllowUndo, "0");
  EXPECT_THAT([&] { undoMovement(local, nobody(), id); }, RaisesApiError(403, "Deshacer está desactivado"));
  EXPECT_TRUE(row("movements", id)["reverted_at"].is_null());
  EXPECT_EQ(count("movements"), 1);
}

TEST_F(UndoTest, FailureAfterTheEntryLeavesNeitherEntryNorMark) {
  const std::string id = post("ingreso", 2);
  // A trigger makes the second write fail, as a full disk or a lock would.
  db.execute(
      "CREATE TEMP TRIGGER fail_mark BEFORE UPDATE OF reverted_at ON movements "
      "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  // In SQLite, RAISE(ABORT) takes back only the failing UPDATE. The entry inserted before it
  // disappears only if both writes share one transaction that is rolled back.
  EXPECT_ANY_THROW(undoMovement(local, nobody(), id));
  db.execute("DROP TRIGGER fail_mark");
  EXPECT_EQ(count("movements"), 1);
  EXPECT_TRUE(row("movements", id)["reverted_at"].is_null());
  EXPECT_EQ(stock(), 2);
  // With the trigger gone the same undo succeeds, so the failed attempt left nothing behind that
  // blocks a retry.
  undoMovement(local, nobody(), id);
  EXPECT_EQ(stock(), 0);
}

class ListTest : public LedgerTest {};

TEST_F(ListTest, NewestFirstAtTheActiveBranchWithFilters) {
  // The posts lie a second apart, which fixes their order and gives distinct bounds for the range
  // below. The middle one is at the other branch and must stay out of the lists of the active
  // branch.
  const std::string a = post("ingreso", 5);
  clock.advance(1000);
  const std::string b = post("ajuste", -1, {{"sucursalId", other}});
  clock.advance(1000);
  const std::string c = post("merma", -1);
  const Json all = toJson(listMovements(local, nobody(), Json::object()));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["id"], c);
  EXPECT_EQ(all[1]["id"], a);
  EXPECT_EQ(all[0]["item_nombre"], "Aviador");
  EXPECT_EQ(all[0]["item_codigo"], "AV-1");
  // A write-off belongs to no sale, so its sale columns are null rather than empty or 0.
  EXPECT_TRUE(all[0]["cliente_nombre"].is_null());
  EXPECT_TRUE(all[0]["controla_cobro"].is_null());

  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"tipo", "ingreso"}})).size(), 1u);
  // The search text is trimmed, ignores case, and matches the item's name ("avia") as well as its
  // code ("av-1").
  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"q", " avia "}})).size(), 2u);
  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"q", "av-1"}})).size(), 2u);
  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"q", "zzz"}})).size(), 0u);
  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"limit", 1}})).size(), 1u);
  const std::string t0 = row("movements", a)["created_at"];
  const std::string t2 = row("movements", c)["created_at"];
  // The bounds are exactly the times of the first and last posts, so each tests its own edge.
  const Json range = toJson(listMovements(local, nobody(), {{"from", t0}, {"to", t2}}));
  ASSERT_EQ(range.size(), 1u);  // from inclusive, to exclusive
  EXPECT_EQ(range[0]["id"], a);

  // By id: any branch.
  const Json one = toJson(listMovements(local, nobody(), {{"id", b}, {"limit", 1}}));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0]["sucursal_id"], other);
  // A negative limit is refused, not read as "no limit".
  EXPECT_THROW(listMovements(local, nobody(), {{"limit", -1}}), InvalidFieldError);
}

TEST_F(ListTest, DefaultLimitsAre100AndAMonthIs500) {
  // More rows than the larger default of 500, so the sizes below are set by the limits and not by
  // the data. One transaction spares a commit per row.
  db.transaction([&] {
    for (int i = 0; i < 520; ++i) testing::addStock(*this, item, branch, 1);
  });
  EXPECT_EQ(toJson(listMovements(local, nobody(), Json::object())).size(), 100u);
  // The larger default needs both bounds. With `from` alone it stays at 100, and an explicit limit
  // such as 150 replaces the default.
  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"from", "2000-01-01"}, {"to", "2100-01-01"}})).size(), 500u);
  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"from", "2000-01-01"}})).size(), 100u);
  EXPECT_EQ(toJson(listMovements(local, nobody(), {{"from", "2000-01-01"}, {"limit", 150}})).size(), 150u);
}

TEST_F(ListTest, SaleMovementCarriesPatientAndBalance) {
  testing::addStock(*this, item, branch, 2);
  const std::string cliente = testing::addCliente(*this, "Rosa", "Quispe Mamani");
  const Json sale = toJson(createGafa(local, nobody(), testing::saleInput(cliente, item, 180)));
  const std::string gafaId = sale["id"];
  // The sale line keeps the id of its stock movement, which is how the test finds the movement to
  // list.
  const std::string movId =
      db.select("SELECT movement_id FROM gafa_items WHERE gafa_id = $1", Json::array({gafaId}))[0]["movement_id"];
  // Queries again on each call, so the direct changes to payments and sale below show in the next
  // reading.
  auto listed = [&] { return toJson(listMovements(local, nobody(), {{"id", movId}}))[0]; };

  Json m = listed();
  EXPECT_EQ(m["cliente_nombre"], "Rosa Quispe Mamani");
  EXPECT_EQ(m["controla_cobro"], 1);
  EXPECT_EQ(m["cobrado"], 0);
  EXPECT_EQ(m["saldo"], 500);  // 320 frame + 180 lenses

  db.execute("INSERT INTO cobros (id, gafa_id, monto, medio, created_at) VALUES ('c1', $1, 500, 'yape', 'x')",
             Json::array({gafaId}));
  // A payment with anulado_at set does not count: the paid total stays 500, not 599, and the
  // balance 0.
  db.execute("INSERT INTO cobros (id, gafa_id, monto, medio, created_at, anulado_at) "
             "VALUES ('c2', $1, 99, 'yape', 'x', 'y')",
             Json::array({gafaId}));
  m = listed();
  EXPECT_EQ(m["cobrado"], 500);
  EXPECT_EQ(m["saldo"], 0);

  // With collection control off, the paid total and balance become null although the payment rows
  // are still stored.
  db.execute("UPDATE gafas SET controla_cobro = 0 WHERE id = $1", Json::array({gafaId}));
  m = listed();
  EXPECT_EQ(m["controla_cobro"], 0);
  EXPECT_TRUE(m["cobrado"].is_null());
  EXPECT_TRUE(m["saldo"].is_null());
}

}  // namespace
}  // namespace zelmora::services

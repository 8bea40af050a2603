/*
 * Runs sales against a shop database through the public calls: create, edit, undo and read. It
 * then checks both the returned record and the rows left in the tables. The fixture enters the
 * same branch, items, stock and patient before each test, so expected counts and stock figures
 * build on that start. Refusal texts are compared in full, so rewording a message breaks tests
 * here. Where stamps or order matter, a test advances the fixture's clock between writes so that
 * they do not share a time.
 */
#include "services/gafas.h"

#include <functional>

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/cobros.h"
#include "services/movements.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;
using ::zelmora::matchers::Raises;

using testing::addCliente;
using testing::addItem;
using testing::addStock;
using testing::saleInput;
using testing::stockOf;

// Prices and stock here feed the sums in the tests: the 320 frame with lenses at 180 makes a sale
// of 500. Changing either figure means reworking the payment limits below.
class GafasTest : public testing::LocalFixture {
 public:
  void SetUp() override {
    sucursal = addSucursal("Centro");
    frame = addItem(*this, "cat-montura", "Ray-Ban 2140 Negro", 320, "M-RB-2140");
    // Two pieces allow two sales per test. A third is refused for lack of stock, so a test that
    // sells more must add its own entry first.
    addStock(*this, frame, sucursal, 2);
    // Gets no stock entry, so it passes the frame check and is refused on stock alone.
    emptyFrame = addItem(*this, "cat-montura", "Vogue VO8821 Havana", 180);
    lens = addItem(*this, "cat-lente", "CR39 AR", 45);
    // Stocked so that refusing the lens as a frame cannot be put down to an empty shelf.
    addStock(*this, lens, sucursal, 5);
    cliente = addCliente(*this, "Lucía", "Quispe");
  }

  // Public because the refusal lambdas read these ids through a `GafasTest` reference, which a
  // derived test class could not do with protected members.
  std::string sucursal, frame, emptyFrame, lens, cliente;
};

// One bad input and the refusal it must raise. Each input carries a single fault, because checking
// stops at the first failing rule.
struct Refusal {
  const char* name;
  // A function rather than a ready value: it is given the fixture, whose ids are known only once
  // SetUp has run.
  std::function<Json(const GafasTest&)> input;
  const char* message;
  bool invalidField;  // InvalidFieldError rather than a plain ServiceError
};

// Covers the rules in the order `recordGafa` applies them: the line, prescription, lenses, payment
// and finally the patient. The unknown patient is therefore reported only when everything before
// it is valid.
TEST_F(GafasTest, RefusesBadSalesBeforeWritingAnything) {
  const std::vector<Refusal> cases = {
      {"no line", [](auto& t) { Json in = saleInput(t.cliente, t.frame); in["items"] = Json::array(); return in; },
       "Elige una montura", false},
      {"two lines", [](auto& t) {
         // The second line repeats the same frame, so the refusal comes from the number of lines
         // and not from what they hold.
         Json in = saleInput(t.cliente, t.frame);
         in["items"].push_back({{"itemId", t.frame}, {"cantidad", 1}});
         return in; },
       "Una venta es un par: elige una sola montura", false},
      {"quantity 2", [](auto& t) { Json in = saleInput(t.cliente, t.frame); in["items"][0]["cantidad"] = 2; return in; },
       "Cantidad inválida", false},
      {"quantity text", [](auto& t) { Json in = saleInput(t.cliente, t.frame); in["items"][0]["cantidad"] = "uno"; return in; },
       "Cantidad inválida", false},
      {"unknown item", [](auto& t) { return saleInput(t.cliente, "no-such-item"); },
       "Artículo no encontrado", false},
      {"lens as frame", [](auto& t) { return saleInput(t.cliente, t.lens); },
       "CR39 AR no es una montura", false},
      {"no stock", [](auto& t) { return saleInput(t.cliente, t.emptyFrame); },
       "Solo hay 0 de Vogue VO8821 Havana", false},
      {"rx without eje OI", [](auto& t) {
         Json in = saleInput(t.cliente, t.frame);
         // Only OI lacks `eje`. OD gives it as 0 and passes, so a missing axis is refused where a
         // zero one is accepted.
         in["rx"] = {{"od", {{"esfera", -1.5}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}},
                     {"oi", {{"esfera", -1}, {"cilindro", 0}, {"adicion", 0}}}};
         return in; },
       "Eje OI inválido", true},
      {"rx text", [](auto& t) {
         Json in = saleInput(t.cliente, t.frame);
         in["rx"] = {{"od", {{"esfera", "abc"}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}}};
         return in; },
       "Esfera OD inválido", true},
      {"unknown focus type", [](auto& t) {
         Json in = saleInput(t.cliente, t.frame, 100); in["lunas"]["tipo_foco"] = "Trifocal"; return in; },
       "Tipo de foco inválido", true},
      {"unknown lens material", [](auto& t) {
         Json in = saleInput(t.cliente, t.frame, 100); in["lunas"]["material"] = "resinas"; return in; },
       "Material de lunas inválido", true},
      {"negative lens price", [](auto& t) {
         // A price of -1 is refused by the lens validator, before any total is worked out from it.
         Json in = saleInput(t.cliente, t.frame, 100); in["lunas"]["precio"] = -1; return in; },
       "Precio de lunas inválido", true},
      {"payment over total", [](auto& t) {
         // The total is 320 + 180 = 500, so 500.01 is one cent too much. Nothing has been paid
         // yet, which is why the balance in the message equals the whole total.
         Json in = saleInput(t.cliente, t.frame, 180);
         in["cobro"] = {{"monto", 500.01}, {"medio", "efectivo"}};
         return in; },
       "El saldo es S/ 500.00", true},
      {"payment medium label", [](auto& t) {
         Json in = saleInput(t.cliente, t.frame, 180);
         // The stored value is lower-case `efectivo`; the capitalised form is not accepted in its
         // place.
         in["cobro"] = {{"monto", 10}, {"medio", "Efectivo"}};
         return in; },
       "Medio de cobro inválido", true},
      {"unknown patient", [](auto& t) { return saleInput("no-such-patient", t.frame); },
       "Cliente no encontrado", false},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    const Json input = c.input(*this);
    try {
      createGafa(local, nobody(), input);
      ADD_FAILURE() << "accepted";
    } catch (const domain::InvalidFieldError& e) {
      // This handler has to stay ahead of the `ServiceError` one. Handlers are tried in order, and
      // the more general type would otherwise take field errors too.
      EXPECT_TRUE(c.invalidField);
      EXPECT_EQ(e.what(), std::string(c.message));
    } catch (const domain::ServiceError& e) {
      EXPECT_FALSE(c.invalidField);
      EXPECT_EQ(e.what(), std::string(c.message));
    }
    // Counted inside the loop, so a row left behind is reported under the case that wrote it.
    EXPECT_EQ(count("gafas"), 0);
    EXPECT_EQ(count("gafa_items"), 0);
    EXPECT_EQ(count("cobros"), 0);
    EXPECT_EQ(count("movements"), 2);  // the two stock entries of SetUp
  }
}

// The ledger can run below zero; the refusal then speaks of an empty shelf and what is
// missing, never of "-3" pieces.
TEST_F(GafasTest, ASaleFromANegativeStockSaysWhatIsMissing) {
  // With a stock of -3 the check 1 > -3 fails the sale, and the message shows 0 on the shelf and
  // -(-3) = 3 missing. At exactly 0 there is no "faltan" part.
  struct Case {
    int stock;
    const char* message;
  } cases[] = {
      {0, "Solo hay 0 de Oakley OX8046"},
      {-1, "Solo hay 0 de Oakley OX8046 (faltan 1)"},
      {-3, "Solo hay 0 de Oakley OX8046 (faltan 3)"},
  };
  for (const Case& c : cases) {
    // A new item per case keeps the stocks apart. Reusing one would add them up, making the last
    // case -4 instead of -3.
    const std::string f = addItem(*this, "cat-montura", "Oakley OX8046", 250);
    if (c.stock != 0) addStock(*this, f, sucursal, c.stock);
    try {
      createGafa(local, nobody(), saleInput(cliente, f));
      ADD_FAILURE() << "accepted a sale from stock " << c.stock;
    } catch (const domain::ServiceError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  EXPECT_EQ(count("gafas"), 0);
}

// Frame 0 plus lenses 0 gives a total of 0, so no payment can fit. The message then says the sale
// is paid instead of quoting a balance of zero.
TEST_F(GafasTest, PaymentOnAFreeSaleIsAlreadyPaid) {
  const std::string free = addItem(*this, "cat-montura", "Montura de cortesía", 0);
  // Stock is needed to reach the payment check, since the line is validated first.
  addStock(*this, free, sucursal, 1);
  Json in = saleInput(cliente, free, 0);
  in["cobro"] = {{"monto", 1}, {"medio", "yape"}};
  EXPECT_THAT([&] { createGafa(local, nobody(), in); }, Raises<domain::InvalidFieldError>("Esta venta ya está pagada"));
}

// The guard runs before the transaction opens, so a valid sale from the wrong role is turned away
// without touching the tables.
TEST_F(GafasTest, OptometristMayNotSell) {
  const std::string opto = addStaff("optometra");
  EXPECT_THAT([&] { createGafa(local, as(opto), saleInput(cliente, frame)); }, RaisesApiError(403, "No tienes permiso"));
  EXPECT_EQ(count("gafas"), 0);
}

TEST_F(GafasTest, RecordsTheWholeSaleAndKeepsItsPrice) {
  Json in = saleInput(cliente, frame, 180);
  in["rx"] = {{"od", {{"esfera", -1.5}, {"cilindro", -0.25}, {"eje", 90}, {"adicion", 0}}},
              {"oi", {{"esfera", -1.25}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}}};
  in["notas"] = "  Antirreflejo  ";
  // 99.999 is not a whole number of cents; it is stored as 100, as checked below.
  in["cobro"] = {{"monto", 99.999}, {"medio", "yape"}};
  const Json gafa = toJson(createGafa(local, nobody(), in));

  EXPECT_EQ(gafa["sucursal_id"], sucursal);
  EXPECT_EQ(gafa["notas"], "Antirreflejo");
  EXPECT_EQ(gafa["controla_cobro"], 1);
  EXPECT_EQ(gafa["cliente"]["apellido"], "Quispe");
  // All the stamps of a new sale come from one clock reading, so they match exactly.
  EXPECT_EQ(gafa["rx_updated_at"], gafa["created_at"]);
  EXPECT_EQ(gafa["lunas_updated_at"], gafa["created_at"]);
  ASSERT_EQ(gafa["items"].size(), 1u);
  // The price is copied from the item into the sale's line. Totals are worked out from that copy,
  // not from the catalogue.
  EXPECT_EQ(gafa["items"][0]["precio_unitario"], 320);
  EXPECT_EQ(gafa["items"][0]["item_plantilla"], "montura");
  ASSERT_EQ(gafa["cobros"].size(), 1u);
  EXPECT_EQ(gafa["cobros"][0]["monto"], 100);
  EXPECT_TRUE(gafa["cobros"][0]["created_by"].is_null());  // nobody in the actor slot
  EXPECT_TRUE(gafa["created_by"].is_null());
  EXPECT_TRUE(gafa["created_by_nombre"].is_null());

  const Json movement = row("movements", gafa["items"][0]["movement_id"].get<std::string>());
  EXPECT_EQ(movement["tipo"], "salida_venta");
  // Stock-outs are stored as negative amounts, so one frame sold is -1 and the stock goes from 2
  // to 1.
  EXPECT_EQ(movement["cantidad"], -1);
  EXPECT_EQ(movement["referencia"], gafa["id"]);
  EXPECT_EQ(stockOf(*this, frame, sucursal), 1);

  // A later price change of the frame leaves the sale's total alone.
  db.execute("UPDATE items SET precio = 999 WHERE id = $1", Json::array({frame}));
  const Json again = toJson(getGafa(local, nobody(), gafa["id"].get<std::string>()));
  EXPECT_EQ(again["items"][0]["precio_unitario"], 320);
  // Comparing the whole record also shows that creating a sale returns the same thing as reading
  // it later.
  EXPECT_EQ(again, gafa);
}

TEST_F(GafasTest, RecordsWhoSoldAndEveryReadSaysIt) {
  addOwner("1234");
  const std::string ana = addStaff("vendedor", "2468", "Ana", "Díaz Paz");
  // With PINs required, the seller's PIN must go with the call. The reads below need none, as they
  // run no permission check.
  setPinRequired(true);
  Json in = saleInput(cliente, frame);
  in["cobro"] = {{"monto", 50}, {"medio", "efectivo"}};
  const Json gafa = toJson(createGafa(local, as(ana, "2468"), in));
  EXPECT_EQ(gafa["created_by"], ana);
  // The name is joined from first and last name when the sale is read; only the seller's id is
  // stored in the sale row.
  EXPECT_EQ(gafa["created_by_nombre"], "Ana Díaz Paz");
  EXPECT_EQ(gafa["created_by_role"], "vendedor");
  EXPECT_EQ(gafa["cobros"][0]["created_by"], ana);
  const std::string id = gafa["id"];
  EXPECT_EQ(toJson(getGafa(local, nobody(), id))["created_by_nombre"], "Ana Díaz Paz");
  EXPECT_EQ(toJson(listGafasForCliente(local, nobody(), cliente))[0]["created_by_nombre"], "Ana Díaz Paz");

  // Nobody chosen while PINs are off: the implicit owner sells and nothing is recorded.
  setPinRequired(false);
  const Json anonymous = toJson(createGafa(local, nobody(), saleInput(cliente, frame)));
  EXPECT_TRUE(anonymous["created_by"].is_null());
  EXPECT_TRUE(anonymous["created_by_nombre"].is_null());
}

TEST_F(GafasTest, EmptyPrescriptionAndLensesLeaveTheirStampsNull) {
  const Json gafa = toJson(createGafa(local, nobody(), saleInput(cliente, frame)));
  EXPECT_TRUE(gafa["rx_updated_at"].is_null());
  EXPECT_TRUE(gafa["lunas_updated_at"].is_null());
  // No lenses come back as an empty object, not null.
  EXPECT_EQ(gafa["lunas"], Json::object());
}

TEST_F(GafasTest, LensUpdateMayNotDropTheTotalBelowWhatWasPaid) {
  const Json gafa = toJson(createGafa(local, nobody(), saleInput(cliente, frame, 180)));
  const std::string id = gafa["id"];
  // Paid is now 450 of 500, which leaves 130 as the lowest lens price that still covers it: 320 +
  // 130 = 450.
  createCobro(local, nobody(), id, {{"monto", 450}, {"medio", "efectivo"}});

  const Json lunas100 = {{"lunas", {{"precio", 100}}}};
  // 320 + 100 = 420 is below the 450 paid.
  EXPECT_THAT([&] { updateGafa(local, nobody(), id, lunas100); }, Raises<domain::ServiceError>("El total no puede ser menor que lo cobrado"));
  clock.advance(60000);
  // A total equal to what was paid is allowed, since only a smaller one is refused.
  const Json updated = toJson(updateGafa(local, nobody(), id, {{"lunas", {{"precio", 130}}}}));
  EXPECT_EQ(updated["lunas"]["precio"], 130);
  EXPECT_NE(updated["lunas_updated_at"], gafa["lunas_updated_at"]);
  EXPECT_EQ(updated["rx_updated_at"], gafa["rx_updated_at"]);

  // A sale from before payment tracking never compares amounts.
  db.execute("UPDATE gafas SET controla_cobro = 0 WHERE id = $1", Json::array({id}));
  // The same patch refused above now passes, because the comparison is skipped when
  // `controla_cobro` is not 1.
  EXPECT_EQ(toJson(updateGafa(local, nobody(), id, lunas100))["lunas"]["precio"], 100);

  for (const auto& [patch, message] :
       std::vector<std::pair<Json, std::string>>{{Json::object(), "Nada que actualizar"}}) {
    // A patch with neither key is an error, unlike one whose values equal the stored ones, which
    // succeeds without writing.
    EXPECT_THAT([&] { updateGafa(local, nobody(), id, patch); }, Raises<domain::ServiceError>(message));
  }
  // A null `rx` counts as a change to the empty prescription, so the missing sale is the only
  // thing wrong here.
  EXPECT_THAT([&] { updateGafa(local, nobody(), "no-such-sale", {{"rx", nullptr}}); }, Raises<domain::ServiceError>("Venta no encontrada"));
}

TEST_F(GafasTest, SavingAnUnchangedPrescriptionKeepsItsTime) {
  const std::string id = toJson(createGafa(local, nobody(), saleInput(cliente, frame)))["id"];
  const Json rx = {{"od", {{"esfera", -2}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}},
                   {"oi", {{"esfera", -1.5}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}}};
  const Json first = toJson(updateGafa(local, nobody(), id, {{"rx", rx}}));
  ASSERT_FALSE(first["rx_updated_at"].is_null());
  clock.advance(60000);
  // Sends back exactly what was read. Both values compare equal to the stored ones, so the update
  // returns before its UPDATE and audit event.
  const Json again = toJson(updateGafa(local, nobody(), id, {{"rx", first["rx"]}, {"lunas", first["lunas"]}}));
  EXPECT_EQ(again["rx_updated_at"], first["rx_updated_at"]);
  EXPECT_TRUE(again["lunas_updated_at"].is_null());
  Json changed = rx;
  // One differing field is enough to count as a change. The clock is already a minute past the
  // first stamp, so a rewritten stamp must differ.
  changed["oi"]["esfera"] = -1.75;
  EXPECT_NE(toJson(updateGafa(local, nobody(), id, {{"rx", changed}}))["rx_updated_at"], first["rx_updated_at"]);
}

TEST_F(GafasTest, OptometristMayChangeThePrescriptionButNotTheLenses) {
  const std::string id = toJson(createGafa(local, nobody(), saleInput(cliente, frame)))["id"];
  const std::string opto = addStaff("optometra");
  const Json rx = {{"od", {{"esfera", -2}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}},
                   {"oi", {{"esfera", -2}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}}};
  EXPECT_EQ(toJson(updateGafa(local, as(opto), id, {{"rx", rx}}))["rx"]["od"]["esfera"], -2);
  // The lens permission depends on the key being present, not on a real change: `{}` equals the
  // stored lenses and is still refused.
  EXPECT_THROW(updateGafa(local, as(opto), id, {{"rx", rx}, {"lunas", Json::object()}}),
               domain::ApiError);
}

TEST_F(GafasTest, UndoPutsTheFrameBackAndRemovesTheSale) {
  const Json gafa = toJson(createGafa(local, nobody(), [&] {
    Json in = saleInput(cliente, frame, 180);
    in["cobro"] = {{"monto", 50}, {"medio", "plin"}};
    return in;
  }()));
  const std::string id = gafa["id"];
  const std::string movementId = gafa["items"][0]["movement_id"];

  // The setting is checked after the permission and before the transaction, so the stock still
  // shows the sale.
  EXPECT_THAT([&] { undoGafa(local, nobody(), id); }, RaisesApiError(403, "Deshacer está desactivado"));
  EXPECT_EQ(stockOf(*this, frame, sucursal), 1);

  setSetting("allow_undo", "1");
  EXPECT_TRUE(undoGafa(local, nobody(), id).is_null());
  EXPECT_EQ(stockOf(*this, frame, sucursal), 2);
  EXPECT_EQ(count("gafas"), 0);
  EXPECT_EQ(count("gafa_items"), 0);
  EXPECT_EQ(count("cobros"), 0);
  EXPECT_FALSE(row("movements", movementId)["reverted_at"].is_null());
  // The ledger is not erased: the original -1 stays, marked as reverted, and a +1 `ajuste` points
  // back to it through `reverts_id`.
  const Json undo = db.select("SELECT * FROM movements WHERE reverts_id = $1", Json::array({movementId}));
  ASSERT_EQ(undo.size(), 1u);
  EXPECT_EQ(undo[0]["tipo"], "ajuste");
  EXPECT_EQ(undo[0]["cantidad"], 1);
  EXPECT_TRUE(toJson(getGafa(local, nobody(), id)).is_null());

  // An unknown sale changes nothing and raises nothing.
  EXPECT_NO_THROW(undoGafa(local, nobody(), "no-such-sale"));
}

TEST_F(GafasTest, UndoAfterTheMovementWasUndoneChangesNothing) {
  setSetting("allow_undo", "1");
  const Json gafa = toJson(createGafa(local, nobody(), saleInput(cliente, frame)));
  const std::string movementId = gafa["items"][0]["movement_id"];
  // Marks the movement as reverted directly in the table, because `undoMovement` refuses one that
  // belongs to a sale.
  db.execute("UPDATE movements SET reverted_at = $2 WHERE id = $1",
             Json::array({movementId, "2026-03-10T15:00:00.000Z"}));
  const int movements = count("movements");
  // Undoing the movement is the first step that writes, and its error rolls back the transaction
  // before any payment, line or sale is deleted.
  EXPECT_THAT([&] { undoGafa(local, nobody(), gafa["id"].get<std::string>()); }, Raises<domain::ServiceError>("Movimiento no encontrado o ya revertido"));
  EXPECT_EQ(count("gafas"), 1);
  EXPECT_EQ(count("gafa_items"), 1);
  EXPECT_EQ(count("movements"), movements);
}

// The refusal applies to `undoMovement` only. `undoGafa` goes through `undoMovementStep`, which
// accepts the movement while the sale's line still refers to it.
TEST_F(GafasTest, ASalesStockOutIsUndoneOnlyWithItsSale) {
  setSetting("allow_undo", "1");
  const Json gafa = toJson(createGafa(local, nobody(), saleInput(cliente, frame)));
  const std::string id = gafa["id"];
  const std::string movementId = gafa["items"][0]["movement_id"];
  const int movements = count("movements");

  // The ledger names the sale of the line, so the screen can send the person there.
  const auto listed = listMovements(local, nobody(), {{"id", movementId}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].gafa_id.value_or(""), id);

  EXPECT_THAT([&] { undoMovement(local, nobody(), movementId); },
              Raises<domain::ServiceError>("Esta salida es de una venta: deshaz la venta"));
  EXPECT_EQ(count("movements"), movements);
  EXPECT_TRUE(row("movements", movementId)["reverted_at"].is_null());
  EXPECT_EQ(stockOf(*this, frame, sucursal), 1);

  // Undoing the sale takes the stock-out with it, as before.
  undoGafa(local, nobody(), id);
  EXPECT_EQ(stockOf(*this, frame, sucursal), 2);

  // A stock-out posted without a sale (the history's "Historial clínico") stays undoable alone.
  const std::string loose = postSalidaVenta(local, nobody(), frame);
  const auto looseRow = listMovements(local, nobody(), {{"id", loose}});
  EXPECT_FALSE(looseRow.at(0).gafa_id.has_value());
  EXPECT_NO_THROW(undoMovement(local, nobody(), loose));
}

TEST_F(GafasTest, ListsAPatientsSalesNewestFirstInThreeStatements) {
  // Brings the stock to 12, enough for the five sales below.
  addStock(*this, frame, sucursal, 10);
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    // Gives each sale its own `created_at`, so newest first has one possible answer.
    clock.advance(1000);
    ids.push_back(toJson(createGafa(local, nobody(), saleInput(cliente, frame, 10)))["id"]);
  }
  // Only the oldest sale gets a payment, so the list must attach it to the right sale and leave
  // the others empty.
  createCobro(local, nobody(), ids[0], {{"monto", 5}, {"medio", "efectivo"}});

  const std::uint64_t before = db.statementCount();
  const Json list = toJson(listGafasForCliente(local, nobody(), cliente));
  // Loading lines and payments sale by sale would take 1 + 2 × 5 = 11 statements here.
  EXPECT_EQ(db.statementCount() - before, 3u);
  ASSERT_EQ(list.size(), 5u);
  // `ids` runs oldest to newest, so position 0 must hold `ids[4]` and position 4 `ids[0]`, the
  // sale with the payment.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(list[i]["id"], ids[4 - i]);
  EXPECT_EQ(list[4]["cobros"].size(), 1u);
  EXPECT_EQ(list[0]["cobros"].size(), 0u);
  // Here "nobody" is just a patient id without sales; the answer is an empty list, not an error.
  EXPECT_EQ(toJson(listGafasForCliente(local, nobody(), "nobody")), Json::array());
}

}  // namespace
}  // namespace zelmora::services

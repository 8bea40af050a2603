/*
 * Tests payments against one sale: which amounts and media are accepted, how the balance moves
 * after an annulment, and who may annul. The fixture builds a sale of 500, pay() adds payments
 * through createCobro, and balance() recomputes what is owed from the returned JSON. Accepted
 * calls are judged by the sale they return, refused ones by the error and by the cobros table
 * staying as it was.
 */
#include "services/cobros.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/gafas.h"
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

// A sale of total 500.00 (frame 320 + lenses 180).
class CobrosTest : public testing::LocalFixture {
 protected:
  void SetUp() override {
    const std::string sucursal = addSucursal("Centro");
    const std::string frame = addItem(*this, "cat-montura", "Ray-Ban 2140 Negro", 320);
    addStock(*this, frame, sucursal, 3);
    cliente = addCliente(*this, "Lucía", "Quispe");
    // The sale starts without a payment, so the opening balance is the full 500 that the amounts
    // in the tests are built on.
    gafa = toJson(createGafa(local, nobody(), saleInput(cliente, frame, 180)))["id"];
  }
  Json pay(double monto, const char* medio = "efectivo") {
    clock.advance(1000);  // payments list in time order
    return toJson(createCobro(local, nobody(), gafa, {{"monto", monto}, {"medio", medio}}));
  }
  // The 500 repeats the total built in SetUp, so a price changed there must be changed here too.
  // Annulled payments stay in the list and are skipped.
  static double balance(const Json& sale) {
    double paid = 0;
    for (const Json& c : sale["cobros"]) {
      if (c["anulado_at"].is_null()) paid += c["monto"].get<double>();
    }
    return 500 - paid;
  }

  std::string cliente, gafa;
};

TEST_F(CobrosTest, ValidatesEachPaymentAgainstTheBalance) {
  struct Case {
    const char* name;
    // {100} leaves a balance of 400, which is why that row's 400.01 is refused with "El saldo es
    // S/ 400.00".
    Json paidBefore;  // amounts taken first
    Json input;
    const char* error;  // nullptr: accepted
    // The amount after rounding to cents: 99.999 is stored as 100. Rows that expect an error do
    // not read it.
    double stored;
  };
  const std::vector<Case> cases = {
      {"zero", Json::array(), {{"monto", 0}, {"medio", "efectivo"}}, "Monto inválido", 0},
      {"negative", Json::array(), {{"monto", -5}, {"medio", "efectivo"}}, "Monto inválido", 0},
      {"text", Json::array(), {{"monto", "diez"}, {"medio", "efectivo"}}, "Monto inválido", 0},
      {"rounds to zero", Json::array(), {{"monto", 0.004}, {"medio", "yape"}}, "Monto inválido", 0},
      {"label as medium, bad amount too", Json::array(), {{"monto", "x"}, {"medio", "Efectivo"}},
       "Medio de cobro inválido", 0},
      {"no medium", Json::array(), {{"monto", 10}}, "Medio de cobro inválido", 0},
      {"not an object", Json::array(), Json("100"), "Medio de cobro inválido", 0},
      {"a cent over", Json::array({100}), {{"monto", 400.01}, {"medio", "plin"}},
       "El saldo es S/ 400.00", 0},
      {"after full payment", Json::array({500}), {{"monto", 0.01}, {"medio", "tarjeta_debito"}},
       "Esta venta ya está pagada", 0},
      {"rounded up to cents", Json::array(), {{"monto", 99.999}, {"medio", "tarjeta_credito"}},
       nullptr, 100},
      {"amount as text", Json::array(), {{"monto", " 25.5 "}, {"medio", "yape"}}, nullptr, 25.5},
      {"exactly the balance", Json::array({150}), {{"monto", 350}, {"medio", "efectivo"}}, nullptr,
       350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Brings the balance back to 500, so no row depends on the payments of the row before.
    db.execute("DELETE FROM cobros");
    for (const Json& m : c.paidBefore) pay(m.get<double>());
    // Counted after the earlier payments, so a refused call must leave exactly those rows.
    const int before = count("cobros");
    if (c.error != nullptr) {
      // Only InvalidFieldError is caught; another exception type escapes and fails the test.
      try {
        createCobro(local, nobody(), gafa, c.input);
        ADD_FAILURE() << "accepted";
      } catch (const domain::InvalidFieldError& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
      EXPECT_EQ(count("cobros"), before);
    } else {
      // A later time than the earlier payments puts the new one last, where back() looks for it.
      clock.advance(1000);
      const Json sale = toJson(createCobro(local, nobody(), gafa, c.input));
      EXPECT_EQ(sale["cobros"].back()["monto"].get<double>(), c.stored);
    }
  }
}

TEST_F(CobrosTest, RefusesUnknownSalesAndUntrackedOnes) {
  EXPECT_THAT([&] { createCobro(local, nobody(), "no-such-sale", {{"monto", 1}, {"medio", "efectivo"}}); }, Raises<domain::ServiceError>("Venta no encontrada"));
  db.execute("UPDATE gafas SET controla_cobro = 0");
  EXPECT_THAT([&] { pay(10); }, Raises<domain::ServiceError>("Esta venta no controla cobros"));
  EXPECT_EQ(count("cobros"), 0);
}

TEST_F(CobrosTest, AnnulmentRaisesTheBalanceOnce) {
  const std::string first = pay(150)["cobros"][0]["id"];
  pay(200);
  clock.advance(1000);
  const Json sale = toJson(anularCobro(local, nobody(), gafa, first));
  EXPECT_DOUBLE_EQ(balance(sale), 300);
  const Json annulled = sale["cobros"][0];
  EXPECT_EQ(annulled["id"], first);
  EXPECT_EQ(annulled["monto"], 150);
  EXPECT_FALSE(annulled["anulado_at"].is_null());
  // The call was made as nobody(), so there is a time of annulment but no member to record.
  EXPECT_TRUE(annulled["anulado_by"].is_null());
  // Only 150 was owed before the annulment (500 - 150 - 200), so 300 is accepted only if the
  // annulled payment no longer counts.
  EXPECT_NO_THROW(pay(300));

  EXPECT_THAT([&] { anularCobro(local, nobody(), gafa, first); }, Raises<domain::ServiceError>("Este cobro ya está anulado"));
}

TEST_F(CobrosTest, OnlyTheOwnerAnnulsAndOnlyUnderItsOwnSale) {
  const std::string cobro = pay(100)["cobros"][0]["id"];
  const std::string vendedor = addStaff("vendedor");
  EXPECT_THAT([&] { anularCobro(local, as(vendedor), gafa, cobro); }, RaisesApiError(403, "Solo el dueño puede anular cobros"));
  // The payment exists, but not under this sale id, so the lookup must match both ids.
  EXPECT_THAT([&] { anularCobro(local, nobody(), "another-sale", cobro); }, Raises<domain::ServiceError>("Cobro no encontrado"));
  EXPECT_TRUE(row("cobros", cobro)["anulado_at"].is_null());
}

}  // namespace
}  // namespace zelmora::services

/*
 * Runs the till operations (getCaja, cerrarCaja, listCierresCaja, reabrirCierreCaja) against a
 * shop database whose clock the test moves by hand. A fixture seeds two branches, three staff
 * members and one frame, and its helpers make sales and payments through the same service calls
 * the shop uses. The tests then read the day's figures, close it, and compare the close with what
 * was paid. Results depend on when things happen: a payment belongs to the close whose time span
 * holds it, so the clock has to advance between payments and closes. Refused calls are checked
 * both by their message and by the number of stored closes.
 */
#include "services/caja.h"

#include <functional>

#include <gtest/gtest.h>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/testing/error_matchers.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/cobros.h"
#include "services/gafas.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::Raises;
using ::zelmora::matchers::RaisesApiError;
using testing::addCliente;
using testing::addItem;
using testing::addStock;
using testing::saleInput;

constexpr std::int64_t kHour = 3600000;
constexpr std::int64_t kDay = 24 * kHour;

// Two branches; at Centro a sale of 500.00 paid over the day by the seller and the
// owner in three media, one cash payment annulled.
class CajaTest : public testing::LocalFixture {
 protected:
  void SetUp() override {
    owner = addOwner();
    seller = addStaff("vendedor", "", "Vera", "Ruiz");
    optometra = addStaff("optometra", "", "Omar", "Lázaro");
    centro = addSucursal("Centro");
    norte = addSucursal("Norte");
    frame = addItem(*this, "cat-montura", "Aviador Dorado", 320);
    addStock(*this, frame, centro, 5);
    addStock(*this, frame, norte, 5);
    cliente = addCliente(*this, "Lucía", "Quispe");
    setSetting("allow_anular_cobro", "1");
    // Start of the shop's day, so that every payment below falls on it.
    clock.set(domain::localMidnight(clock.nowMs()) + 9 * kHour);
    // Taken after the clock is set, so that it names the day the payments fall on.
    dia = domain::localDateKey(domain::nowIso(clock));
  }

  // Makes the target branch active just for the sale and then puts Centro back, so later calls
  // that name no branch run with Centro active. The 180 on top of the frame's 320 gives the 500.00
  // sale.
  std::string sale(const std::string& branch) {
    setActiveSucursal(local, branch);
    const std::string id = toJson(createGafa(local, nobody(), saleInput(cliente, frame, 180)))["id"];
    setActiveSucursal(local, centro);
    return id;
  }
  // Moves the clock one minute before paying, so no two payments share a timestamp: the four of
  // dayOfPayments() fall at 09:01, 09:02, 09:03 and 09:04. The id returned is that of the last
  // entry in `cobros`, which relies on the new payment being listed last.
  std::string pay(const std::string& gafa, double monto, const char* medio, const std::string& who) {
    clock.advance(60000);
    const Json g = toJson(createCobro(local, as(who), gafa, {{"monto", monto}, {"medio", medio}}));
    return g["cobros"].back()["id"];
  }
  // The day's payments at Centro: efectivo 100 (seller) and 40 (annulled), Yape 150
  // (owner), débito 50 (seller).
  void dayOfPayments() {
    // What counts afterwards is 100 + 150 + 50 = 300 in total, of which 100 is cash; the annulled
    // 40 must appear in neither figure.
    const std::string g = sale(centro);
    pay(g, 100, "efectivo", seller);
    const std::string annulled = pay(g, 40, "efectivo", seller);
    pay(g, 150, "yape", owner);
    pay(g, 50, "tarjeta_debito", seller);
    anularCobro(local, as(owner), g, annulled);
  }
  // A name that is not in the list gives a null Json, which equals none of the expected values, so
  // the comparison in the test fails.
  static Json medio(const Json& caja, const std::string& name) {
    for (const Json& m : caja["medios"]) {
      if (m["medio"] == name) return m;
    }
    return Json();
  }

  std::string owner, seller, optometra, centro, norte, frame, cliente, dia;
};

TEST_F(CajaTest, ADayOfPaymentsIsClosedWithItsCashDifference) {
  dayOfPayments();
  const Json caja = getCaja(local, as(seller), Json::object());
  EXPECT_EQ(caja["dia"], dia);
  EXPECT_EQ(caja["sucursal_nombre"], "Centro");
  EXPECT_EQ(caja["medios"].size(), 5u);  // the five media, each listed
  // Two cash payments were taken, but the annulled one drops out of both `cantidad` and `monto`.
  EXPECT_EQ(medio(caja, "efectivo"), (Json{{"medio", "efectivo"}, {"label", "Efectivo"}, {"cantidad", 1}, {"monto", 100.0}}));
  EXPECT_EQ(medio(caja, "yape")["monto"], 150.0);
  EXPECT_EQ(medio(caja, "tarjeta_debito")["label"], "Tarjeta de débito");
  // A medio nobody used is still listed, with zero.
  EXPECT_EQ(medio(caja, "plin")["cantidad"], 0);
  EXPECT_EQ(caja["total"], 300.0);
  // Only cash is expected in the drawer; the 150 by Yape and the 50 by card count in `total`
  // alone.
  EXPECT_EQ(caja["esperado_efectivo"], 100.0);
  ASSERT_EQ(caja["anulados"].size(), 1u);
  EXPECT_EQ(caja["anulados"][0]["monto"], 40.0);
  ASSERT_EQ(caja["miembros"].size(), 2u);
  // The seller took three payments; without the annulled 40, two are left: 100 + 50 = 150.
  EXPECT_EQ(caja["miembros"][0], (Json{{"staff_id", seller}, {"nombre", "Vera Ruiz"}, {"cantidad", 2}, {"monto", 150.0}}));
  EXPECT_EQ(caja["miembros"][1]["monto"], 150.0);
  EXPECT_TRUE(caja["cierre"].is_null());

  clock.advance(kHour);
  const Json cierre =
      cerrarCaja(local, as(seller), Json{{"contado", 95}, {"nota", "  Faltan 5 soles de vuelto  "}});
  EXPECT_EQ(cierre["esperado_efectivo"], 100.0);
  EXPECT_EQ(cierre["contado_efectivo"], 95.0);
  // Counted minus expected, 95 - 100, so a shortage is negative.
  EXPECT_EQ(cierre["diferencia"], -5.0);
  EXPECT_EQ(cierre["nota"], "Faltan 5 soles de vuelto");
  EXPECT_EQ(cierre["cerrado_por"], "Vera Ruiz");
  // Holds because the clock has not moved since the close.
  EXPECT_EQ(cierre["cerrado_at"], domain::nowIso(clock));
  EXPECT_EQ(cierre["resumen"]["total"], 300.0);
  EXPECT_EQ(count("cierres_caja"), 1);

  // The day now shows its close; the event is in the feed beside the payments.
  const Json closed = getCaja(local, as(seller), Json{{"dia", dia}});
  EXPECT_EQ(closed["cierre"]["id"], cierre["id"]);
  EXPECT_EQ(closed["total"], 300.0);
  // The close is the latest event, so it comes first in the feed; it is found under the kind
  // `cobro` although its entity is `caja`.
  const auto feed = listAudit(local, as(owner), Json{{"kind", "cobro"}});
  ASSERT_FALSE(feed.empty());
  EXPECT_EQ(toJson(feed.front())["entity_type"], "caja");
  EXPECT_EQ(toJson(feed.front())["entity_id"], cierre["id"]);

  // A second close of the day is refused and stores nothing.
  EXPECT_THAT([&] { cerrarCaja(local, as(seller), Json{{"contado", 100}}); },
              Raises<domain::ServiceError>("La caja de este día ya está cerrada"));
  EXPECT_EQ(count("cierres_caja"), 1);
}

TEST_F(CajaTest, APaymentTakenAfterTheCloseGoesToTheNextClose) {
  dayOfPayments();
  clock.advance(kHour);
  // The close happens at 10:04 and the payment below at 11:05, so the 30 lies outside the span
  // already counted.
  const Json first = cerrarCaja(local, as(seller), Json{{"contado", 100}});
  const std::string g = sale(centro);
  clock.advance(kHour);
  pay(g, 30, "efectivo", seller);  // same day, after the close

  const Json sameDay = getCaja(local, as(seller), Json{{"dia", dia}});
  // `despues` counts the payments of the day that came too late for its close.
  EXPECT_EQ(sameDay["despues"], 1);
  EXPECT_EQ(sameDay["total"], 300.0);  // the close's figures stay as counted

  clock.advance(kDay);
  const std::string manana = domain::localDateKey(domain::nowIso(clock));
  const Json next = getCaja(local, as(seller), Json{{"dia", manana}});
  // The next close starts where the last one ended, not at midnight. That is how yesterday's late
  // 30 gets into today's expected cash instead of being lost between two closes.
  EXPECT_EQ(next["desde"], first["hasta"]);
  EXPECT_EQ(next["esperado_efectivo"], 30.0);
  EXPECT_EQ(next["cobros_count"], 1);
  const Json second = cerrarCaja(local, as(seller), Json{{"dia", manana}, {"contado", 30}});
  EXPECT_EQ(second["diferencia"], 0.0);
  EXPECT_EQ(second["desde"], first["hasta"]);

  // The earlier day can no longer be closed under the later one, even once reopened.
  reabrirCierreCaja(local, as(owner), first["id"]);
  EXPECT_THAT([&] { cerrarCaja(local, as(seller), Json{{"dia", dia}, {"contado", 1}}); },
              Raises<domain::ServiceError>(kCajaCierrePosterior));
}

TEST_F(CajaTest, APastDayClosedTheNextMorningStopsAtItsEnd) {
  dayOfPayments();
  clock.advance(kDay);  // next morning, a payment before anyone closed yesterday
  const std::string g = sale(centro);
  pay(g, 20, "efectivo", seller);
  // It is now 09:05 of the following day, and the 20 has just been paid. Closing yesterday must
  // leave it out, so the span ends at today's midnight rather than at the present moment.
  const Json ayer = cerrarCaja(local, as(seller), Json{{"dia", dia}, {"contado", 100}});
  EXPECT_EQ(ayer["esperado_efectivo"], 100.0);
  EXPECT_EQ(ayer["hasta"], domain::nowIso(domain::localMidnight(clock.nowMs())));
  // Only the 20 remains for today; the 100 went into yesterday's close and is not counted twice.
  EXPECT_EQ(getCaja(local, as(seller), Json::object())["esperado_efectivo"], 20.0);
}

TEST_F(CajaTest, WhoSeesWhichBranchAndWhoReopens) {
  dayOfPayments();
  const std::string g = sale(norte);
  pay(g, 70, "plin", owner);
  clock.advance(1000);  // a payment of the very millisecond of a close goes to the next one
  const Json cierreCentro = cerrarCaja(local, as(seller), Json{{"contado", 100}});
  // The 70 at Norte was paid by Plin, so it shows in the total while a count of 0 in cash is
  // right.
  const Json cierreNorte = cerrarCaja(local, as(owner), Json{{"sucursalId", norte}, {"contado", 0}});
  EXPECT_EQ(cierreNorte["resumen"]["total"], 70.0);

  // The table below keeps pointers into these two strings, so they have to outlive it.
  const std::string kOtra = kCajaOtraSucursal;
  const std::string kPin = kRequierePinDeDueno;
  struct Case {
    const char* name;
    std::string who;
    // Each call carries its own caller through as(); the lambdas refer to locals of the test and
    // must run before it returns.
    std::function<Json()> call;
    const char* refusal;  // nullptr: allowed
  };
  const std::vector<Case> cases = {
      {"counter reads his branch", seller, [&] { return getCaja(local, as(seller), Json::object()); }, nullptr},
      {"optometrist reads his branch", optometra, [&] { return getCaja(local, as(optometra), Json::object()); },
       nullptr},
      {"counter reads another branch", seller,
       [&] { return getCaja(local, as(seller), Json{{"sucursalId", norte}}); }, kOtra.c_str()},
      {"counter lists another branch", seller,
       [&] { return listCierresCaja(local, as(seller), Json{{"sucursalId", norte}}); }, kOtra.c_str()},
      {"counter closes another branch", seller,
       [&] { return cerrarCaja(local, as(seller), Json{{"sucursalId", norte}, {"contado", 1}}); }, kOtra.c_str()},
      {"counter reopens", seller, [&] { return reabrirCierreCaja(local, as(seller), cierreCentro["id"]); },
       kPin.c_str()},
      {"owner reads another branch", owner, [&] { return getCaja(local, as(owner), Json{{"sucursalId", norte}}); },
       nullptr},
  };
  // The cases run while the Centro close still stands, so the counter's reopening is refused for
  // his rights and not because the close was already reopened.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refusal) {
      EXPECT_THAT([&] { c.call(); }, RaisesApiError(403, c.refusal));
    } else {
      EXPECT_NO_THROW(c.call());
    }
  }
  // The counter's list holds his branch's close only; the owner's every branch.
  const Json mine = listCierresCaja(local, as(seller), Json::object());
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]["id"], cierreCentro["id"]);
  EXPECT_EQ(listCierresCaja(local, as(owner), Json::object()).size(), 2u);

  // The owner reopens: kept, stamped, its event written; the day closes again.
  const Json reopened = reabrirCierreCaja(local, as(owner), cierreCentro["id"]);
  EXPECT_FALSE(reopened["reabierto_at"].is_null());
  EXPECT_EQ(reopened["reabierto_by"], owner);
  EXPECT_FALSE(reopened["reabierto_por"].is_null());
  EXPECT_EQ(toJson(listAudit(local, as(owner), Json::object()).front())["action"], "reabrir");
  EXPECT_THAT([&] { reabrirCierreCaja(local, as(owner), cierreCentro["id"]); },
              Raises<domain::ServiceError>(kCierreYaReabierto));
  // A reopened close no longer counts as the day's close, which is what lets cerrarCaja run again.
  EXPECT_TRUE(getCaja(local, as(seller), Json::object())["cierre"].is_null());
  const Json again = cerrarCaja(local, as(seller), Json{{"contado", 100}});
  EXPECT_EQ(again["diferencia"], 0.0);
  // Centro's reopened close, Norte's, and Centro's new one: reopening stamps the old row and does
  // not delete it.
  EXPECT_EQ(count("cierres_caja"), 3);
}

TEST_F(CajaTest, ReopeningWithPinsOnNeedsTheOwnersElevation) {
  setPinRequired(true);
  const std::string ownerPin = "4321";
  const std::string pinned = addOwner(ownerPin);
  // A day without payments can be closed with a count of 0.
  const Json cierre = cerrarCaja(local, as(pinned, ownerPin), Json{{"contado", 0}});
  // The close exists and is not reopened, so the 403 is due to the missing owner's elevation.
  EXPECT_THAT([&] { reabrirCierreCaja(local, nobody(), cierre["id"]); }, RaisesApiError(403, kRequierePinDeDueno));
  EXPECT_FALSE(reabrirCierreCaja(local, elevatedOwner(pinned, ownerPin), cierre["id"])["reabierto_at"].is_null());
}

TEST_F(CajaTest, RefusesBadInputBeforeWriting) {
  struct Case {
    Json datos;
    const char* message;
  };
  // From the fourth case on, `contado` is a valid 10, so the date or the note is the only thing
  // wrong. "2026-02-30" has the right shape but is no calendar day, and the note is one character
  // over 500.
  const std::vector<Case> cases = {
      {{{"contado", -1}}, kCajaContadoInvalido},
      {{{"contado", "cien"}}, kCajaContadoInvalido},
      {Json::object(), kCajaContadoInvalido},
      {{{"contado", 10}, {"dia", "2026-02-30"}}, "Fecha inválida"},
      {{{"contado", 10}, {"dia", "ayer"}}, "Fecha inválida"},
      {{{"contado", 10}, {"nota", std::string(501, 'x')}}, kCajaNotaLarga},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datos.dump());
    EXPECT_THAT([&] { cerrarCaja(local, as(seller), c.datos); }, Raises<domain::InvalidFieldError>(c.message));
  }
  // Tomorrow is a well-formed date, so the refusal is a ServiceError about the day and not an
  // InvalidFieldError about the field.
  const std::string manana = domain::localDateKey(domain::nowIso(clock.nowMs() + kDay));
  EXPECT_THAT([&] { cerrarCaja(local, as(seller), Json{{"dia", manana}, {"contado", 0}}); },
              Raises<domain::ServiceError>(kCajaDiaFuturo));
  // Covers the whole test: none of the refused closes left a row.
  EXPECT_EQ(count("cierres_caja"), 0);
}

}  // namespace
}  // namespace zelmora::services

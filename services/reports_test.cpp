/*
 * Checks the reports through their public operations against a small shop with two branches, two
 * frames and three sales. SetUp records the sales and payments through the services, so stock,
 * balances and members come from the same code the shop runs, and uses direct SQL for brands,
 * minimums and the annulment. The clock ends two days after the first sales, which fixes what
 * today means in the tests. Expected figures are worked out from that seed, so changing an amount
 * there shifts several tests at once.
 */
#include "services/reports.h"

#include <gtest/gtest.h>

#include "domain/csv.h"
#include "domain/dates.h"
#include "domain/errors.h"
#include "services/cobros.h"
#include "services/gafas.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"

namespace zelmora::services {
namespace {

using testing::addCliente;
using testing::addItem;
using testing::addStock;
using testing::saleInput;

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// Goes through the same local day conversion as the reports, so expectations do not depend on a
// fixed date or time zone.
std::string dayOf(std::int64_t ms) { return domain::localDateKey(domain::nowIso(ms)); }

// Rows of a report's table by their first cell.
std::map<std::string, Json> byFirst(const Json& report) {
  std::map<std::string, Json> out;
  // A later row with the same first cell replaces an earlier one, so the map suits sections whose
  // first column is distinct. A first cell that is not a string is keyed by its JSON text.
  for (const Json& r : report["filas"]) out[r[0].is_string() ? r[0].get<std::string>() : r[0].dump()] = r;
  return out;
}

// Centro: two sales on the first day (one by a salesperson, one paid by yape and cash,
// a cash payment annulled); Norte: one sale two days later, unpaid. Frames of two brands.
class ReportsTest : public testing::LocalFixture {
 protected:
  void SetUp() override {
    centro = addSucursal("Centro");
    norte = addSucursal("Norte");
    ana = addStaff("vendedor", "", "Ana", "Ríos");
    lima = addItem(*this, "cat-montura", "Montura Lima 52", 320, "M-52");
    cusco = addItem(*this, "cat-montura", "Montura Cusco", 150, "M-10");
    // Lima gets a purchase price of 100 while Cusco gets none, a difference the purchase price
    // test relies on.
    db.execute("UPDATE items SET attrs = $1, precio_compra = 100, stock_minimo = 2 WHERE id = $2",
               Json::array({R"({"marca":"Ray"})", lima}));
    db.execute("UPDATE items SET attrs = $1, stock_minimo = 5 WHERE id = $2", Json::array({R"({"marca":"Oka"})", cusco}));
    // The three sales take one unit each, leaving 2 Lima and 3 Cusco in Centro and no Lima in
    // Norte.
    addStock(*this, lima, centro, 3);
    addStock(*this, cusco, centro, 4);
    addStock(*this, lima, norte, 1);
    lucia = addCliente(*this, "Lucía", "Quispe", "987654321");
    // Kept before the clock advances, since later tests need the day of the first sales.
    day1 = clock.nowMs();

    Json in = saleInput(lucia, lima, 180);  // 500
    in["sucursalId"] = centro;
    in["cobro"] = {{"monto", 150}, {"medio", "yape"}};
    first = toJson(createGafa(local, nobody(), in))["id"].get<std::string>();
    createCobro(local, nobody(), first, {{"monto", 50}, {"medio", "efectivo"}});
    createCobro(local, nobody(), first, {{"monto", 20}, {"medio", "efectivo"}});
    // The amount picks out the row, so no other payment in the seed may be 20.
    db.execute("UPDATE cobros SET anulado_at = $1 WHERE monto = 20", Json::array({domain::nowIso(clock.nowMs())}));

    // Ana is chosen for this one sale and its payment, then cleared, so the first and third sales
    // stay without a member.
    chooseCurrentStaff(ana);
    Json in2 = saleInput(lucia, cusco, 0);  // 150, paid in full by card
    in2["sucursalId"] = centro;
    in2["cobro"] = {{"monto", 150}, {"medio", "tarjeta_credito"}};
    createGafa(local, nobody(), in2);
    chooseCurrentStaff("");

    // Two days rather than one leaves a day without movement between the sales, which must appear
    // as a row of zeros.
    clock.advance(2 * kDayMs);
    Json in3 = saleInput(lucia, lima, 80);  // 400, nothing paid
    in3["sucursalId"] = norte;
    createGafa(local, nobody(), in3);
  }

  Json report(const std::string& seccion, Json opciones = Json::object()) {
    // nobody() gets past the owner guard while PINs are off, so the figure tests need no member or
    // elevation.
    return getReporte(local, nobody(), seccion, opciones);
  }

  std::string centro, norte, ana, lima, cusco, lucia, first;
  std::int64_t day1 = 0;
};

TEST_F(ReportsTest, SalesAndCollectionsPerDayWeekAndMonthWithQuietDaysAsZero) {
  const Json perDay = report("ventas-periodo", {{"desde", dayOf(day1)}, {"hasta", dayOf(day1 + 2 * kDayMs)}});
  ASSERT_EQ(perDay["filas"].size(), 3u);
  // Sales are 500 + 150 = 650. Collections are 150 by yape, 50 in cash and 150 by card, which
  // makes three payments and 350.
  EXPECT_EQ(perDay["filas"][0], Json::array({dayOf(day1), 2, 650.0, 3, 350.0}));  // the annulled 20 left out
  EXPECT_EQ(perDay["filas"][1], Json::array({dayOf(day1 + kDayMs), 0, 0.0, 0, 0.0}));
  EXPECT_EQ(perDay["filas"][2], Json::array({dayOf(day1 + 2 * kDayMs), 1, 400.0, 0, 0.0}));
  EXPECT_EQ(perDay["columnas"][2]["tipo"], "dinero");

  const Json centroOnly = report("ventas-periodo", {{"desde", dayOf(day1)}, {"hasta", dayOf(day1 + 2 * kDayMs)},
                                                    {"sucursalId", centro}, {"agrupar", "mes"}});
  // Norte's 400 is filtered out. A single row also needs both days to fall in one month, so moving
  // the fixture's start date can break this.
  ASSERT_EQ(centroOnly["filas"].size(), 1u);
  EXPECT_EQ(centroOnly["filas"][0], Json::array({dayOf(day1).substr(0, 7), 2, 650.0, 3, 350.0}));

  // A week is named by its Monday: 2026-03-10 was a Tuesday.
  EXPECT_EQ(reportPeriodKey(*domain::parseLocalDate("2026-03-10"), ReportGrouping::Semana), "2026-03-09");
  // The edges of a week: Monday names itself, Sunday the 15th still belongs to the Monday before
  // it, and January 1 reaches back into the previous year.
  EXPECT_EQ(reportPeriodKey(*domain::parseLocalDate("2026-03-09"), ReportGrouping::Semana), "2026-03-09");
  EXPECT_EQ(reportPeriodKey(*domain::parseLocalDate("2026-03-15"), ReportGrouping::Semana), "2026-03-09");
  EXPECT_EQ(reportPeriodKey(*domain::parseLocalDate("2026-01-01"), ReportGrouping::Semana), "2025-12-29");
  // Without a start the rows begin at the first sale, not at the lower text bound, so one week is
  // listed.
  const Json perWeek = report("ventas-periodo", {{"agrupar", "semana"}, {"hasta", dayOf(day1 + 2 * kDayMs)}});
  EXPECT_EQ(perWeek["filas"].size(), 1u);
}

TEST_F(ReportsTest, MembersMediaCategoriesBrandsAndFrames) {
  const auto members = byFirst(report("por-vendedor"));
  EXPECT_EQ(members.at("Ana Ríos"), Json::array({"Ana Ríos", 1, 150.0, 1, 150.0}));
  // Changes made with no member chosen (PINs off) name nobody.
  EXPECT_EQ(members.at("Sin registrar"), Json::array({"Sin registrar", 2, 900.0, 2, 200.0}));

  const Json media = report("por-medio");
  ASSERT_EQ(media["filas"].size(), 5u);  // every medium, in its order
  // The annulled 20 has its own count and amount at the end of the row and stays out of the 50.
  EXPECT_EQ(media["filas"][0], Json::array({"Efectivo", 1, 50.0, 1, 20.0}));
  const auto byMedio = byFirst(media);
  EXPECT_EQ(byMedio.at("Yape")[2], 150.0);
  EXPECT_EQ(byMedio.at("Plin")[1], 0);

  const auto categories = byFirst(report("por-categoria"));
  // Lenses of 180 and 80 from two sales.
  EXPECT_EQ(categories.at("Lunas"), Json::array({"Lunas", 2, 260.0}));  // the sale without lenses adds none
  ASSERT_EQ(categories.size(), 2u);
  // The map sorts its keys and holds two entries, so the frames row is whichever end is not Lunas.
  // Its amount is 320 + 150 + 320 = 790.
  const double monturas = categories.begin()->first == "Lunas" ? categories.rbegin()->second[2].get<double>()
                                                               : categories.begin()->second[2].get<double>();
  EXPECT_EQ(monturas + 260.0, 1050.0);  // together: every sale's total

  const auto brands = byFirst(report("por-marca", {{"sucursalId", centro}}));
  // One Lima frame at 320: the lenses of 180 are not credited to the brand, and the Lima sold in
  // Norte is outside the branch filter.
  EXPECT_EQ(brands.at("Ray"), Json::array({"Ray", 1, 320.0}));
  EXPECT_EQ(brands.at("Oka"), Json::array({"Oka", 1, 150.0}));

  const Json frames = report("monturas");
  ASSERT_EQ(frames["filas"].size(), 2u);
  // Without a branch both Lima sales count, 2 * 320 = 640, again leaving out the lenses.
  EXPECT_EQ(frames["filas"][0], Json::array({"M-52", "Montura Lima 52", "Ray", 2, 640.0}));
}

TEST_F(ReportsTest, ReceivablesOldestFirstStockValueAndItemsUnderTheirMinimum) {
  const Json cuentas = report("por-cobrar");
  // Ana's sale was paid in full, so it owes nothing and is not listed.
  ASSERT_EQ(cuentas["filas"].size(), 2u);
  const Json& oldest = cuentas["filas"][0];
  EXPECT_EQ(oldest[2], "Quispe Lucía");
  EXPECT_EQ(oldest[3], "987654321");
  EXPECT_EQ(oldest[4], "Centro");
  EXPECT_EQ(oldest[5], 500.0);
  // 500 less the 150 and 50 in force; the annulled 20 counts as still owed.
  EXPECT_EQ(oldest[7], 300.0);
  EXPECT_EQ(cuentas["filas"][1][7], 400.0);
  EXPECT_EQ(report("por-cobrar", {{"sucursalId", norte}})["filas"].size(), 1u);

  // Centro: 2 Lima (320) + 3 Cusco (150); Norte: 0 left. No purchase price for this caller.
  const Json value = report("stock-valor");
  ASSERT_EQ(value["columnas"].size(), 3u);
  EXPECT_EQ(value["filas"][0], Json::array({"Centro", 5, 1090.0}));
  EXPECT_EQ(value["filas"][1], Json::array({"Norte", 0, 0.0}));

  const Json under = report("bajo-minimo");
  // Three rows and not four, since Cusco was never stocked in Norte.
  ASSERT_EQ(under["filas"].size(), 3u);
  EXPECT_EQ(under["filas"][0], Json::array({"Centro", "M-10", "Montura Cusco", "Montura", 3, 5}));
  // Two units against a minimum of 2: being exactly at the minimum is enough to be listed.
  EXPECT_EQ(under["filas"][1], Json::array({"Centro", "M-52", "Montura Lima 52", "Montura", 2, 2}));
  EXPECT_EQ(under["filas"][2][0], "Norte");
}

TEST_F(ReportsTest, PurchasePricesOnlyWhenTheShopShowsThemToTheOwner) {
  setSetting("allow_precio_compra", "1");
  const Json value = report("stock-valor");
  ASSERT_EQ(value["columnas"].size(), 5u);
  EXPECT_EQ(value["columnas"][3]["etiqueta"], "A precio de compra");
  // The two Lima units at 100 make 200; the three Cusco units add nothing to that amount.
  EXPECT_EQ(value["filas"][0], Json::array({"Centro", 5, 1090.0, 200.0, 1}));  // Cusco has none
}

TEST_F(ReportsTest, OnlyTheOwnerSeesTheReports) {
  const std::string owner = addOwner("2468");
  struct Case {
    const char* who;
    bool pins;
    int status;  // 0: shown
  };
  // With PINs off the member decides, so the owner passes and a salesperson does not. With PINs
  // on, a call without a member is refused and the elevated one passes.
  const Case cases[] = {
      {"owner", false, 0}, {"vendedor", false, 403}, {"nobody", true, 403}, {"elevated", true, 0}};
  for (const Case& c : cases) {
    setPinRequired(c.pins);
    CallContext ctx;
    if (std::string(c.who) == "owner") ctx = as(owner);
    if (std::string(c.who) == "vendedor") ctx = as(ana);
    if (std::string(c.who) == "elevated") ctx = elevatedOwner(owner, "2468");
    // Stays 0 when both operations return, which is how the table marks a report as shown.
    int status = 0;
    std::string message;
    try {
      getReporte(local, ctx, "por-medio", Json::object());
      exportReporteCsv(local, ctx, "por-medio", Json::object());
    } catch (const domain::ApiError& e) {
      status = e.status();
      message = e.what();
    }
    EXPECT_EQ(status, c.status) << c.who;
    if (c.status != 0) {
      EXPECT_EQ(message, "Requiere PIN de dueño") << c.who;
    }
  }
  // The refusal comes before the options are read.
  setPinRequired(false);
  EXPECT_THROW(getReporte(local, as(ana), "nada", {{"desde", "ayer"}}), domain::ApiError);
}

TEST_F(ReportsTest, RefusesUnknownSectionsBadDatesAndGroupings) {
  const std::pair<const char*, Json> bad[] = {
      {"facturas", Json::object()},
      {"ventas-periodo", {{"desde", "15/03/2026"}}},
      {"ventas-periodo", {{"desde", "2026-03-20"}, {"hasta", "2026-03-01"}}},
      {"ventas-periodo", {{"agrupar", "año"}}},
      {"por-medio", {{"hasta", 20260301}}},
  };
  // The cases cover an unknown section, a date in another order, an end before its start, an
  // unknown grouping and a date sent as a number.
  for (const auto& [seccion, opts] : bad) {
    EXPECT_THROW(getReporte(local, nobody(), seccion, opts), domain::InvalidFieldError) << seccion << opts.dump();
  }
}

TEST_F(ReportsTest, EachTableDownloadsAsCsv) {
  const Json file = exportReporteCsv(local, nobody(), "por-cobrar", {{"sucursalId", centro}});
  // This section shows the present state, so its name takes the advanced clock's day and not the
  // day of the sale.
  EXPECT_EQ(file["nombre"], "reporte-por-cobrar-" + dayOf(clock.nowMs()) + ".csv");
  EXPECT_EQ(file["filas"], 1);
  const std::string text = file["contenido"].get<std::string>();
  // The mark takes three bytes in UTF-8 and is cut off before parsing, or it would stick to the
  // first header.
  ASSERT_EQ(text.substr(0, 3), std::string(domain::kUtf8Bom));
  const auto rows = domain::parseCsv(text.substr(3), ';');
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> header = {"Fecha", "N°", "Paciente", "Teléfono", "Sucursal", "Total", "Cobrado", "Saldo"};
  EXPECT_EQ(rows[0].fields, header);
  // The field holds a local date and time; its first ten characters are the day.
  EXPECT_EQ(rows[1].fields[0].substr(0, 10), dayOf(day1));
  EXPECT_EQ(rows[1].fields[1], "000001");
  EXPECT_EQ(rows[1].fields[5], "500.00");
  EXPECT_EQ(rows[1].fields[7], "300.00");

  const Json periodic = exportReporteCsv(local, nobody(), "por-medio", {{"desde", "2026-03-01"}, {"hasta", "2026-03-31"}});
  EXPECT_EQ(periodic["nombre"], "reporte-por-medio-2026-03-01-a-2026-03-31.csv");
  // The count leaves out the header line, and the five media are listed whatever was collected in
  // the period.
  EXPECT_EQ(periodic["filas"], 5);
}

}  // namespace
}  // namespace zelmora::services

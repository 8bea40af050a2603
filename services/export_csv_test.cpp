/*
 * Runs the exports against a seeded database and compares the resulting cells. The fixture creates
 * two branches, a frame stocked at both, two patients and one partly paid sale; each test calls
 * exportCsv, and those that look at cells parse the text back through rowsOf. The expected amounts
 * and row positions all follow from that seed, so changing it means recalculating them.
 */
#include "services/export_csv.h"

#include <gtest/gtest.h>

#include "domain/csv.h"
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

// Lines of an export, byte-order mark checked and dropped.
std::vector<std::vector<std::string>> rowsOf(const Json& file) {
  const std::string text = file["contenido"].get<std::string>();
  EXPECT_EQ(text.substr(0, 3), std::string(domain::kUtf8Bom));
  std::vector<std::vector<std::string>> out;
  // Fields are split at the separator the exports use. The header is kept as row 0, so data starts
  // at row 1.
  for (const auto& r : domain::parseCsv(text.substr(3), ';')) out.push_back(r.fields);
  return out;
}

class ExportCsvTest : public testing::LocalFixture {
 protected:
  void SetUp() override {
    centro = addSucursal("Centro");
    norte = addSucursal("Norte");
    frame = addItem(*this, "cat-montura", "Montura Lima 52", 320, "M-52");
    addStock(*this, frame, centro, 3);
    addStock(*this, frame, norte, 2);
    lucia = addCliente(*this, "Lucía", "Quispe Ñahui", "987654321", "44556677");
    // The first name starts with "=" to exercise the formula guard, and the surname sorts after
    // Quispe, which puts this patient in row 2.
    addCliente(*this, "=HYPERLINK(\"x\")", "Rojas");
    // The sale has to be later than the stock entries, because the movements export sorts by time
    // and the test expects the sale's exit last.
    clock.advance(3600 * 1000);
    // The frame at 320 plus lenses at 180 make a total of 500; the payment of 150 below leaves 350
    // pending.
    Json in = saleInput(lucia, frame, 180);
    in["sucursalId"] = centro;
    in["cobro"] = {{"monto", 150}, {"medio", "yape"}};
    gafa = toJson(createGafa(local, nobody(), in))["id"];
  }
  std::string centro, norte, frame, lucia, gafa;
};

TEST_F(ExportCsvTest, SalesCarryTotalPaidAndBalanceAndThePeriodFilters) {
  clock.advance(1000);
  // The second payment brings the paid amount to 150 + 50.50 = 200.50 and the balance to 500 -
  // 200.50 = 299.50.
  createCobro(local, nobody(), gafa, {{"monto", 50.5}, {"medio", "efectivo"}});
  const Json file =
      exportCsv(local, nobody(), "ventas", {{"desde", "2026-03-01"}, {"hasta", "2026-03-31"}});
  EXPECT_EQ(file["nombre"], "ventas-2026-03-01-a-2026-03-31.csv");
  EXPECT_EQ(file["filas"], 1);
  const auto rows = rowsOf(file);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "Fecha");
  EXPECT_EQ(rows[0][12], "Saldo");
  const auto& r = rows[1];
  EXPECT_EQ(r[1], "Centro");
  EXPECT_EQ(r[2], "Quispe Ñahui Lucía");
  EXPECT_EQ(r[3], "44556677");
  EXPECT_EQ(r[5], "Montura Lima 52");
  EXPECT_EQ(r[7], "320.00");
  EXPECT_EQ(r[10], "500.00");
  EXPECT_EQ(r[11], "200.50");
  EXPECT_EQ(r[12], "299.50");

  // The sale falls before 11 March and belongs to Centro, so a later start and the other branch
  // each give a file with no data rows. Without options the period is open and both payments
  // appear.
  EXPECT_EQ(exportCsv(local, nobody(), "ventas", {{"desde", "2026-03-11"}})["filas"], 0);
  EXPECT_EQ(exportCsv(local, nobody(), "ventas", {{"sucursalId", norte}})["filas"], 0);
  EXPECT_EQ(exportCsv(local, nobody(), "cobros", Json::object())["filas"], 2);
}

TEST_F(ExportCsvTest, PatientsStockAndMovementsAndTheFormulaGuard) {
  const auto clientes = rowsOf(exportCsv(local, nobody(), "clientes"));
  ASSERT_EQ(clientes.size(), 3u);
  EXPECT_EQ(clientes[1][0], "Quispe Ñahui");
  EXPECT_EQ(clientes[1][7], "1");
  // Only the payment from the seed exists here, hence 500 - 150.
  EXPECT_EQ(clientes[1][8], "350.00");
  EXPECT_EQ(clientes[2][1], "'=HYPERLINK(\"x\")");  // never a formula in the spreadsheet

  const auto stock = rowsOf(exportCsv(local, nobody(), "stock"));
  ASSERT_GE(stock.size(), 2u);
  const std::vector<std::string> header = {"Código",       "Artículo",    "Categoría",
                                           "Marca",        "Precio",      "Mínimo",
                                           "Stock Centro", "Stock Norte", "Stock total"};
  EXPECT_EQ(stock[0], header);  // no purchase price column: it is not shown to this caller
  EXPECT_EQ(stock[1][0], "M-52");
  EXPECT_EQ(stock[1][6], "2");  // 3 in, 1 sold
  EXPECT_EQ(stock[1][7], "2");
  EXPECT_EQ(stock[1][8], "4");

  const auto movs = rowsOf(exportCsv(local, nobody(), "movimientos"));
  // The header, two stock entries and the exit caused by the sale.
  ASSERT_EQ(movs.size(), 4u);
  EXPECT_EQ(movs[3][2], "Salida venta");
  EXPECT_EQ(movs[3][5], "-1");
}

TEST_F(ExportCsvTest, RefusesUnknownKindsBadDatesAndNonOwners) {
  // In order: an unknown kind, a day-first date, a start after the end, and a date given as a
  // number instead of text.
  const std::pair<const char*, Json> bad[] = {
      {"facturas", Json::object()},
      {"ventas", {{"desde", "15/03/2026"}}},
      {"ventas", {{"desde", "2026-03-20"}, {"hasta", "2026-03-01"}}},
      {"ventas", {{"hasta", 20260301}}},
  };
  for (const auto& [tipo, opts] : bad) {
    EXPECT_THROW(exportCsv(local, nobody(), tipo, opts), domain::InvalidFieldError)
        << tipo << opts.dump();
  }
  const std::string vendedor = addStaff("vendedor");
  // A try block is used because the status of the error matters, not only its type. ADD_FAILURE is
  // reached only if the seller's export goes through.
  try {
    exportCsv(local, as(vendedor), "clientes");
    ADD_FAILURE();
  } catch (const domain::ApiError& e) {
    EXPECT_EQ(e.status(), 403);
  }
}

}  // namespace
}  // namespace zelmora::services

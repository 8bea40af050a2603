// The reports of a generated shop (services/reports.h) give the figures of plain SQL
// queries written here without the services' fragments: per-sale totals summed by local
// month (Peru's offset, no daylight saving: the suite runs with TZ=America/Lima),
// payments by day and by medium, the receivables, the stock value by branch and the
// items under their minimum from a correlated sum per item and branch.
// The shop is small enough for `make test`, with several branches, annulled payments,
// part-paid and unpaid sales spread over two years.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "bench/generate_sales.h"
#include "bench/generate_shop.h"
#include "domain/clock.h"
#include "domain/csv.h"
#include "domain/vocabulary.h"
#include "services/local.h"
#include "services/reports.h"
#include "storage/client_store.h"
#include "storage/shop_database.h"
#include "storage/testing/temp_dir.h"

namespace zelmora::bench {
namespace {

namespace zs = services;
using Json = storage::Json;

// SQLite gives NULL for a SUM over no rows; reading it as 0 lets an empty group compare equal to a
// report's zero.
double num(const Json& v) { return v.is_number() ? v.get<double>() : 0; }

// One generated shop serves the whole suite: its members are static because SetUpTestSuite runs
// before any fixture object exists. The tests only query it, so they can run in any order.
class ReportsEquivalence : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The value is copied at once, because the setenv below may invalidate the pointer getenv
    // returned. hadTz_ tells an unset TZ from an empty one.
    const char* tz = std::getenv("TZ");
    oldTz_ = new std::string(tz ? tz : "");
    hadTz_ = tz != nullptr;
    setenv("TZ", "America/Lima", 1);
    // Makes the C library reread TZ. This has to precede the generation and the reports, whose
    // local dates must agree with the '-5 hours' in the plain queries.
    tzset();
    dir_ = new storage::testing::TempDir();
    // release() passes ownership to the raw static pointer; TearDownTestSuite deletes it.
    db_ = storage::openShopDatabase(dir_->path()).release();
    ShopShape shape;
    shape.items = 300;
    shape.sucursales = 3;
    shape.movements = 3000;
    shape.clientes = 900;
    shape.gafas = 2400;
    GeneratedSales sales;
    shop_ = new GeneratedShop(generateShop(*db_, shape, {salesStep(sales)}));
    // Today is the day after the last movement: "today" states are the shop's end.
    clock_ = new domain::FixedClock(shop_->lastMovementMs + 24LL * 3600 * 1000);
    store_ = storage::ClientStore::inMemory().release();
    local_ = new zs::Local(*db_, *store_, *clock_);
  }
  static void TearDownTestSuite() {
    // local_ goes first, as it was built on the store, the clock and the database; the database
    // goes before the directory that holds its file.
    delete local_;
    delete store_;
    delete clock_;
    delete shop_;
    delete db_;
    delete dir_;
    if (hadTz_) {
      setenv("TZ", oldTz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    delete oldTz_;
  }

  // The tests compare calls without dates against queries without a date filter, so omitted dates
  // have to mean the whole history.
  static Json report(const std::string& seccion, Json opciones = Json::object()) {
    return zs::getReporte(*local_, {}, seccion, opciones);
  }

  // The total of each sale, as plain as it gets.
  static constexpr const char* kPlainTotal =
      "ROUND(COALESCE((SELECT SUM(gi.precio_unitario * gi.cantidad) FROM gafa_items gi WHERE gi.gafa_id = g.id), 0)"
      " + COALESCE(json_extract(g.lunas, '$.precio'), 0), 2)";
  // Like kPlainTotal, a fragment that needs the outer query to name the sale row g. Without
  // COALESCE an unpaid sale's balance would be NULL and drop out of the receivables.
  static constexpr const char* kPlainPaid =
      "COALESCE((SELECT SUM(co.monto) FROM cobros co WHERE co.gafa_id = g.id AND co.anulado_at IS NULL), 0)";
  // Each active item's stock at each active branch.
  static constexpr const char* kPlainStock =
      "SELECT s.id AS sid, s.nombre AS sucursal, i.precio, i.stock_minimo, (SELECT COALESCE(SUM(m.cantidad), 0) "
      "FROM movements m WHERE m.item_id = i.id AND m.sucursal_id = s.id AND m.reverted_at IS NULL "
      "AND m.reverts_id IS NULL) AS st, (SELECT COUNT(*) FROM movements m WHERE m.item_id = i.id AND "
      "m.sucursal_id = s.id AND m.reverted_at IS NULL AND m.reverts_id IS NULL) AS moves "
      "FROM items i JOIN categories c ON c.id = i.category_id CROSS JOIN sucursales s "
      "WHERE i.activo = 1 AND c.activo = 1 AND s.activo = 1";

  static inline std::string* oldTz_ = nullptr;
  static inline bool hadTz_ = false;
  static inline storage::testing::TempDir* dir_ = nullptr;
  static inline storage::Database* db_ = nullptr;
  static inline GeneratedShop* shop_ = nullptr;
  static inline domain::FixedClock* clock_ = nullptr;
  static inline storage::ClientStore* store_ = nullptr;
  static inline zs::Local* local_ = nullptr;
};

TEST_F(ReportsEquivalence, SalesAndCollectionsPerMonthAndPerDay) {
  std::map<std::string, std::pair<double, double>> plain;  // month -> (count, amount)
  // The shift comes before the month is cut: a sale at 03:00 UTC on 1 July is 22:00 on 30 June in
  // Lima and counts for June.
  for (const Json& r : db_->select(std::string("SELECT strftime('%Y-%m', g.created_at, '-5 hours') AS mes, "
                                               "COUNT(*) AS n, SUM(") +
                                   kPlainTotal + ") AS monto FROM gafas g GROUP BY mes")) {
    plain[r["mes"].get<std::string>()] = {num(r["n"]), num(r["monto"])};
  }
  // At least 13 distinct months, so the comparison crosses a year boundary.
  ASSERT_GT(plain.size(), 12u);
  const Json perMonth = report("ventas-periodo", {{"agrupar", "mes"}});
  std::size_t withSales = 0;
  for (const Json& row : perMonth["filas"]) {
    const auto it = plain.find(row[0].get<std::string>());
    // The report may list a month without sales, but its sale count must then be 0.
    if (it == plain.end()) {
      EXPECT_EQ(row[1], 0) << row.dump();
      continue;
    }
    ++withSales;
    EXPECT_EQ(num(row[1]), it->second.first) << row.dump();
    EXPECT_NEAR(num(row[2]), it->second.second, 0.005) << row.dump();
  }
  // The loop walks only the report's rows; this count catches a month with sales that the report
  // left out.
  EXPECT_EQ(withSales, plain.size());

  // One branch's payments per day of one month.
  const std::string branch = shop_->sucursalIds[1];
  std::map<std::string, std::pair<double, double>> days;
  // A payment counts on its own local day, not the sale's, and for the branch of its sale. BETWEEN
  // includes both end days.
  for (const Json& r : db_->select("SELECT date(co.created_at, '-5 hours') AS dia, COUNT(*) AS n, SUM(co.monto) AS monto "
                                   "FROM cobros co JOIN gafas g ON g.id = co.gafa_id WHERE co.anulado_at IS NULL "
                                   "AND g.sucursal_id = $1 AND date(co.created_at, '-5 hours') BETWEEN '2024-06-01' "
                                   "AND '2024-06-30' GROUP BY dia",
                                   Json::array({branch}))) {
    days[r["dia"].get<std::string>()] = {num(r["n"]), num(r["monto"])};
  }
  // With no payments in June every expected figure would be 0 and the check below would prove
  // little.
  ASSERT_FALSE(days.empty());
  const Json perDay =
      report("ventas-periodo", {{"desde", "2024-06-01"}, {"hasta", "2024-06-30"}, {"sucursalId", branch}});
  // No grouping is passed, so days are the expected default: June gives 30 rows, including days
  // without payments.
  ASSERT_EQ(perDay["filas"].size(), 30u);
  for (const Json& row : perDay["filas"]) {
    const auto it = days.find(row[0].get<std::string>());
    const std::pair<double, double> want = it == days.end() ? std::make_pair(0.0, 0.0) : it->second;
    // Columns 3 and 4 hold the payments' count and amount; 1 and 2, checked above, hold those of
    // the sales.
    EXPECT_EQ(num(row[3]), want.first) << row.dump();
    EXPECT_NEAR(num(row[4]), want.second, 0.005) << row.dump();
  }
}

TEST_F(ReportsEquivalence, MediaCategoriesAndFrames) {
  std::map<std::string, double> plain;
  for (const Json& r : db_->select("SELECT medio, SUM(monto) AS monto FROM cobros WHERE anulado_at IS NULL GROUP BY medio")) {
    // Keyed by the label, since that is what the report's first column shows, not the stored code.
    plain[domain::medioLabel(r["medio"].get<std::string>())] = num(r["monto"]);
  }
  const Json media = report("por-medio");
  for (const Json& row : media["filas"]) {
    // operator[] yields 0 for a medium with no valid payments, so the report must show 0 there
    // too.
    EXPECT_NEAR(num(row[2]), plain[row[0].get<std::string>()], 0.005) << row.dump();
  }

  const double sold = num(db_->select(std::string("SELECT SUM(") + kPlainTotal + ") AS t FROM gafas g")[0]["t"]);
  double byCategory = 0, byBrand = 0, byMember = 0;
  const Json categories = report("por-categoria");
  const Json brands = report("por-marca");
  const Json members = report("por-vendedor");
  for (const Json& row : categories["filas"]) byCategory += num(row[2]);
  for (const Json& row : brands["filas"]) byBrand += num(row[2]);
  for (const Json& row : members["filas"]) byMember += num(row[2]);
  // The tolerance is one cent per generated sale, 0.01 * 2400 = 24.00 in all. The per-member sum
  // below is held to a single cent.
  EXPECT_NEAR(byCategory, sold, 0.01 * 2400);  // rounding per sale against per line
  EXPECT_NEAR(byMember, sold, 0.01);
  // The brand rows leave out the price stored in lunas, so it is added back before comparing with
  // the full total.
  const double lunas = num(db_->select("SELECT SUM(json_extract(lunas, '$.precio')) AS t FROM gafas")[0]["t"]);
  EXPECT_NEAR(byBrand + lunas, sold, 0.01 * 2400);

  const Json top = db_->select(
      "SELECT i.codigo, SUM(gi.cantidad) AS n FROM gafa_items gi JOIN items i ON i.id = gi.item_id "
      "GROUP BY i.id ORDER BY n DESC LIMIT 1");
  const Json frames = report("monturas");
  ASSERT_EQ(frames["filas"].size(), 20u);
  // Only the quantity is compared, because items tied for first place may come in either order.
  EXPECT_EQ(num(frames["filas"][0][3]), num(top[0]["n"]));
  for (std::size_t i = 1; i < frames["filas"].size(); ++i)
    EXPECT_LE(num(frames["filas"][i][3]), num(frames["filas"][i - 1][3]));
}

TEST_F(ReportsEquivalence, ReceivablesStockValueAndMinimums) {
  // Rounding the balance before the b > 0 test keeps floating-point residue, such as 0.1 + 0.2 -
  // 0.3, from counting as a debt.
  const Json owed = db_->select(std::string("SELECT COUNT(*) AS n, SUM(b) AS saldo FROM (SELECT ROUND(") + kPlainTotal +
                                " - " + kPlainPaid + ", 2) AS b FROM gafas g WHERE g.controla_cobro = 1) WHERE b > 0");
  const Json cuentas = report("por-cobrar");
  ASSERT_GT(num(owed[0]["n"]), 0);
  // The sizes must match before the rows are summed; the loop also checks that the first column
  // ascends, with equal values allowed.
  ASSERT_EQ(cuentas["filas"].size(), static_cast<std::size_t>(num(owed[0]["n"])));
  double saldo = 0;
  for (std::size_t i = 0; i < cuentas["filas"].size(); ++i) {
    saldo += num(cuentas["filas"][i][7]);
    if (i > 0) {
      EXPECT_LE(cuentas["filas"][i - 1][0].get<std::string>(), cuentas["filas"][i][0].get<std::string>());
    }
  }
  EXPECT_NEAR(saldo, num(owed[0]["saldo"]), 0.01);

  std::map<std::string, double> value;
  std::size_t under = 0;
  for (const Json& r : db_->select(kPlainStock)) {
    const double st = num(r["st"]);
    // Negative stock adds nothing to a branch's value; it does not reduce it.
    if (st > 0) value[r["sucursal"].get<std::string>()] += st * num(r["precio"]);
    // With a minimum of 5, a stock of 5 counts and 6 does not. With a minimum of 0, only negative
    // stock counts. An item that never moved at the branch is left out, even with a minimum set.
    if (num(r["moves"]) > 0 && (st < 0 || (num(r["stock_minimo"]) > 0 && st <= num(r["stock_minimo"])))) ++under;
  }
  const Json stock = report("stock-valor");
  ASSERT_EQ(stock["filas"].size(), 3u);
  for (const Json& row : stock["filas"]) EXPECT_NEAR(num(row[2]), value[row[0].get<std::string>()], 0.01) << row.dump();
  EXPECT_EQ(report("bajo-minimo")["filas"].size(), under);
}

TEST_F(ReportsEquivalence, TheCsvFileHoldsTheTablesRows) {
  const Json table = report("por-vendedor", {{"desde", "2024-01-01"}, {"hasta", "2024-12-31"}});
  const Json file = zs::exportReporteCsv(*local_, {}, "por-vendedor", {{"desde", "2024-01-01"}, {"hasta", "2024-12-31"}});
  EXPECT_EQ(file["nombre"], "reporte-por-vendedor-2024-01-01-a-2024-12-31.csv");
  // The first three bytes are dropped before parsing, or they would become part of the first
  // header field.
  const auto rows = domain::parseCsv(file["contenido"].get<std::string>().substr(3), ';');
  // The extra row is the header, so table row i is file row i + 1. Stopping on a mismatch keeps
  // the loop from indexing past the end.
  ASSERT_EQ(rows.size(), table["filas"].size() + 1);
  for (std::size_t i = 0; i < table["filas"].size(); ++i) {
    const Json& r = table["filas"][i];
    EXPECT_EQ(rows[i + 1].fields[0], r[0].get<std::string>());
    char money[48];
    // Amounts are compared as text with two decimals: 1234.5 must appear in the file as 1234.50,
    // without thousands separators.
    std::snprintf(money, sizeof money, "%.2f", num(r[2]));
    EXPECT_EQ(rows[i + 1].fields[2], money);
  }
}

}  // namespace
}  // namespace zelmora::bench

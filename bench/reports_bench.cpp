// Every report (services/reports.h) on the generated large shop, through the operation
// as the page calls it (guard, options, one transaction, the answer's JSON text), in the
// three shapes the screen asks: the last month of every branch by day, the whole
// history of every branch by month, and one branch's last year by week. Each is timed
// `ZELMORA_BENCH_RUNS` times (default 7) after one warm-up run; the median is the figure
// (goal: every report <= 300 ms). The slowest shape of each report becomes one row of the
// summary table of `make bench` (bench_table.h).
//
// Shop: the generated catalog, ledger, patients and sales (ZELMORA_BENCH_ITEMS,
// ZELMORA_BENCH_BRANCHES, ZELMORA_BENCH_MOVEMENTS, ZELMORA_BENCH_CLIENTES,
// ZELMORA_BENCH_GAFAS; default 5000 / 3 / 200000 / 20000 / 50000).
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_table.h"
#include "bench/generate_sales.h"
#include "bench/generate_shop.h"
#include "domain/clock.h"
#include "domain/dates.h"
#include "services/local.h"
#include "services/reports.h"
#include "storage/client_store.h"
#include "storage/shop_database.h"

namespace zb = zelmora::bench;
namespace zs = zelmora::services;
namespace st = zelmora::storage;
using Json = nlohmann::ordered_json;

namespace {

int envInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

constexpr double kGoalMs = 300;

}  // namespace

int main() {
  zb::ShopShape shape;
  shape.items = envInt("ZELMORA_BENCH_ITEMS", 5000);
  shape.sucursales = envInt("ZELMORA_BENCH_BRANCHES", 3);
  shape.movements = envInt("ZELMORA_BENCH_MOVEMENTS", 200000);
  shape.clientes = envInt("ZELMORA_BENCH_CLIENTES", 20000);
  shape.gafas = envInt("ZELMORA_BENCH_GAFAS", 50000);
  const int runs = std::max(1, envInt("ZELMORA_BENCH_RUNS", 7));

  const auto dir = std::filesystem::temp_directory_path() / ("zelmora-reports-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::fprintf(stderr, "Generando tienda: %d artículos, %d movimientos, %d pacientes, %d ventas...\n", shape.items,
               shape.movements, shape.clientes, shape.gafas);
  zb::GeneratedShop gen;
  {
    auto db = st::openShopDatabase(dir);
    zb::GeneratedSales sales;
    gen = zb::generateShop(*db, shape, {zb::salesStep(sales)});
  }
  auto db = st::openShopDatabase(dir);
  if (sqlite3_exec(db->raw(), "ANALYZE", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  auto store = st::ClientStore::inMemory();
  // Today is the day after the newest movement, so "last month" holds sales.
  zelmora::domain::FixedClock clock(gen.lastMovementMs + 86400000);
  zs::Local local(*db, *store, clock);

  const std::string today = zelmora::domain::localDateKey(zelmora::domain::nowIso(clock.nowMs()));
  const std::string monthAgo = zelmora::domain::localDateKey(zelmora::domain::nowIso(clock.nowMs() - 30LL * 86400000));
  const std::string yearAgo = zelmora::domain::localDateKey(zelmora::domain::nowIso(clock.nowMs() - 365LL * 86400000));
  struct Shape {
    const char* name;
    Json options;
  };
  const std::vector<Shape> shapes = {
      {"último mes por día", {{"desde", monthAgo}, {"hasta", today}, {"agrupar", "dia"}}},
      {"todo por mes", {{"agrupar", "mes"}}},
      {"una sucursal, un año por semana",
       {{"desde", yearAgo}, {"hasta", today}, {"agrupar", "semana"}, {"sucursalId", gen.sucursalIds.front()}}},
  };

  bool allMet = true;
  std::printf("%-16s %-34s %10s %8s\n", "reporte", "forma", "mediana ms", "filas");
  for (const zs::ReportSection& section : zs::reportSections()) {
    double worst = 0;
    for (const Shape& sh : shapes) {
      std::vector<double> ms;
      std::size_t rows = 0;
      for (int i = 0; i <= runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const Json answer = zs::getReporte(local, {}, section.seccion, sh.options);
        const std::string text = answer.dump();  // the answer's text, as the api edge writes it
        const auto t1 = std::chrono::steady_clock::now();
        rows = answer["filas"].size() + (text.empty() ? 1 : 0);
        if (i > 0) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      }
      std::sort(ms.begin(), ms.end());
      const double median = ms[ms.size() / 2];
      worst = std::max(worst, median);
      std::printf("%-16s %-34s %10.1f %8zu\n", section.seccion, sh.name, median, rows);
    }
    const bool met = worst <= kGoalMs;
    allMet = allMet && met;
    zb::tableRow(std::string("Reporte ") + section.seccion + " (" + std::to_string(shape.gafas) + " ventas, peor forma)",
                 "<= 300 ms", zb::fixed(worst, 1) + " ms", met);
  }
  db.reset();
  std::filesystem::remove_all(dir);
  return allMet ? 0 : 1;
}

// Stock and catalog reads and the inventory count, each measured twice in one run: through
// the service (guard, active branch, purchase-price rule, records read from the rows)
// with the answer's JSON text written from the records as the api edge writes it, and as
// the same SQL text run bare through the SQLite C API on the same file (prepare, bind,
// step over every row, read every column). The ratio service/bare is the cost of the
// service layer; the goal is <= 1.3 for every query. The table's ratio times the two in
// turns (bench/alternating_ratio.h); Google Benchmark's own runs, one after the other,
// are printed for detail.
//
// Two shops: the generated one (ZELMORA_BENCH_ITEMS items, ZELMORA_BENCH_BRANCHES
// branches, ZELMORA_BENCH_MOVEMENTS movements; default 5000 / 3 / 200000) and the same
// with the ledger doubled, both with the released schema (its stock index included). At
// the end a table gives every ratio and how each query grows when the movements double.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/alternating_ratio.h"
#include "bench/bench_table.h"
#include "bench/generate_shop.h"
#include "bench/recording_reporter.h"
#include "domain/clock.h"
#include "domain/dates.h"
#include "domain/record_text.h"
#include "services/catalog_items.h"
#include "services/inventario.h"
#include "services/local.h"
#include "services/movements.h"
#include "services/stock_sql.h"
#include "services/sucursales.h"
#include "storage/client_store.h"
#include "storage/migrations.h"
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

struct Shop {
  std::string label;  // "200k", "400k"
  std::filesystem::path dir;
  std::unique_ptr<st::Database> db;
  std::unique_ptr<st::ClientStore> store;
  zelmora::domain::SystemClock clock;
  std::unique_ptr<zs::Local> local;
  zb::GeneratedShop gen;
  std::string monthFrom, monthTo;
  std::vector<std::string> hotItems;  // getItem cycles through these
  std::vector<Json> countEntries[2];  // the two alternating counts of 1000 items
  // Calls made so far on this shop. Google Benchmark calls a benchmark function several
  // times (estimate, then measure); a count on the shop alternates across all of them.
  std::int64_t calls = 0;
  std::uint64_t bareSerial = 0;  // ids of the bare count's rows, unique on this file
};

// Binds the way storage::Database does ($N by name, every number as REAL), so the bare
// run executes exactly what the service executes.
void bindLikeTheService(sqlite3_stmt* stmt, const Json& params) {
  const int n = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= n; ++i) {
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    const std::size_t slot = static_cast<std::size_t>(std::atoi(name + 1)) - 1;
    if (slot >= params.size() || params[slot].is_null()) {
      sqlite3_bind_null(stmt, i);
    } else if (params[slot].is_string()) {
      const std::string& s = params[slot].get_ref<const std::string&>();
      sqlite3_bind_text64(stmt, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else if (params[slot].is_boolean()) {
      sqlite3_bind_int(stmt, i, params[slot].get<bool>() ? 1 : 0);
    } else {
      sqlite3_bind_double(stmt, i, params[slot].get<double>());
    }
  }
}

// Prepare, bind, step every row and read every column; returns the rows seen.
std::int64_t runBare(sqlite3* db, const std::string& sql, const Json& params) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  bindLikeTheService(stmt, params);
  std::int64_t rows = 0;
  std::int64_t sink = 0;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    ++rows;
    const int cols = sqlite3_column_count(stmt);
    for (int c = 0; c < cols; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: sink += sqlite3_column_int64(stmt, c); break;
        case SQLITE_FLOAT: sink += static_cast<std::int64_t>(sqlite3_column_double(stmt, c)); break;
        case SQLITE_TEXT: sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) != nullptr); break;
        default: break;
      }
    }
  }
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  sqlite3_finalize(stmt);
  benchmark::DoNotOptimize(sink);
  return rows;
}

void execBare(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "bare: %s\n", err);
    std::abort();
  }
}

std::unique_ptr<Shop> openShop(const std::string& label, const std::filesystem::path& dir) {
  auto shop = std::make_unique<Shop>();
  shop->label = label;
  shop->dir = dir;
  shop->db = st::openShopDatabase(dir);
  execBare(shop->db->raw(), "ANALYZE");
  shop->store = st::ClientStore::inMemory();
  shop->local = std::make_unique<zs::Local>(*shop->db, *shop->store, shop->clock);
  return shop;
}

// Fills what the benchmarks of a shop ask for: the newest whole month, hot items, counts.
void prepare(Shop& s, const zb::GeneratedShop& gen) {
  s.gen = gen;
  zs::setActiveSucursal(*s.local, gen.sucursalIds.front());
  // The month before the newest movement's month, in local time (what the screen asks).
  const std::int64_t last = gen.lastMovementMs;
  const std::string key = zelmora::domain::localDateKey(zelmora::domain::nowIso(last));
  int year = std::atoi(key.substr(0, 4).c_str());
  int month = std::atoi(key.substr(5, 2).c_str()) - 1;
  if (month == 0) {
    month = 12;
    --year;
  }
  const zelmora::domain::MonthRange r = zelmora::domain::monthRange(year, month);
  s.monthFrom = r.from;
  s.monthTo = r.to;
  for (std::size_t i = 0; i < 64 && i < gen.itemIds.size(); ++i) s.hotItems.push_back(gen.itemIds[i * 7 % gen.itemIds.size()]);

  // 1000 moved items at the active branch with their stock; one count adds a unit to
  // each, the next puts it back, so every iteration posts 1000 corrections.
  zs::ItemSearch search;
  search.limit = 1000;
  search.stocked = true;
  for (const auto& item : zs::findItems(*s.local, search, gen.sucursalIds.front())) {
    const double stock = item.stock_actual.value_or(0);
    s.countEntries[0].push_back({{"itemId", item.id}, {"counted", stock + 1}});
    s.countEntries[1].push_back({{"itemId", item.id}, {"counted", stock}});
  }
}

std::vector<std::unique_ptr<Shop>> gShops;
struct Query {
  std::string name;
  // The service call, and the SQL + parameters it runs (for the bare twin).
  std::function<void(Shop&, std::int64_t iteration)> service;
  std::function<void(Shop&, std::int64_t iteration)> bare;
};

std::vector<Query> queries() {
  std::vector<Query> q;
  auto search = [](Json params) {
    return Query{
        "",
        [params](Shop& s, std::int64_t) {
          benchmark::DoNotOptimize(zelmora::domain::jsonText(zs::searchItems(*s.local, zs::CallContext{}, params)));
        },
        [params](Shop& s, std::int64_t) {
          const zs::ItemSearch is = zs::itemSearchFromJson(params);
          runBare(s.db->raw(), zs::itemSearchSql(is), zs::itemSearchParams(is, s.gen.sucursalIds.front()));
        }};
  };
  Query a = search({{"limit", 50}});
  a.name = "searchItems/limit50";
  q.push_back(a);
  Query b = search({{"limit", 1000}});
  b.name = "searchItems/limit1000";
  q.push_back(b);
  Query c = search({{"limit", 50}, {"stocked", true}, {"sort", "recent_stock"}});
  c.name = "searchItems/stocked_recent";
  q.push_back(c);

  q.push_back({"getItem",
               [](Shop& s, std::int64_t i) {
                 benchmark::DoNotOptimize(zelmora::domain::jsonText(zs::getItem(*s.local, zs::CallContext{},
                                                      s.hotItems[static_cast<std::size_t>(i) % s.hotItems.size()])));
               },
               [](Shop& s, std::int64_t i) {
                 runBare(s.db->raw(), std::string(zs::stock_sql::kItemWithStockById),
                         Json::array({s.hotItems[static_cast<std::size_t>(i) % s.hotItems.size()],
                                      s.gen.sucursalIds.front()}));
               }});

  q.push_back({"listMovements/100",
               [](Shop& s, std::int64_t) {
                 benchmark::DoNotOptimize(zelmora::domain::jsonText(zs::listMovements(*s.local, zs::CallContext{}, Json::object())));
               },
               [](Shop& s, std::int64_t) {
                 runBare(s.db->raw(), zs::listMovementsSql(false, false, false, false, false),
                         Json::array({s.gen.sucursalIds.front(), nullptr, nullptr, nullptr, nullptr, "%%", 100}));
               }});
  q.push_back({"listMovements/month",
               [](Shop& s, std::int64_t) {
                 benchmark::DoNotOptimize(zelmora::domain::jsonText(zs::listMovements(*s.local, zs::CallContext{},
                                                            {{"from", s.monthFrom}, {"to", s.monthTo}})));
               },
               [](Shop& s, std::int64_t) {
                 runBare(s.db->raw(), zs::listMovementsSql(false, false, true, true, false),
                         Json::array({s.gen.sucursalIds.front(), nullptr, nullptr, s.monthFrom, s.monthTo, "%%", 500}));
               }});

  // The count: per entry the item read with its stock, the insert's checks and the
  // insert, all in one transaction, as postInventarioAjustes does.
  q.push_back({"count/1000items",
               [](Shop& s, std::int64_t i) {
                 Json counts = Json::array();
                 for (const Json& e : s.countEntries[i % 2]) counts.push_back(e);
                 benchmark::DoNotOptimize(zs::postInventarioAjustes(*s.local, zs::CallContext{}, counts));
               },
               [](Shop& s, std::int64_t i) {
                 sqlite3* db = s.db->raw();
                 const std::string branch = s.gen.sucursalIds.front();
                 const std::string now = zelmora::domain::nowIso(s.clock);
                 execBare(db, "BEGIN IMMEDIATE");
                 for (const Json& e : s.countEntries[i % 2]) {
                   const std::string id = e["itemId"];
                   runBare(db, std::string(zs::stock_sql::kItemWithStockById), Json::array({id, branch}));
                   runBare(db,
                           "SELECT (SELECT 1 FROM items WHERE id = $1) AS item, "
                           "(SELECT 1 FROM sucursales WHERE id = $2) AS sucursal",
                           Json::array({id, branch}));
                   runBare(db,
                           "INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, motivo, proveedor, "
                           "proveedor_id, referencia, created_at, reverted_at, reverts_id) "
                           "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, NULL, $11)",
                           Json::array({zb::generatedId(99, s.bareSerial++), id, branch, "ajuste", i % 2 == 0 ? 1 : -1,
                                        "Corrección de stock", nullptr, nullptr, "Había 1, ahora 2", now, nullptr}));
                 }
                 execBare(db, "COMMIT");
               }});
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  zb::ShopShape shape;
  shape.items = envInt("ZELMORA_BENCH_ITEMS", 5000);
  shape.sucursales = envInt("ZELMORA_BENCH_BRANCHES", 3);
  shape.movements = envInt("ZELMORA_BENCH_MOVEMENTS", 200000);

  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("zelmora-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "base");
  std::fprintf(stderr, "Generando tienda: %d artículos, %d sucursales, %d movimientos...\n", shape.items,
               shape.sucursales, shape.movements);
  zb::GeneratedShop base;
  zb::GeneratedShop doubled;
  {
    auto db = st::openShopDatabase(root / "base");
    base = zb::generateShop(*db, shape);
  }
  std::filesystem::create_directories(root / "doubled");
  std::filesystem::copy_file(root / "base" / "optica.db", root / "doubled" / "optica.db");
  {
    auto db = st::openShopDatabase(root / "doubled");
    doubled = base;
    zb::addMovements(*db, doubled, shape.movements, shape.seed + 1);
  }

  const std::string m = std::to_string(shape.movements / 1000) + "k";
  const std::string m2 = std::to_string(2 * shape.movements / 1000) + "k";
  struct Variant {
    std::string label;
    const char* dir;
    const zb::GeneratedShop* gen;
  };
  const Variant variants[] = {{m, "base", &base}, {m2, "doubled", &doubled}};
  for (const Variant& v : variants) {
    gShops.push_back(openShop(v.label, root / v.dir));
    prepare(*gShops.back(), *v.gen);
  }

  const std::vector<Query> qs = queries();
  for (const auto& shop : gShops) {
    Shop* s = shop.get();
    for (const Query& q : qs) {
      for (int bare = 0; bare < 2; ++bare) {
        const std::string name = q.name + "/" + s->label + (bare ? "/bare" : "/service");
        auto fn = bare ? q.bare : q.service;
        benchmark::RegisterBenchmark(name.c_str(), [s, fn](benchmark::State& state) {
          for (auto _ : state) fn(*s, s->calls++);
        })->Unit(benchmark::kMicrosecond);
      }
    }
  }

  benchmark::Initialize(&argc, argv);
  zb::RecordingReporter reporter;
  auto& times = reporter.times;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Summary: ratio service/bare per shop, and growth when the movements double.
  std::printf("\n%-28s", "query");
  for (const Variant& v : variants) std::printf(" %14s", (v.label + " ratio").c_str());
  std::printf(" %12s\n", "x2");
  for (const Query& q : qs) {
    std::printf("%-28s", q.name.c_str());
    auto t = [&](const std::string& label, const char* kind) {
      const auto it = times.find(q.name + "/" + label + "/" + kind);
      return it == times.end() ? 0.0 : it->second;
    };
    for (const Variant& v : variants) {
      const double bare = t(v.label, "bare");
      std::printf(" %14.2f", bare > 0 ? t(v.label, "service") / bare : 0.0);
    }
    const double g = t(m, "service") > 0 ? t(m2, "service") / t(m, "service") : 0.0;
    std::printf(" %12.2f\n", g);
  }
  // The table's ratios: service and bare timed in turns on each shop (the runs above
  // time one after the other, and a shared machine's load can swing them apart).
  std::printf("\n%-28s", "query (en turnos)");
  for (const Variant& v : variants) std::printf(" %14s", (v.label + " ratio").c_str());
  std::printf("\n");
  for (const Query& q : qs) {
    // Only the queries this run measured (a --benchmark_filter picks some).
    bool measured = false;
    for (const Variant& v : variants) measured = measured || times.count(q.name + "/" + v.label + "/service") > 0;
    if (!measured) continue;
    std::printf("%-28s", q.name.c_str());
    double worst = 0;
    for (const auto& shop : gShops) {
      Shop* s = shop.get();
      const zb::AlternatingFigures f = zb::alternatingRatio([&](long) { q.service(*s, s->calls++); },
                                                            [&](long) { q.bare(*s, s->calls++); });
      std::printf(" %14.2f", f.ratio());
      worst = std::max(worst, f.ratio());
    }
    std::printf("\n");
    zb::tableRow("stock " + q.name + ": servicio / SQL directo", "<= 1.3", zb::fixed(worst, 2), worst <= 1.3);
  }
  std::printf("\nTiempos por llamada (servicio / SQL directo), microsegundos:\n");
  for (const Query& q : qs) {
    std::printf("%-28s", q.name.c_str());
    for (const Variant& v : variants) {
      const auto s = times.find(q.name + "/" + v.label + "/service");
      const auto b = times.find(q.name + "/" + v.label + "/bare");
      std::printf("  %s %.0f/%.0f", v.label.c_str(), s == times.end() ? 0.0 : s->second / 1e3,
                  b == times.end() ? 0.0 : b->second / 1e3);
    }
    std::printf("\n");
  }

  gShops.clear();
  std::filesystem::remove_all(root);
  benchmark::Shutdown();
  return 0;
}

// Patient and sale reads on a large shop, each measured twice in one run: through the
// service (records read from the rows, sale assembly, and the answer's JSON text written
// from the records as the api edge writes it) and as the same SQL texts run bare
// through the SQLite C API on the same file (prepare, bind, step every row, read every
// column; for the sale reads the same three statements, the ids of the first feeding the
// other two). The ratio service/bare is the cost of the service layer (goal <= 1.3).
// It also counts the statements each call runs (storage::Database::statementCount)
// for results of different sizes: the sale assembly must not grow with the rows returned.
//
// Text search at scale: a set of texts a person types (names, document, phone in groups,
// prescription, item code, one common word, two letters, one letter) through searchHistorial and
// searchClientes, timed on the shop and on a second shop with twice the patients and sales, the
// calls alternating between the two (a shared machine's load then weighs on both alike)
// (goal: <= 30 ms each, and flat: the doubled shop within 1.25x), each result
// checked against the plain scan. Memory: the process's resident size over 10,000 calls.
// Rows for the summary table of `make bench` go to ZELMORA_BENCH_TABLE (bench_table.h).
//
// Shop: the generated catalog and ledger (ZELMORA_BENCH_ITEMS, ZELMORA_BENCH_BRANCHES,
// ZELMORA_BENCH_MOVEMENTS; default 5000 / 3 / 200000) plus ZELMORA_BENCH_CLIENTES patients
// and ZELMORA_BENCH_GAFAS sales (default 20000 / 50000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/bench_table.h"
#include "bench/generate_sales.h"
#include "bench/generate_shop.h"
#include "bench/recording_reporter.h"
#include "domain/clock.h"
#include "domain/dates.h"
#include "domain/record_text.h"
#include "domain/text.h"
#include "services/clientes.h"
#include "services/gafa_assembly.h"
#include "services/gafas.h"
#include "services/local.h"
#include "services/sucursales.h"
#include "services/text_search.h"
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

// Binds the way storage::Database does ($N by name; numbers as REAL; arrays as JSON text).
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
    } else if (params[slot].is_structured()) {
      const std::string s = params[slot].dump();
      sqlite3_bind_text64(stmt, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      sqlite3_bind_double(stmt, i, params[slot].get<double>());
    }
  }
}

// Prepare, bind, step every row, read every column; the first column's texts are kept
// when `firstColumn` is given (the sale ids that feed the next two statements).
void runBare(sqlite3* db, const std::string& sql, const Json& params, Json* firstColumn = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  bindLikeTheService(stmt, params);
  std::int64_t sink = 0;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const int cols = sqlite3_column_count(stmt);
    for (int c = 0; c < cols; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: sink += sqlite3_column_int64(stmt, c); break;
        case SQLITE_FLOAT: sink += static_cast<std::int64_t>(sqlite3_column_double(stmt, c)); break;
        case SQLITE_TEXT: sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) != nullptr); break;
        default: break;
      }
    }
    if (firstColumn) firstColumn->push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  }
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "bare: %s\n", sqlite3_errmsg(db));
    std::abort();
  }
  sqlite3_finalize(stmt);
  benchmark::DoNotOptimize(sink);
}

// The three statements of a sale read, bare.
void runBareSales(sqlite3* db, const std::string& salesSql, const Json& params) {
  Json ids = Json::array();
  runBare(db, salesSql, params, &ids);
  if (ids.empty()) return;
  runBare(db, std::string(zs::kLinesOfSales<st::Engine::Sqlite>.view()), Json::array({ids}));
  runBare(db, std::string(zs::kCobrosOfSales<st::Engine::Sqlite>.view()), Json::array({ids}));
}

struct Shop {
  std::filesystem::path dir;
  std::unique_ptr<st::Database> db;
  std::unique_ptr<st::ClientStore> store;
  zelmora::domain::SystemClock clock;
  std::unique_ptr<zs::Local> local;
  zb::GeneratedShop gen;
  zb::GeneratedSales sales;
  std::string monthFrom, monthTo;
  std::vector<std::string> hotGafas, hotClientes;
};

struct Query {
  std::string name;
  std::function<std::string(Shop&, std::int64_t)> service;  // the answer's JSON text
  std::function<void(Shop&, std::int64_t)> bare;
};

std::string cycle(const std::vector<std::string>& v, std::int64_t i) {
  return v[static_cast<std::size_t>(i) % v.size()];
}

std::vector<Query> queries() {
  std::vector<Query> q;
  q.push_back({"searchHistorial/month_pendiente",
               [](Shop& s, std::int64_t) {
                 return zelmora::domain::jsonText(zs::searchHistorial(*s.local, {}, nullptr,
                                            {{"from", s.monthFrom}, {"to", s.monthTo}, {"cobro", "pendiente"}, {"limit", 40}}));
               },
               [](Shop& s, std::int64_t) {
                 runBareSales(s.db->raw(), zs::historialSql(false, true, true, true),
                              Json::array({"%%", "%%", s.monthFrom, s.monthTo, 40}));
               }});
  q.push_back({"searchHistorial/text_40",
               [](Shop& s, std::int64_t) { return zelmora::domain::jsonText(zs::searchHistorial(*s.local, {}, "Quispe Ramos")); },
               [](Shop& s, std::int64_t) {
                 static const std::string sql = zs::historialOrderedSql(false);
                 runBareSales(s.db->raw(), sql,
                              Json::array({"%Quispe Ramos%", "%Quispe Ramos%", nullptr, nullptr, 40, nullptr, nullptr,
                                           zs::phraseQuery("Quispe Ramos", "Quispe Ramos")}));
               }});
  q.push_back({"searchClientes/text_20",
               [](Shop& s, std::int64_t) { return zelmora::domain::jsonText(zs::searchClientes(*s.local, {}, "Quispe Ra")); },
               [](Shop& s, std::int64_t) {
                 static const std::string sql = zs::clienteOrderedSql();
                 runBare(s.db->raw(), sql,
                         Json::array({"%Quispe Ra%", "%Quispe Ra%", 20, nullptr, nullptr,
                                      zs::phraseQuery("Quispe Ra", "Quispe Ra")}));
               }});
  q.push_back({"searchClientes/blank_20",
               [](Shop& s, std::int64_t) { return zelmora::domain::jsonText(zs::searchClientes(*s.local, {})); },
               [](Shop& s, std::int64_t) {
                 runBare(s.db->raw(), zs::clienteSearchSql(false), Json::array({nullptr, nullptr, 20}));
               }});
  q.push_back({"getGafa",
               [](Shop& s, std::int64_t i) { return zelmora::domain::jsonText(zs::getGafa(*s.local, {}, cycle(s.hotGafas, i))); },
               [](Shop& s, std::int64_t i) {
                 runBareSales(s.db->raw(), zs::gafaByIdSql(), Json::array({cycle(s.hotGafas, i)}));
               }});
  q.push_back({"listGafasForCliente",
               [](Shop& s, std::int64_t i) { return zelmora::domain::jsonText(zs::listGafasForCliente(*s.local, {}, cycle(s.hotClientes, i))); },
               [](Shop& s, std::int64_t i) {
                 runBareSales(s.db->raw(), zs::gafasForClienteSql(), Json::array({cycle(s.hotClientes, i)}));
               }});
  return q;
}

// Statements prepared by one call, and the number of sales or patients it returned.
std::pair<std::uint64_t, std::size_t> measure(Shop& s, const std::function<Json()>& call) {
  const std::uint64_t before = s.db->statementCount();
  const Json result = call();
  return {s.db->statementCount() - before, result.is_array() ? result.size() : (result.is_null() ? 0 : 1)};
}


// Wall time of the best of `n` runs, in ms (the machine is shared: the best run is the
// cost of the call, the others include waiting for a core).
double bestMs(int n, const std::function<void()>& f) {
  double best = 1e18;
  for (int i = 0; i < n; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

long residentKb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

const std::vector<std::string> kTexts = {"Quispe Ramos", "Lucía Quispe", "40012345", "910 003 45",
                                         "-1.25", "M-0001", "Rosa", "qu", "zq", "a"};

std::vector<std::string> idsOf(const Json& rows, bool historial) {
  std::vector<std::string> out;
  for (const Json& r : rows) out.push_back(historial ? r.at("gafa").at("id").get<std::string>() : r.at("id").get<std::string>());
  return out;
}
std::vector<std::string> scanIds(st::Database& db, const std::string& sql, const Json& params) {
  std::vector<std::string> out;
  for (const Json& r : db.select(sql, params)) out.push_back(r.at("id").get<std::string>());
  return out;
}

// The text searches on one shop: ms per text for both searches, and whether each matched
// the plain scan.
struct TextFigures {
  std::map<std::string, double> historial, clientes;
  double blank = 0;
  int same = 0, compared = 0;
};

TextFigures measureTexts(zs::Local& local, st::Database& db) {
  TextFigures f;
  for (const std::string& q : kTexts) {
    f.historial[q] = bestMs(7, [&] { benchmark::DoNotOptimize(zs::searchHistorial(local, {}, q)); });
    f.clientes[q] = bestMs(7, [&] { benchmark::DoNotOptimize(zs::searchClientes(local, {}, q)); });
    // The searches fold accents in what is typed, and so does the scan they are checked against.
    const std::string plain = zelmora::domain::foldAccents(q);
    const Json params =
        Json::array({"%" + plain + "%", "%" + zelmora::domain::digitsOrSelf(plain) + "%", nullptr, nullptr, 40});
    f.same += idsOf(toJson(zs::searchHistorial(local, {}, q)), true) ==
              scanIds(db, zs::historialScanSql(true, false, false, false), params);
    f.same += idsOf(toJson(zs::searchClientes(local, {}, q)), false) ==
              scanIds(db, zs::clienteSearchScanSql(true), Json::array({params[0], params[1], 20}));
    f.compared += 2;
  }
  f.blank = bestMs(7, [&] { benchmark::DoNotOptimize(zs::searchClientes(local, {})); });
  return f;
}

// The same texts on two shops, the calls alternating between them (each text's best of
// 7 on each), so a load that comes and goes on a shared machine weighs on both alike
// and the ratio between the shops stays the shops' own.
void measureTextsAlternating(zs::Local& a, TextFigures& fa, zs::Local& b, TextFigures& fb) {
  auto timeOne = [](const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  for (int round = 0; round < 7; ++round) {
    for (const std::string& q : kTexts) {
      for (auto [local, f] : {std::pair<zs::Local*, TextFigures*>{&a, &fa}, {&b, &fb}}) {
        const double h = timeOne([&] { benchmark::DoNotOptimize(zs::searchHistorial(*local, {}, q)); });
        const double c = timeOne([&] { benchmark::DoNotOptimize(zs::searchClientes(*local, {}, q)); });
        f->historial[q] = round == 0 ? h : std::min(f->historial[q], h);
        f->clientes[q] = round == 0 ? c : std::min(f->clientes[q], c);
      }
    }
  }
}

double worst(const std::map<std::string, double>& m) {
  double w = 0;
  for (const auto& [k, v] : m) w = std::max(w, v);
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  zb::ShopShape shape;
  shape.items = envInt("ZELMORA_BENCH_ITEMS", 5000);
  shape.sucursales = envInt("ZELMORA_BENCH_BRANCHES", 3);
  shape.movements = envInt("ZELMORA_BENCH_MOVEMENTS", 200000);
  shape.clientes = envInt("ZELMORA_BENCH_CLIENTES", 20000);
  shape.gafas = envInt("ZELMORA_BENCH_GAFAS", 50000);

  Shop s;
  s.dir = std::filesystem::temp_directory_path() / ("zelmora-sales-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(s.dir);
  std::fprintf(stderr, "Generando tienda: %d artículos, %d movimientos, %d pacientes, %d ventas...\n",
               shape.items, shape.movements, shape.clientes, shape.gafas);
  {
    auto db = st::openShopDatabase(s.dir);
    s.gen = zb::generateShop(*db, shape, {zb::salesStep(s.sales)});
  }
  s.db = st::openShopDatabase(s.dir);
  if (sqlite3_exec(s.db->raw(), "ANALYZE", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  s.store = st::ClientStore::inMemory();
  s.local = std::make_unique<zs::Local>(*s.db, *s.store, s.clock);
  zs::setActiveSucursal(*s.local, s.gen.sucursalIds.front());

  // The month before the newest sale's month, local time, as the sales screen asks it.
  const std::int64_t lastSale = shape.startMs + static_cast<std::int64_t>(shape.spanDays) * 86400000;
  const std::string key = zelmora::domain::localDateKey(zelmora::domain::nowIso(lastSale - 86400000));
  int year = std::atoi(key.substr(0, 4).c_str());
  int month = std::atoi(key.substr(5, 2).c_str()) - 1;
  if (month == 0) {
    month = 12;
    --year;
  }
  const zelmora::domain::MonthRange range = zelmora::domain::monthRange(year, month);
  s.monthFrom = range.from;
  s.monthTo = range.to;
  for (std::size_t i = 0; i < 64 && i < s.sales.gafaIds.size(); ++i) {
    s.hotGafas.push_back(s.sales.gafaIds[i * 769 % s.sales.gafaIds.size()]);
  }
  for (std::size_t i = 0; i < 64 && i < s.sales.clienteIds.size(); ++i) {
    s.hotClientes.push_back(s.sales.clienteIds[i * 311 % s.sales.clienteIds.size()]);
  }

  const std::vector<Query> qs = queries();
  for (const Query& q : qs) {
    for (int bare = 0; bare < 2; ++bare) {
      const std::string name = q.name + (bare ? "/bare" : "/service");
      benchmark::RegisterBenchmark(name.c_str(), [&s, &q, bare](benchmark::State& state) {
        std::int64_t i = 0;
        for (auto _ : state) {
          if (bare) q.bare(s, i++);
          else benchmark::DoNotOptimize(q.service(s, i++));
        }
      })->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  zb::RecordingReporter reporter;
  auto& times = reporter.times;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-34s %10s %10s %8s\n", "query", "service us", "bare us", "ratio");
  for (const Query& q : qs) {
    const double sv = times[q.name + "/service"], bv = times[q.name + "/bare"];
    std::printf("%-34s %10.1f %10.1f %8.2f\n", q.name.c_str(), sv / 1e3, bv / 1e3, bv > 0 ? sv / bv : 0.0);
  }

  // Statements per call for results of different sizes (must not grow with the rows).
  std::printf("\nSentencias SQL por llamada (filas devueltas -> sentencias):\n");
  auto report = [&](const char* name, const std::vector<std::function<Json()>>& calls) {
    std::printf("%-34s", name);
    for (const auto& call : calls) {
      const auto [statements, rows] = measure(s, call);
      std::printf("  %zu -> %llu", rows, static_cast<unsigned long long>(statements));
    }
    std::printf("\n");
  };
  const Json wholeMonth = {{"from", s.monthFrom}, {"to", s.monthTo}, {"cobro", "pendiente"}};
  report("searchHistorial", {
      [&] { return toJson(zs::searchHistorial(*s.local, {}, nullptr, {{"limit", 1}})); },
      [&] { return toJson(zs::searchHistorial(*s.local, {}, nullptr, {{"from", s.monthFrom}, {"to", s.monthTo}, {"cobro", "pendiente"}, {"limit", 40}})); },
      [&] { return toJson(zs::searchHistorial(*s.local, {}, nullptr, wholeMonth)); },
      [&] { return toJson(zs::searchHistorial(*s.local, {}, "ninguna coincidencia")); }});
  report("searchClientes", {
      [&] { return toJson(zs::searchClientes(*s.local, {}, "Quispe Ra", 1)); },
      [&] { return toJson(zs::searchClientes(*s.local, {}, "Quispe Ra")); },
      [&] { return toJson(zs::searchClientes(*s.local, {}, "Quispe", 500)); }});
  report("getGafa", {[&] { return toJson(zs::getGafa(*s.local, {}, s.hotGafas[0])); },
                     [&] { return toJson(zs::getGafa(*s.local, {}, "no-existe")); }});
  std::vector<std::function<Json()>> perCliente;
  for (std::size_t i = 0; i < 4; ++i) {
    perCliente.push_back([&, i] { return toJson(zs::listGafasForCliente(*s.local, {}, s.hotClientes[i])); });
  }
  report("listGafasForCliente", perCliente);

  // ---- Text search at scale: this shop, then one with twice the patients and sales ----
  TextFigures base = measureTexts(*s.local, *s.db);
  const double scanMs = bestMs(3, [&] {
    s.db->select(zs::historialScanSql(true, false, false, false),
                 Json::array({"%Quispe Ramos%", "%Quispe Ramos%", nullptr, nullptr, 40}));
  });
  // Memory of the core: resident size after 1,000 and after 10,000 more calls.
  auto mixedCall = [&](int i) {
    const std::string& q = kTexts[static_cast<std::size_t>(i) % kTexts.size()];
    switch (i % 4) {
      case 0: benchmark::DoNotOptimize(zs::searchHistorial(*s.local, {}, q)); break;
      case 1: benchmark::DoNotOptimize(zs::searchClientes(*s.local, {}, q)); break;
      case 2: benchmark::DoNotOptimize(zs::getGafa(*s.local, {}, cycle(s.hotGafas, i))); break;
      default: benchmark::DoNotOptimize(zs::listGafasForCliente(*s.local, {}, cycle(s.hotClientes, i))); break;
    }
  };
  for (int i = 0; i < 1000; ++i) mixedCall(i);
  const long rssBefore = residentKb();
  for (int i = 0; i < 10000; ++i) mixedCall(i);
  const long rssAfter = residentKb();

  TextFigures doubled;
  const bool withDouble = envInt("ZELMORA_BENCH_DOUBLE", 1) != 0;
  if (withDouble) {
    zb::ShopShape shape2 = shape;
    shape2.clientes *= 2;
    shape2.gafas *= 2;
    const std::filesystem::path dir2 = s.dir.string() + "-x2";
    std::filesystem::create_directories(dir2);
    std::fprintf(stderr, "Generando tienda doble: %d pacientes, %d ventas...\n", shape2.clientes, shape2.gafas);
    zb::GeneratedSales sales2;
    {
      auto db = st::openShopDatabase(dir2);
      zb::generateShop(*db, shape2, {zb::salesStep(sales2)});
    }
    auto db2 = st::openShopDatabase(dir2);
    if (sqlite3_exec(db2->raw(), "ANALYZE", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    auto store2 = st::ClientStore::inMemory();
    zs::Local local2(*db2, *store2, s.clock);
    doubled = measureTexts(local2, *db2);  // results compared with the plain scan; times replaced below
    measureTextsAlternating(*s.local, base, local2, doubled);
    db2.reset();
    std::filesystem::remove_all(dir2);
  }
  s.local.reset();
  s.db.reset();
  std::filesystem::remove_all(s.dir);

  std::printf("\nBúsqueda de texto, ms (mejor de 7, las dos tiendas alternadas): historial / pacientes; tienda doble entre paréntesis\n");
  for (const std::string& q : kTexts) {
    std::printf("  %-16s %7.2f / %7.2f", q.c_str(), base.historial.at(q), base.clientes.at(q));
    if (withDouble) std::printf("   (%7.2f / %7.2f)", doubled.historial.at(q), doubled.clientes.at(q));
    std::printf("\n");
  }
  std::printf("  pacientes sin texto: %.2f ms%s\n", base.blank,
              withDouble ? (" (" + zb::fixed(doubled.blank, 2) + " ms)").c_str() : "");
  std::printf("  la búsqueda anterior (recorre todas las ventas), 'Quispe Ramos': %.1f ms\n", scanMs);
  std::printf("  resultados iguales a los del recorrido completo: %d/%d%s\n", base.same, base.compared,
              withDouble ? (" (doble: " + std::to_string(doubled.same) + "/" + std::to_string(doubled.compared) + ")").c_str() : "");
  std::printf("  memoria residente: %ld KiB tras 1.000 llamadas, %ld KiB tras 10.000 más\n", rssBefore, rssAfter);

  // ---- Rows of the summary table ----
  for (const Query& q : qs) {
    const double sv = times[q.name + "/service"], bv = times[q.name + "/bare"];
    const double r = bv > 0 ? sv / bv : 0.0;
    zb::tableRow("ventas " + q.name + ": servicio / SQL directo", "<= 1.3", zb::fixed(r, 2), r <= 1.3);
  }
  const std::string size = std::to_string(shape.gafas / 1000) + "k ventas";
  const double wh = worst(base.historial), wc = worst(base.clientes);
  zb::tableRow("searchHistorial con texto, peor de " + std::to_string(kTexts.size()) + " (" + size + ")", "<= 30 ms",
               zb::fixed(wh, 1) + " ms", wh <= 30);
  zb::tableRow("searchClientes con texto, peor de " + std::to_string(kTexts.size()), "<= 30 ms", zb::fixed(wc, 1) + " ms",
               wc <= 30);
  zb::tableRow("searchClientes sin texto", "<= 30 ms", zb::fixed(base.blank, 2) + " ms", base.blank <= 30);
  if (withDouble) {
    double growth = 0;
    for (const std::string& q : kTexts) {
      // Below a millisecond the ratio is noise; such a search is flat enough.
      if (base.historial.at(q) >= 1) growth = std::max(growth, doubled.historial.at(q) / base.historial.at(q));
      if (base.clientes.at(q) >= 1) growth = std::max(growth, doubled.clientes.at(q) / base.clientes.at(q));
    }
    const double wh2 = std::max(worst(doubled.historial), worst(doubled.clientes));
    zb::tableRow("búsquedas de texto, tienda doble / tienda (peor)", "<= 1.25", zb::fixed(growth, 2), growth <= 1.25);
    zb::tableRow("búsquedas de texto en la tienda doble, peor", "<= 30 ms", zb::fixed(wh2, 1) + " ms", wh2 <= 30);
  }
  const int same = base.same + doubled.same, compared = base.compared + doubled.compared;
  zb::tableRow("búsqueda indexada = recorrido completo", "todas", std::to_string(same) + "/" + std::to_string(compared),
               same == compared);
  const double grownMb = static_cast<double>(rssAfter - rssBefore) / 1024.0;
  zb::tableRow("memoria del núcleo, 10.000 llamadas en la tienda grande", "plana (<= 2 MiB)",
               "+" + zb::fixed(grownMb, 1) + " MiB", grownMb <= 2.0);

  benchmark::Shutdown();
  return 0;
}

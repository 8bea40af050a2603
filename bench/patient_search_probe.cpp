// The patient search on two existing shops (for example one made by `zelmora db generate
// --clientes 20000` and one with twice the patients), the calls alternating between them
// so that a shared machine's load weighs on both alike: per text, the best of the rounds
// on each, their ratio, and whether each result is the plain scan's. Opening a shop
// brings its file to the latest schema first; the time that takes is printed (the
// indexes a new migration builds for the existing patients).
//   patient_search_probe DIR_A DIR_B [ROUNDS] [TEXT...]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "domain/clock.h"
#include "domain/text.h"
#include "services/clientes.h"
#include "services/local.h"
#include "storage/client_store.h"
#include "storage/shop_database.h"

namespace zs = zelmora::services;
namespace st = zelmora::storage;
using Json = st::Json;

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct Shop {
  std::unique_ptr<st::Database> db;
  std::unique_ptr<st::ClientStore> store;
  std::unique_ptr<zs::Local> local;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Uso: patient_search_probe DIR_A DIR_B [RONDAS] [TEXTO...]\n");
    return 2;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
  std::vector<std::string> texts;
  for (int i = 4; i < argc; ++i) texts.emplace_back(argv[i]);
  if (texts.empty()) {
    texts = {"Quispe Ramos", "Lucía Quispe", "40012345", "910 003 45", "-1.25", "M-0001", "Rosa", "qu",
             "zq",           "a",            "9",        "12",         "0001",  "4000",   "9 100", "ramos quispe"};
  }
  zelmora::domain::SystemClock clock;
  Shop shops[2];
  for (int i = 0; i < 2; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    shops[i].db = st::openShopDatabase(argv[1 + i]);
    const double opened = msSince(t0);
    shops[i].store = st::ClientStore::inMemory();
    shops[i].local = std::make_unique<zs::Local>(*shops[i].db, *shops[i].store, clock);
    const Json n = shops[i].db->select("SELECT count(*) AS n FROM clientes");
    std::printf("%s: %lld pacientes, abierta (y migrada) en %.0f ms\n", argv[1 + i],
                static_cast<long long>(n.at(0).at("n").get<std::int64_t>()), opened);
  }
  std::printf("%-16s %9s %9s %7s  %s\n", "texto", "A ms", "B ms", "B/A", "= recorrido");
  for (const std::string& q : texts) {
    double best[2] = {1e18, 1e18};
    for (int r = 0; r < rounds; ++r) {
      for (int i = 0; i < 2; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto rows = zs::searchClientes(*shops[i].local, {}, q);
        best[i] = std::min(best[i], msSince(t0));
        if (rows.size() > 1000) std::abort();
      }
    }
    std::string same;
    for (Shop& s : shops) {
      const std::string t = zelmora::domain::trim(q);
      const Json params = Json::array({"%" + t + "%", "%" + zelmora::domain::digitsOrSelf(t) + "%", 20});
      std::vector<std::string> a, b;
      for (const auto& c : zs::searchClientes(*s.local, {}, q)) a.push_back(c.id);
      for (const Json& r : s.db->select(zs::clienteSearchScanSql(true), params)) b.push_back(r.at("id").get<std::string>());
      same += a == b ? "sí " : "NO ";
    }
    std::printf("%-16s %9.3f %9.3f %7.2f  %s\n", q.c_str(), best[0], best[1], best[1] / best[0], same.c_str());
  }
  return 0;
}

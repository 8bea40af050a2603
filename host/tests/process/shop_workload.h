// Counter work against a running program, and the checks of a shop file after it.
//
// `seedShop` sets a fresh shop up (branch, frames with plenty of stock, patients).
// `Counter::writeOnce` does one random counter write (a sale with its first payment, a
// stock entry, a payment on an earlier sale) and records it in the shared `Acknowledged`
// set only when the program answered success: those writes must survive anything.
// `checkShop` opens the file read-only and returns every inconsistency found (empty:
// sound): integrity, foreign keys, sales without their line or movement, payments
// without their sale, sale movements without a sale, stock that differs from the
// entries minus the sales, acknowledged writes that are missing.
// Thread-safety: `Acknowledged` is locked; a Counter belongs to one thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "host/tests/process/serve_process.h"

namespace zelmora::host::testing {

struct ShopIds {
  std::vector<std::string> frames;
  std::vector<std::string> clientes;
};

ShopIds seedShop(const ServeProcess& serve, int frames = 12, int clientes = 8);

struct Acknowledged {
  std::mutex mu;
  std::set<std::string> gafas;
  std::set<std::string> movements;
  std::map<std::string, int> cobrosPerGafa;  // payments acknowledged after the sale
  std::vector<std::string> gafaList;         // for payments on earlier sales
  std::size_t total() {
    std::lock_guard<std::mutex> lock(mu);
    std::size_t n = gafas.size() + movements.size();
    for (const auto& [g, c] : cobrosPerGafa) n += static_cast<std::size_t>(c);
    return n;
  }
};

struct WriteOutcome {
  bool acknowledged = false;
  bool transportFailed = false;  // no answer at all (the process is gone)
  std::string error;             // the program's refusal, if any
  double seconds = 0;
};

class Counter {
 public:
  Counter(const ServeProcess& serve, const ShopIds& ids, Acknowledged& acked, unsigned seed)
      : serve_(serve), ids_(ids), acked_(acked), rng_(seed) {}
  WriteOutcome writeOnce();

 private:
  const ServeProcess& serve_;
  const ShopIds& ids_;
  Acknowledged& acked_;
  std::mt19937 rng_;
};

std::vector<std::string> checkShop(const std::filesystem::path& dataDir, Acknowledged& acked);

// Percentile (0..100) of the values, 0 when there are none.
double percentile(std::vector<double> values, double p);

}  // namespace zelmora::host::testing

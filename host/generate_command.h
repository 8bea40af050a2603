// `zelmora db generate [--sales N] [--clientes N] [--items N] [--movements N]
//  [--sucursales N] [--seed N] DIR`: writes a large made-up shop into DIR/optica.db, for
// trying the program and measuring it at the size of a real chain (the same generator
// as the benchmarks of bench/). The shop ends today: its last sales and movements are
// from the last days, so the screens' current periods are not empty.
//
// Refuses a folder whose optica.db already holds a catalog, patients or sales (nothing
// is mixed into a real shop). Prints its progress on stdout; errors on stderr, exit 1.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace zelmora::host {

struct GenerateOptions {
  std::string dir;
  int sales = 50000;
  int clientes = 20000;
  int items = 5000;
  int movements = 200000;
  int sucursales = 3;
  std::uint64_t seed = 20260310;
};

// Adds the subcommand to `db` with its options bound to `options`.
CLI::App* addGenerateCommand(CLI::App& db, GenerateOptions& options);

int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zelmora::host

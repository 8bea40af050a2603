// `zelmora db generate`: the benchmark generator behind a command.
#include "host/generate_command.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>

#include "bench/generate_sales.h"
#include "bench/generate_shop.h"
#include "storage/shop_database.h"

namespace zelmora::host {

using Json = storage::Json;

CLI::App* addGenerateCommand(CLI::App& db, GenerateOptions& options) {
  auto* cmd = db.add_subcommand("generate", "Crea una tienda grande de prueba en DIR/optica.db");
  // Lets options this subcommand does not know be matched by the parent command, so they may also
  // be written after `generate`.
  cmd->fallthrough();
  // Each option writes straight into `options`, which therefore has to outlive the parsing. An
  // option that is not given keeps the default from GenerateOptions.
  cmd->add_option("DIR", options.dir, "Carpeta de datos nueva (o sin datos)")->required();
  // CLI::Range includes both ends, so 0 sales is accepted; a value outside is refused while
  // parsing, before runGenerate is reached.
  cmd->add_option("--sales", options.sales, "Ventas")->check(CLI::Range(0, 5000000));
  cmd->add_option("--clientes", options.clientes, "Pacientes")->check(CLI::Range(1, 5000000));
  cmd->add_option("--items", options.items, "Artículos del catálogo")
      ->check(CLI::Range(10, 1000000));
  cmd->add_option("--movements", options.movements, "Movimientos de stock")
      ->check(CLI::Range(0, 50000000));
  cmd->add_option("--sucursales", options.sucursales, "Sucursales")->check(CLI::Range(1, 50));
  cmd->add_option("--seed", options.seed, "Semilla (la misma semilla da la misma tienda)");
  return cmd;
}

int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  try {
    const std::filesystem::path dir(options.dir);
    auto db = storage::openShopDatabase(dir);
    // Adding the three counts gives one number that is above zero as soon as any of the tables has
    // a row: 0 items, 12 clientes and 0 gafas give 12, and the folder is refused.
    const Json used = db->select(
        "SELECT (SELECT count(*) FROM items) + (SELECT count(*) FROM clientes) + "
        "(SELECT count(*) FROM gafas) AS n");
    if (used.at(0).at("n").get<std::int64_t>() > 0) {
      err << "Zelmora: " << (dir / "optica.db").string()
          << " ya tiene datos; la tienda de prueba necesita una carpeta nueva" << std::endl;
      return 1;
    }
    bench::ShopShape shape;
    shape.items = options.items;
    shape.sucursales = options.sucursales;
    shape.movements = options.movements;
    shape.clientes = options.clientes;
    shape.gafas = options.sales;
    shape.seed = options.seed;
    // Spread over the two years up to today.
    const std::int64_t nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    // The cast comes before the multiplication because the span in milliseconds does not fit in 32
    // bits: 730 days are 63,072,000,000 ms.
    shape.startMs = nowMs - static_cast<std::int64_t>(shape.spanDays) * 86400000;

    out << "Generando en " << (dir / "optica.db").string() << ": " << shape.items << " artículos, "
        << shape.sucursales << " sucursales, " << shape.movements << " movimientos..." << std::endl;
    // Declared before the steps because salesStep is given it, and the summary below reads the
    // number of patients and sales from it.
    bench::GeneratedSales sales;
    // Listed ahead of the sales step so that its message comes out before the sales are generated.
    // std::endl flushes, so the line is visible during a long run.
    const bench::GeneratorStep announce = [&](storage::Database&, bench::GeneratedShop&) {
      out << "Catálogo y movimientos listos; " << shape.clientes << " pacientes y " << shape.gafas
          << " ventas..." << std::endl;
    };
    bench::generateShop(*db, shape, {announce, bench::salesStep(sales)});
    // The steady clock does not jump when the system time is changed. The cast drops fractions, so
    // 59.9 seconds print as 59.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
    out << "Listo en " << seconds << " s: " << sales.clienteIds.size() << " pacientes, "
        << sales.gafaIds.size() << " ventas. Ábrala con: zelmora --data-dir " << dir.string()
        << std::endl;
    return 0;
  } catch (const std::exception& e) {
    err << "Zelmora: no se pudo generar la tienda: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace zelmora::host

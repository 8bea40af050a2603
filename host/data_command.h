// `zelmora export` and `zelmora import`: the shop's data as CSV from the command line.
//
//   zelmora export <ventas|cobros|clientes|stock|movimientos> [--desde D] [--hasta D]
//                  [--salida FILE|-]     the same file the screens' export buttons give
//   zelmora import catalogo FILE [--aplicar]
//                  without --aplicar: the row-by-row preview only, nothing written;
//                  with it: the valid rows in one transaction.
// Both open optica.db as the program does (migrations applied). Whoever can run them
// can read the database file, so no staff member or PIN is asked for.
// Exit codes: 0 done; 1 an error (printed in Spanish); 2 a preview with row errors.
// Thread-safety: none (main thread, before anything else runs).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace zelmora::host {

struct ExportRequest {
  std::string tipo;
  std::string desde, hasta;
  std::string salida;  // "" : the suggested name in the current folder; "-": stdout
};
int runExport(const std::filesystem::path& dataDir, const ExportRequest& request, std::ostream& out,
              std::ostream& err);

int runCatalogImport(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                     bool apply, std::ostream& out, std::ostream& err);

}  // namespace zelmora::host

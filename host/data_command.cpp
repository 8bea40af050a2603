/*
 * Runs the CSV export and the catalog import from the command line, without the window. Each
 * command builds a CommandCore over the data folder, hands the work to the services and turns the
 * outcome into Spanish text and an exit code. Exceptions are caught inside each command and become
 * exit code 1.
 */
#include "host/data_command.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "domain/clock.h"
#include "services/catalog_import.h"
#include "services/export_csv.h"
#include "storage/client_store.h"
#include "storage/shop_database.h"

namespace zelmora::host {
namespace {

// Member order matters: `local` is built from the database, the store and the clock, so it is
// declared last, which makes it the last constructed and the first destroyed.
struct CommandCore {
  explicit CommandCore(const std::filesystem::path& dataDir)
      : db(storage::openShopDatabase(dataDir)),
        store(storage::ClientStore::inMemory()),
        local(*db, *store, clock) {}
  std::unique_ptr<storage::Database> db;
  std::unique_ptr<storage::ClientStore> store;
  domain::SystemClock clock;
  services::Local local;
};

}  // namespace

int runExport(const std::filesystem::path& dataDir, const ExportRequest& request, std::ostream& out,
              std::ostream& err) {
  try {
    CommandCore core(dataDir);
    services::Json options = services::Json::object();
    // An empty bound is left out of the options altogether instead of being passed on as an empty
    // string.
    if (!request.desde.empty()) options["desde"] = request.desde;
    if (!request.hasta.empty()) options["hasta"] = request.hasta;
    // Declared outside the lambda so the result outlives the transaction. The target is opened
    // only afterwards, so an export that throws leaves an existing file untouched.
    services::CsvExport file;
    core.db->transaction(
        [&] { file = services::buildCsvExport(core.local, request.tipo, options, true); });
    // Only the CSV goes to `out` here, with no summary line, so the output can be piped.
    if (request.salida == "-") {
      out << file.contenido;
      return 0;
    }
    const std::filesystem::path target(request.salida.empty() ? file.nombre : request.salida);
    std::ofstream f(target, std::ios::binary | std::ios::trunc);
    f << file.contenido;
    // Closing flushes the buffer before the test, so the single check below covers a failed open,
    // write or flush.
    f.close();
    if (!f) {
      err << "Error: no se pudo escribir " << target.string() << "\n";
      return 1;
    }
    out << "Exportadas " << file.filas << " filas en " << target.string() << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "Error: " << e.what() << "\n";
    return 1;
  }
}

int runCatalogImport(const std::filesystem::path& dataDir, const std::filesystem::path& file,
                     bool apply, std::ostream& out, std::ostream& err) {
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      err << "Error: no se pudo leer " << file.string() << "\n";
      return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CommandCore core(dataDir);
    // Progress goes to `err`, which keeps `out` for the result.
    auto progress = [&err](int done, int total) {
      err << "Revisadas " << done << " de " << total << " filas\n";
    };
    if (!apply) {
      const services::Json preview =
          services::planCatalogImportJson(core.local, bytes, true, progress);
      for (const auto& e : preview["erroresArchivo"])
        err << "Error: " << e.get<std::string>() << "\n";
      if (!preview["erroresArchivo"].empty()) return 1;
      for (const auto& row : preview["filas"]) {
        if (row["estado"] != "error") continue;
        out << "Fila " << row["fila"].get<int>() << ":";
        for (const auto& e : row["errores"]) out << " " << e.get<std::string>() << ".";
        out << "\n";
      }
      out << preview["total"].get<int>() << " filas: " << preview["nuevos"].get<int>()
          << " nuevas, " << preview["actualizados"].get<int>() << " actualizan un artículo, "
          << preview["conErrores"].get<int>() << " con errores.\n";
      if (!preview["marcasNuevas"].empty())
        out << "Marcas nuevas: " << preview["marcasNuevas"].size() << "\n";
      out << "Nada se ha escrito. Para importar las filas válidas añada --aplicar.\n";
      // A preview of ten rows with three faulty ones returns 2, so a script can tell row errors
      // from a failed run.
      return preview["conErrores"].get<int>() > 0 ? 2 : 0;
    }
    const services::Json result = services::applyCatalogImport(core.local, bytes, true, progress);
    out << "Importados: " << result["creados"].get<int>() << " nuevos, "
        << result["actualizados"].get<int>() << " actualizados, " << result["omitidos"].get<int>()
        << " filas con errores omitidas, " << result["marcasNuevas"].size() << " marcas nuevas.\n";
    // Omitted rows do not change the exit code; they show only in the summary above.
    return 0;
  } catch (const std::exception& e) {
    err << "Error: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace zelmora::host

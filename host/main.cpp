// zelmora: the program's one executable.
//
//   zelmora [--data-dir DIR] [--remote-url URL]      the desktop window
//   zelmora serve [--port N] [--token T] [...]       the page over HTTP on 127.0.0.1
//   zelmora db migrate|check [--data-dir DIR]        database maintenance
//   zelmora db backup|restore FILE [--data-dir DIR]  copies of the shop database
//   zelmora export TIPO [...] / import catalogo FILE  CSV files (host/data_command.h)
//   zelmora db generate [--sales N ...] DIR          a large made-up shop (measuring)
//   zelmora hub migrate|account add|serve ...        the multi-shop service (hub/hub_command.h)
//
// Start-up order of `serve`: options, data folder, the dispatcher (which opens `optica.db`
// and applies every pending migration), and only then the socket; any failure up to there
// ends the process with a line "Zelmora: error al iniciar la aplicación: ..." on stderr
// and exit code 1. The window: options, data folder, then the dispatcher opens on a thread
// of its own while the window shows what is happening; a failure writes the same line at
// once, is shown in the window until it is closed, and ends with exit code 1.
// Without a display the window exits with code 3 (kNoDisplayExitCode).
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "api/backend_factory.h"
#include "domain/clock.h"
#include "host/data_command.h"
#include "host/desktop.h"
#include "host/embedded_ui.h"
#include "host/generate_command.h"
#include "host/serve_command.h"
#ifndef ZELMORA_WITHOUT_HUB
#include "hub/hub_command.h"
#endif
#include "services/client_store_keys.h"
#include "storage/client_store.h"
#include "storage/data_dir.h"
#include "storage/db_backup_command.h"
#include "transport/stop_signals.h"
#if __has_include("storage/db_command.h")
#include "storage/db_command.h"
#define ZELMORA_HAS_DB_COMMAND 1
#endif

#ifndef ZELMORA_REMOTE_URL
#define ZELMORA_REMOTE_URL ""
#endif

namespace {

using zelmora::host::DesktopMode;

constexpr const char* kFatalPrefix = "Zelmora: error al iniciar la aplicación: ";

int fatal(const std::string& message) {
  std::cerr << kFatalPrefix << message << std::endl;
  return 1;
}

std::unique_ptr<zelmora::api::Dispatcher> startCore(const zelmora::api::AppOptions& options) {
  return zelmora::api::makeDispatcher(options);
}

bool envFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

}  // namespace

int main(int argc, char** argv) {
  const auto processStart = std::chrono::steady_clock::now();
  const auto processStartWall = std::chrono::system_clock::now();
  // The arguments as UTF-8 and the console writing UTF-8 (Windows; nothing elsewhere).
  zelmora::host::prepareProcess(argc, argv);
  // Before any thread exists, so every thread inherits the mask (transport/stop_signals.h).
  zelmora::transport::blockStopSignals();

  CLI::App app{"Zelmora: ventas y stock para ópticas", "zelmora"};
  app.fallthrough();
  std::string dataDirOption, remoteUrlOption;
  app.add_option("--data-dir", dataDirOption,
                 "Carpeta de optica.db y client.db (o ZELMORA_DATA_DIR)");
  app.add_option("--remote-url", remoteUrlOption, "Dirección del servicio multi-óptica");

  // Hidden switches for the self-test and the benchmarks of the window.
  bool selfTest = false, benchStartup = false, benchMemory = false, staticPage = false;
  int benchTransport = 0;
  std::string benchOperation;
  app.add_flag("--self-test", selfTest)->group("");
  app.add_flag("--bench-startup", benchStartup)->group("");
  app.add_flag("--bench-memory", benchMemory)->group("");
  app.add_flag("--bench-static-page", staticPage)->group("");
  app.add_option("--bench-transport", benchTransport)->group("");
  app.add_option("--bench-operation", benchOperation)->group("");

  auto* serve = app.add_subcommand("serve", "Sirve la aplicación en http://127.0.0.1 (sin ventana)");
  serve->fallthrough();
  int port = 0;
  std::string token;
  serve->add_option("--port", port, "Puerto (0: uno libre)")->check(CLI::Range(0, 65535));
  serve->add_option("--token", token, "Token de acceso fijo (pruebas)");

  auto* db = app.add_subcommand("db", "Mantenimiento de la base de datos");
  db->fallthrough();
  db->require_subcommand(1);
  auto* migrate = db->add_subcommand("migrate", "Aplica las migraciones pendientes");
  migrate->fallthrough();
  auto* check = db->add_subcommand("check", "Comprueba las migraciones registradas");
  check->fallthrough();
  std::string backupFile, restoreFile;
  auto* backup = db->add_subcommand("backup", "Guarda una copia de seguridad consistente en ARCHIVO");
  backup->fallthrough();
  backup->add_option("archivo", backupFile, "Archivo de la copia")->required();
  auto* restore = db->add_subcommand(
      "restore", "Reemplaza la base de datos por la copia ARCHIVO (la actual se guarda aparte)");
  restore->fallthrough();
  restore->add_option("archivo", restoreFile, "Copia de seguridad de Zelmora")->required();

  zelmora::host::ExportRequest exportRequest;
  auto* exportCmd = app.add_subcommand("export", "Exporta datos a CSV (ventas, cobros, clientes, stock, movimientos)");
  exportCmd->fallthrough();
  exportCmd->add_option("tipo", exportRequest.tipo, "ventas | cobros | clientes | stock | movimientos")
      ->required()
      ->check(CLI::IsMember({"ventas", "cobros", "clientes", "stock", "movimientos"}));
  exportCmd->add_option("--desde", exportRequest.desde, "Primer día (AAAA-MM-DD)");
  exportCmd->add_option("--hasta", exportRequest.hasta, "Último día (AAAA-MM-DD)");
  exportCmd->add_option("--salida,-o", exportRequest.salida, "Archivo de salida (- para la salida estándar)");

  std::string importWhat, importFile;
  bool importApply = false;
  auto* importCmd = app.add_subcommand("import", "Importa el catálogo desde un CSV de proveedor");
  importCmd->fallthrough();
  importCmd->add_option("que", importWhat, "catalogo")->required()->check(CLI::IsMember({"catalogo"}));
  importCmd->add_option("archivo", importFile, "Archivo CSV")->required();
  importCmd->add_flag("--aplicar", importApply, "Escribe las filas válidas (sin esto solo muestra la revisión)");
  zelmora::host::GenerateOptions generateOptions;
  auto* generate = zelmora::host::addGenerateCommand(*db, generateOptions);
#ifndef ZELMORA_WITHOUT_HUB
  const zelmora::hub::HubCommand hubCommand = zelmora::hub::addHubCommand(app);
#endif

  CLI11_PARSE(app, argc, argv);

#ifndef ZELMORA_WITHOUT_HUB
  // The service needs no data folder of its own: everything lives in PostgreSQL.
  if (hubCommand.hub->parsed()) return zelmora::hub::runHubCommand(hubCommand, std::cin, std::cout, std::cerr);
#endif

  zelmora::api::AppOptions options;
  try {
    options.dataDir = zelmora::storage::resolveDataDir(
        dataDirOption.empty() ? std::nullopt : std::optional<std::string>(dataDirOption));
  } catch (const std::exception& e) {
    return fatal(e.what());
  }
  options.remoteUrl = remoteUrlOption.empty() ? std::string(ZELMORA_REMOTE_URL) : remoteUrlOption;

  if (exportCmd->parsed() || importCmd->parsed()) {
    zelmora::transport::unblockStopSignals();
    if (exportCmd->parsed()) return zelmora::host::runExport(options.dataDir, exportRequest, std::cout, std::cerr);
    return zelmora::host::runCatalogImport(options.dataDir, importFile, importApply, std::cout, std::cerr);
  }

  if (db->parsed()) {
    zelmora::transport::unblockStopSignals();
    if (backup->parsed()) return zelmora::storage::runDbBackup(options.dataDir, backupFile, std::cout, std::cerr);
    if (restore->parsed()) {
      return zelmora::storage::runDbRestore(options.dataDir, restoreFile, zelmora::domain::SystemClock().nowMs(),
                                            std::cout, std::cerr);
    }
    if (generate->parsed()) return zelmora::host::runGenerate(generateOptions, std::cout, std::cerr);
#ifdef ZELMORA_HAS_DB_COMMAND
    return zelmora::storage::runDbCommand(migrate->parsed() ? "migrate" : "check", options.dataDir,
                                          std::cout, std::cerr);
#else
    std::cerr << "Zelmora: los comandos de base de datos no están en esta compilación" << std::endl;
    return 2;
#endif
  }

  if (serve->parsed()) {
    std::unique_ptr<zelmora::api::Dispatcher> dispatcher;
    try {
      dispatcher = startCore(options);
    } catch (const std::exception& e) {
      return fatal(e.what());
    }
    return zelmora::host::runServe(*dispatcher, zelmora::host::embeddedUi(), {port, token});
  }

  // The window. Ctrl+C in a terminal ends it as usual.
  zelmora::transport::unblockStopSignals();
  zelmora::host::DesktopOptions desktop;
  desktop.processStart = processStart;
  desktop.processStartWall = processStartWall;
  desktop.staticPage = staticPage;
  desktop.dataDir = options.dataDir;
  desktop.theme = zelmora::storage::ClientStore::peekFile(options.dataDir, zelmora::services::kKeyTheme).value_or("");
  if (selfTest || envFlag("ZELMORA_SELFTEST")) desktop.mode = DesktopMode::SelfTest;
  if (benchStartup) desktop.mode = DesktopMode::BenchStartup;
  if (benchMemory) desktop.mode = DesktopMode::BenchMemory;
  if (benchTransport > 0) {
    desktop.mode = DesktopMode::BenchTransport;
    desktop.benchCalls = benchTransport;
  }
  if (!benchOperation.empty()) desktop.benchOperation = benchOperation;
  if (!zelmora::host::desktopAvailable()) {
    std::cerr << "Zelmora: no hay pantalla; para usar el navegador ejecute `zelmora serve`"
              << std::endl;
    return zelmora::host::kNoDisplayExitCode;
  }
  // The core (database opened and migrated) opens on a thread of its own while the window
  // is shown on its start screen; a core that cannot start is written to stderr at once
  // and shown in the window until the user closes it (host/desktop.h).
  std::unique_ptr<zelmora::api::Dispatcher> dispatcher;
  try {
    return zelmora::host::runDesktop(
        [&](const std::function<void()>& upgrading) -> zelmora::api::Dispatcher* {
          if (staticPage) return nullptr;
          zelmora::api::AppOptions opening = options;
          opening.onUpgrade = upgrading;
          dispatcher = startCore(opening);
          return dispatcher.get();
        },
        zelmora::host::embeddedUi(), desktop, [](const std::string& reason) { fatal(reason); });
  } catch (const std::exception& e) {
    return fatal(e.what());
  }
}

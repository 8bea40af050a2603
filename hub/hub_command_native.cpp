// `zelmora hub` commands.
#include "hub/hub_command.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

#include "hub/accounts.h"
#include "hub/hub_server.h"
#include "storage/postgres_migrations.h"
#include "transport/stop_signals.h"

namespace zelmora::hub {
namespace {

std::string databaseUrl(const HubCommandOptions& options) {
  if (!options.database.empty()) return options.database;
  const char* env = std::getenv("ZELMORA_HUB_DATABASE");
  return env ? env : "";
}

std::string readSecretLine(std::istream& in, std::ostream& out, const char* prompt, bool terminal) {
  std::string line;
  if (!terminal) {
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  out << prompt << std::flush;
  termios old{};
  tcgetattr(STDIN_FILENO, &old);
  termios silent = old;
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &silent);
  std::getline(in, line);
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  out << std::endl;
  return line;
}

}  // namespace

HubCommand addHubCommand(CLI::App& app) {
  HubCommand command;
  auto& o = *command.options;
  command.hub = app.add_subcommand("hub", "El servicio multi-óptica sobre PostgreSQL");
  command.hub->require_subcommand(1);
  auto addDatabase = [&](CLI::App* sub) {
    sub->add_option("--database", o.database, "postgresql://... (o ZELMORA_HUB_DATABASE)");
  };
  command.migrate = command.hub->add_subcommand("migrate", "Aplica las migraciones del servicio y de cada óptica");
  addDatabase(command.migrate);
  auto* account = command.hub->add_subcommand("account", "Cuentas del servicio");
  account->require_subcommand(1);
  command.accountAdd = account->add_subcommand("add", "Crea una cuenta (la contraseña se lee de la entrada)");
  command.accountAdd->add_option("email", o.email, "Correo de la cuenta")->required();
  command.accountAdd->add_option("--nombre", o.nombre, "Nombre de la persona");
  addDatabase(command.accountAdd);
  command.serve = command.hub->add_subcommand("serve", "Atiende el servicio por HTTP");
  command.serve->add_option("--listen", o.listen, "DIRECCIÓN:PUERTO (127.0.0.1:8088)");
  command.serve->add_option("--session-hours", o.sessionHours, "Duración de una sesión en horas")->check(CLI::Range(1, 24 * 30));
  command.serve->add_option("--connections", o.connections, "Conexiones a PostgreSQL")->check(CLI::Range(1, 256));
  command.serve->add_option("--allow-origin", o.allowOrigins,
                            "Sitio cuya página puede llamar al servicio desde el navegador (https://..., repetible)");
  command.serve->add_option("--max-opticas", o.maxOpticas, "Ópticas que puede crear una cuenta (20)")
      ->check(CLI::Range(1, 100000));
  command.serve->add_option("--trusted-proxy", o.trustedProxies,
                            "Dirección de un proxy cuyo X-Forwarded-For nombra al cliente (repetible)");
  addDatabase(command.serve);
  return command;
}

int migrateAll(const std::string& url, std::ostream& out) {
  auto db = storage::PostgresDatabase::open(url);
  const auto hub = storage::migrateSchema(*db, storage::kHubSchema, storage::hubMigrations());
  out << "zelmora hub: esquema del servicio en la versión " << hub.version << std::endl;
  const storage::Json schemas = db->select("SELECT schema_name FROM opticas ORDER BY created_at, id");
  for (const auto& row : schemas) {
    storage::migrateSchema(*db, row["schema_name"].get<std::string>(), storage::postgresShopMigrations());
  }
  db->useSchema(storage::kHubSchema);
  out << "zelmora hub: " << schemas.size() << " ópticas al día" << std::endl;
  return static_cast<int>(schemas.size());
}

int runHubCommand(const HubCommand& command, std::istream& in, std::ostream& out, std::ostream& err) {
  const auto& o = *command.options;
  const std::string url = databaseUrl(o);
  if (url.empty()) {
    err << "zelmora hub: falta --database postgresql://... (o ZELMORA_HUB_DATABASE)" << std::endl;
    return 2;
  }
  try {
    if (command.migrate->parsed()) {
      migrateAll(url, out);
      return 0;
    }
    if (command.accountAdd->parsed()) {
      const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
      const std::string password = readSecretLine(in, out, "Contraseña: ", terminal);
      if (terminal && readSecretLine(in, out, "Repite la contraseña: ", terminal) != password) {
        err << "zelmora hub: las contraseñas no coinciden" << std::endl;
        return 1;
      }
      auto db = storage::PostgresDatabase::open(url);
      storage::migrateSchema(*db, storage::kHubSchema, storage::hubMigrations());
      const Account account = addAccount(*db, o.email, password, o.nombre);
      out << "zelmora hub: cuenta creada para " << account.email << std::endl;
      return 0;
    }
    if (command.serve->parsed()) {
      const auto colon = o.listen.rfind(':');
      int port = 0;
      try {
        port = colon == std::string::npos ? -1 : std::stoi(o.listen.substr(colon + 1));
      } catch (const std::exception&) {
        port = -1;
      }
      if (port <= 0 || port > 65535) {
        err << "zelmora hub: --listen espera DIRECCIÓN:PUERTO, por ejemplo 127.0.0.1:8088" << std::endl;
        return 2;
      }
      try {
        CorsPolicy checked(o.allowOrigins);
      } catch (const std::invalid_argument& e) {
        err << "zelmora hub: " << e.what() << std::endl;
        return 2;
      }
      migrateAll(url, out);
      HubOptions options;
      options.allowOrigins = o.allowOrigins;
      options.databaseUrl = url;
      options.host = o.listen.substr(0, colon);
      options.port = port;
      options.sessionSeconds = o.sessionHours * 3600;
      options.poolSize = static_cast<std::size_t>(o.connections);
      options.log = &err;
      options.maxOpticasPerAccount = static_cast<std::size_t>(o.maxOpticas);
      options.trustedProxies = o.trustedProxies;
      HubServer server(options);
      server.bind();
      out << "zelmora hub: atendiendo en http://" << options.host << ":" << server.port() << " (base de datos "
          << storage::redactedUrl(url) << ")" << std::endl;
      // A stop signal ends the accept loop; requests in progress finish first.
      transport::runUntilStopSignal([&server] { server.run(); }, [&server] { server.stop(); });
      out << "zelmora hub: detenido" << std::endl;
      return 0;
    }
  } catch (const std::exception& e) {
    err << "zelmora hub: " << e.what() << std::endl;
    return 1;
  }
  return 2;
}

}  // namespace zelmora::hub

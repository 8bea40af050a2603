// `zelmora hub` commands.
#include "hub/hub_command.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

#include "hub/accounts.h"
#include "hub/admin_server.h"
#include "hub/credentials.h"
#include "hub/hub_server.h"
#include "hub/members.h"
#include "hub/operator.h"
#include "hub/session_purge.h"
#include "storage/postgres_migrations.h"
#include "transport/stop_signals.h"

namespace zelmora::hub {
namespace {

std::string databaseUrl(const HubCommandOptions& options) {
  // The option wins over the environment. An empty result means neither was given, which
  // runHubCommand reports as bad usage.
  if (!options.database.empty()) return options.database;
  const char* env = std::getenv("ZELMORA_HUB_DATABASE");
  return env ? env : "";
}

std::string readSecretLine(std::istream& in, std::ostream& out, const char* prompt, bool terminal) {
  std::string line;
  if (!terminal) {
    std::getline(in, line);
    // Piped text may end its line with CR LF; getline removes just the LF, and a leftover CR would
    // become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  out << prompt << std::flush;
  termios old{};
  tcgetattr(STDIN_FILENO, &old);
  termios silent = old;
  // Echo is cleared on a copy, so `old` still holds the settings to put back after the read. Line
  // editing stays on, and the user can still correct a typing slip.
  silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &silent);
  std::getline(in, line);
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  // The Enter key was not echoed either, so the line break is written here.
  out << std::endl;
  return line;
}

// "HOST:PORT" -> host and port; false when it is not one.
bool splitListen(const std::string& listen, std::string& host, int& port) {
  // The last colon separates the port, so a host may contain colons itself: "::1:9088" gives host
  // "::1" and port 9088.
  const auto colon = listen.rfind(':');
  if (colon == std::string::npos) return false;
  try {
    // stoi throws both when there is no number and when it does not fit an int; either way the
    // text is refused.
    port = std::stoi(listen.substr(colon + 1));
  } catch (const std::exception&) {
    return false;
  }
  // `host` and `port` are written before the range test, so callers may use them only when the
  // result is true.
  host = listen.substr(0, colon);
  return port > 0 && port <= 65535 && !host.empty();
}

bool loopbackHost(const std::string& host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }

// The new password, read as for `account add` (twice on a terminal).
bool readNewPassword(std::istream& in, std::ostream& out, std::ostream& err, std::string& password) {
  // The terminal calls act on STDIN_FILENO, so they apply only if `in` really is std::cin and that
  // descriptor is a terminal. Any other stream, or a pipe, is read as plain lines.
  const bool terminal = &in == &std::cin && isatty(STDIN_FILENO);
  password = readSecretLine(in, out, "Contraseña: ", terminal);
  // The test on `terminal` comes first so that piped input is read once; a second read would
  // consume another line.
  if (terminal && readSecretLine(in, out, "Repite la contraseña: ", terminal) != password) {
    err << "zelmora hub: las contraseñas no coinciden" << std::endl;
    return false;
  }
  return true;
}

// Opens a connection set to the service's schema but migrates nothing, so the commands using it
// expect the schema to exist already.
std::unique_ptr<storage::PostgresDatabase> openHub(const std::string& url) {
  auto db = storage::PostgresDatabase::open(url);
  db->useSchema(storage::kHubSchema);
  return db;
}

}  // namespace

HubCommand addHubCommand(CLI::App& app) {
  HubCommand command;
  // CLI11 keeps references to these fields and writes them during parsing. They live behind a
  // shared_ptr, so returning or copying HubCommand does not move them; the options must outlive
  // the parse.
  auto& o = *command.options;
  command.hub = app.add_subcommand("hub", "El servicio multi-óptica sobre PostgreSQL");
  // Exactly one subcommand is required here and in each group below. That is why several
  // subcommands can share one field, such as o.email or o.opticaId: a single one of them fills it
  // per run.
  command.hub->require_subcommand(1);
  // Added to each final subcommand, so the option is written after the command it belongs to, as
  // in `hub migrate --database URL`.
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
  command.accountAdd->add_option("--optica", o.opticaId, "Id de la óptica de la que será miembro");
  // Any text is accepted at parse time; runHubCommand checks the role, and only when an óptica was
  // named.
  command.accountAdd->add_option("--rol", o.role, "dueno o vendedor (con --optica)");
  addDatabase(command.accountAdd);
  command.accountList = account->add_subcommand("list", "Lista las cuentas");
  addDatabase(command.accountList);
  auto byEmail = [&](const char* name, const char* what) {
    CLI::App* sub = account->add_subcommand(name, what);
    sub->add_option("email", o.email, "Correo de la cuenta")->required();
    addDatabase(sub);
    return sub;
  };
  command.accountDisable = byEmail("disable", "Desactiva una cuenta (cierra sus sesiones)");
  command.accountEnable = byEmail("enable", "Vuelve a activar una cuenta");
  command.accountSignout = byEmail("signout", "Cierra todas las sesiones de una cuenta");
  command.accountPassword = byEmail("password", "Pone una contraseña nueva (se lee de la entrada)");
  auto* optica = command.hub->add_subcommand("optica", "Ópticas del servicio");
  optica->require_subcommand(1);
  command.opticaList = optica->add_subcommand("list", "Lista las ópticas");
  addDatabase(command.opticaList);
  auto byOptica = [&](const char* name, const char* what) {
    CLI::App* sub = optica->add_subcommand(name, what);
    sub->add_option("id", o.opticaId, "Id de la óptica")->required();
    addDatabase(sub);
    return sub;
  };
  command.opticaDeactivate = byOptica("deactivate", "Oculta una óptica a todas sus cuentas");
  command.opticaActivate = byOptica("activate", "Vuelve a mostrar una óptica");
  command.opticaBackup = byOptica("backup", "Copia el esquema de una óptica a un archivo");
  // Backup and restore share o.file: here it is the file to write, for restore the file to read.
  command.opticaBackup->add_option("--output", o.file, "Archivo de la copia")->required();
  command.opticaRestore = byOptica("restore", "Restaura una óptica desde su copia");
  command.opticaRestore->add_option("--input", o.file, "Archivo de la copia")->required();
  auto* sessions = command.hub->add_subcommand("sessions", "Sesiones del servicio");
  sessions->require_subcommand(1);
  command.sessionsPurge = sessions->add_subcommand("purge", "Borra sesiones, invitaciones, permisos de dueño y registros de intentos de ingreso que ya no sirven");
  addDatabase(command.sessionsPurge);
  command.serve = command.hub->add_subcommand("serve", "Atiende el servicio por HTTP");
  command.serve->add_option("--listen", o.listen, "DIRECCIÓN:PUERTO (127.0.0.1:8088)");
  // At most 720 hours, which is 2,592,000 seconds and so fits the int conversion in runHubCommand.
  command.serve->add_option("--session-hours", o.sessionHours, "Duración de una sesión en horas")->check(CLI::Range(1, 24 * 30));
  command.serve->add_option("--connections", o.connections, "Conexiones a PostgreSQL")->check(CLI::Range(1, 256));
  command.serve->add_option("--allow-origin", o.allowOrigins,
                            "Sitio cuya página puede llamar al servicio desde el navegador (https://..., repetible)");
  command.serve->add_option("--max-opticas", o.maxOpticas, "Ópticas que puede crear una cuenta (20)")
      ->check(CLI::Range(1, 100000));
  command.serve->add_option("--trusted-proxy", o.trustedProxies,
                            "Dirección de un proxy cuyo X-Forwarded-For nombra al cliente (repetible)");
  command.serve->add_option("--admin-listen", o.adminListen, "DIRECCIÓN:PUERTO de /health y /metrics (aparte)");
  command.serve->add_option("--metrics-token", o.metricsToken, "Clave de /metrics (o ZELMORA_HUB_METRICS_TOKEN)");
  // Up to a day (1440 minutes). Zero is inside the range because it turns the periodic purge off.
  command.serve->add_option("--purge-minutes", o.purgeMinutes, "Minutos entre limpiezas de sesiones (0: nunca)")
      ->check(CLI::Range(0, 24 * 60));
  addDatabase(command.serve);
  return command;
}

int migrateAll(const std::string& url, std::ostream& out) {
  auto db = storage::PostgresDatabase::open(url);
  // The service's schema goes first, because the list of óptica schemas is read from it.
  const auto hub = storage::migrateSchema(*db, storage::kHubSchema, storage::hubMigrations());
  out << "zelmora hub: esquema del servicio en la versión " << hub.version << std::endl;
  const storage::Json schemas = db->select("SELECT schema_name FROM opticas ORDER BY created_at, id");
  for (const auto& row : schemas) {
    // No transaction spans the loop: if one schema fails, the exception ends the run with the
    // earlier ones already migrated. Running it again goes through the whole list once more.
    storage::migrateSchema(*db, row["schema_name"].get<std::string>(), storage::postgresShopMigrations());
  }
  db->useSchema(storage::kHubSchema);
  out << "zelmora hub: " << schemas.size() << " ópticas al día" << std::endl;
  return static_cast<int>(schemas.size());
}

// Tests the subcommands one by one, and each branch returns its own exit code. Exceptions from any
// branch end in the catch at the bottom as one line and code 1, so a branch returns 2 itself when
// the usage is at fault.
int runHubCommand(const HubCommand& command, std::istream& in, std::ostream& out, std::ostream& err) {
  const auto& o = *command.options;
  const std::string url = databaseUrl(o);
  // Checked before any branch, since every subcommand needs the database; a missing URL is bad
  // usage and not a failure.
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
      std::string password;
      if (!readNewPassword(in, out, err, password)) return 1;
      // Cheap checks come before the slow hash, and the hash before the connection opens, so a
      // refused e-mail or role costs little and no connection idles while hashing. The returned
      // e-mail is the one stored, not o.email.
      const std::string email = checkNewAccount(o.email, password);
      if (!o.opticaId.empty()) checkRole(o.role);
      const std::string hash = hashPassword(password);
      auto db = storage::PostgresDatabase::open(url);
      // Updates just the service's schema, so an account can be added without a prior `hub
      // migrate`; the ópticas' schemas are left alone.
      storage::migrateSchema(*db, storage::kHubSchema, storage::hubMigrations());
      // The account and its membership together: a refusal of either leaves neither.
      Account account;
      db->useSchema(storage::kHubSchema);
      db->transaction([&] {
        // The result is unused: the call is here to throw for an óptica it refuses before the
        // account is inserted.
        if (!o.opticaId.empty()) opticaSchema(*db, o.opticaId);
        // Assigned through the captured reference because addMember needs the new id, and the
        // message after the transaction needs the e-mail.
        account = insertAccount(*db, email, hash, o.nombre);
        if (!o.opticaId.empty()) addMember(*db, o.opticaId, account.id, o.role);
      });
      out << "zelmora hub: cuenta creada para " << account.email << std::endl;
      if (!o.opticaId.empty()) {
        out << "zelmora hub: miembro de la óptica " << o.opticaId << " como " << o.role << std::endl;
      }
      return 0;
    }
    if (command.accountList->parsed()) {
      // The temporary handle lives until the end of the full statement, so the connection stays
      // open during the call and closes right after it. The one-line commands below rely on the
      // same lifetime.
      printAccounts(*openHub(url), out);
      return 0;
    }
    if (command.accountDisable->parsed() || command.accountEnable->parsed()) {
      // Both subcommands share this branch, and exactly one was parsed, so testing one settles
      // which. The flag means disabled here, while the óptica branch further down passes active.
      const bool disable = command.accountDisable->parsed();
      setAccountDisabled(*openHub(url), o.email, disable);
      out << "zelmora hub: cuenta " << normalizedEmail(o.email) << (disable ? " desactivada" : " activada") << std::endl;
      return 0;
    }
    if (command.accountSignout->parsed()) {
      // Held in a variable because the lookup of the account and the revocation both use this
      // connection.
      auto db = openHub(url);
      const int n = revokeSessions(*db, accountByEmail(*db, o.email).id);
      out << "zelmora hub: " << n << " sesiones cerradas" << std::endl;
      return 0;
    }
    if (command.accountPassword->parsed()) {
      std::string password;
      if (!readNewPassword(in, out, err, password)) return 1;
      // Checked before hashing, so a password that breaks the rules is refused without the cost of
      // a hash.
      checkNewPassword(password);
      const std::string hash = hashPassword(password);  // before the connection opens
      resetPassword(*openHub(url), o.email, hash);
      out << "zelmora hub: contraseña cambiada; las sesiones de la cuenta se cerraron" << std::endl;
      return 0;
    }
    if (command.opticaList->parsed()) {
      printOpticas(*openHub(url), out);
      return 0;
    }
    if (command.opticaDeactivate->parsed() || command.opticaActivate->parsed()) {
      const bool active = command.opticaActivate->parsed();
      setOpticaActive(*openHub(url), o.opticaId, active);
      out << "zelmora hub: óptica " << o.opticaId << (active ? " activada" : " desactivada") << std::endl;
      return 0;
    }
    if (command.opticaBackup->parsed()) {
      // Takes the URL instead of a handle, as restore does, so this branch opens no connection
      // itself.
      backupOptica(url, o.opticaId, o.file);
      out << "zelmora hub: copia de la óptica " << o.opticaId << " en " << o.file << std::endl;
      return 0;
    }
    if (command.opticaRestore->parsed()) {
      restoreOptica(url, o.opticaId, o.file);
      out << "zelmora hub: óptica " << o.opticaId << " restaurada desde " << o.file << std::endl;
      return 0;
    }
    if (command.sessionsPurge->parsed()) {
      out << "zelmora hub: borrados " << describePurge(purgeExpired(*openHub(url))) << std::endl;
      return 0;
    }
    if (command.serve->parsed()) {
      const auto colon = o.listen.rfind(':');
      int port = 0;
      try {
        // A missing colon, a non-number and an overflow all become -1, so the range test below
        // reports them with one message. `colon` is used again later to cut out the host, which is
        // sound because a missing colon has returned by then.
        port = colon == std::string::npos ? -1 : std::stoi(o.listen.substr(colon + 1));
      } catch (const std::exception&) {
        port = -1;
      }
      if (port <= 0 || port > 65535) {
        err << "zelmora hub: --listen espera DIRECCIÓN:PUERTO, por ejemplo 127.0.0.1:8088" << std::endl;
        return 2;
      }
      try {
        // Built only for its constructor's check and then discarded. Caught here, a malformed
        // origin exits with 2 as bad usage; left to the outer catch it would exit with 1.
        CorsPolicy checked(o.allowOrigins);
      } catch (const std::invalid_argument& e) {
        err << "zelmora hub: " << e.what() << std::endl;
        return 2;
      }
      AdminOptions admin;
      admin.databaseUrl = url;
      admin.metricsToken = o.metricsToken;
      // The environment is used only when the option is empty, so an explicit --metrics-token
      // wins.
      if (const char* env = std::getenv("ZELMORA_HUB_METRICS_TOKEN"); admin.metricsToken.empty() && env) {
        admin.metricsToken = env;
      }
      if (!o.adminListen.empty()) {
        if (!splitListen(o.adminListen, admin.host, admin.port)) {
          err << "zelmora hub: --admin-listen espera DIRECCIÓN:PUERTO, por ejemplo 127.0.0.1:9088" << std::endl;
          return 2;
        }
        // Runs after the token has been taken from either source, so a token from the environment
        // satisfies it too.
        if (!loopbackHost(admin.host) && admin.metricsToken.empty()) {
          err << "zelmora hub: --admin-listen fuera de este equipo necesita --metrics-token" << std::endl;
          return 2;
        }
      }
      // Placed after the usage checks, so a bad command line changes no schema, and before the
      // server binds, so no request meets a schema that is behind. Óptica schemas are migrated as
      // well, which makes startup longer as they grow in number.
      migrateAll(url, out);
      HubOptions options;
      options.allowOrigins = o.allowOrigins;
      options.databaseUrl = url;
      options.host = o.listen.substr(0, colon);
      options.port = port;
      // The default of 12 hours gives 43,200 seconds.
      options.sessionSeconds = o.sessionHours * 3600;
      options.poolSize = static_cast<std::size_t>(o.connections);
      options.log = &err;
      options.maxOpticasPerAccount = static_cast<std::size_t>(o.maxOpticas);
      options.trustedProxies = o.trustedProxies;
      HubServer server(options);
      // Separate from run(), so the port is bound before the lines below announce it.
      server.bind();
      // Declared after `server` because it is given that server's metrics and pool: destruction
      // runs in reverse order, so the admin server goes first and never outlives them.
      std::unique_ptr<AdminServer> adminServer;
      if (!o.adminListen.empty()) {
        adminServer = std::make_unique<AdminServer>(admin, server.metrics(), server.pool());
        adminServer->start();
        out << "zelmora hub: /health y /metrics en http://" << admin.host << ":" << adminServer->port() << std::endl;
      }
      // Declared last, so it is destroyed before both servers. It receives the URL, not the
      // server's pool, and so does not draw on the connections that requests share.
      SessionPurge purge(url, std::chrono::minutes(o.purgeMinutes), &err);
      // The URL is printed redacted because it may hold a password.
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
  // Reached only when none of the subcommands above was parsed, which counts as bad usage.
  return 2;
}

}  // namespace zelmora::hub

// `zelmora hub ...`: the multi-shop service's commands.
//
//   zelmora hub migrate --database URL          the service's schema and every óptica's
//   zelmora hub account add EMAIL --database URL  a new account; the password is read
//                                               from the terminal (twice, not shown) or,
//                                               piped, from the first line of stdin
//        [--optica ID [--rol dueno|vendedor]]   … and makes it a member of that óptica
//   zelmora hub account list | disable EMAIL | enable EMAIL | signout EMAIL
//   zelmora hub account password EMAIL          the operator's reset (read as for add;
//                                               every session of the account ends)
//   zelmora hub optica list | deactivate ID | activate ID
//   zelmora hub optica backup ID --output FILE  one óptica's schema (hub/operator.h)
//   zelmora hub optica restore ID --input FILE
//   zelmora hub sessions purge                  expired and revoked sessions, used
//                                               invitations, ended grants, old
//                                               throttle rows (hub/session_purge.h)
//   zelmora hub serve --listen HOST:PORT --database URL [--allow-origin ORIGIN]...
//        [--admin-listen HOST:PORT] [--metrics-token T] [--purge-minutes N]
//                                               ORIGIN: a site whose page may call the
//                                               service from the browser (hub/cors.h);
//                                               the admin listener serves /health and
//                                               /metrics (hub/admin_server.h); expired
//                                               sessions are purged every N minutes
//                                               (60; 0 never)
//
// The metrics token may also come from ZELMORA_HUB_METRICS_TOKEN (out of the process
// list). An admin listener on an address other than loopback needs a token.
// The URL may also come from ZELMORA_HUB_DATABASE, which keeps a password out of the
// process list. Messages never show the URL's user, password or options.
// Exit codes: 0 done, 1 failure (one line on stderr), 2 bad usage.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zelmora::hub {

struct HubCommandOptions {
  std::string database;
  std::string listen = "127.0.0.1:8088";
  std::string email;
  std::string nombre;
  int sessionHours = 12;
  int connections = 8;
  std::vector<std::string> allowOrigins;
  int maxOpticas = 20;                     // per account (hub/optica_limit.h)
  std::vector<std::string> trustedProxies;  // whose X-Forwarded-For names the client
  std::string opticaId;
  std::string role = "dueno";
  std::string file;
  std::string adminListen;
  std::string metricsToken;
  int purgeMinutes = 60;
};

struct HubCommand {
  CLI::App* hub = nullptr;
  CLI::App* migrate = nullptr;
  CLI::App* accountAdd = nullptr;
  CLI::App* serve = nullptr;
  CLI::App* accountList = nullptr;
  CLI::App* accountDisable = nullptr;
  CLI::App* accountEnable = nullptr;
  CLI::App* accountSignout = nullptr;
  CLI::App* accountPassword = nullptr;
  CLI::App* opticaList = nullptr;
  CLI::App* opticaDeactivate = nullptr;
  CLI::App* opticaActivate = nullptr;
  CLI::App* opticaBackup = nullptr;
  CLI::App* opticaRestore = nullptr;
  CLI::App* sessionsPurge = nullptr;
  std::shared_ptr<HubCommandOptions> options = std::make_shared<HubCommandOptions>();
};

HubCommand addHubCommand(CLI::App& app);

// REQUIRES: for `serve`, SIGINT and SIGTERM blocked in every thread (it waits for them).
int runHubCommand(const HubCommand& command, std::istream& in, std::ostream& out, std::ostream& err);

// Brings the service's schema and every óptica's schema to the end of their lists;
// returns the number of óptica schemas checked.
int migrateAll(const std::string& databaseUrl, std::ostream& out);

}  // namespace zelmora::hub

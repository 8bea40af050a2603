// `zelmora hub ...`: the multi-shop service's commands.
//
//   zelmora hub migrate --database URL          the service's schema and every óptica's
//   zelmora hub account add EMAIL --database URL  a new account; the password is read
//                                               from the terminal (twice, not shown) or,
//                                               piped, from the first line of stdin
//   zelmora hub serve --listen HOST:PORT --database URL [--allow-origin ORIGIN]...
//                                               ORIGIN: a site whose page may call the
//                                               service from the browser (hub/cors.h)
//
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
};

struct HubCommand {
  CLI::App* hub = nullptr;
  CLI::App* migrate = nullptr;
  CLI::App* accountAdd = nullptr;
  CLI::App* serve = nullptr;
  std::shared_ptr<HubCommandOptions> options = std::make_shared<HubCommandOptions>();
};

HubCommand addHubCommand(CLI::App& app);

// REQUIRES: for `serve`, SIGINT and SIGTERM blocked in every thread (it waits for them).
int runHubCommand(const HubCommand& command, std::istream& in, std::ostream& out, std::ostream& err);

// Brings the service's schema and every óptica's schema to the end of their lists;
// returns the number of óptica schemas checked.
int migrateAll(const std::string& databaseUrl, std::ostream& out);

}  // namespace zelmora::hub

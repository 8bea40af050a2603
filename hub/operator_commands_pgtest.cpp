// The operator's `zelmora hub` commands as the command line runs them (parsed by the
// program's own CLI definition, the password on stdin), against a running service on a
// fresh database: an account added with its membership is all or nothing, and the
// purge (the command and the timer of `hub serve`) leaves nothing that opens or counts
// nothing any more.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <sstream>
#include <thread>

#include "hub/credentials.h"
#include "hub/elevation_grants.h"
#include "hub/hub_command.h"
#include "hub/members.h"
#include "hub/pgtest/hub_client.h"
#include "hub/session_purge.h"

namespace zelmora::hub {
namespace {

using pgtest::HubClient;
using storage::Json;

struct Outcome {
  int code = -1;
  std::string out, err;
};

class OperatorCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
  }
  // `zelmora hub <args> --database <url>` with `input` on stdin.
  Outcome hub(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), "hub");
    args.push_back("--database");
    args.push_back(hubRun.tdb.url());
    CLI::App app;
    const HubCommand command = addHubCommand(app);
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    app.parse(reversed);
    std::istringstream in(input);
    std::ostringstream out, err;
    Outcome o;
    o.code = runHubCommand(command, in, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
  }
  Json count(const std::string& sql, const Json& params = Json::array()) {
    return hubRun.db->select(sql, params)[0]["n"];
  }

  pgtest::RunningHub hubRun;
  HubClient http{hubRun.available() ? hubRun.server->port() : 0};
};

TEST_F(OperatorCommands, AnAccountAddedToAnOpticaIsCreatedWithItsMembershipOrNotAtAll) {
  const std::string optica = http.createOptica(http.signIn("ana@sol.pe"), "Óptica Sol")["optica"]["id"];
  struct Case {
    const char* email;
    std::vector<std::string> options;
    const char* error;
  };
  const Case refused[] = {
      {"caja1@sol.pe", {"--optica", optica, "--rol", "jefe"}, kTextBadRole},
      {"caja2@sol.pe", {"--optica", "no-existe"}, "No existe"},
      // A taken e-mail: the existing account gains no membership either.
      {"beto@luna.pe", {"--optica", optica, "--rol", "vendedor"}, "Ya existe una cuenta con ese correo."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.email);
    std::vector<std::string> args{"account", "add", c.email};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome o = hub(args, "clave-de-caja-1\n");
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("cuenta creada"), std::string::npos) << o.out;
  }
  EXPECT_EQ(count("SELECT count(*) AS n FROM accounts WHERE email IN ('caja1@sol.pe', 'caja2@sol.pe')"), 0);
  EXPECT_EQ(count("SELECT count(*) AS n FROM memberships"), 1);  // ana's own

  const Outcome added = hub({"account", "add", "Caja3@Sol.pe", "--optica", optica, "--rol", "vendedor"},
                            "clave-de-caja-3\n");
  ASSERT_EQ(added.code, 0) << added.err;
  EXPECT_EQ(count("SELECT count(*) AS n FROM memberships m JOIN accounts a ON a.id = m.account_id"
                  " WHERE a.email = 'caja3@sol.pe' AND m.optica_id = $1 AND m.role = 'vendedor'",
                  Json::array({optica})),
            1);
  // The member signs in with the password given on stdin and reaches the óptica.
  const std::string caja = http.signIn("caja3@sol.pe", "clave-de-caja-3");
  EXPECT_EQ(http.send("GET", "/sucursales", HubClient::as(caja, optica)).status, 200);
}

TEST_F(OperatorCommands, ThePurgeDeletesEndedGrantsAndSpentThrottleRowsAsWellAsSessions) {
  const std::string ana = http.signIn("ana@sol.pe");
  const std::string optica = http.createOptica(ana, "Óptica Sol")["optica"]["id"];
  const Json session = Json::binary(tokenHash(ana));
  auto seed = [&] {
    const std::int64_t now = grantClockMs();
    for (const auto& [name, expires] : {std::pair{"vencido", now - 120000}, std::pair{"vigente", now + 300000}}) {
      hubRun.db->execute(
          "INSERT INTO elevation_grants (token_hash, optica_id, session_hash, staff_id, expires_at_ms)"
          " VALUES ($1, $2, $3, 'dueno', $4)",
          Json::array({Json::binary(tokenHash(std::string(name) + std::to_string(now))), optica, session, expires}));
    }
    // A window long over; one long over that still pauses (kept); one of now (kept).
    hubRun.db->execute(
        "INSERT INTO login_throttle (bucket, failures, window_start, blocked_until) VALUES"
        " ($1, 3, now() - interval '1 hour', NULL),"
        " ($2, 9, now() - interval '1 hour', now() + interval '5 minutes'),"
        " ($3, 1, now(), NULL)",
        Json::array({Json::binary(tokenHash("viejo" + std::to_string(now))),
                     Json::binary(tokenHash("pausado" + std::to_string(now))),
                     Json::binary(tokenHash("reciente" + std::to_string(now)))}));
  };
  const char* grants = "SELECT count(*) AS n FROM elevation_grants";
  const char* throttle = "SELECT count(*) AS n FROM login_throttle";

  // The operator's command.
  seed();
  const Outcome purged = hub({"sessions", "purge"});
  ASSERT_EQ(purged.code, 0) << purged.err;
  EXPECT_NE(purged.out.find("1 permisos de dueño y 1 registros de intentos de ingreso"), std::string::npos)
      << purged.out;
  EXPECT_EQ(count(grants), 1);
  EXPECT_EQ(count(throttle), 2);

  // The timer inside `hub serve` runs the same purge.
  seed();
  EXPECT_EQ(count(grants), 3);
  std::ostringstream log;
  {
    SessionPurge timer(hubRun.tdb.url(), std::chrono::milliseconds(50), &log);
    for (int i = 0; i < 200 && count(grants) != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_EQ(count(grants), 2);
  EXPECT_EQ(count(throttle), 4);
  EXPECT_NE(log.str().find("limpieza: borrados"), std::string::npos) << log.str();
  // The live session and its live grants still work.
  EXPECT_EQ(http.send("GET", "/me", HubClient::as(ana)).status, 200);
}

}  // namespace
}  // namespace zelmora::hub

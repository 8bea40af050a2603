// People of an óptica, the operator's commands, the log, and health and metrics apart
// from the request workers: the service over real HTTP on 127.0.0.1 against a real
// PostgreSQL database.
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "hub/admin_server.h"
#include "hub/credentials.h"
#include "hub/members.h"
#include "hub/operator.h"
#include "hub/pgtest/hub_client.h"
#include "hub/session_purge.h"
#include "storage/postgres_migrations.h"
#include "transport/testing/raw_http.h"

namespace zelmora::hub {
namespace {

using pgtest::Reply;
using storage::Json;
constexpr const char* kPassword = pgtest::kTestPassword;

// The fixture is its own client of the service it runs (hub/pgtest/hub_client.h).
class People : public ::testing::Test, protected pgtest::HubClient {
 protected:
  People() : HubClient(hubRun) {}
  void SetUp() override {
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
  }
  std::string accountId(const std::string& email) {
    db->useSchema(storage::kHubSchema);
    return db->select("SELECT id FROM accounts WHERE email = $1", Json::array({email}))[0]["id"];
  }

  pgtest::RunningHub hubRun;
  std::unique_ptr<storage::PostgresDatabase>& db = hubRun.db;
};

TEST_F(People, AnOwnerInvitesCountersThatSignInAsThemselves) {
  const std::string ana = signIn("ana@sol.pe");
  const std::string optica = createOptica(ana, "Óptica Sol")["optica"]["id"];
  const std::string members = "/opticas/current/miembros";

  // A new e-mail gets an invitation code; the person sets their own password with it.
  const Reply invited = send("POST", members, as(ana, optica), Json{{"email", " Caja1@Sol.pe "}, {"rol", "vendedor"}});
  ASSERT_EQ(invited.status, 201) << invited.body;
  const std::string code = invited.body["data"]["invitacion"]["codigo"];
  EXPECT_EQ(invited.body["data"]["invitacion"]["email"], "caja1@sol.pe");
  EXPECT_EQ(send("POST", "/auth/invitacion", {}, Json{{"codigo", code}, {"password", "corta"}}).status, 400);
  const Reply accepted =
      send("POST", "/auth/invitacion", {}, Json{{"codigo", code}, {"password", "clave-caja-1"}, {"nombre", "Caja 1"}});
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  EXPECT_EQ(accepted.body["data"]["activeOpticaId"], optica);
  // A code opens one account once.
  const Reply again = send("POST", "/auth/invitacion", {}, Json{{"codigo", code}, {"password", "clave-caja-1"}});
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(again.body["error"], kTextBadInvitation);

  // The counter signs in as itself and works in the óptica, but manages no members.
  const std::string caja = signIn("caja1@sol.pe", "clave-caja-1");
  EXPECT_EQ(send("GET", "/sucursales", as(caja, optica)).status, 200);
  const Reply me = send("GET", "/me", as(caja));
  EXPECT_EQ(me.body["data"]["user"]["email"], "caja1@sol.pe");
  EXPECT_EQ(me.body["data"]["activeOpticaId"], optica);
  const Reply refused = send("POST", members, as(caja, optica), Json{{"email", "x@sol.pe"}, {"rol", "vendedor"}});
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["error"], kTextOwnersOnly);

  // An existing account becomes a member at once; a bad role or e-mail is refused.
  const Reply beto = send("POST", members, as(ana, optica), Json{{"email", "beto@luna.pe"}, {"rol", "vendedor"}});
  ASSERT_EQ(beto.status, 201) << beto.body;
  EXPECT_EQ(beto.body["data"]["miembro"]["email"], "beto@luna.pe");
  EXPECT_EQ(send("POST", members, as(ana, optica), Json{{"email", "beto@luna.pe"}, {"rol", "vendedor"}}).body["error"],
            kTextAlreadyMember);
  EXPECT_EQ(send("POST", members, as(ana, optica), Json{{"email", "z@sol.pe"}, {"rol", "jefe"}}).body["error"], kTextBadRole);
  EXPECT_EQ(send("POST", members, as(ana, optica), Json{{"email", "sin-arroba"}, {"rol", "vendedor"}}).status, 400);

  const Reply list = send("GET", members, as(caja, optica));
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body["data"].size(), 3u);
  EXPECT_EQ(list.body["data"][0]["email"], "ana@sol.pe");
  EXPECT_EQ(list.body["data"][0]["rol"], "dueno");

  // Removed, beto's requests on the óptica are refused.
  const std::string betoToken = signIn("beto@luna.pe");
  EXPECT_EQ(send("GET", "/sucursales", as(betoToken, optica)).status, 200);
  EXPECT_EQ(send("DELETE", members + "/" + accountId("beto@luna.pe"), as(ana, optica)).status, 200);
  EXPECT_EQ(send("GET", "/sucursales", as(betoToken, optica)).status, 403);
}

TEST_F(People, TheLastOwnerCannotBeRemovedOrDemoted) {
  const std::string ana = signIn("ana@sol.pe");
  const std::string optica = createOptica(ana, "Óptica Sol")["optica"]["id"];
  const std::string members = "/opticas/current/miembros/";
  const std::string anaId = accountId("ana@sol.pe"), betoId = accountId("beto@luna.pe");
  for (const auto& [method, body] : {std::pair<std::string, Json>{"DELETE", nullptr}, {"PATCH", Json{{"rol", "vendedor"}}}}) {
    const Reply r = send(method, members + anaId, as(ana, optica), body);
    EXPECT_EQ(r.status, 400) << method;
    EXPECT_EQ(r.body["error"], kTextLastOwner);
  }
  ASSERT_EQ(send("POST", "/opticas/current/miembros", as(ana, optica), Json{{"email", "beto@luna.pe"}, {"rol", "dueno"}}).status, 201);
  // With a second owner, the first may leave; then beto is the last one.
  EXPECT_EQ(send("DELETE", members + anaId, as(ana, optica)).status, 200);
  EXPECT_EQ(send("GET", "/sucursales", as(ana, optica)).status, 403);
  const std::string beto = signIn("beto@luna.pe");
  EXPECT_EQ(send("PATCH", members + betoId, as(beto, optica), Json{{"rol", "vendedor"}}).body["error"], kTextLastOwner);
  // Two owners removing each other at once: exactly one leaves.
  ASSERT_EQ(send("POST", "/opticas/current/miembros", as(beto, optica), Json{{"email", "ana@sol.pe"}, {"rol", "dueno"}}).status, 201);
  int removed = 0;
  std::thread a([&] { removed += send("DELETE", members + betoId, as(ana, optica)).status == 200; });
  std::thread b([&] { removed += send("DELETE", members + anaId, as(beto, optica)).status == 200; });
  a.join();
  b.join();
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM memberships WHERE optica_id = $1 AND role = 'dueno'",
                       Json::array({optica}))[0]["n"],
            1);
}

TEST_F(People, PasswordChangeSignOutEverywhereResetAndDisable) {
  const std::string here = signIn("ana@sol.pe");
  const std::string elsewhere = signIn("ana@sol.pe");
  EXPECT_EQ(send("POST", "/auth/password", as(here), Json{{"actual", "no-es"}, {"nueva", "clave-nueva-1"}}).body["error"],
            kTextWrongPassword);
  EXPECT_EQ(send("POST", "/auth/password", as(here), Json{{"actual", kPassword}, {"nueva", "clave-nueva-1"}}).status, 204);
  EXPECT_EQ(send("GET", "/me", as(here)).status, 200);       // the counter that changed it stays
  EXPECT_EQ(send("GET", "/me", as(elsewhere)).status, 401);  // whoever knew the old one does not
  EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", kPassword}}).status, 401);
  const std::string other = signIn("ana@sol.pe", "clave-nueva-1");

  EXPECT_EQ(send("POST", "/auth/logout-all", as(here)).status, 204);
  EXPECT_EQ(send("GET", "/me", as(here)).status, 401);
  EXPECT_EQ(send("GET", "/me", as(other)).status, 401);

  // The operator's reset ends every session (there is no account-wide lockout to clear:
  // the sign-in throttle counts per client address, hub/sign_in.h).
  const std::string before = signIn("ana@sol.pe", "clave-nueva-1");
  resetPassword(*db, "ana@sol.pe", hashPassword("clave-del-operador"));
  EXPECT_EQ(send("GET", "/me", as(before)).status, 401);
  const std::string after = signIn("ana@sol.pe", "clave-del-operador");

  // Disabled: its sessions end and it signs in as an unknown e-mail would.
  setAccountDisabled(*db, "ana@sol.pe", true);
  EXPECT_EQ(send("GET", "/me", as(after)).status, 401);
  const Reply refused = send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "clave-del-operador"}});
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body["error"], kTextBadLogin);
  // ... and is throttled as one: even with its right password, the fifth refusal in a row
  // from this address pauses the e-mail here.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "clave-del-operador"}}).status,
              401);
  }
  EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "clave-del-operador"}}).status,
            429);
  setAccountDisabled(*db, "ana@sol.pe", false);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the first pause is one second
  signIn("ana@sol.pe", "clave-del-operador");

  // The purge deletes what opens nothing any more and keeps live sessions.
  db->execute("UPDATE sessions SET expires_at = now() - interval '1 second' WHERE revoked_at IS NULL AND account_id ="
              " (SELECT id FROM accounts WHERE email = 'ana@sol.pe') AND token_hash = (SELECT token_hash FROM sessions"
              " WHERE revoked_at IS NULL ORDER BY created_at LIMIT 1)");
  const std::string live = signIn("beto@luna.pe");
  EXPECT_GT(purgeExpired(*db).sessions, 0);
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM sessions")[0]["n"], 1);
  EXPECT_EQ(send("GET", "/me", as(live)).status, 200);
}

TEST_F(People, EveryRequestIsOneWholeLogLineWithTimeOpticaAndAccount) {
  const std::string ana = signIn("ana@sol.pe");
  const std::string optica = createOptica(ana, "Óptica Sol")["optica"]["id"];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) send("GET", "/sucursales", as(ana, optica));
    });
  }
  for (auto& t : threads) t.join();
  hubRun.stop();
  const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z hub: [A-Z]+ /\S* \d{3} \d+\.\d ms optica=\S+ cuenta=\S+)");
  std::istringstream in(hubRun.log.str());
  int sucursales = 0, lines = 0;
  for (std::string text; std::getline(in, text);) {
    ++lines;
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    if (text.find("GET /sucursales 200") != std::string::npos) {
      ++sucursales;
      EXPECT_NE(text.find("optica=" + optica + " cuenta=" + accountId("ana@sol.pe")), std::string::npos) << text;
    }
  }
  EXPECT_EQ(sucursales, 40);
  EXPECT_EQ(lines, 42);  // + sign-in, + creation
}

TEST_F(People, HealthAndMetricsAnswerApartFromBusyWorkers) {
  AdminOptions options;
  options.databaseUrl = hubRun.tdb.url();
  AdminServer admin(options, hubRun.server->metrics(), hubRun.server->pool());
  admin.start();
  send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "mala"}});
  signIn("ana@sol.pe");

  // Every worker of the service (4 in the test) waits on a slow client.
  // (a request begun and never finished holds one worker until its deadline).
  std::vector<std::unique_ptr<transport::testing::RawConnection>> slow;
  for (int i = 0; i < 6; ++i) {
    slow.push_back(std::make_unique<transport::testing::RawConnection>(hubRun.server->port()));
    slow.back()->send("GET /health HTTP/1.1\r\nHost: x\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const Reply health = pgtest::HubClient(admin.port()).send("GET", "/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body["data"]["status"], "ok");
  EXPECT_EQ(health.body["data"]["pool"]["size"], 4);
  // Answered while every slow client still holds its worker: the answer did not wait
  // for any of them to be cut at its deadline.
  for (auto& s : slow) {
    bool closed = false;
    s->readUntilClosed(std::chrono::milliseconds(1), &closed);
    EXPECT_FALSE(closed);
  }

  httplib::Client client("127.0.0.1", admin.port());
  const auto metrics = client.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->body.find("zelmora_hub_failed_signins_total 1\n"), std::string::npos) << metrics->body;
  EXPECT_NE(metrics->body.find("zelmora_hub_requests_total{code=\"2xx\"} 1\n"), std::string::npos);
  EXPECT_NE(metrics->body.find("zelmora_hub_request_seconds_count 2\n"), std::string::npos);
  EXPECT_NE(metrics->body.find("zelmora_hub_pool_connections{state=\"size\"} 4\n"), std::string::npos);
  slow.clear();
  EXPECT_EQ(client.Get("/otra")->status, 404);
  admin.stop();

  // With a token, /metrics needs it, even from this machine.
  options.metricsToken = "clave-metricas";
  AdminServer guarded(options, hubRun.server->metrics(), hubRun.server->pool());
  guarded.start();
  httplib::Client other("127.0.0.1", guarded.port());
  EXPECT_EQ(other.Get("/metrics")->status, 403);
  EXPECT_EQ(other.Get("/metrics", {{"Authorization", "Bearer clave-metricas"}})->status, 200);
}

TEST_F(People, OneOpticaIsBackedUpAndRestoredAloneWithoutItsRememberedAnswers) {
  if (std::system("command -v pg_dump >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pg_dump";
  const std::string ana = signIn("ana@sol.pe");
  const std::string sol = createOptica(ana, "Óptica Sol")["optica"]["id"];
  const std::string luna = createOptica(ana, "Óptica Luna")["optica"]["id"];
  const auto file = std::filesystem::temp_directory_path() / ("zelmora-copia-" + std::to_string(::getpid()) + ".dump");
  backupOptica(hubRun.tdb.url(), sol, file.string());

  // After the copy: a branch in each óptica, the first one with a remembered answer.
  httplib::Headers keyed = as(ana, sol);
  keyed.emplace("Idempotency-Key", "accion-1:abc");
  ASSERT_EQ(send("POST", "/sucursales", keyed, Json{{"nombre", "Norte"}}).status, 200);
  ASSERT_EQ(send("POST", "/sucursales", as(ana, luna), Json{{"nombre", "Sur"}}).status, 200);

  EXPECT_THROW(restoreOptica(hubRun.tdb.url(), luna, file.string()), HubError);  // not its copy
  restoreOptica(hubRun.tdb.url(), sol, file.string());
  const Reply solBranches = send("GET", "/sucursales", as(ana, sol));
  ASSERT_EQ(solBranches.status, 200);
  EXPECT_EQ(solBranches.body["data"].size(), 1u);  // Norte came after the copy
  EXPECT_EQ(send("GET", "/sucursales", as(ana, luna)).body["data"].size(), 2u);  // untouched
  db->useSchema(storage::kHubSchema);
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM idempotency_keys")[0]["n"], 0);
  // The same action again runs again (the restore undid it), not the stale answer.
  EXPECT_EQ(send("POST", "/sucursales", keyed, Json{{"nombre", "Norte"}}).status, 200);
  EXPECT_EQ(send("GET", "/sucursales", as(ana, sol)).body["data"].size(), 2u);
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM pg_namespace WHERE nspname LIKE '%\\_antes'")[0]["n"], 0);

  // Deactivated, the óptica answers as one that does not exist; activated, it is back.
  setOpticaActive(*db, sol, false);
  EXPECT_EQ(send("GET", "/sucursales", as(ana, sol)).status, 403);
  std::ostringstream listed;
  printOpticas(*db, listed);
  EXPECT_NE(listed.str().find(sol + "\tÓptica Sol\tdesactivada"), std::string::npos) << listed.str();
  setOpticaActive(*db, sol, true);
  EXPECT_EQ(send("GET", "/sucursales", as(ana, sol)).status, 200);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace zelmora::hub

// The service over real HTTP on 127.0.0.1 against a real PostgreSQL database: sign-in,
// sessions, tenancy between two ópticas, remembered writes, and its logs.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <sstream>
#include <thread>

#include "hub/accounts.h"
#include "hub/hub_command.h"
#include "hub/hub_server.h"
#include "hub/pgtest/hub_client.h"
#include "hub/tenancy.h"
#include "storage/postgres_migrations.h"

namespace zelmora::hub {
namespace {

using pgtest::Reply;
using storage::Json;

constexpr const char* kPassword = pgtest::kTestPassword;

// The fixture is its own client of the service it runs (hub/pgtest/hub_client.h).
class HubTest : public ::testing::Test, protected pgtest::HubClient {
 protected:
  HubTest() : HubClient(hubRun) {}
  void SetUp() override {
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
  }

  pgtest::RunningHub hubRun;
  std::unique_ptr<storage::PostgresDatabase>& db = hubRun.db;
  std::ostringstream& log = hubRun.log;
  std::unique_ptr<HubServer>& server = hubRun.server;
};

TEST_F(HubTest, HealthAnswersWithoutASession) {
  const Reply r = send("GET", "/health");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body["data"]["status"], "ok");
}

TEST_F(HubTest, SignInRefusesWrongPasswordsAndUnknownMailsAlike) {
  const Reply wrong = send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "otra-clave"}});
  const Reply unknown = send("POST", "/auth/login", {}, Json{{"email", "nadie@sol.pe"}, {"password", kPassword}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(wrong.body, unknown.body);
  EXPECT_EQ(wrong.body["error"], kTextBadLogin);
  // E-mails are found whatever their case and surrounding spaces.
  const Reply ok = send("POST", "/auth/login", {}, Json{{"email", "  ANA@Sol.pe "}, {"password", kPassword}});
  ASSERT_EQ(ok.status, 200);
  const std::string token = ok.body["data"]["token"];
  EXPECT_EQ(token.size(), 64u);  // 256 bits
  // Only a hash of the token is stored.
  const Json sessions = db->select("SELECT token_hash FROM sessions");
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0]["token_hash"].size(), 32u);
  EXPECT_TRUE(db->select("SELECT 1 AS f FROM sessions WHERE encode(token_hash, 'hex') = $1", Json::array({token})).empty());
}

TEST_F(HubTest, RepeatedFailuresLockTheAccountEvenForTheRightPassword) {
  for (int i = 0; i < kFreeFailures; ++i) {
    EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "mala"}}).status, 401);
  }
  const Reply locked = send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", kPassword}});
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.body["error"], kTextLocked);
  // The other account is untouched.
  EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "beto@luna.pe"}, {"password", kPassword}}).status, 200);
  // Once the pause is over the right password opens a session and clears the count:
  // one more failure does not pause again.
  db->execute("UPDATE login_throttle SET blocked_until = now() - interval '1 second'");
  EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", kPassword}}).status, 200);
  EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "mala"}}).status, 401);
  EXPECT_EQ(send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", kPassword}}).status, 200);
}

TEST_F(HubTest, SessionsEndAtLogoutAndAtExpiry) {
  EXPECT_EQ(send("GET", "/me").status, 401);
  EXPECT_EQ(send("GET", "/me", as("0123")).status, 401);
  const std::string first = signIn("ana@sol.pe");
  const std::string second = signIn("ana@sol.pe");
  EXPECT_EQ(send("GET", "/me", as(first)).status, 200);
  const Reply out = send("POST", "/auth/logout", as(first));
  EXPECT_EQ(out.status, 204);
  const Reply after = send("GET", "/me", as(first));
  EXPECT_EQ(after.status, 401);
  EXPECT_EQ(after.body["error"], kTextNoSession);
  EXPECT_EQ(send("GET", "/me", as(second)).status, 200);  // only that session ended
  db->execute("UPDATE sessions SET expires_at = now() - interval '1 second'");
  EXPECT_EQ(send("GET", "/me", as(second)).status, 401);
}

TEST_F(HubTest, CreatingAnOpticaMakesItsSchemaAndListsIt) {
  const std::string token = signIn("ana@sol.pe");
  Reply me = send("GET", "/me", as(token));
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["data"]["opticas"], Json::array());
  EXPECT_EQ(me.body["data"]["user"]["email"], "ana@sol.pe");

  const Reply blank = send("POST", "/opticas", as(token), Json{{"nombre", "  "}, {"sucursalNombre", "Centro"}});
  EXPECT_EQ(blank.status, 400);
  EXPECT_EQ(blank.body["error"], "Completa el nombre de la óptica y de la sucursal.");

  const Json created = createOptica(token, "  Óptica Sol ");
  EXPECT_EQ(created["optica"]["nombre"], "Óptica Sol");
  EXPECT_EQ(created["optica"]["email"], "ana@sol.pe");
  EXPECT_EQ(created["optica"]["require_pin"], 0);
  EXPECT_EQ(created["sucursal"]["nombre"], "Centro");
  me = send("GET", "/me", as(token));
  ASSERT_EQ(me.body["data"]["opticas"].size(), 1u);
  EXPECT_EQ(me.body["data"]["opticas"][0], created["optica"]);
  EXPECT_EQ(me.body["data"]["activeOpticaId"], created["optica"]["id"]);
  // The next sign-in starts on it.
  const Reply login = send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", kPassword}});
  EXPECT_EQ(login.body["data"]["activeOpticaId"], created["optica"]["id"]);

  const Reply branches = send("GET", "/sucursales", as(token, created["optica"]["id"]));
  ASSERT_EQ(branches.status, 200);
  EXPECT_EQ(branches.body["data"], Json::array({created["sucursal"]}));
  // Its schema holds the shop's tables at the last released version.
  EXPECT_EQ(db->select("SELECT count(*) AS n FROM pg_namespace WHERE nspname LIKE 'optica_%'")[0]["n"], 1);

  // The óptica was set up by the shop's own first set-up: the branch's time is written
  // as the program writes every other, and the default categories are there.
  EXPECT_TRUE(std::regex_match(created["sucursal"]["created_at"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
      << created["sucursal"];
  const std::string optica = created["optica"]["id"], sucursal = created["sucursal"]["id"];
  const Reply categories = send("GET", "/categories", as(token, optica));
  ASSERT_EQ(categories.status, 200) << categories.body;
  EXPECT_FALSE(categories.body["data"].empty());
  // Every path of the client's table reaches its operation: the service's list of the
  // paths it serves comes from the same table (the counts were once missing from it).
  for (const char* path : {"/item-count", "/cliente-count"}) {
    const Reply count = send("GET", path, as(token, optica, sucursal));
    EXPECT_EQ(count.status, 200) << path << ' ' << count.body;
  }
  EXPECT_EQ(send("GET", "/nada/de/esto", as(token, optica)).status, 404);
}

TEST_F(HubTest, NothingOfOneOpticaIsReachableFromAnotherAccount) {
  const std::string ana = signIn("ana@sol.pe");
  const std::string beto = signIn("beto@luna.pe");
  const Json sol = createOptica(ana, "Óptica Sol");
  const Json luna = createOptica(beto, "Óptica Luna");
  const std::string solId = sol["optica"]["id"], lunaId = luna["optica"]["id"];
  const std::string solBranch = sol["sucursal"]["id"], lunaBranch = luna["sucursal"]["id"];

  // Every operation of the client's table, with the other óptica's id: refused before
  // anything is read or written.
  const std::vector<std::pair<std::string, std::string>> operations = {
      {"GET", "/sucursales"}, {"POST", "/sucursales"}, {"PATCH", "/opticas/current"}, {"GET", "/items"},
      {"GET", "/items/x"}, {"POST", "/movements/salida"}, {"GET", "/clientes"}, {"POST", "/gafas/g/cobros"},
      {"GET", "/staff"}, {"POST", "/auth/elevate"}, {"GET", "/audit"}, {"DELETE", "/marcas/m"}};
  for (const auto& [method, path] : operations) {
    const Reply r = send(method, path, as(ana, lunaId), Json::object());
    EXPECT_EQ(r.status, 403) << method << ' ' << path;
    EXPECT_EQ(r.body["error"], kTextNoOptica) << method << ' ' << path;
  }
  // An id that does not exist answers the same as someone else's.
  EXPECT_EQ(send("GET", "/sucursales", as(ana, "no-existe")).body["error"], kTextNoOptica);
  // Own óptica, other óptica's branch: refused.
  const Reply branch = send("GET", "/items", as(ana, solId, lunaBranch));
  EXPECT_EQ(branch.status, 403);
  EXPECT_EQ(branch.body["error"], kTextNoSucursal);
  // /me lists only the account's own óptica, even when asked for the other.
  const Reply me = send("GET", "/me", as(ana, lunaId));
  ASSERT_EQ(me.body["data"]["opticas"].size(), 1u);
  EXPECT_EQ(me.body["data"]["opticas"][0]["id"], solId);
  EXPECT_EQ(me.body["data"]["activeOpticaId"], solId);
  // With its own óptica and branch the operation passes the checks and runs.
  const Reply own = send("GET", "/items", as(ana, solId, solBranch));
  EXPECT_EQ(own.status, 200);
  EXPECT_TRUE(own.body["data"].is_array());
  // Unknown paths are not found, for anyone.
  EXPECT_EQ(send("GET", "/nada", as(ana, solId)).status, 404);
}

TEST_F(HubTest, ARepeatedWriteAnswersTheFirstResultAndIsAppliedOnce) {
  const std::string token = signIn("ana@sol.pe");
  const Json first = createOptica(token, "Óptica Sol", "clave-1");
  const Json again = createOptica(token, "Óptica Sol", "clave-1");
  EXPECT_EQ(first, again);
  EXPECT_EQ(send("GET", "/me", as(token)).body["data"]["opticas"].size(), 1u);
  // The same key for another request is a client fault, not a silent replay.
  httplib::Headers h = as(token);
  h.emplace("Idempotency-Key", "clave-1");
  const Reply other = send("POST", "/opticas", h, Json{{"nombre", "Otra"}, {"sucursalNombre", "Centro"}});
  EXPECT_EQ(other.status, 422);
  // Keys belong to their account: another account's same key runs its own request.
  const std::string beto = signIn("beto@luna.pe");
  EXPECT_NE(createOptica(beto, "Óptica Sol", "clave-1")["optica"]["id"], first["optica"]["id"]);
  // A refused write releases its key, so the corrected request can run.
  h = as(token);
  h.emplace("Idempotency-Key", "clave-2");
  EXPECT_EQ(send("POST", "/opticas", h, Json{{"nombre", ""}, {"sucursalNombre", "x"}}).status, 400);
  EXPECT_EQ(send("POST", "/opticas", h, Json{{"nombre", ""}, {"sucursalNombre", "x"}}).status, 400);
}

TEST_F(HubTest, ConcurrentRepeatsOfOneWriteCreateOneOptica) {
  const std::string token = signIn("ana@sol.pe");
  std::vector<std::thread> clients;
  std::atomic<int> created{0}, busy{0};
  for (int i = 0; i < 4; ++i) {
    clients.emplace_back([&] {
      httplib::Headers h = as(token);
      h.emplace("Idempotency-Key", "misma");
      const Reply r = send("POST", "/opticas", h, Json{{"nombre", "Sol"}, {"sucursalNombre", "Centro"}});
      if (r.status == 201) ++created;
      if (r.status == 409) ++busy;
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(created + busy, 4);
  EXPECT_GE(created.load(), 1);
  EXPECT_EQ(send("GET", "/me", as(token)).body["data"]["opticas"].size(), 1u);
}

TEST_F(HubTest, LogsNameRequestsButNoSecret) {
  const std::string token = signIn("ana@sol.pe");
  send("GET", "/me", as(token));
  send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", "mala-clave-secreta"}});
  hubRun.stop();
  const std::string text = log.str();
  EXPECT_NE(text.find("GET /me 200"), std::string::npos) << text;
  EXPECT_EQ(text.find(token), std::string::npos);
  EXPECT_EQ(text.find(kPassword), std::string::npos);
  EXPECT_EQ(text.find("mala-clave-secreta"), std::string::npos);
  EXPECT_EQ(text.find("ana@sol.pe"), std::string::npos);
}

}  // namespace
}  // namespace zelmora::hub

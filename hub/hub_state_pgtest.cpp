// What a request needs after the one that made it, against the real service: remembered
// writes across failures, elevation grants shared by two service processes, the
// sign-in throttle and hashing bound (sign-ins, invitations and password changes hash
// holding no connection), pooled connections across a database restart, and the óptica
// limit per account.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "api/client_keys.h"
#include "api/offline.h"
#include "api/remote/remote_backend.h"
#include "domain/errors.h"
#include "hub/members.h"
#include "hub/optica_limit.h"
#include "hub/pgtest/hub_client.h"
#include "hub/sign_in.h"
#include "storage/client_store.h"

namespace zelmora::hub {
namespace {

using pgtest::HubClient;
using pgtest::Reply;
using storage::Json;

// A second process of the service on the same database: its own pool, threads and memory.
struct SecondProcess {
  explicit SecondProcess(const std::string& url) {
    HubOptions options;
    options.databaseUrl = url;
    options.poolSize = 2;
    server = std::make_unique<HubServer>(options);
    server->bind();
    thread = std::thread([this] { server->run(); });
    while (!server->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SecondProcess() {
    server->stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
  std::unique_ptr<HubServer> server;
  std::thread thread;
};

struct Counter {
  std::unique_ptr<storage::ClientStore> store;
  std::unique_ptr<api::remote::RemoteBackend> backend;
  Json call(const std::string& name, const Json& args, const services::CallContext& ctx = {}) {
    return backend->call(name, args, ctx);
  }
};

Counter counterAt(const std::string& url, const std::string& email, const Counter* like = nullptr) {
  Counter c{storage::ClientStore::inMemory(), nullptr};
  c.backend = std::make_unique<api::remote::RemoteBackend>(url, *c.store);
  c.call("login", Json::array({email, pgtest::kTestPassword}));
  if (like) {
    for (const char* key : {api::kKeyActiveOptica, api::kKeyActiveSucursal}) {
      if (auto v = like->store->get(key)) c.store->set(key, *v);
    }
  }
  return c;
}

int refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const domain::ApiError& e) {
    return e.status();
  }
  return 0;
}

class HubState : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
    api::setOffline(false);
  }
  pgtest::RunningHub hubRun{{}, [](HubOptions& o) {
                              o.trustedProxies = {"127.0.0.1"};
                              o.signIn.perAddress = 8;
                              o.maxOpticasPerAccount = 2;
                            }};
  HubClient http{hubRun.available() ? hubRun.server->port() : 0};
};

TEST_F(HubState, ElevationGrantsAreSharedByProcessesAndEndWithBloquearOrTheirSession) {
  SecondProcess second(hubRun.tdb.url());
  Counter owner = counterAt(hubRun.url(), "ana@sol.pe");
  owner.call("completeSetup", Json::array({{{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Centro"}}}));
  const std::string ownerId = owner.call("listStaff", Json::array({Json::object()}))[0]["id"];
  owner.call("setOwnPin", Json::array({"2468"}), {ownerId, std::nullopt, std::nullopt});
  auto elevate = [&](Counter& c) {
    const Json grant = c.call("elevate", Json::array({ownerId, "2468"}));
    return services::CallContext{std::nullopt, std::nullopt, grant["token"].get<std::string>()};
  };
  const services::CallContext elevated = elevate(owner);
  owner.call("setRequirePin", Json::array({true}), elevated);
  // Made on process 1, honoured on process 2.
  Counter other = counterAt(second.url(), "ana@sol.pe", &owner);
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()})); }), 403);
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()}), elevated); }), 0);
  // Locked on process 2, ended on process 1.
  other.call("bloquear", Json::array(), elevated);
  EXPECT_EQ(refusal([&] { owner.call("listAudit", Json::array({Json::object()}), elevated); }), 403);
  // A grant ends with the sign-out of the session that made it, on every process.
  Counter third = counterAt(hubRun.url(), "ana@sol.pe", &owner);
  const services::CallContext again = elevate(third);
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()}), again); }), 0);
  third.call("logout", Json::array());
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()}), again); }), 403);
  EXPECT_EQ(refusal([&] { owner.call("listAudit", Json::array({Json::object()}), again); }), 403);
  // Only a hash of a grant's token is stored.
  EXPECT_TRUE(hubRun.db->select("SELECT 1 AS f FROM elevation_grants WHERE encode(token_hash, 'escape') LIKE $1",
                                Json::array({"%" + again.elevationToken.value() + "%"}))
                  .empty());
  // "Sign out everywhere" (hub/members.h: every session of the account ends) ends the
  // grants its sessions made, on every process.
  Counter fourth = counterAt(hubRun.url(), "ana@sol.pe", &owner);
  const services::CallContext last = elevate(fourth);
  EXPECT_EQ(refusal([&] { other.call("listAudit", Json::array({Json::object()}), last); }), 0);
  const std::string ana =
      hubRun.db->select("SELECT id FROM accounts WHERE email = 'ana@sol.pe'")[0]["id"].get<std::string>();
  EXPECT_GT(revokeSessions(*hubRun.db, ana), 0);
  Counter fresh = counterAt(second.url(), "ana@sol.pe", &owner);
  EXPECT_EQ(refusal([&] { fresh.call("listAudit", Json::array({Json::object()}), last); }), 403);
}

TEST_F(HubState, AWriteAndItsKeyCommitTogetherSoAFailureNeverChargesTwiceOrPinsTheKey) {
  const std::string token = http.signIn("ana@sol.pe");
  const Json created = http.createOptica(token, "Óptica Sol");
  httplib::Headers h = HubClient::as(token, created["optica"]["id"], created["sucursal"]["id"]);
  const Reply cliente = http.send("POST", "/clientes", h, Json{{"nombre", "Lucía"}, {"apellido", "Quispe"}});
  const Reply item = http.send("POST", "/items", h, Json{{"category_id", "cat-montura"}, {"nombre", "Aro"}, {"precio", 300}});
  ASSERT_EQ(http.send("POST", "/movements", h,
                      Json{{"itemId", item.body["data"]["id"]}, {"tipo", "ingreso"}, {"cantidad", 1}})
                .status,
            200);
  const Reply sale = http.send("POST", "/gafas", h,
                               Json{{"clienteId", cliente.body["data"]["id"]},
                                    {"items", Json::array({{{"itemId", item.body["data"]["id"]}, {"cantidad", 1}}})},
                                    {"lunas", {{"tipo_foco", "Monofocal"}, {"precio", 180}}}});
  ASSERT_EQ(sale.status, 200) << sale.body;
  const std::string gafa = sale.body["data"]["id"];
  const std::string cobros = "/gafas/" + gafa + "/cobros";
  const std::string schema =
      hubRun.db->select("SELECT schema_name FROM opticas WHERE id = $1", Json::array({created["optica"]["id"]}))[0]["schema_name"];
  auto payments = [&] {
    return hubRun.db->select("SELECT count(*) AS n FROM " + schema + ".cobros")[0]["n"].get<int>();  // test-made name
  };
  // The database fails once right after the payment, while its answer is being kept
  // (as a restart or a killed process would between the two).
  // (A sequence, since everything else the failing transaction did is undone.)
  hubRun.db->execute("CREATE SEQUENCE zelmora_hub.fail_count");
  hubRun.db->execute(
      "CREATE FUNCTION zelmora_hub.fail_once() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
      " IF nextval('zelmora_hub.fail_count') = 1 THEN RAISE EXCEPTION 'caída simulada'; END IF;"
      " RETURN NEW; END $$");
  hubRun.db->execute(
      "CREATE TRIGGER fail_once BEFORE UPDATE ON zelmora_hub.idempotency_keys"
      " FOR EACH ROW WHEN (NEW.status > 0) EXECUTE FUNCTION zelmora_hub.fail_once()");
  httplib::Headers keyed = h;
  keyed.emplace("Idempotency-Key", "accion-cobro:1");
  const Json pay{{"monto", 100}, {"medio", "efectivo"}};
  EXPECT_EQ(http.send("POST", cobros, keyed, pay).status, 503);
  EXPECT_EQ(payments(), 0);  // nothing applied without its key's answer
  // The press after the failure runs it once; the next one gets the kept answer.
  const Reply first = http.send("POST", cobros, keyed, pay);
  EXPECT_EQ(first.status, 200) << first.body;
  const Reply again = http.send("POST", cobros, keyed, pay);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(payments(), 1);
  // A claim left by a process that died while running it (as keys were kept before)
  // is taken over by the next press instead of answering 409 for a day.
  const std::string account = hubRun.db->select("SELECT id FROM accounts WHERE email = 'ana@sol.pe'")[0]["id"];
  hubRun.db->execute(
      "INSERT INTO idempotency_keys (account_id, key, request_hash, status, body)"
      " VALUES ($1, 'accion-cobro:2', sha256(convert_to($2, 'UTF8')), 0, '')",
      Json::array({account, "POST " + cobros + "\n" + created["optica"]["id"].get<std::string>() + "\n" +
                                created["sucursal"]["id"].get<std::string>() + "\n" + pay.dump()}));
  keyed = h;
  keyed.emplace("Idempotency-Key", "accion-cobro:2");
  const Reply taken = http.send("POST", cobros, keyed, pay);
  EXPECT_EQ(taken.status, 200) << taken.body;
  EXPECT_EQ(payments(), 2);
}

TEST_F(HubState, PooledConnectionsAreCheckedBeforeUseAfterADatabaseRestart) {
  // Every pooled connection has been used once and sits idle.
  std::vector<std::thread> warm;
  for (int i = 0; i < 4; ++i) warm.emplace_back([&] { http.send("GET", "/health"); });
  for (auto& t : warm) t.join();
  // The server ends every other connection to the database, as a restart does.
  hubRun.db->select(
      "SELECT pg_terminate_backend(pid) AS ended FROM pg_stat_activity"
      " WHERE datname = current_database() AND pid <> pg_backend_pid()");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(http.send("GET", "/health").status, 200) << i;
}

TEST_F(HubState, SignInIsThrottledPerAddressAndPerMailWithoutLockingTheOwnerOut) {
  auto login = [&](const std::string& address, const std::string& email, const std::string& password) {
    return http.send("POST", "/auth/login", {{"X-Forwarded-For", address}}, Json{{"email", email}, {"password", password}});
  };
  // A stranger guessing the owner's password is paused from its own address...
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("203.0.113.7", "ana@sol.pe", "mala").status, 401);
  EXPECT_EQ(login("203.0.113.7", "ana@sol.pe", pgtest::kTestPassword).status, 429);
  // ...while the owner still signs in from hers.
  EXPECT_EQ(login("198.51.100.1", "ana@sol.pe", pgtest::kTestPassword).status, 200);
  // An unknown e-mail is paused alike, with the same answers: nothing tells it apart.
  Reply last;
  for (int i = 0; i < 5; ++i) last = login("203.0.113.8", "nadie@sol.pe", "mala");
  EXPECT_EQ(last.status, 401);
  EXPECT_EQ(last.body["error"], kTextBadLogin);
  const Reply paused = login("203.0.113.8", "nadie@sol.pe", "mala");
  EXPECT_EQ(paused.status, 429);
  EXPECT_EQ(paused.body["error"], kTextLocked);
  // Spraying one password over many e-mails from one address meets its limit (8 here).
  for (int i = 0; i < 8; ++i) login("203.0.113.9", "persona" + std::to_string(i) + "@sol.pe", "Verano2026");
  EXPECT_EQ(login("203.0.113.9", "beto@luna.pe", pgtest::kTestPassword).status, 429);
  // Without a trusted proxy in front, the header names nobody: the peer counts.
  EXPECT_EQ(clientAddress("10.0.0.5", "1.2.3.4", {"127.0.0.1"}), "10.0.0.5");
  EXPECT_EQ(clientAddress("127.0.0.1", "1.2.3.4, 5.6.7.8", {"127.0.0.1"}), "5.6.7.8");
}

TEST_F(HubState, AFloodOfSignInsIsBoundedAndHoldsNoDatabaseConnection) {
  pgtest::RunningHub narrow{{}, [](HubOptions& o) {
                              o.poolSize = 1;
                              o.signIn.concurrentHashes = 1;
                              o.signIn.waitingHashes = 2;
                            }};
  HubClient client(narrow.server->port());
  std::atomic<int> busy{0}, ok{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < 8; ++i) {
    flood.emplace_back([&, i] {
      const Reply r = client.send("POST", "/auth/login", {}, Json{{"email", "ana@sol.pe"}, {"password", i % 2 ? "mala" : pgtest::kTestPassword}});
      if (r.status == 503 && r.body["error"] == kTextSignInBusy) ++busy;
      if (r.status == 200 || r.status == 401) ++ok;
    });
  }
  // The only database connection stays free for everyone else meanwhile.
  int healthy = 0;
  for (int i = 0; i < 5; ++i) healthy += client.send("GET", "/health").status == 200;
  for (auto& t : flood) t.join();
  EXPECT_EQ(healthy, 5);
  EXPECT_GE(busy.load(), 1);  // past one running and two waiting, refused at once
  EXPECT_EQ(busy + ok, 8);
}

TEST_F(HubState, AFloodOfInvitationsAndPasswordChangesHashesHoldingNoDatabaseConnection) {
  pgtest::RunningHub narrow{{}, [](HubOptions& o) {
                              o.poolSize = 1;
                              o.signIn.concurrentHashes = 1;
                              o.signIn.waitingHashes = 2;
                            }};
  HubClient client(narrow.server->port());
  const std::string ana = client.signIn("ana@sol.pe");
  const std::string optica = client.createOptica(ana, "Óptica Sol")["optica"]["id"];
  std::vector<std::string> codes;
  for (int i = 0; i < 4; ++i) {
    const Reply invited = client.send("POST", "/opticas/current/miembros", HubClient::as(ana, optica),
                                      Json{{"email", "caja" + std::to_string(i) + "@sol.pe"}, {"rol", "vendedor"}});
    ASSERT_EQ(invited.status, 201) << invited.body;
    codes.push_back(invited.body["data"]["invitacion"]["codigo"]);
  }
  const std::string beto = client.signIn("beto@luna.pe");
  // Four invitations accepted and four changes of one password, all at once: each hash
  // runs with no connection borrowed (hub/database_pool.h refuses one, a 500 here), so
  // the one connection stays free for everyone else meanwhile.
  std::atomic<int> busy{0}, accepted{0}, changed{0}, stale{0}, other{0};
  std::vector<std::thread> flood;
  for (int i = 0; i < 4; ++i) {
    flood.emplace_back([&, i] {
      const Reply r = client.send("POST", "/auth/invitacion", {},
                                  Json{{"codigo", codes[i]}, {"password", "clave-de-caja-" + std::to_string(i)},
                                       {"nombre", "Caja"}});
      if (r.status == 503 && r.body["error"] == kTextSignInBusy) {
        ++busy;
      } else if (r.status == 200 && r.body["data"]["activeOpticaId"] == optica) {
        ++accepted;
      } else {
        ADD_FAILURE() << r.status << ' ' << r.body;
        ++other;
      }
    });
    flood.emplace_back([&, i] {
      const Reply r = client.send("POST", "/auth/password", HubClient::as(beto),
                                  Json{{"actual", pgtest::kTestPassword}, {"nueva", "clave-nueva-" + std::to_string(i)}});
      if (r.status == 503 && r.body["error"] == kTextSignInBusy) {
        ++busy;
      } else if (r.status == 204) {
        ++changed;
      } else if (r.status == 400 && r.body["error"] == kTextWrongPassword) {
        ++stale;  // another change came first: the password it names is no longer current
      } else {
        ADD_FAILURE() << r.status << ' ' << r.body;
        ++other;
      }
    });
  }
  int healthy = 0;
  for (int i = 0; i < 5; ++i) healthy += client.send("GET", "/health").status == 200;
  for (auto& t : flood) t.join();
  EXPECT_EQ(healthy, 5);
  EXPECT_EQ(other.load(), 0);
  EXPECT_EQ(busy + accepted + changed + stale, 8);
  EXPECT_LE(changed.load(), 1);  // one password wins; the others saw it change under them
  EXPECT_EQ(narrow.db->select("SELECT count(*) AS n FROM accounts WHERE email LIKE 'caja%'")[0]["n"], accepted.load());
}

TEST_F(HubState, APasswordHashNeverHoldsAPooledConnection) {
  DatabasePool pool(hubRun.tdb.url(), 1);
  {
    const DatabasePool::NoConnections hashing;
    EXPECT_THROW(pool.acquire(), std::logic_error);
  }
  {
    auto lease = pool.acquire();
    EXPECT_THROW(DatabasePool::NoConnections(), std::logic_error);
  }
  // Refused borrowing lends nothing: the pool's one connection is free again.
  EXPECT_EQ(pool.inUse(), 0u);
  PasswordGate gate(1, 0);
  bool borrowed = false;
  EXPECT_THROW(gate.run([&] {
                 auto lease = pool.acquire();
                 borrowed = true;
               }),
               std::logic_error);
  EXPECT_FALSE(borrowed);
  EXPECT_TRUE(gate.run([] {}));  // the place was given back
}

TEST_F(HubState, AnAccountCreatesAtMostItsLimitOfOpticas) {
  const std::string ana = http.signIn("ana@sol.pe");
  http.createOptica(ana, "Uno");
  http.createOptica(ana, "Dos");
  const Reply third = http.send("POST", "/opticas", HubClient::as(ana),
                                Json{{"nombre", "Tres"}, {"sucursalNombre", "Centro"}});
  EXPECT_EQ(third.status, 403);
  EXPECT_EQ(third.body["error"], opticaLimitMessage(2));
  EXPECT_EQ(third.body["error"], "Tu cuenta ya tiene el máximo de 2 ópticas.");
  EXPECT_EQ(hubRun.db->select("SELECT count(*) AS n FROM opticas")[0]["n"], 2);
  // Another account has its own count.
  http.createOptica(http.signIn("beto@luna.pe"), "Luna");
}

}  // namespace
}  // namespace zelmora::hub

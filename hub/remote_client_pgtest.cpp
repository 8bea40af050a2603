// The program's own remote backend (api/remote) against the real service instead of the
// test stand-in: sign-in, set-up of an óptica, its branches, tenancy refusals as the
// client sees them, and sign-out.
#include <gtest/gtest.h>
#include <httplib.h>

#include "api/client_keys.h"
#include "api/offline.h"
#include "api/remote/remote_backend.h"
#include "domain/errors.h"
#include "hub/pgtest/running_hub.h"
#include "storage/client_store.h"

namespace zelmora::hub {
namespace {

using storage::Json;

class RemoteAgainstHub : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
    api::setOffline(false);
  }
  api::remote::RemoteBackend& backend(storage::ClientStore& store) {
    backends.push_back(std::make_unique<api::remote::RemoteBackend>(hubRun.url(), store));
    return *backends.back();
  }
  static int statusOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const domain::ApiError& e) {
      return e.status();
    }
    return 0;
  }

  pgtest::RunningHub hubRun;
  std::vector<std::unique_ptr<api::remote::RemoteBackend>> backends;
};

TEST_F(RemoteAgainstHub, SignInSetUpBranchesAndSignOut) {
  auto store = storage::ClientStore::inMemory();
  auto& remote = backend(*store);
  const Json answer = remote.call("login", Json::array({"ana@sol.pe", pgtest::kTestPassword}), {});
  EXPECT_FALSE(answer.contains("token"));  // kept by the backend, never shown to the page
  ASSERT_TRUE(store->get(api::kKeySession).has_value());
  EXPECT_EQ(remote.call("hasSetup", Json::array(), {}), false);

  const Json sucursal = remote.call(
      "completeSetup", Json::array({{{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Centro"}, {"withDemo", false}}}),
      {});
  EXPECT_EQ(sucursal["nombre"], "Centro");
  EXPECT_EQ(store->get(api::kKeyActiveSucursal), sucursal["id"].get<std::string>());
  EXPECT_EQ(remote.call("hasSetup", Json::array(), {}), true);
  EXPECT_EQ(remote.call("getOpticaNombre", Json::array(), {}), "Óptica Sol");
  EXPECT_EQ(remote.call("getOpticaEmail", Json::array(), {}), "ana@sol.pe");
  const Json branches = remote.call("listSucursales", Json::array(), {});
  ASSERT_EQ(branches.size(), 1u);
  EXPECT_EQ(remote.call("resolveActiveSucursal", Json::array(), {})["id"], sucursal["id"]);

  // Business operations pass the session and tenancy checks and run on the óptica.
  EXPECT_FALSE(remote.call("listCategories", Json::array(), {}).empty());

  // The client ignores a failed logout, so check the service really ended the session.
  const std::string token = *store->get(api::kKeySession);
  remote.call("logout", Json::array(), {});
  EXPECT_FALSE(store->get(api::kKeySession).has_value());
  httplib::Client direct("127.0.0.1", hubRun.server->port());
  auto me = direct.Get("/me", httplib::Headers{{"Authorization", "Bearer " + token}});
  ASSERT_TRUE(me);
  EXPECT_EQ(me->status, 401);
  EXPECT_EQ(statusOf([&] { remote.call("getMe", Json::array(), {}); }), 401);
}

TEST_F(RemoteAgainstHub, AnotherAccountCannotSelectTheOptica) {
  auto anaStore = storage::ClientStore::inMemory();
  auto& ana = backend(*anaStore);
  ana.call("login", Json::array({"ana@sol.pe", pgtest::kTestPassword}), {});
  ana.call("completeSetup",
           Json::array({{{"opticaNombre", "Óptica Sol"}, {"sucursalNombre", "Centro"}, {"withDemo", false}}}), {});
  const std::string solId = *anaStore->get(api::kKeyActiveOptica);

  auto betoStore = storage::ClientStore::inMemory();
  auto& beto = backend(*betoStore);
  beto.call("login", Json::array({"beto@luna.pe", pgtest::kTestPassword}), {});
  EXPECT_EQ(beto.call("listOpticas", Json::array(), {}), Json::array());
  EXPECT_EQ(statusOf([&] { beto.call("selectOptica", Json::array({solId}), {}); }), 403);
  // Even with the other óptica's id stored by hand, every request is refused.
  betoStore->set(api::kKeyActiveOptica, solId);
  EXPECT_EQ(statusOf([&] { beto.call("listSucursales", Json::array(), {}); }), 403);
  EXPECT_EQ(statusOf([&] { beto.call("getMe", Json::array(), {}); }), 0);  // its own data still answers
}

}  // namespace
}  // namespace zelmora::hub

// The remote half of the boot decision, through the real facade (host operation
// `boot.decide`) with the remote client built by the program's factory.
#include <gtest/gtest.h>

#include "api/facade.h"
#include "api/remote/testing/remote_fixture.h"
#include "domain/clock.h"
#include "storage/testing/shop_fixture.h"

namespace zelmora::api::remote {
namespace {

// Checks which start `boot.decide` picks (login, setup, picker or app) from what the client store
// holds and how the service answers. A test first fills the store and scripts the service, then
// `decide` runs a new facade over both and returns the answer's "data". Tests without a connection
// rely on the cached reads that `sendRequest` falls back to after a transport failure.
const Json kTwo =
    Json::parse(R"({"opticas":[{"id":"op-a","require_pin":0},{"id":"op-b","require_pin":1}]})");
const Json kOne =
    Json::parse(R"({"opticas":[{"id":"op-a","require_pin":1}],"needsPinSetup":false})");

// Members are built in declaration order and destroyed in reverse: `dir` must precede the database
// created in it, and `database` and `clock` must precede `local`, which is built from them.
class RemoteBootTest : public testing::RemoteTest {
 protected:
  RemoteBootTest()
      : database(storage::testing::freshShopDatabase(dir)),
        clock(1773154800000),
        local(*database, *store, clock) {}

  // The facade lives for this one call, so only `store` carries state from it to the checks. The
  // slash added to the URL has to be gone before `RemoteClient` is built, because that class
  // requires a base without one.
  Json decide(const std::string& url) {
    FacadeOptions options;
    options.remoteUrl = url + "/";
    options.makeRemote = remoteBackendFactory(*store, testing::shortTimeouts());
    Facade facade(local, *store, std::move(options));
    Json answer = Json::parse(facade.answer("boot.decide", "{}"));
    EXPECT_TRUE(answer.contains("data")) << answer.dump();
    remote = facade.isRemoteBackend();
    return answer["data"];
  }

  storage::testing::TempDir dir;
  std::unique_ptr<storage::Database> database;
  domain::FixedClock clock;
  services::Local local;
  bool remote = false;
};

TEST_F(RemoteBootTest, NoTokenMeansLoginWithoutAnyRequest) {
  Json d = decide(service.url());
  EXPECT_EQ(d["kind"], "login");
  EXPECT_TRUE(d["remote"].get<bool>());
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(RemoteBootTest, ForceLocalFlagKeepsTheLocalBackend) {
  store->set(kKeyForceLocal, "1");
  store->set(kKeySession, "tok");
  Json d = decide(service.url());
  EXPECT_EQ(d["kind"], "setup");  // the local shop database has no branch yet
  EXPECT_FALSE(d["remote"].get<bool>());
  EXPECT_EQ(service.count(), 0u);
}

TEST_F(RemoteBootTest, TwoOpticasAndNoneStoredShowThePicker) {
  store->set(kKeySession, "tok");
  // This body wraps the record in "data" while other tests send it bare; `sendRequest` unwraps the
  // first form, so both reach the decision alike.
  service.answerJson("GET", "/me", 200, {{"data", kTwo}});
  Json d = decide(service.url());
  EXPECT_EQ(d["kind"], "picker");
  EXPECT_EQ(d["me"]["opticas"].size(), 2u);
  EXPECT_EQ(service.last().header("Authorization"), "Bearer tok");
  EXPECT_FALSE(store->get(kKeyActiveOptica));
}

TEST_F(RemoteBootTest, AStoredOpticaAmongSeveralIsSelectedWithItsFirstBranch) {
  store->set(kKeySession, "tok");
  store->set(kKeyActiveOptica, "op-b");
  // `su-old` is not among the branches answered below, so it must give way to the first of them,
  // `su-b1`.
  store->set(kKeyActiveSucursal, "su-old");
  service.answerJson("GET", "/me", 200, kTwo);
  service.answerJson("GET", "/sucursales", 200, {{{"id", "su-b1"}}, {{"id", "su-b2"}}});
  Json d = decide(service.url());
  EXPECT_EQ(d["kind"], "app");
  EXPECT_EQ(store->get(kKeyActiveSucursal), std::optional<std::string>("su-b1"));
}

TEST_F(RemoteBootTest, ASingleOpticaIsSelectedAndStored) {
  store->set(kKeySession, "tok");
  service.answerJson("GET", "/me", 200, kOne);
  service.answerJson("GET", "/sucursales", 200, {{{"id", "su-1"}}});
  Json d = decide(service.url());
  EXPECT_EQ(d["kind"], "app");
  EXPECT_TRUE(d["requirePin"].get<bool>());
  EXPECT_EQ(store->get(kKeyActiveOptica), std::optional<std::string>("op-a"));
  EXPECT_EQ(store->get(kKeyActiveSucursal), std::optional<std::string>("su-1"));
  EXPECT_FALSE(d["offline"].get<bool>());
}

TEST_F(RemoteBootTest, RejectedTokenMeansLoginAndTheTokenStays) {
  store->set(kKeySession, "tok-viejo");
  // A 401 is an answer, not a transport failure, so `sendRequest` throws ApiError without trying
  // the cache.
  service.answer("GET", "/me", 401, R"({"error":"Sesión vencida"})");
  Json d = decide(service.url());
  EXPECT_EQ(d["kind"], "login");
  EXPECT_EQ(store->get(kKeySession), std::optional<std::string>("tok-viejo"));
}

TEST_F(RemoteBootTest, NoConnectionWithCachedMeAndStoredOpticaStartsOffline) {
  store->set(kKeySession, "tok");
  store->set(kKeyActiveOptica, "op-a");
  // Cache entries hold the bare payload, without the "data" envelope, because `fromCache` returns
  // the parsed text as it is.
  store->set(std::string(kKeyCachePrefix) + "me", kOne.dump());
  store->set(std::string(kKeyCachePrefix) + "sucursales:op-a", R"([{"id":"su-1"}])");
  Json d = decide(testing::closedPortUrl());
  EXPECT_EQ(d["kind"], "app");
  EXPECT_TRUE(d["offline"].get<bool>());
  EXPECT_TRUE(isOffline());
}

TEST_F(RemoteBootTest, NoConnectionAndNothingKnownMeansLogin) {
  store->set(kKeySession, "tok");
  Json d = decide(testing::closedPortUrl());
  EXPECT_EQ(d["kind"], "login");
}

TEST_F(RemoteBootTest, AServiceThatHangsEndsTheDecisionInsteadOfStickingIt) {
  store->set(kKeySession, "tok");
  // No `me` is cached here, so this stored id is what separates the result from the login in the
  // test above.
  store->set(kKeyActiveOptica, "op-a");
  service.hang("GET", "/me");
  Json d = decide(service.url());
  EXPECT_EQ(d["kind"], "app");
  EXPECT_TRUE(d["offline"].get<bool>());
}

TEST_F(RemoteBootTest, AnInsecureAddressIsRefusedWithItsReason) {
  store->set(kKeySession, "tok");
  FacadeOptions options;
  options.remoteUrl = "http://servicio.example";
  options.makeRemote = remoteBackendFactory(*store);
  // Built here and not through `decide`, which expects "data", while this answer carries an error.
  Facade facade(local, *store, std::move(options));
  Json answer = Json::parse(facade.answer("boot.decide", "{}"));
  ASSERT_TRUE(answer.contains("error")) << answer.dump();
  EXPECT_EQ(answer["error"]["message"], kDireccionNoSegura);
}

}  // namespace
}  // namespace zelmora::api::remote

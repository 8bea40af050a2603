// The native program's dispatcher with a remote base URL: service calls run on the
// remote pool, so the database worker keeps answering while the service is slow.
#include "api/remote/remote_routing.h"

#include <gtest/gtest.h>

#include <future>

#include "api/core_dispatcher.h"
#include "api/remote/testing/remote_fixture.h"
#include "storage/testing/shop_fixture.h"

namespace zelmora::api::remote {
namespace {

class RoutingTest : public testing::RemoteTest {
 protected:
  RoutingTest() {
    auto fileStore = storage::ClientStore::openFile(dir.path());
    fileStore->set(kKeySession, "tok");
    fileStore->set(kKeyActiveOptica, "op-a");
    auto selection = std::make_shared<RemoteSelection>();
    FacadeOptions options;
    options.remoteUrl = service.url();
    options.makeRemote = routedRemoteFactory(*fileStore, selection, testing::shortTimeouts());
    auto local = std::make_unique<CoreDispatcher>(
        storage::testing::freshShopDatabase(dir), std::move(fileStore),
        std::make_unique<domain::FixedClock>(1773154800000), std::move(options));
    dispatcher = std::make_unique<RoutingDispatcher>(std::move(local), selection);
  }
  Json call(const std::string& name, const std::string& body = "{}") {
    return Json::parse(dispatcher->handle(name, body));
  }

  storage::testing::TempDir dir;
  std::unique_ptr<Dispatcher> dispatcher;
};

TEST_F(RoutingTest, ServiceCallsCarryTheirFlagsAndLeaveTheWorkerFree) {
  service.answerJson("GET", "/me", 200, Json::parse(R"({"opticas":[{"id":"op-a"}]})"));
  service.answerJson("GET", "/sucursales", 200, Json::parse(R"([{"id":"su-1"}])"));
  ASSERT_EQ(call("boot.decide")["data"]["kind"], "app");

  service.answerJson("GET", "/marcas", 200, {{"data", Json::array()}});
  Json answer = call("listMarcas", R"({"ctx":{"elevationToken":"e1"}})");
  EXPECT_EQ(answer["data"], Json::array());
  EXPECT_EQ(answer["offline"], false);
  EXPECT_EQ(answer["elevationRefreshed"], true);
  EXPECT_EQ(service.last().header("X-Elevation-Token"), "e1");

  // A call to a service that does not answer is in flight; the worker still answers
  // the page's store reads at once, before the slow call gives up.
  service.hang("GET", "/proveedores");
  std::promise<std::string> slow;
  auto slowAnswer = slow.get_future();
  dispatcher->handleAsync("listProveedores", "{}",
                          [&](std::string a) { slow.set_value(std::move(a)); });
  Json stored = call("store.get", R"({"args":["active_optica_id"]})");
  EXPECT_EQ(stored["data"], "op-a");
  EXPECT_EQ(slowAnswer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  Json failed = Json::parse(slowAnswer.get());
  EXPECT_EQ(failed["error"]["message"], kServicioSinRespuesta);

  // Unknown names and bad bodies are error answers, as from the facade.
  EXPECT_EQ(call("borrarTodo")["error"]["status"], 404);
  EXPECT_EQ(call("listMarcas", "{no json")["error"]["status"], 400);

  // Back to the local backend: operations go to the worker again.
  call("backend.useLocal");
  EXPECT_EQ(call("hasSetup")["data"], false);
}

}  // namespace
}  // namespace zelmora::api::remote

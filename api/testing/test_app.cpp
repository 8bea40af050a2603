/*
 * Runs a real dispatcher over a fresh shop database and a file-backed client store in one
 * temporary directory, with a fixed clock so times are repeatable. Requests go through as JSON
 * text: `call` wraps args and ctx in the envelope, and `data` unwraps the answer. The shop set-up
 * and staff helpers are built on `data`, so a refused step is reported where it happens.
 */
#include "api/testing/test_app.h"

#include <gtest/gtest.h>

#include "storage/database.h"
#include "storage/testing/shop_fixture.h"

namespace zelmora::api::testing {

TestApp::TestApp(FacadeOptions options) {
  auto database = storage::testing::freshShopDatabase(dir_);
  auto store = storage::ClientStore::openFile(dir_.path());
  dispatcher_ = std::make_unique<CoreDispatcher>(std::move(database), std::move(store),
                                                  std::make_unique<domain::FixedClock>(kTestNowMs),
                                                  std::move(options));
}

TestApp::~TestApp() = default;

Json TestApp::call(const std::string& name, Json args, Json ctx) {
  Json body = Json::object();
  body["args"] = std::move(args);
  body["ctx"] = std::move(ctx);
  return Json::parse(dispatcher_->handle(name, body.dump()));
}

std::string TestApp::raw(const std::string& name, const std::string& body) {
  // The body is passed on untouched, so a test can send malformed JSON.
  return dispatcher_->handle(name, body);
}

Json TestApp::data(const std::string& name, Json args, Json ctx) {
  Json answer = call(name, std::move(args), std::move(ctx));
  // EXPECT records the failure without stopping the test, so the caller then goes on with a null
  // Json.
  EXPECT_TRUE(answer.contains("data")) << name << " -> " << answer.dump();
  return answer.value("data", Json());
}

void TestApp::setUpShop() {
  data("boot.decide");
  Json request = {{"opticaNombre", "Óptica Prueba"}, {"sucursalNombre", "Central"},
                  {"withDemo", false}};
  data("completeSetup", Json::array({request}));
}

std::string TestApp::addStaff(const std::string& role, const std::string& nombre,
                              const std::string& pin) {
  Json input = {{"nombre", nombre}, {"apellido", "Prueba"}, {"role", role}};
  input["pin"] = pin;
  Json staff = data("createStaff", Json::array({input}));
  return staff.value("id", std::string());
}

Json actor(const std::string& id, const std::string& pin, const std::string& token) {
  Json ctx = Json::object();
  ctx["actorId"] = id;
  // An empty PIN or token leaves its key out altogether instead of sending an empty string.
  if (!pin.empty()) ctx["actorPin"] = pin;
  if (!token.empty()) ctx["elevationToken"] = token;
  return ctx;
}

}  // namespace zelmora::api::testing

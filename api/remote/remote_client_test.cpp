// sendRequest through the backend's operations against the stand-in service: answer
// envelope, offline cache, offline indicator, headers and the elevation mark.
#include "api/remote/remote_client.h"

#include <gtest/gtest.h>

#include "api/remote/testing/remote_fixture.h"
#include "domain/errors.h"

namespace zelmora::api::remote {
namespace {

using testing::RemoteTest;

// Drives `sendRequest` through named backend operations and checks both ends: the request the
// service received, and the value, cache entry or error left behind. A test signs in to fill the
// store, scripts an answer for a method and path, then makes the call. The client reads its
// headers from the store at each request, so a change to the store shows in the next call. The
// offline indicator and the elevation mark outlive a single call, which makes the order of calls
// inside a test part of what it checks.
const Json kMe = Json::parse(R"({"user":{"id":"u1"},"opticas":[{"id":"op-1","require_pin":0}],
                                 "activeOpticaId":"op-1"})");

class SendRequestTest : public RemoteTest {};

TEST_F(SendRequestTest, EnvelopeDataOrWholeBodyNullAndUnreadable) {
  signIn();
  struct Case {
    std::string body;
    Json expected;
  };
  // The "data" key counts even when its value is null: `{"data":null}` gives null, not the whole
  // object. A body without that key comes back whole, and one that does not parse, such as the
  // HTML or the empty text, becomes `{}`.
  const std::vector<Case> cases = {
      {R"({"data":[{"id":"c1"}]})", Json::parse(R"([{"id":"c1"}])")},
      {R"({"data":null})", Json()},
      {R"([{"id":"c2"}])", Json::parse(R"([{"id":"c2"}])")},
      {R"({"id":"c3","nombre":"X"})", Json::parse(R"({"id":"c3","nombre":"X"})")},
      {"<html>proxy</html>", Json::object()},
      {"", Json::object()},
  };
  for (const auto& c : cases) {
    service.answer("GET", "/categories", 200, c.body);
    EXPECT_EQ(call("listCategories"), c.expected) << c.body;
    // Whatever the payload, it is what the offline copy keeps.
    EXPECT_EQ(Json::parse(*cached("categories")), c.expected) << c.body;
  }
}

TEST_F(SendRequestTest, ErrorsCarryTheStatusAndTheServiceTextOrTheStatusText) {
  signIn();
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // The service's text is used only when the body is an object whose "error" is a non-empty
  // string. The 404 has another key, the 500 no body, the 409 an empty text and the 400 an array,
  // so those four fall back to the status text.
  const std::vector<Case> cases = {
      {403, R"({"error":"No tienes permiso"})", "No tienes permiso"},
      {404, R"({"message":"otra cosa"})", "Not Found"},
      {500, "", "Internal Server Error"},
      {409, R"({"error":""})", "Conflict"},
      {400, R"(["error"])", "Bad Request"},
  };
  for (const auto& c : cases) {
    service.answer("POST", "/marcas", c.status, c.body);
    // Caught by hand because both the status and the text are checked; ADD_FAILURE reports a call
    // that did not throw and lets the remaining cases run.
    try {
      call("createMarca", Json::array({"Ray"}));
      ADD_FAILURE() << c.status;
    } catch (const domain::ApiError& e) {
      EXPECT_EQ(e.status(), c.status);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(SendRequestTest, WritesClearTheCacheOnlyWhenAnsweredWithABody) {
  signIn();
  service.answerJson("GET", "/marcas", 200, {{"data", Json::array({{{"id", "m1"}}})}});
  service.answerJson("GET", "/me", 200, kMe);
  call("listMarcas");
  call("getMe");
  // Without these two entries the later checks for an empty cache would pass without proving
  // anything.
  ASSERT_TRUE(cached("marcas"));
  ASSERT_TRUE(cached("me"));

  // 204: nothing happens to the cache.
  service.answer("DELETE", "/marcas/m1", 204, "");
  // `sendRequest` returns on 204 before it reaches the code that clears the cache, and the missing
  // payload arrives here as null.
  EXPECT_TRUE(call("deleteMarca", Json::array({"m1"})).is_null());
  EXPECT_TRUE(cached("marcas"));
  EXPECT_TRUE(cached("me"));

  // A refusal is no change either.
  service.answer("PATCH", "/marcas/m1", 400, R"({"error":"Nombre requerido"})");
  // The ApiError is thrown ahead of the clearing step, so a refused write leaves the offline
  // copies in place.
  EXPECT_THROW(call("updateMarca", Json::array({"m1", {{"nombre", ""}}})), domain::ApiError);
  EXPECT_TRUE(cached("marcas"));

  // A PATCH answered with a body empties every offline entry.
  service.answerJson("PATCH", "/marcas/m1", 200, {{"data", {{"id", "m1"}, {"nombre", "B"}}}});
  EXPECT_EQ(call("updateMarca", Json::array({"m1", {{"nombre", "B"}}}))["nombre"], "B");
  // Clearing goes by key prefix, not by the resource written: a change to a marca drops the cached
  // `me` as well.
  EXPECT_TRUE(store->keysWithPrefix(kKeyCachePrefix).empty());
  // The first argument goes into the path, so the body holds just the changed fields.
  EXPECT_EQ(service.last().body, R"({"nombre":"B"})");

  // A GET without a cache key stores nothing.
  service.answerJson("GET", "/categories/c1", 200, {{"id", "c1"}});
  call("getCategory", Json::array({"c1"}));
  EXPECT_TRUE(store->keysWithPrefix(kKeyCachePrefix).empty());
}

TEST_F(SendRequestTest, OfflineReadsComeFromTheCacheAndTheNextSuccessEndsOffline) {
  signIn();
  service.answerJson("GET", "/me", 200, {{"data", kMe}});
  EXPECT_EQ(call("getMe"), kMe);

  // The same client against an address where nothing listens.
  RemoteBackend offline(testing::closedPortUrl(), *store, testing::shortTimeouts());
  std::vector<bool> seen;
  // The callback gets the current value on subscribing, which is the leading false in `seen`; the
  // cached read then adds true and the 204 adds the last false.
  Unsubscribe unsubscribe = subscribeOffline([&](bool value) { seen.push_back(value); });
  EXPECT_EQ(offline.call("getMe", Json::array(), {}), kMe);
  EXPECT_TRUE(isOffline());

  // Nothing cached for this read, and writes never fall back: the transport error.
  EXPECT_THROW(offline.call("listMarcas", Json::array(), {}), TransportError);
  EXPECT_THROW(offline.call("createMarca", Json::array({"X"}), {}), TransportError);
  EXPECT_TRUE(isOffline());
  EXPECT_TRUE(cached("me"));  // a failed write clears nothing

  // An error answer leaves the indicator as it is; a success (a 204 too) ends it.
  service.answer("GET", "/marcas", 500, "");
  EXPECT_THROW(call("listMarcas"), domain::ApiError);
  EXPECT_TRUE(isOffline());
  service.answer("POST", "/auth/bloquear", 204, "");
  call("bloquear");
  EXPECT_FALSE(isOffline());
  // The callback refers to the local `seen`, so it must be detached before the test returns.
  unsubscribe();
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST_F(SendRequestTest, UnreadableCacheEntryIsNoOfflineAnswer) {
  // The text is present but is not JSON, so `fromCache` gives none and the transport error goes on
  // to the caller. The indicator is switched on only after a usable entry is found, so it stays
  // off.
  store->set(std::string(kKeyCachePrefix) + "me", "{roto");
  RemoteBackend offline(testing::closedPortUrl(), *store, testing::shortTimeouts());
  EXPECT_THROW(offline.call("getMe", Json::array(), {}), TransportError);
  EXPECT_FALSE(isOffline());
}

TEST_F(SendRequestTest, SessionHeadersFollowTheStore) {
  service.answerJson("GET", "/marcas", 200, Json::array());
  // Made before `signIn`, so the store has no token, óptica or branch to send; with no body there
  // is no Content-Type either.
  call("listMarcas");
  auto bare = service.last();
  EXPECT_EQ(bare.header("Accept"), "application/json");
  for (const char* absent : {"Authorization", "X-Optica-Id", "X-Sucursal-Id", "X-Actor-Id",
                             "X-Actor-Pin", "X-Elevation-Token", "Content-Type"})
    EXPECT_FALSE(bare.has(absent)) << absent;

  // The same client picks up the new values without being rebuilt, since `headersFor` reads the
  // store anew for each request.
  signIn("op-9", "su-3");
  service.answerJson("POST", "/marcas", 200, {{"id", "m"}});
  call("createMarca", Json::array({"Oakley"}));
  auto full = service.last();
  EXPECT_EQ(full.header("Authorization"), "Bearer tok-123");
  EXPECT_EQ(full.header("X-Optica-Id"), "op-9");
  EXPECT_EQ(full.header("X-Sucursal-Id"), "su-3");
  EXPECT_EQ(full.header("Content-Type"), "application/json");
  EXPECT_EQ(full.body, R"({"nombre":"Oakley"})");
}

// The key names one user action: it goes with writes, where a repeat must not apply
// twice, and never with reads.
TEST_F(SendRequestTest, IdempotencyKeyGoesWithWritesOnly) {
  signIn("op-9", "su-3");
  CallContext keyed;
  keyed.idempotencyKey = "accion-7:0";
  service.answerJson("GET", "/marcas", 200, Json::array());
  // The context holds a key here, so its absence from the request comes from the method being GET.
  call("listMarcas", Json::array(), keyed);
  EXPECT_FALSE(service.last().has("Idempotency-Key"));

  service.answerJson("POST", "/marcas", 200, {{"id", "m"}});
  call("createMarca", Json::array({"Oakley"}), keyed);
  EXPECT_EQ(service.last().header("Idempotency-Key"), "accion-7:0");
  // The same write without a key in the context sends no header: the client does not make up a key
  // of its own.
  call("createMarca", Json::array({"Oakley"}));
  EXPECT_FALSE(service.last().has("Idempotency-Key"));
}

// The actor headers in both PIN modes. The PIN mode is the active óptica's
// `require_pin` in the last `me` answer.
TEST_F(SendRequestTest, ActorHeadersFollowThePinRules) {
  signIn("op-1");
  // The fallback actor: it is sent only when the context gives no usable actor and no PIN is
  // required.
  store->set(std::string(kKeyCurrentStaffPrefix) + "op-1", "staff-current");
  service.answerJson("GET", "/marcas", 200, Json::array());
  struct Case {
    bool pinRequired;
    CallContext ctx;
    std::string actorId;  // "" = no header
    std::string actorPin;
  };
  // An empty PIN counts as no PIN. With the PIN required, "s-2" with "" sends neither header, and
  // the stored "staff-current" is not used in its place. With it not required, the same context
  // sends the id alone.
  const std::vector<Case> cases = {
      {false, {}, "staff-current", ""},
      {false, {std::string("s-2"), std::nullopt, std::nullopt}, "s-2", ""},
      {false, {std::string("s-2"), std::string("1234"), std::nullopt}, "s-2", "1234"},
      {false, {std::string("s-2"), std::string(""), std::nullopt}, "s-2", ""},
      {true, {}, "", ""},
      {true, {std::string("s-2"), std::nullopt, std::nullopt}, "", ""},
      {true, {std::string("s-2"), std::string(""), std::nullopt}, "", ""},
      {true, {std::string("s-2"), std::string("4321"), std::nullopt}, "s-2", "4321"},
  };
  for (const auto& c : cases) {
    Json me = kMe;
    me["opticas"][0]["require_pin"] = c.pinRequired ? 1 : 0;
    service.answerJson("GET", "/me", 200, me);
    // Has to run before `listMarcas`: the PIN mode comes from the last `me` answer, so without
    // this call the case would run under the mode of the one before.
    call("getMe");
    call("listMarcas", Json::array(), c.ctx);
    auto sent = service.last();
    std::string label = std::string(c.pinRequired ? "pin " : "sin pin ") +
                        c.ctx.actorId.value_or("-") + "/" + c.ctx.actorPin.value_or("-");
    // `header` gives "" for a missing header too, so `has` is needed to tell a header that was not
    // sent from one sent empty.
    EXPECT_EQ(sent.has("X-Actor-Id"), !c.actorId.empty()) << label;
    EXPECT_EQ(sent.header("X-Actor-Id"), c.actorId) << label;
    EXPECT_EQ(sent.has("X-Actor-Pin"), !c.actorPin.empty()) << label;
    EXPECT_EQ(sent.header("X-Actor-Pin"), c.actorPin) << label;
  }
}

TEST_F(SendRequestTest, PinModeAfterARestartComesFromTheCachedMe) {
  Json me = kMe;
  me["opticas"][0]["require_pin"] = 1;
  // No `getMe` is made in this test, so this entry is the only place the required PIN can come
  // from.
  store->set(std::string(kKeyCachePrefix) + "me", me.dump());
  signIn("op-1");
  // With a staff member stored, a missing X-Actor-Id below shows that the PIN mode held it back,
  // not that there was nobody to send.
  store->set(std::string(kKeyCurrentStaffPrefix) + "op-1", "staff-current");
  service.answerJson("GET", "/marcas", 200, Json::array());
  call("listMarcas");
  EXPECT_FALSE(service.last().has("X-Actor-Id"));
}

TEST_F(SendRequestTest, HeldElevationIsRefreshedBySuccessfulAnswersWithABody) {
  signIn();
  // The fields in order are actor, PIN and elevation token; only the token is set.
  CallContext elevated{std::nullopt, std::nullopt, std::string("elev-1")};
  service.answerJson("GET", "/marcas", 200, Json::array());
  service.answer("POST", "/auth/bloquear", 204, "");
  service.answer("GET", "/proveedores", 403, R"({"error":"Requiere PIN de dueño"})");

  call("listMarcas", Json::array(), elevated);
  EXPECT_EQ(service.last().header("X-Elevation-Token"), "elev-1");
  EXPECT_TRUE(backend().takeElevationRefreshed());
  // Reading the mark clears it, so a second read with no call between them gives false.
  EXPECT_FALSE(backend().takeElevationRefreshed());  // once

  call("bloquear", Json::array(), elevated);  // 204
  // A 204 returns before the mark is set, even though the context held a token.
  EXPECT_FALSE(backend().takeElevationRefreshed());
  EXPECT_THROW(call("listProveedores", Json::array(), elevated), domain::ApiError);
  // The 403 throws before the mark is set, and each request starts by resetting it, so no earlier
  // success can show through.
  EXPECT_FALSE(backend().takeElevationRefreshed());
  call("listMarcas");  // no token held
  EXPECT_FALSE(backend().takeElevationRefreshed());
}

}  // namespace
}  // namespace zelmora::api::remote

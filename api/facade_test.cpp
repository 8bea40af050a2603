// Backend selection, forwarding, host operations and the remote half of the boot
// decision, against a scripted remote backend (the real remote client plugs in at the
// same seam).
#include "api/facade.h"

#include <gtest/gtest.h>

#include <memory>

#include "api/offline.h"
#include "domain/errors.h"

namespace zelmora::api {
namespace {

// Drives `Facade`, mostly through its JSON text entry, against a fake remote backend, and checks
// the answers, the calls that backend received and what is left in the store. A test sets `answer`
// to choose the replies; `ScriptedRemote` records each call, and the fixture's factory counts the
// backends built. The script lives outside the backends, so its records outlast a switch that
// destroys one. A test calls `facade(...)` before the fixture's `answer` or `boot`, which use the
// instance held in `facade_`.
struct Script {
  std::vector<std::string> calls;  // "name args" in order
  std::function<Json(const std::string&, const Json&)> answer;
  int built = 0;
  std::string lastUrl;
};

class ScriptedRemote final : public Backend {
 public:
  explicit ScriptedRemote(Script& s) : s_(s) {}
  Json call(std::string_view name, const Json& args, const CallContext&) override {
    // Recorded before replying, so a call whose scripted reply throws is still listed.
    s_.calls.push_back(std::string(name) + " " + args.dump());
    // An empty `answer` throws `std::bad_function_call`, so a test that expects remote calls has
    // to set it first.
    return s_.answer(std::string(name), args);
  }
  // Accepting every name means the facade's unknown-operation refusal cannot come from this
  // backend.
  bool has(std::string_view) const override { return true; }
  bool isRemote() const override { return true; }
  // Constantly true, so `elevationRefreshed` in an answer shows that the call went through this
  // backend.
  bool takeElevationRefreshed() override { return true; }

 private:
  Script& s_;
};

// The PIN switch is a number here, while the boot decision reports a bool: 1 is expected to come
// out as true.
Json optica(const std::string& id, int requirePin = 0) {
  return Json{{"id", id}, {"nombre", "Óptica " + id}, {"require_pin", requirePin}};
}

Json meWith(Json opticas, Json active = Json(), bool needsPin = false) {
  return Json{{"user", {{"id", "u1"}}}, {"opticas", std::move(opticas)},
              {"activeOpticaId", std::move(active)}, {"needsPinSetup", needsPin}};
}

// The offline indicator is not part of the facade under test, so it is reset both before and after
// each test to keep one from affecting the next.
class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override { setOffline(false); }
  void TearDown() override { setOffline(false); }

  // Each call replaces `facade_`, so a reference from an earlier call is no longer valid; the
  // store and the script carry over. The default URL ends in "/" to exercise its removal.
  Facade& facade(const std::string& url = "https://servicio.test/api/") {
    FacadeOptions options;
    options.remoteUrl = url;
    options.makeRemote = [this](const std::string& base) -> std::unique_ptr<Backend> {
      ++script.built;
      script.lastUrl = base;
      return std::make_unique<ScriptedRemote>(script);
    };
    facade_ = std::make_unique<Facade>(local, *store, std::move(options));
    return *facade_;
  }

  Json answer(const std::string& name, const Json& args = Json::array()) {
    return Json::parse(facade_->answer(name, Json{{"args", args}}.dump()));
  }
  Json boot() { return answer("boot.decide")["data"]; }

  // Order matters: `local` is built from the database, store and clock, so they come first, and
  // `facade_` comes last so that it is destroyed before what it borrows.
  std::unique_ptr<storage::Database> db = storage::Database::openInMemory();
  std::unique_ptr<storage::ClientStore> store = storage::ClientStore::inMemory();
  domain::FixedClock clock{0};
  services::Local local{*db, *store, clock};
  Script script;
  std::unique_ptr<Facade> facade_;
};

TEST_F(FacadeTest, RemoteIsSelectedOnlyWithAUrlAndWithoutForceLocal) {
  EXPECT_EQ(facade().remoteBaseUrl(), "https://servicio.test/api");  // one "/" removed
  store->set("optica_force_local", "1");
  EXPECT_EQ(facade_->remoteBaseUrl(), std::nullopt);
  facade_->useRemoteBackend();
  EXPECT_FALSE(facade_->isRemoteBackend());
  // The flag is checked before the factory runs, so no client is even built.
  EXPECT_EQ(script.built, 0);

  // An empty URL never selects the remote backend, whatever the flag says.
  for (const char* flag : {"1", "0"}) {
    store->set("optica_force_local", flag);
    facade("").useRemoteBackend();
    EXPECT_FALSE(facade_->isRemoteBackend());
  }
  store->remove("optica_force_local");
  facade("").useRemoteBackend();
  EXPECT_FALSE(facade_->isRemoteBackend());
  EXPECT_EQ(script.built, 0);
}

TEST_F(FacadeTest, EachCallUsesTheBackendSelectedWhenItStarts) {
  facade();
  script.answer = [](const std::string&, const Json&) { return Json("remoto"); };
  // Local first: login is refused by the local backend.
  Json before = answer("login", Json::array({"a@b.pe", "x"}));
  EXPECT_EQ(before["error"]["message"], "El modo local no usa inicio de sesión");

  EXPECT_EQ(answer("backend.useRemote")["data"], (Json{{"remote", true}, {"offline", false}}));
  Json after = answer("login", Json::array({"a@b.pe", "x"}));
  EXPECT_EQ(after["data"], "remoto");
  EXPECT_EQ(after["elevationRefreshed"], true);
  // Only the second login is listed, which proves that the first never reached the remote backend.
  EXPECT_EQ(script.calls, (std::vector<std::string>{R"(login ["a@b.pe","x"])"}));

  // Each selection builds a fresh client; going local clears the offline indicator.
  answer("backend.useRemote");
  EXPECT_EQ(script.built, 2);
  setOffline(true);
  EXPECT_EQ(answer("backend.useLocal")["data"], (Json{{"remote", false}, {"offline", false}}));
  EXPECT_EQ(answer("login")["error"]["message"], "El modo local no usa inicio de sesión");
}

// Nothing here calls `useRemoteBackend`, yet the decision says remote: boot makes the selection
// itself. No reply is scripted, so the missing token has to be noticed before any request.
TEST_F(FacadeTest, RemoteBootWithoutTokenGoesToLoginWithoutARequest) {
  facade();
  Json d = boot();
  EXPECT_EQ(d["kind"], "login");
  EXPECT_EQ(d["remote"], true);
  EXPECT_TRUE(script.calls.empty());
}

// A stored óptica counts only if the account has it: "b" is selected from a and b, while "z" leads
// to the picker. A single óptica is taken whatever is stored, so with only "a" available a stored
// "z" is replaced by "a". An empty list leads to setup.
TEST_F(FacadeTest, RemoteBootChoosesTheOptica) {
  struct Case {
    const char* title;
    Json opticas;
    const char* stored;  // active_optica_id before, or nullptr
    const char* kind;
    const char* selected;  // expected selectOptica id, or nullptr
    bool requirePin;
  };
  const Case cases[] = {
      {"two, none stored", Json::array({optica("a"), optica("b")}), nullptr, "picker", nullptr,
       false},
      {"two, one stored", Json::array({optica("a"), optica("b", 1)}), "b", "app", "b", true},
      {"two, stored unknown", Json::array({optica("a"), optica("b")}), "z", "picker", nullptr,
       false},
      {"exactly one", Json::array({optica("a", 1)}), nullptr, "app", "a", true},
      {"exactly one, other stored", Json::array({optica("a")}), "z", "app", "a", false},
      {"none", Json::array(), nullptr, "setup", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    store = storage::ClientStore::inMemory();
    script = Script{};
    store->set("optica_session", "tok");
    if (c.stored) store->set("active_optica_id", c.stored);
    Json opticas = c.opticas;
    // Shared between the test and the copies that `std::function` makes of the lambda. It starts
    // as null, so the first `getMe` reports no active óptica, and the one after `selectOptica`
    // reports the chosen id.
    auto selected = std::make_shared<Json>();
    script.answer = [opticas, selected](const std::string& name, const Json& args) -> Json {
      if (name == "getMe") return meWith(opticas, *selected);
      if (name == "selectOptica") *selected = args[0];
      return Json();
    };
    // The fixture's `local` was built with the store just replaced, so each case needs its own
    // services and facade on the new one.
    services::Local fresh{*db, *store, clock};
    FacadeOptions options;
    options.remoteUrl = "https://servicio.test";
    options.makeRemote = [this](const std::string&) -> std::unique_ptr<Backend> {
      return std::make_unique<ScriptedRemote>(script);
    };
    Facade f(fresh, *store, options);
    // An empty body is accepted as a request without arguments.
    Json d = Json::parse(f.answer("boot.decide", ""))["data"];
    EXPECT_EQ(d["kind"], c.kind);
    EXPECT_EQ(d["remote"], true);
    EXPECT_EQ(d["offline"], false);
    if (c.selected) {
      // The exact order is checked: read the account, select, then read again so that the decision
      // reflects the new active óptica.
      EXPECT_EQ(script.calls,
                (std::vector<std::string>{"getMe []", std::string("selectOptica [\"") + c.selected +
                                                          "\"]",
                                          "getMe []"}));
      EXPECT_EQ(store->get("active_optica_id"), c.selected);
      EXPECT_EQ(d["activeOpticaId"], c.selected);
    } else {
      // Without a choice nothing is selected, so a single request is enough, and the decision
      // still carries the account data.
      EXPECT_EQ(script.calls, (std::vector<std::string>{"getMe []"}));
      EXPECT_TRUE(d["me"].is_object());
    }
    EXPECT_EQ(d["requirePin"], c.requirePin);
  }
}

// The first óptica has the switch at 0 and the active one at 1, so `requirePin` would be false if
// it were taken from the wrong entry.
TEST_F(FacadeTest, RemoteBootAnswersPinWhenTheOwnerHasNone) {
  facade();
  store->set("optica_session", "tok");
  script.answer = [](const std::string& name, const Json&) -> Json {
    if (name == "getMe") return meWith(Json::array({optica("a"), optica("b", 1)}), "b", true);
    return Json();
  };
  store->set("active_optica_id", "b");
  Json d = boot();
  EXPECT_EQ(d["kind"], "pin");
  EXPECT_EQ(d["requirePin"], true);  // the active óptica's switch, not the first one's
  EXPECT_EQ(d["activeOpticaId"], "b");
}

// A 401 or 403 leads to login even with an óptica stored. Other failures, whether a 500 or an
// exception without a status, open the app offline if an óptica is stored; with none there is
// nothing to open, so the result is login with the indicator off.
TEST_F(FacadeTest, RemoteBootFailures) {
  struct Case {
    const char* title;
    std::function<void()> fail;
    bool stored;
    const char* kind;
    bool offline;
  };
  const Case cases[] = {
      {"token refused", [] { throw domain::ApiError(401, "Sesión vencida"); }, true, "login", false},
      {"forbidden", [] { throw domain::ApiError(403, "No tienes permiso"); }, true, "login", false},
      {"server failure, óptica stored", [] { throw domain::ApiError(500, "Error"); }, true, "app",
       true},
      {"no connection, óptica stored", [] { throw domain::ServiceError("Sin conexión"); }, true,
       "app", true},
      {"no connection, nothing stored", [] { throw std::runtime_error("red"); }, false, "login",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Set-up runs once per test and not per case, so an offline result from the previous case has
    // to be cleared here.
    setOffline(false);
    facade();
    store->set("optica_session", "tok");
    if (c.stored) {
      store->set("active_optica_id", "a");
    } else {
      // The store is shared by the cases, so the id written by an earlier one would otherwise
      // still be there.
      store->remove("active_optica_id");
    }
    auto fail = c.fail;
    script.answer = [fail](const std::string&, const Json&) -> Json {
      fail();
      return Json();
    };
    Json d = boot();
    EXPECT_EQ(d["kind"], c.kind);
    EXPECT_EQ(d["offline"], c.offline);
    EXPECT_EQ(d["me"], Json());
    EXPECT_EQ(store->get("optica_session"), "tok");  // only the sign-in clears it
  }
}

TEST_F(FacadeTest, HostStoreOperations) {
  facade("");
  EXPECT_EQ(answer("store.get", Json::array({"optica_theme"}))["data"], Json());
  EXPECT_EQ(answer("store.set", Json::array({"optica_theme", "noche"}))["data"], Json());
  EXPECT_EQ(answer("store.get", Json::array({"optica_theme"}))["data"], "noche");
  EXPECT_EQ(answer("store.remove", Json::array({"optica_theme"}))["data"], Json());
  EXPECT_EQ(store->get("optica_theme"), std::nullopt);

  // Written directly to the store because the page operations refuse this key. It stays there
  // until `store.clearSignedInState` below, which gives that check something to remove.
  store->set("optica_session", "secreto");
  Json refused = answer("store.get", Json::array({"optica_session"}));
  EXPECT_EQ(refused["error"],
            (Json{{"kind", "ApiError"}, {"status", 403},
                  {"message", "Clave no permitida: optica_session"}}));
  // A number is refused and not converted to text.
  EXPECT_EQ(answer("store.set", Json::array({"optica_theme", 3}))["error"]["message"],
            "Argumentos inválidos para store.set");
  EXPECT_EQ(answer("store.get", Json::array())["error"]["message"],
            "Argumentos inválidos para store.get");

  // The active branch is kept in memory as well as in the store.
  answer("store.set", Json::array({"active_sucursal_id", "s1"}));
  EXPECT_EQ(local.activeSucursalId, "s1");
  store->set("optica_current_staff:local-optica", "st");
  EXPECT_EQ(answer("store.clearSignedInState")["data"], Json());
  EXPECT_EQ(local.activeSucursalId, std::nullopt);
  EXPECT_EQ(store->get("active_sucursal_id"), std::nullopt);
  EXPECT_EQ(store->get("optica_session"), std::nullopt);
  EXPECT_EQ(store->get("optica_current_staff:local-optica"), std::nullopt);
}

// The names cover both routes: "store.secret" has a dot and falls through `callHost`, while the
// others, including the empty name, are refused because the local backend lacks them. "getme"
// shows that matching is case-sensitive.
TEST_F(FacadeTest, UnknownNamesAreRefused) {
  facade("");
  for (const char* name : {"dropTables", "store.secret", "", "getme"}) {
    Json a = answer(name);
    EXPECT_EQ(a["error"]["kind"], "ApiError") << name;
    EXPECT_EQ(a["error"]["status"], 404) << name;
    EXPECT_EQ(a["error"]["message"], std::string("Operación desconocida: ") + name);
  }
}

}  // namespace
}  // namespace zelmora::api

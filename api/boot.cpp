// Boot decision.
//
// Local boot:  useLocalBackend → initDb → hasSetup (false: setup) → getMe →
//              pin (needsPinSetup) | app. Errors propagate: a shop database that
//              cannot start is shown as a start-up failure, never hidden.
// Remote boot: useRemoteBackend → no session token: login (no request made) →
//              getMe (clears offline) → no óptica: setup → stored óptica among
//              them, or exactly one: selectOptica, store it, getMe again → pin | app;
//              several and none stored: picker.
//              ApiError 401/403 anywhere: login (the token stays until sign-in
//              clears it). Any other failure: an óptica remembered → app offline,
//              else login.
#include "api/boot.h"

#include "api/client_keys.h"
#include "api/facade.h"
#include "api/offline.h"
#include "domain/errors.h"

namespace zelmora::api {
namespace {

struct Decision {
  std::string kind;
  Json me;  // null when none was read
};

Json toAnswer(Facade& facade, const Decision& d) {
  Json answer = Json::object();
  answer["kind"] = d.kind;
  answer["remote"] = facade.isRemoteBackend();
  answer["offline"] = isOffline();
  answer["requirePin"] = d.me.is_object() ? pinRequirementOf(d.me) : false;
  Json active;
  if (d.me.is_object()) {
    auto it = d.me.find("activeOpticaId");
    if (it != d.me.end() && it->is_string()) active = *it;
  }
  if (active.is_null()) {
    try {
      if (auto stored = facade.store().get(kKeyActiveOptica)) active = *stored;
    } catch (const storage::ClientStoreError&) {
      // Only informative here; the page reads the key itself when it needs it.
    }
  }
  answer["activeOpticaId"] = active;
  answer["me"] = d.me;
  return answer;
}

bool needsPinSetup(const Json& me) {
  auto it = me.find("needsPinSetup");
  return it != me.end() && it->is_boolean() && it->get<bool>();
}

Decision afterGetMe(Json me) {
  bool pin = me.is_object() && needsPinSetup(me);
  return Decision{pin ? "pin" : "app", std::move(me)};
}

Decision bootLocal(Facade& facade, const services::CallContext& ctx) {
  facade.useLocalBackend();
  LocalBackend& local = facade.localBackend();
  const Json none = Json::array();
  local.call("initDb", none, ctx);
  Json setup = local.call("hasSetup", none, ctx);
  if (!(setup.is_boolean() && setup.get<bool>())) return Decision{"setup", Json()};
  return afterGetMe(local.call("getMe", none, ctx));
}

std::optional<std::string> storedActiveOptica(storage::ClientStore& store) {
  auto id = store.get(kKeyActiveOptica);
  if (id && id->empty()) return std::nullopt;
  return id;
}

Decision selectAndReread(Facade& facade, Backend& remote, const services::CallContext& ctx,
                         const std::string& opticaId) {
  remote.call("selectOptica", Json::array({opticaId}), ctx);
  facade.store().set(kKeyActiveOptica, opticaId);
  return afterGetMe(remote.call("getMe", Json::array(), ctx));
}

Decision bootRemote(Facade& facade, const services::CallContext& ctx) {
  facade.useRemoteBackend();
  const std::shared_ptr<Backend> selected = facade.selected();  // held for the whole decision
  Backend& remote = *selected;
  auto token = facade.store().get(kKeySession);
  if (!token || token->empty()) return Decision{"login", Json()};
  try {
    Json me = remote.call("getMe", Json::array(), ctx);
    setOffline(false);
    Json opticas = me.is_object() && me.contains("opticas") && me["opticas"].is_array()
                       ? me["opticas"]
                       : Json::array();
    if (opticas.empty()) return Decision{"setup", me};
    auto stored = storedActiveOptica(facade.store());
    if (stored) {
      for (const auto& optica : opticas) {
        if (optica.is_object() && optica.value("id", Json()) == Json(*stored))
          return selectAndReread(facade, remote, ctx, *stored);
      }
    }
    if (opticas.size() == 1 && opticas[0].is_object() && opticas[0].contains("id") &&
        opticas[0]["id"].is_string())
      return selectAndReread(facade, remote, ctx, opticas[0]["id"].get<std::string>());
    return Decision{"picker", me};
  } catch (const domain::ApiError& e) {
    if (e.status() == 401 || e.status() == 403) return Decision{"login", Json()};
  } catch (const std::exception&) {
    // Falls through to the offline rule below.
  }
  bool remembered = false;
  try {
    remembered = storedActiveOptica(facade.store()).has_value();
  } catch (const storage::ClientStoreError&) {
  }
  if (remembered) {
    setOffline(true);
    return Decision{"app", Json()};
  }
  return Decision{"login", Json()};
}

}  // namespace

bool pinRequirementOf(const Json& me) {
  if (!me.is_object()) return false;
  auto list = me.find("opticas");
  if (list == me.end() || !list->is_array() || list->empty()) return false;
  const Json* chosen = &(*list)[0];
  auto active = me.find("activeOpticaId");
  if (active != me.end() && active->is_string()) {
    for (const auto& optica : *list) {
      if (optica.is_object() && optica.value("id", Json()) == *active) {
        chosen = &optica;
        break;
      }
    }
  }
  if (!chosen->is_object()) return false;
  auto flag = chosen->find("require_pin");
  if (flag == chosen->end()) return false;
  if (flag->is_boolean()) return flag->get<bool>();
  if (flag->is_number()) return flag->get<double>() != 0;
  return false;
}

Json decideBoot(Facade& facade, const services::CallContext& ctx) {
  Decision d = facade.remoteBaseUrl() ? bootRemote(facade, ctx) : bootLocal(facade, ctx);
  return toAnswer(facade, d);
}

}  // namespace zelmora::api

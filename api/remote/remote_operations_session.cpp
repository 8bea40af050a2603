// Session and shop operations of the remote backend: sign-in and sign-out, the óptica
// and branch choice (stored so the next request already carries them), settings.
#include "api/client_keys.h"
#include "api/remote/remote_operations.h"
#include "domain/errors.h"

namespace zelmora::api::remote {
namespace {

using namespace ops;

// Signs in and out, keeps the active óptica and branch in the client's store, and sends the
// settings to the current óptica. Whether a setup exists, the list of ópticas and the shop texts
// are all read from the answer of getMe through the small helpers here. Order matters around the
// store: login empties it before its request and fills it from the answer, selectOptica writes the
// new choice before its request and takes it back on failure, and resolveActiveSucursal settles
// which branch is active.
Json opticasOf(const Json& me) {
  Json list = field(me, "opticas");
  return list.is_array() ? list : Json::array();
}

// The óptica whose id is `activeOpticaId`, else the first; null when none.
Json activeOptica(const Json& me) {
  Json list = opticasOf(me);
  if (list.empty()) return Json();
  Json active = field(me, "activeOpticaId");
  // The is_string test matters because field gives null for a missing id: without it, a null
  // activeOpticaId would match the first óptica that has no id. With ids "a" and "b", active "b"
  // picks the second and an unknown "z" falls back to "a".
  for (const auto& optica : list)
    if (active.is_string() && field(optica, "id") == active) return optica;
  return list[0];
}

// The fallback is used when there is no óptica or the field is not text. A text that is present
// but empty is returned as it is, so an empty name does not turn into the default one.
Json opticaText(RemoteBackend& b, const CallContext& ctx, const char* key, const char* fallback) {
  Json value = field(activeOptica(b.getMe(ctx)), key);
  return value.is_string() ? value : Json(fallback);
}

// The handler keeps op and key as bare pointers, so they must outlive the table. The string
// literals passed below do; the c_str() of a temporary would not.
RemoteBackend::Handler patchCurrent(const char* op, const char* key, bool flag) {
  return [op, key, flag](RemoteBackend& b, const Json& args, const CallContext& ctx) -> Json {
    Json value;
    if (flag) {
      // Flags travel as the numbers 1 and 0, not as true and false.
      value = argumentAt<bool>(args, 0, op) ? 1 : 0;
    } else {
      value = argumentAt<std::string>(args, 0, op);
    }
    // The patch holds a single key, so changing one setting does not send the others. An empty
    // text is sent too, which lets a caller blank a field.
    Json patch = Json::object();
    patch[key] = value;
    b.send("PATCH", "/opticas/current", patch, std::nullopt, ctx);
    return Json();
  };
}

// A null, non-text or empty value leaves the stored one alone: this can set or replace a key but
// not clear it. Code that needs the old value gone must remove it first, as login does.
void storeIfText(storage::ClientStore& store, const char* key, const Json& value) {
  if (value.is_string() && !value.get<std::string>().empty())
    store.set(key, value.get<std::string>());
}

Json listSucursales(RemoteBackend& b, const CallContext& ctx) {
  return payloadOrNull(b.send("GET", "/sucursales", std::nullopt, std::string("sucursales"), ctx));
}

// Shared by the createOptica operation, which only returns the answer, and completeSetup, which
// also stores the new ids.
Json createOptica(RemoteBackend& b, const Json& input, const CallContext& ctx) {
  return payloadOrNull(b.send("POST", "/opticas", input, std::nullopt, ctx));
}

}  // namespace

void addRemoteSessionOperations(RemoteTable& t) {
  t["initDb"] = [](RemoteBackend&, const Json&, const CallContext&) { return Json(); };
  t["getMe"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) { return b.getMe(ctx); };
  // Set up means that getMe lists at least one óptica; an answer without a list counts as not set
  // up.
  t["hasSetup"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return Json(!opticasOf(b.getMe(ctx)).empty());
  };
  t["listOpticas"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return opticasOf(b.getMe(ctx));
  };
  t["login"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    // Both arguments are read before anything is cleared, so a call with a wrong argument leaves
    // the present session as it was.
    std::string email = text(args, 0, "login");
    std::string password = text(args, 1, "login");
    storage::ClientStore& store = b.client().store();
    // The old session and its cached answers go before the request, so the next account does not
    // start with the previous one's data. It also means that a refused sign-in leaves nobody
    // signed in.
    clearSignedInKeys(store);
    b.client().clearOfflineCache();
    Json answer =
        payloadOrNull(b.send("POST", "/auth/login",
                             body({{"email", email}, {"password", password}}), std::nullopt, ctx));
    storeIfText(store, kKeySession, field(answer, "token"));
    storeIfText(store, kKeyActiveOptica, field(answer, "activeOpticaId"));
    // The token stays in the core: the page has no use for it and must not hold it.
    if (answer.is_object()) answer.erase("token");
    return answer;
  };
  t["logout"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    try {
      // Sent while the session is still in the store; the keys are cleared only after this call
      // has ended.
      b.send("POST", "/auth/logout", std::nullopt, std::nullopt, ctx);
    } catch (const std::exception&) {
      // Signing out must work without the service: the local state goes anyway.
    }
    clearSignedInKeys(b.client().store());
    b.client().clearOfflineCache();
    return Json();
  };
  t["createOptica"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return createOptica(b, record(args, 0, "createOptica"), ctx);
  };
  t["selectOptica"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "selectOptica");
    storage::ClientStore& store = b.client().store();
    // Read before the next line overwrites it. The optional tells "no óptica chosen yet" from a
    // stored one, and the two are undone differently below.
    const std::optional<std::string> previous = store.get(kKeyActiveOptica);
    // Stored ahead of the request because requests carry the stored choice: the branch list is
    // then asked for under the new óptica, and a refusal shows up here.
    store.set(kKeyActiveOptica, id);
    Json list;
    try {
      list = payloadOrNull(
          b.send("GET", "/sucursales", std::nullopt, std::string("sucursales:") + id, ctx));
    } catch (...) {
      // A refused switch leaves the shop as it was: the page still shows the previous
      // óptica, so no later request may carry the refused one.
      if (previous) {
        store.set(kKeyActiveOptica, *previous);
      } else {
        store.remove(kKeyActiveOptica);
      }
      // The refusal still goes to the caller once the old choice is back, and the stored branch
      // has not been touched by then.
      throw;
    }
    // The branch stored so far was chosen under the previous óptica, so the first one of the new
    // list takes its place.
    if (list.is_array() && !list.empty())
      storeIfText(store, kKeyActiveSucursal, field(list[0], "id"));
    return Json();
  };
  t["getOpticaNombre"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return opticaText(b, ctx, "nombre", "Mi Óptica");
  };
  t["getOpticaEmail"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return opticaText(b, ctx, "email", "");
  };
  t["getOpticaTelefono"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return opticaText(b, ctx, "telefono", "");
  };
  // The last argument picks how the value is read: false for text, true for a boolean sent as 1 or
  // 0.
  t["setOpticaNombre"] = patchCurrent("setOpticaNombre", "nombre", false);
  t["setOpticaEmail"] = patchCurrent("setOpticaEmail", "email", false);
  t["setOpticaTelefono"] = patchCurrent("setOpticaTelefono", "telefono", false);
  t["getOpticaRuc"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return opticaText(b, ctx, "ruc", "");
  };
  t["setOpticaRuc"] = patchCurrent("setOpticaRuc", "ruc", false);
  t["setAllowUndo"] = patchCurrent("setAllowUndo", "allow_undo", true);
  t["setAllowAnularCobro"] = patchCurrent("setAllowAnularCobro", "allow_anular_cobro", true);
  t["setAllowPrecioCompra"] = patchCurrent("setAllowPrecioCompra", "allow_precio_compra", true);
  t["setRequirePin"] = patchCurrent("setRequirePin", "require_pin", true);
  t["listSucursales"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    return listSucursales(b, ctx);
  };
  t["createSucursal"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    return payloadOrNull(b.send("POST", "/sucursales",
                                body({{"nombre", text(args, 0, "createSucursal")}}), std::nullopt,
                                ctx));
  };
  t["updateSucursal"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "updateSucursal");
    return payloadOrNull(b.send("PATCH", "/sucursales/" + pathSegment(id),
                                body({{"nombre", text(args, 1, "updateSucursal")}}), std::nullopt,
                                ctx));
  };
  t["updateSucursalContacto"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    std::string id = text(args, 0, "updateSucursalContacto");
    // The contact data is passed on unchecked, whatever its type, and is null when missing; only
    // the branch id is validated here.
    const Json datos = args.is_array() && args.size() > 1 ? args[1] : Json();
    return payloadOrNull(b.send("PUT", "/sucursales/" + pathSegment(id) + "/contacto", datos, std::nullopt, ctx));
  };
  t["deleteSucursal"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    b.send("DELETE", "/sucursales/" + pathSegment(text(args, 0, "deleteSucursal")), std::nullopt,
           std::nullopt, ctx);
    return Json();
  };
  t["resolveActiveSucursal"] = [](RemoteBackend& b, const Json&, const CallContext& ctx) {
    Json list = listSucursales(b, ctx);
    if (!list.is_array() || list.empty()) return Json();
    storage::ClientStore& store = b.client().store();
    // The first branch is the default and is replaced only if the stored id is in the list. With
    // s1 and s2, a stored "s2" gives s2, while a stored "s9" gives s1.
    Json chosen = list[0];
    if (auto stored = store.get(kKeyActiveSucursal)) {
      for (const auto& s : list)
        if (field(s, "id") == Json(*stored)) {
          chosen = s;
          break;
        }
    }
    // Writes the result back, so an id that is no longer in the list is replaced by the branch
    // returned here.
    storeIfText(store, kKeyActiveSucursal, field(chosen, "id"));
    return chosen;
  };
  t["completeSetup"] = [](RemoteBackend& b, const Json& args, const CallContext& ctx) {
    Json input = record(args, 0, "completeSetup");
    // The input's opticaNombre is sent as nombre, the field name the service takes; null values,
    // such as a missing withDemo, are left out.
    Json answer = createOptica(b,
                               body({{"nombre", field(input, "opticaNombre")},
                                     {"sucursalNombre", field(input, "sucursalNombre")},
                                     {"withDemo", field(input, "withDemo")}}),
                               ctx);
    storage::ClientStore& store = b.client().store();
    // field gives null when asked for a key of a null value, so an answer without an óptica or a
    // branch passes through both steps and leaves the store unchanged.
    storeIfText(store, kKeyActiveOptica, field(field(answer, "optica"), "id"));
    storeIfText(store, kKeyActiveSucursal, field(field(answer, "sucursal"), "id"));
    return field(answer, "sucursal");
  };
}

}  // namespace zelmora::api::remote

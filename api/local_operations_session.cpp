// Wiring of the session and shop operations.
#include "api/local_backend.h"
#include "api/local_session.h"
#include "services/me.h"
#include "services/settings.h"
#include "services/setup.h"
#include "services/sucursales.h"

namespace zelmora::api {

void addSessionOperations(OperationTable& t) {
  namespace s = services;
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  using s::CallContext;
  using s::Local;
  // `login` takes e-mail and password in the remote backend; locally any arguments
  // get the same refusal, so they are taken as they come.
  add("login", &localLogin);
  add("selectOptica", &localSelectOptica);
  add("getMe", &s::getMe);
  add("logout", &s::logout);
  add("listOpticas", &s::listOpticas);

  add("initDb", &s::initDb);
  add("hasSetup", &s::hasSetup);
  // The wizard's record is read here, once, into the typed request (the reader never
  // fails, so the owner check once set up still comes first).
  add("completeSetup", +[](Local& l, const CallContext& c, const Json& request) {
    return s::completeSetup(l, c, s::setupRequestFromJson(request));
  });
  add("createOptica", +[](Local& l, const CallContext& c, const Json& request) {
    return s::createOptica(l, c, s::opticaRequestFromJson(request));
  });

  add("getOpticaNombre", &s::getOpticaNombre);
  add("getOpticaEmail", &s::getOpticaEmail);
  add("getOpticaTelefono", &s::getOpticaTelefono);
  add("getOpticaRuc", &s::getOpticaRuc);
  add("setOpticaRuc", +[](Local& l, const CallContext& c, const Json& ruc) {
    return s::setOpticaRuc(l, c, s::settingRucFromJson(ruc));
  });
  // The setters' values are read here, once; a refused text is raised by the setter
  // after its owner check. The switches take any value, as the page's truthiness reads it.
  add("setOpticaNombre", +[](Local& l, const CallContext& c, const Json& nombre) {
    return s::setOpticaNombre(l, c, s::settingTextFromJson(nombre, s::kNombreInvalido));
  });
  add("setOpticaEmail", +[](Local& l, const CallContext& c, const Json& email) {
    return s::setOpticaEmail(l, c, s::settingTextFromJson(email, s::kCorreoInvalido));
  });
  add("setOpticaTelefono", +[](Local& l, const CallContext& c, const Json& telefono) {
    return s::setOpticaTelefono(l, c, s::settingPhoneFromJson(telefono));
  });
  add("setAllowUndo", +[](Local& l, const CallContext& c, const Json& on) {
    return s::setAllowUndo(l, c, s::truthy(on));
  });
  add("setAllowAnularCobro", +[](Local& l, const CallContext& c, const Json& on) {
    return s::setAllowAnularCobro(l, c, s::truthy(on));
  });
  add("setAllowPrecioCompra", +[](Local& l, const CallContext& c, const Json& on) {
    return s::setAllowPrecioCompra(l, c, s::truthy(on));
  });
  add("setRequirePin", +[](Local& l, const CallContext& c, const Json& on) {
    return s::setRequirePin(l, c, s::truthy(on));
  });

  add("listSucursales", &s::listSucursales);
  add("createSucursal", +[](Local& l, const CallContext& c, const Json& nombre) {
    return s::createSucursal(l, c, s::newSucursalNombre(nombre));
  });
  add("updateSucursal", +[](Local& l, const CallContext& c, const std::string& id, const Json& nombre) {
    return s::updateSucursal(l, c, id, s::sucursalNombreFromJson(nombre));
  });
  add("deleteSucursal", &s::deleteSucursal);
  add("updateSucursalContacto", +[](Local& l, const CallContext& c, const std::string& id, const Json& datos) {
    return s::updateSucursalContacto(l, c, id, s::sucursalContactoFromJson(datos));
  });
  add("resolveActiveSucursal", &s::resolveActiveSucursal);
}

}  // namespace zelmora::api

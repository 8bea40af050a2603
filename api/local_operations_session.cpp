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
  add("completeSetup", +[](s::Local& l, const s::CallContext& c, const Json& request) {
    return s::completeSetup(l, c, s::setupRequestFromJson(request));
  });
  add("createOptica", +[](s::Local& l, const s::CallContext& c, const Json& request) {
    return s::createOptica(l, c, s::opticaRequestFromJson(request));
  });

  add("getOpticaNombre", &s::getOpticaNombre);
  add("getOpticaEmail", &s::getOpticaEmail);
  add("getOpticaTelefono", &s::getOpticaTelefono);
  add("setOpticaNombre", &s::setOpticaNombre);
  add("setOpticaEmail", &s::setOpticaEmail);
  add("setOpticaTelefono", &s::setOpticaTelefono);
  add("setAllowUndo", &s::setAllowUndo);
  add("setAllowAnularCobro", &s::setAllowAnularCobro);
  add("setAllowPrecioCompra", &s::setAllowPrecioCompra);
  add("setRequirePin", &s::setRequirePin);

  add("listSucursales", &s::listSucursales);
  add("createSucursal", &s::createSucursal);
  add("updateSucursal", &s::updateSucursal);
  add("deleteSucursal", &s::deleteSucursal);
  add("resolveActiveSucursal", &s::resolveActiveSucursal);
}

}  // namespace zelmora::api

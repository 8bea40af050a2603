// Wiring of the patients, sales, payments and lab-order operations.
#include "api/local_backend.h"
#include "services/caja.h"
#include "services/clientes.h"
#include "services/cobros.h"
#include "services/encargos.h"
#include "services/gafas.h"

namespace zelmora::api {

// Third of the five groups the LocalBackend constructor adds. A system name left out of every
// group is answered with 501 by `LocalBackend::handler`, not with 404.
void addSalesOperations(OperationTable& t) {
  namespace s = services;
  // An entry already in the table wins over a later one with the same name, including entries from
  // the session and catalog groups, which are added before these.
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  using s::CallContext;
  using s::Local;
  // Writes read their arguments here, once, into the service's typed input. The readers
  // never fail, so the service still runs its guard before any field is judged.
  add("createCliente", +[](Local& l, const CallContext& c, const Json& nombre, const Json& apellido,
                           const Json& telefono, const Json& notas, const Json& dni, const Json& fecha) {
    // Six Json values in a row: a swapped pair, say `dni` and `notas`, would still compile, so the
    // order must match the reader's parameters.
    return s::createCliente(l, c, s::clienteInputFromArgs(nombre, apellido, telefono, notas, dni, fecha));
  });
  add("getCliente", &s::getCliente);
  add("updateCliente", +[](Local& l, const CallContext& c, const std::string& id, const Json& patch) {
    return s::updateCliente(l, c, id, s::clientePatchFromJson(patch));
  });
  add("searchClientes", &s::searchClientes);
  add("countClientes", &s::countClientes);
  add("searchHistorial", &s::searchHistorial);
  add("countHistorial", &s::countHistorial);

  add("listGafasForCliente", &s::listGafasForCliente);
  add("getGafa", &s::getGafa);
  add("createGafa", +[](Local& l, const CallContext& c, const Json& input) {
    return s::createGafa(l, c, s::saleInputFromJson(input));
  });
  add("updateGafa", +[](Local& l, const CallContext& c, const std::string& id, const Json& patch) {
    return s::updateGafa(l, c, id, s::gafaPatchFromJson(patch));
  });
  add("undoGafa", &s::undoGafa);

  // The id of the `gafa` is bound as a string and passed beside the input, so the service receives
  // it apart from whatever the Json record holds.
  add("createCobro", +[](Local& l, const CallContext& c, const std::string& gafaId, const Json& input) {
    return s::createCobro(l, c, gafaId, s::newCobroInputFromJson(input));
  });
  add("anularCobro", &s::anularCobro);

  // A listing that still needs a lambda, because its filter is turned from Json into a typed
  // status first.
  add("listEncargos", +[](Local& l, const CallContext& c, const Json& status) {
    return s::listEncargos(l, c, s::encargoStatusFromJson(status));
  });
  // `gafaId` is optional, so the call can come without one; the reader receives that absence as an
  // empty optional and not as an empty string.
  add("createEncargo", +[](Local& l, const CallContext& c, const Json& ticket, const Json& notas,
                           const std::optional<std::string>& gafaId, const Json& detalles) {
    return s::createEncargo(l, c, s::encargoInputFromArgs(ticket, notas, gafaId, detalles));
  });
  // Changes go through the details reader, not a patch reader as in `updateCliente` and
  // `updateGafa`.
  add("updateEncargo", +[](Local& l, const CallContext& c, const std::string& id, const Json& cambios) {
    return s::updateEncargo(l, c, id, s::encargoDetallesFromJson(cambios));
  });
  // A branch id, or none (null, absent, "") for every branch.
  add("listEncargosAtrasados", +[](Local& l, const CallContext& c, const std::optional<std::string>& sucursalId) {
    // The optional is tested before it is dereferenced. An id such as "s1" passes unchanged, while
    // "" becomes nullopt, so the service sees a single form of "no branch".
    return s::listEncargosAtrasados(l, c, sucursalId && !sucursalId->empty() ? sucursalId : std::nullopt);
  });
  add("advanceEncargo", &s::advanceEncargo);
  add("stepBackEncargo", &s::stepBackEncargo);

  // The day's options are also read into a typed value here, though this operation only asks for
  // data.
  add("getCaja", +[](Local& l, const CallContext& c, const Json& opciones) {
    return s::getCaja(l, c, s::cajaDiaFromJson(opciones));
  });
  add("cerrarCaja", +[](Local& l, const CallContext& c, const Json& datos) {
    return s::cerrarCaja(l, c, s::cierreCajaInputFromJson(datos));
  });
  add("listCierresCaja", &s::listCierresCaja);
  add("reabrirCierreCaja", &s::reabrirCierreCaja);
}

}  // namespace zelmora::api

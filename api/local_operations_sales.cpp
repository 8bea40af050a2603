// Wiring of the patients, sales, payments and lab-order operations.
#include "api/local_backend.h"
#include "services/clientes.h"
#include "services/cobros.h"
#include "services/encargos.h"
#include "services/gafas.h"

namespace zelmora::api {

void addSalesOperations(OperationTable& t) {
  namespace s = services;
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  add("createCliente", &s::createCliente);
  add("getCliente", &s::getCliente);
  add("updateCliente", &s::updateCliente);
  add("searchClientes", &s::searchClientes);
  add("searchHistorial", &s::searchHistorial);

  add("listGafasForCliente", &s::listGafasForCliente);
  add("getGafa", &s::getGafa);
  add("createGafa", &s::createGafa);
  add("updateGafa", &s::updateGafa);
  add("undoGafa", &s::undoGafa);

  add("createCobro", &s::createCobro);
  add("anularCobro", &s::anularCobro);

  add("listEncargos", &s::listEncargos);
  add("createEncargo", &s::createEncargo);
  add("advanceEncargo", &s::advanceEncargo);
}

}  // namespace zelmora::api

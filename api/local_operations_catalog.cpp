// Wiring of the catalog, stock and count operations.
#include "api/local_backend.h"
#include "services/catalog_categories.h"
#include "services/catalog_items.h"
#include "services/catalog_marcas.h"
#include "services/catalog_proveedores.h"
#include "services/inventario.h"
#include "services/movements.h"

namespace zelmora::api {

void addCatalogOperations(OperationTable& t) {
  namespace s = services;
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  add("listCategories", &s::listCategories);
  add("getCategory", &s::getCategory);
  add("createCategory", &s::createCategory);
  add("updateCategory", &s::updateCategory);
  add("deleteCategory", &s::deleteCategory);

  add("listProveedores", &s::listProveedores);
  add("createProveedor", &s::createProveedor);
  add("updateProveedor", &s::updateProveedor);
  add("deleteProveedor", &s::deleteProveedor);

  add("listMarcas", &s::listMarcas);
  add("createMarca", &s::createMarca);
  add("updateMarca", &s::updateMarca);
  add("deleteMarca", &s::deleteMarca);

  add("searchItems", &s::searchItems);
  add("getItem", &s::getItem);
  add("createItem", &s::createItem);
  add("updateItem", &s::updateItem);
  add("deleteItem", &s::deleteItem);

  add("postMovement", &s::postMovement);
  add("postSalidaVenta", &s::postSalidaVenta);
  add("undoMovement", &s::undoMovement);
  add("listMovements", &s::listMovements);

  add("getAlertas", &s::getAlertas);
  add("postInventarioAjustes", &s::postInventarioAjustes);
  add("listAllItemsForCount", &s::listAllItemsForCount);
}

}  // namespace zelmora::api

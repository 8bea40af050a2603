// Wiring of the catalog, stock and count operations.
#include "api/local_backend.h"
#include "services/catalog_categories.h"
#include "services/catalog_items.h"
#include "services/catalog_marcas.h"
#include "services/catalog_proveedores.h"
#include "services/inventario.h"
#include "services/movements.h"

namespace zelmora::api {

// Runs once per LocalBackend, from its constructor, and fills the table the other groups share. A
// service function whose parameters can be bound as they are is added by its address; one that
// wants a typed input gets a lambda that converts first.
void addCatalogOperations(OperationTable& t) {
  namespace s = services;
  // `emplace` keeps the first entry for a name, so adding a name twice, here or in a later group,
  // leaves the earlier handler in place without an error.
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  using s::CallContext;
  using s::Local;
  // Writes read their arguments here, once, into the service's typed input. The readers
  // never fail, so the service still runs its guard before any field is judged.
  add("listCategories", &s::listCategories);
  add("getCategory", &s::getCategory);
  // The unary plus turns the lambda into a plain function pointer, the same form
  // `&s::listCategories` has, so `bindOperation` sees an ordinary signature in both cases.
  add("createCategory", +[](Local& l, const CallContext& c, const Json& nombre, const Json& plantilla) {
    return s::createCategory(l, c, s::categoryInputFromArgs(nombre, plantilla));
  });
  // `id` is declared as a string, so the binding converts it, while `patch` stays Json for the
  // service's own reader to interpret. The other updates in this table split their arguments the
  // same way.
  add("updateCategory", +[](Local& l, const CallContext& c, const std::string& id, const Json& patch) {
    return s::updateCategory(l, c, id, s::categoryPatchFromJson(patch));
  });
  add("deleteCategory", &s::deleteCategory);

  add("listProveedores", &s::listProveedores);
  add("createProveedor",
      +[](Local& l, const CallContext& c, const Json& nombre, const Json& telefono, const Json& notas) {
        // All three values are Json, so the compiler would not notice two of them swapped; keep
        // them in the reader's order.
        return s::createProveedor(l, c, s::proveedorInputFromArgs(nombre, telefono, notas));
      });
  add("updateProveedor", +[](Local& l, const CallContext& c, const std::string& id, const Json& patch) {
    return s::updateProveedor(l, c, id, s::proveedorPatchFromJson(patch));
  });
  add("deleteProveedor", &s::deleteProveedor);

  add("listMarcas", &s::listMarcas);
  add("createMarca", +[](Local& l, const CallContext& c, const Json& nombre) {
    return s::createMarca(l, c, s::marcaInputFromArgs(nombre));
  });
  add("updateMarca", +[](Local& l, const CallContext& c, const std::string& id, const Json& patch) {
    return s::updateMarca(l, c, id, s::marcaPatchFromJson(patch));
  });
  add("deleteMarca", &s::deleteMarca);

  add("searchItems", &s::searchItems);
  add("countItems", &s::countItems);
  add("getItem", &s::getItem);
  add("createItem", +[](Local& l, const CallContext& c, const Json& input) {
    return s::createItem(l, c, s::itemInputFromJson(input));
  });
  add("updateItem", +[](Local& l, const CallContext& c, const std::string& id, const Json& patch) {
    return s::updateItem(l, c, id, s::itemPatchFromJson(patch));
  });
  add("deleteItem", &s::deleteItem);

  add("postMovement", +[](Local& l, const CallContext& c, const Json& input) {
    return s::postMovement(l, c, s::movementInputFromJson(input));
  });
  // Only the item id travels on its own; quantity, reference and branch are folded into one input.
  add("postSalidaVenta", +[](Local& l, const CallContext& c, const std::string& itemId, const Json& quantity,
                             const Json& referencia, const Json& sucursalId) {
    return s::postSalidaVenta(l, c, itemId, s::salidaVentaInputFromArgs(quantity, referencia, sucursalId));
  });
  add("undoMovement", &s::undoMovement);
  add("listMovements", &s::listMovements);

  add("getAlertas", &s::getAlertas);
  // The whole set of counts arrives as one Json value and reaches the service in a single call,
  // not one call per item.
  add("postInventarioAjustes", +[](Local& l, const CallContext& c, const Json& counts) {
    return s::postInventarioAjustes(l, c, s::countInputFromJson(counts));
  });
  add("listAllItemsForCount", &s::listAllItemsForCount);
}

}  // namespace zelmora::api

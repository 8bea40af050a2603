/*
 * Holds the fixed list of operation names and tells whether a given name is in it. The list is
 * built once, on first use, and handed out by reference. The membership check scans that same
 * list, so the two cannot disagree.
 */
#include "api/operation_names.h"

#include <algorithm>

namespace zelmora::api {

const std::vector<std::string_view>& operationNames() {
  // The views point at string literals, which live as long as the program, so none can dangle. The
  // order is kept as written and nothing here removes duplicates: a name entered twice would be
  // met twice by whoever walks the list.
  static const std::vector<std::string_view> names = {
      // Session and shop
      "initDb", "hasSetup", "getMe", "login", "logout", "listOpticas", "createOptica",
      "selectOptica", "getOpticaNombre", "getOpticaEmail", "getOpticaTelefono",
      "setOpticaNombre", "setOpticaEmail", "setOpticaTelefono", "setAllowUndo",
      "setAllowAnularCobro", "setAllowPrecioCompra", "setRequirePin", "listSucursales",
      "createSucursal", "updateSucursal", "deleteSucursal", "resolveActiveSucursal",
      "completeSetup",
      // The shop's data printed on its notes
      "getOpticaRuc", "setOpticaRuc", "updateSucursalContacto",
      // Catalog, stock and counts
      "listCategories", "getCategory", "createCategory", "updateCategory", "deleteCategory",
      "listProveedores", "createProveedor", "updateProveedor", "deleteProveedor", "listMarcas",
      "createMarca", "updateMarca", "deleteMarca", "searchItems", "countItems", "getItem", "createItem",
      "updateItem", "deleteItem", "postMovement", "postSalidaVenta", "undoMovement",
      "listMovements", "getAlertas", "postInventarioAjustes", "listAllItemsForCount",
      // Patients, sales, payments, lab orders
      "createCliente", "getCliente", "updateCliente", "searchClientes", "countClientes", "searchHistorial",
      "countHistorial",
      "listGafasForCliente", "getGafa", "createGafa", "updateGafa", "undoGafa", "createCobro",
      "anularCobro", "listEncargos", "createEncargo", "advanceEncargo",
      "stepBackEncargo", "updateEncargo", "listEncargosAtrasados",
      // The cash of a branch's day
      "getCaja", "cerrarCaja", "listCierresCaja", "reabrirCierreCaja",
      // Staff, access and audit
      "listStaff", "createStaff", "patchStaff", "deleteStaff", "setOwnPin", "elevate",
      "bloquear", "listAudit",
      // Shop data: copies of the database, exports, catalog import
      "getBackupStatus", "createBackup", "downloadBackup", "exportCsv", "previewCatalogImport",
      "importCatalogCsv",
      // Reports
      "getReporte", "exportReporteCsv"};
  return names;
}

// Exact, case-sensitive match by linear search: "initDb" is found at the first entry, while an
// unknown name such as "store.get" is compared with every entry before the answer is false.
bool isOperationName(std::string_view name) {
  const auto& names = operationNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace zelmora::api

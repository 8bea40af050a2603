// The vocabulary of the audit log: which record an event is about (`entity_type`) and
// what happened to it (`action`). Every change of the shop writes one event through
// writeAudit (services/audit.h) inside its own transaction, with these names; the feed's
// labels and links for them live in services/audit_feed_rules.cpp and the page's
// ui/src/domain/audit.ts. Stored values: never rename one, add a new one.
#pragma once

namespace zelmora::services::audit {

// Entity types.
inline constexpr const char* kGafa = "gafa";            // a sale
inline constexpr const char* kCobro = "cobro";          // a payment
inline constexpr const char* kEncargo = "encargo";      // a lab order
inline constexpr const char* kCliente = "cliente";      // a patient
inline constexpr const char* kItem = "item";            // an article of the catalog
inline constexpr const char* kMovement = "movement";    // a stock movement
inline constexpr const char* kCategoria = "categoria";  // a catalog category
inline constexpr const char* kMarca = "marca";
inline constexpr const char* kProveedor = "proveedor";
inline constexpr const char* kSetting = "setting";      // entity id: the setting's key
inline constexpr const char* kSucursal = "sucursal";    // a branch
inline constexpr const char* kStaff = "staff";
inline constexpr const char* kCaja = "caja";            // a branch's cash close

// Actions.
inline constexpr const char* kCreate = "create";
inline constexpr const char* kUpdate = "update";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kUndo = "undo";
inline constexpr const char* kAnular = "anular";    // a payment annulled
inline constexpr const char* kPrecio = "precio";    // an item's sale price changed
// A lab order's step is recorded as its new status ("recibido", "listo", "entregado");
// the owner's correction that takes it one step back, as this.
inline constexpr const char* kStepBack = "step_back";
inline constexpr const char* kCount = "count";      // a count's correction of a movement
// A branch's address or phone changed (its name's change is `update`: the feed tells
// the two apart, a renamed branch reads differently from a moved one).
inline constexpr const char* kContacto = "contacto";
// A lab order's laboratory, promised date or cost changed (its step is its status).
inline constexpr const char* kDetalles = "detalles";
inline constexpr const char* kReabrir = "reabrir";  // a cash close reopened by the owner

}  // namespace zelmora::services::audit

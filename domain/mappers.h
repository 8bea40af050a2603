// Row mappers: a database row (an object column -> value, as storage::Database::select
// returns it) or a JSON object from the remote service in, one record out, every field
// coerced to its type and default.
//
// Guarantees: a mapper never throws for any JSON value it is given (a non-object counts
// as an object without keys). An Item whose stored `attrs` text is not valid JSON is
// read with empty attributes and marked `attrs_ilegibles`, so one damaged row neither
// breaks every list it appears in nor looks like an item without attributes.
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <vector>

#include "domain/records.h"

namespace zelmora::domain {

inline constexpr const char* kAttrsIlegibles =
    "Los atributos guardados del producto no son legibles";

Category mapCategory(const Json& row);
Proveedor mapProveedor(const Json& row);
Marca mapMarca(const Json& row);
Sucursal mapSucursal(const Json& row);
Encargo mapEncargo(const Json& row);
Item mapItem(const Json& row);  // unreadable attrs: {} and attrs_ilegibles
Movement mapMovement(const Json& row);
Cliente mapCliente(const Json& row);
Cobro mapCobro(const Json& row);
GafaItem mapGafaItem(const Json& row);
Staff mapStaff(const Json& row);  // has_pin from a non-empty `pin_hash` or `has_pin` 1/true
AuditEvent mapAuditEvent(const Json& row);
Optica mapOptica(const Json& row);

// A sale from a local row that also carries the patient's columns (`cliente_nombre`,
// `cliente_apellido`, ...); lines and payments are read separately and passed in.
Gafa mapGafaRow(const Json& row, std::vector<GafaItem> lines, std::vector<Cobro> cobros);
// Same, mapping the line rows and payment rows (arrays; anything else counts as empty).
Gafa mapGafaRow(const Json& row, const Json& lineRows, const Json& cobroRows);
// A sale, or a history hit, received whole from the remote service.
Gafa mapGafaPayload(const Json& object);
HistorialEntry mapHistorialEntry(const Json& object);

// A copy of the item without `precio_compra`.
Item withoutPurchasePrice(Item item);

// Field readers shared by the mappers (exposed for the services and the tests).
Rx parseRx(const Json& value);        // default Rx for missing/unreadable/non-object
Lunas parseLunas(const Json& value);  // empty Lunas for missing/unreadable/non-object
Json parseAttrs(const Json& value);   // {} for missing/""; throws on unreadable text
// True when `value` is attribute text that does not read as JSON.
bool attrsUnreadable(const Json& value);
Omittable<std::vector<std::string>> parseEditores(const Json& value);

}  // namespace zelmora::domain

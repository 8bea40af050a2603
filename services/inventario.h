// Inventory counts and alerts at the active branch, and the stock status of a figure.
//
// Owns nothing stored: a count turns the difference between the shelf and the ledger
// into `ajuste` movements (through insertMovement), and the alerts are read from the
// stock figures of the item search.
// Needs: the item search (services/catalog_items.h), the ledger (services/movements.h),
// the active branch, the clock (expiry in local days), the permission check.
// Guarantees: a count is validated whole before it writes and runs in one transaction,
// so it is applied whole or not at all.
// Thread-safety: none (database worker only).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kMotivoCorreccion = "Corrección de stock";
inline constexpr int kVencimientoAvisoDias = 30;
inline constexpr std::int64_t kAlertasLimit = 500;
// The count lists every item the branch has moved: a count that stops at a limit leaves
// the rest of the shelf uncounted (and unsearchable on the count screen). This bound only
// keeps the statement's LIMIT a number; no shop holds that many items.
inline constexpr std::int64_t kCountLimit = 1000000000;

// Status of a stock figure against a minimum (<= 0 means none), checked in this order:
// "faltante" (stock < 0), "zero" (stock = 0), "low" (minimo > 0 and stock <= minimo),
// "ok".
std::string_view stockStatus(double stock, double minimo);

// List of Alerta over the items with a movement in force at the active branch
// (at most 500): stock alerts, then expiry alerts of contact lenses. No capability.
std::vector<domain::Alerta> getAlertas(Local& local, const CallContext& ctx);

inline constexpr const char* kConteoInvalido = "Conteo inválido";

// One line of a count: the units found on the shelf for an item.
struct CountEntry {
  std::string itemId;  // "" when not text (matches no item)
  std::int64_t counted = 0;
};
// A count as the page sends it (a list of {itemId, counted}; null is an empty count),
// read once, whole; reading never fails. `counted` must be a whole number, given: a
// missing or null one, or text, would otherwise read as 0 and silently empty the item's
// stock. The first bad line's refusal ("Cantidad inválido"), or "Conteo inválido" for
// something that is not a list, is kept.
struct CountInput {
  CountInput() = default;  // not an aggregate: see services/input_fields.h
  Checked<std::vector<CountEntry>> entries;
};
CountInput countInputFromJson(const Json& counts);

// Capability `inventario.ajuste`. Posts one `ajuste` per item whose counted units differ
// from its stock at the active branch; unknown ids are skipped. Returns the number of
// movements posted.
Json postInventarioAjustes(Local& local, const CallContext& ctx, const CountInput& counts);
inline Json postInventarioAjustes(Local& local, const CallContext& ctx, const Json& counts) {
  return postInventarioAjustes(local, ctx, countInputFromJson(counts));
}

// The items a count starts from: searchItems of every item (kCountLimit) with `stocked`.
std::vector<domain::Item> listAllItemsForCount(Local& local, const CallContext& ctx);

}  // namespace zelmora::services

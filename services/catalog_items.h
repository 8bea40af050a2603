// Catalog items (table `items`), each shown with its stock at a branch.
//
// Owns the item operations and the item search. Stock comes from the ledger through
// services/stock_sql.h (grouped join for lists, correlated sub-select for one item);
// nothing here stores a stock figure. Nothing is removed: deleting sets `activo` to 0,
// and movements, sale lines and history keep pointing at the item.
// Purchase prices (`precio_compra`) leave this module only for a caller who may see them
// (canSeePurchasePriceFor); from anyone else a create with one, or an update that
// touches it, is refused with 403 "No tienes permiso".
// Needs: the permission check (`catalogo.write` for changes; reads are open), the active
// branch (services/sucursales.h).
// Guarantees: guard, then validation (including the active branch an item is read back
// at), then one transaction: a refused change writes nothing.
// Thread-safety: none (database worker only).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/records.h"
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kLabelPrecio = "Precio";
inline constexpr const char* kLabelMinimo = "Mínimo";
inline constexpr const char* kLabelPrecioCompra = "Precio de compra";

// The item search options (`ItemSearch`), read from the page's object.
struct ItemSearch {
  std::string q;                        // trimmed; empty: no text filter
  std::optional<std::string> categoryId;  // none (or "all"): every category
  std::vector<std::string> plantillas;  // empty: every plantilla
  std::int64_t limit = 50;
  std::optional<std::string> sucursalId;  // none: the active branch
  bool stocked = false;                 // only items with a movement in force at the branch
  bool recentStock = false;             // sort `recent_stock` (stock > 0, last move first)
  // The id of the last item of the page before: the next page starts after it in the
  // list's order (category, name, id: one place per item), so a list read a page at a
  // time reads each item once. Only in the name order: the recent-stock order serves one
  // page (the sale's frame picker) and ignores it.
  std::optional<std::string> after;
};
// Throws InvalidFieldError "Límite inválido" for a limit that is not a whole number >= 0.
ItemSearch itemSearchFromJson(const Json& params);

// The search statement for a shape of options (fixed fragments): $1 branch,
// $2 categoryId, $3 plantillas (JSON list), $4 LIKE pattern, $5 limit, $6 the item
// the page starts after (ItemSearch::after). Exposed for the
// benchmark, which runs the same text bare.
std::string itemSearchSql(const ItemSearch& s, storage::Engine e = storage::Engine::Sqlite);
Json itemSearchParams(const ItemSearch& s, const std::string& sucursalId);
// The same rows counted ($5 unused): the true total of a list read a page at a time.
std::string itemCountSql(const ItemSearch& s, storage::Engine e = storage::Engine::Sqlite);

// A new item as the page sends it ({category_id, codigo, nombre, precio, precio_compra?,
// stock_minimo, attrs, activo}), read once; reading never fails. Text fields that are
// not text count as missing; numbers keep their validator's verdict for the operation.
struct ItemInput {
  ItemInput() = default;  // not an aggregate: see services/input_fields.h
  std::string categoryId;                        // "" when missing
  std::optional<std::string> codigo;             // none: no code
  std::string nombre;                            // "" when missing
  Checked<double> precio;                        // missing or null: 0
  // Given and not null: only a caller who may see purchase prices may send one.
  bool precioCompraGiven = false;
  Checked<std::optional<double>> precioCompra;   // none: null or blank text
  Checked<double> stockMinimo;                   // missing or null: 0
  Checked<Json> attrs;                           // missing or null: {}
  int activo = 1;                                // the page's flag; missing or null: 1
};
ItemInput itemInputFromJson(const Json& input);

// A change to an item: each field optional. Null keeps the stored value, except for
// `codigo` and `precio_compra`, where null (and a blank purchase price) clears it.
struct ItemPatch {
  ItemPatch() = default;  // not an aggregate: see services/input_fields.h
  std::optional<std::string> categoryId;    // given as text
  std::optional<std::string> nombre;        // given as text
  std::optional<Checked<double>> precio;    // given, not null
  std::optional<Checked<double>> stockMinimo;
  std::optional<Checked<Json>> attrs;
  std::optional<int> activo;
  Patch<std::string> codigo;                // a value that is not text clears it too
  // Present at all (null included): only a caller who may see purchase prices may touch it.
  Patch<Checked<double>> precioCompra;
};
ItemPatch itemPatchFromJson(const Json& patch);

// ---- Inner steps (no guard) ----
// The search at the given branch, purchase prices included.
std::vector<domain::Item> findItems(Local& local, const ItemSearch& s, const std::string& sucursalId);
// One item by id (active or not; its category row must exist) with its stock at the
// branch, purchase price included; none when not found.
std::optional<domain::Item> findItem(Local& local, const std::string& id, const std::string& sucursalId);
// The item as the caller may see it (purchase price withheld unless `canSee`): the one
// place where a read or a write's answer decides what the caller is shown.
domain::Item visibleItem(domain::Item item, bool canSee);

// ---- Operations ----
// List of Item with `stock_actual` at the chosen branch; `after` (an item id) gives the
// page that follows that item.
std::vector<domain::Item> searchItems(Local& local, const CallContext& ctx,
                                      const Json& params = Json::object());
// How many items searchItems lists for the same options without its limit (a number):
// a screen shows this true total ("3.000 artículos") while it reads a page at a time.
// No capability.
Json countItems(Local& local, const CallContext& ctx, const Json& params = Json::object());
// Item or none; stock at `sucursalId`, else the active branch.
std::optional<domain::Item> getItem(Local& local, const CallContext& ctx, const std::string& id,
                                    const std::optional<std::string>& sucursalId = std::nullopt);
// Returns the Item at the active branch as the caller may see it (none when it cannot be
// read back there: its category row is gone).
std::optional<domain::Item> createItem(Local& local, const CallContext& ctx,
                                       const ItemInput& input);
// Returns the Item at the active branch as the caller may see it.
std::optional<domain::Item> updateItem(Local& local, const CallContext& ctx, const std::string& id,
                                       const ItemPatch& patch);
// The same, from the page's JSON (callers that hold JSON: tests, tools).
inline std::optional<domain::Item> createItem(Local& local, const CallContext& ctx,
                                              const Json& input) {
  return createItem(local, ctx, itemInputFromJson(input));
}
inline std::optional<domain::Item> updateItem(Local& local, const CallContext& ctx,
                                              const std::string& id, const Json& patch) {
  return updateItem(local, ctx, id, itemPatchFromJson(patch));
}
// Returns null.
Json deleteItem(Local& local, const CallContext& ctx, const std::string& id);

}  // namespace zelmora::services

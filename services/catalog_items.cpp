#include "services/catalog_items.h"

#include <algorithm>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/mappers.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/catalog_categories.h"
#include "services/catalog_input.h"
#include "services/movements.h"
#include "services/record_rows.h"
#include "services/stock_sql.h"
#include "services/sucursales.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {

using domain::ApiError;
using domain::ServiceError;

namespace {

std::string branchOrActive(Local& local, const std::optional<std::string>& sucursalId) {
  return sucursalId && !sucursalId->empty() ? *sucursalId : requireActiveSucursal(local);
}

// The category's plantilla, or none when no category has that id.
std::optional<std::string> categoryPlantilla(Local& local, const std::string& categoryId) {
  const Json rows =
      local.db.select("SELECT plantilla FROM categories WHERE id = $1", Json::array({categoryId}));
  if (rows.empty()) return std::nullopt;
  const Json& p = rows.front()["plantilla"];
  return p.is_string() ? p.get<std::string>() : std::string();
}

// The item kind of a category's plantilla. A plantilla outside the vocabulary (stored
// by an older version or another client) is read as the fallback `generico`, whose
// kind the table accepts; the engine's check constraint would otherwise refuse the
// save with its own message.
std::string itemTipo(const std::string& plantilla) {
  return domain::plantillaToTipo(
      domain::isPlantilla(plantilla) ? plantilla : std::string(domain::kPlantillaGenerico));
}

// A purchase price as given: none (null, blank text) clears it; otherwise a number.
std::optional<double> purchasePrice(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string() && domain::trim(value.get<std::string>()).empty()) return std::nullopt;
  return domain::requireNumber(value, kLabelPrecioCompra);
}

Json storedPrice(const std::optional<double>& price) { return price ? Json(*price) : Json(); }

}  // namespace

ItemSearch itemSearchFromJson(const Json& params) {
  ItemSearch s;
  s.q = catalog_input::searchText(domain::trim(catalog_input::text(params, "q").value_or("")));
  const std::optional<std::string> cat = catalog_input::text(params, "categoryId");
  if (cat && !cat->empty() && *cat != "all") s.categoryId = cat;
  if (const Json* p = domain::member(params, "plantillas"); p != nullptr && p->is_array()) {
    for (const Json& v : *p) {
      if (v.is_string()) s.plantillas.push_back(v.get<std::string>());
    }
  }
  s.limit = catalog_input::limit(params, "limit", 50);
  const std::optional<std::string> suc = catalog_input::text(params, "sucursalId");
  if (suc && !suc->empty()) s.sucursalId = suc;
  s.stocked = catalog_input::flag(domain::member(params, "stocked"), 0) == 1;
  s.recentStock = domain::isRecentStockSort(catalog_input::text(params, "sort").value_or(""));
  const std::optional<std::string> after = catalog_input::text(params, "after");
  if (after && !after->empty()) s.after = after;
  return s;
}

namespace {

const Json kNull;

const Json& orNull(const Json* value) { return value != nullptr ? *value : kNull; }

// Present and not null.
const Json* given(const Json& obj, const char* key) {
  const Json* v = domain::member(obj, key);
  return v != nullptr && !v->is_null() ? v : nullptr;
}

Checked<double> checkedNumber(const Json& value, const char* label) {
  return Checked<double>::of([&] { return domain::requireNumber(value, label); });
}

// The minimum is a count of units kept in an INTEGER column: a fraction, or a number past
// what a double holds exactly (1e308, 2^63), is refused here on every engine instead of
// being kept as a REAL by one and refused by the database of the other.
Checked<double> checkedMinimo(const Json& value) {
  return Checked<double>::of([&] { return static_cast<double>(requireQuantity(value, kLabelMinimo)); });
}

Checked<Json> checkedAttrs(const Json* value) {
  return Checked<Json>::of([&] { return catalog_input::attrs(value); });
}

}  // namespace

ItemInput itemInputFromJson(const Json& input) {
  ItemInput in;
  in.categoryId = catalog_input::text(input, "category_id").value_or("");
  in.codigo = catalog_input::text(input, "codigo");
  in.nombre = catalog_input::text(input, "nombre").value_or("");
  in.precio = checkedNumber(orNull(domain::member(input, "precio")), kLabelPrecio);
  const Json* pc = domain::member(input, "precio_compra");
  in.precioCompraGiven = pc != nullptr && !pc->is_null();
  in.precioCompra = Checked<std::optional<double>>::of([&]() -> std::optional<double> {
    return pc != nullptr ? purchasePrice(*pc) : std::nullopt;
  });
  in.stockMinimo = checkedMinimo(orNull(domain::member(input, "stock_minimo")));
  in.attrs = checkedAttrs(domain::member(input, "attrs"));
  in.activo = catalog_input::flag(domain::member(input, "activo"), 1);
  return in;
}

ItemPatch itemPatchFromJson(const Json& patch) {
  ItemPatch p;
  if (const Json* v = given(patch, "category_id")) p.categoryId = catalog_input::text(*v);
  if (const Json* v = given(patch, "nombre")) p.nombre = catalog_input::text(*v);
  if (const Json* v = given(patch, "precio")) p.precio = checkedNumber(*v, kLabelPrecio);
  if (const Json* v = given(patch, "stock_minimo")) p.stockMinimo = checkedMinimo(*v);
  if (const Json* v = given(patch, "attrs")) p.attrs = checkedAttrs(v);
  if (const Json* v = given(patch, "activo")) p.activo = catalog_input::flag(v, 1);
  if (const Json* v = domain::member(patch, "codigo")) {
    p.codigo = v->is_string() ? Patch<std::string>::of(v->get<std::string>()) : Patch<std::string>::null();
  }
  p.precioCompra = clearableField<double>(domain::member(patch, "precio_compra"), purchasePrice);
  return p;
}

namespace {

// The rows a search selects: everything from FROM to the end of WHERE.
std::string itemSearchRows(const ItemSearch& s, storage::Engine e) {
  std::string sql = " FROM items i JOIN categories c ON c.id = i.category_id ";
  sql += s.recentStock ? stock_sql::kStockAndLastMoveByItemJoin : stock_sql::kStockByItemJoin;
  sql += " WHERE i.activo = 1 AND c.activo = 1";
  if (s.stocked) sql += " AND s.item_id IS NOT NULL";
  if (s.recentStock) sql += " AND s.stock > 0";
  if (s.categoryId) sql += " AND i.category_id = $2";
  if (!s.plantillas.empty()) sql += " AND c.plantilla IN " + storage::dialect::jsonListValues(e, "$3");
  if (!s.q.empty()) {
    // Accents folded on both sides ($4 is folded in itemSearchParams): "gafa lilá" and
    // "gafa lila" find the same items.
    using storage::dialect::folded;
    sql += " AND (" + storage::dialect::like(e, folded(e, "i.nombre"), "$4") + " OR " +
           storage::dialect::like(e, folded(e, "i.codigo"), "$4") + " OR " +
           storage::dialect::like(e, folded(e, "i.attrs"), "$4") + ")";
  }
  return sql;
}

}  // namespace

std::string itemSearchSql(const ItemSearch& s, storage::Engine e) {
  std::string sql = "SELECT ";
  sql += stock_sql::kItemColumns;
  sql += ", ";
  sql += stock_sql::kStockColumn;
  sql += itemSearchRows(s, e);
  if (s.after && !s.recentStock) {
    // The next page: the rows past the given item's place in the order below (a key no
    // two items share), so earlier pages are never read again.
    sql += " AND (c.nombre, i.nombre, i.id) > (SELECT pc.nombre, pi.nombre, pi.id FROM items pi"
           " JOIN categories pc ON pc.id = pi.category_id WHERE pi.id = $6)";
  }
  // Ties end on the id so that equal names keep one order from call to call.
  sql += s.recentStock ? " ORDER BY s.last_at IS NULL, s.last_at DESC, i.nombre, i.id"
                       : " ORDER BY c.nombre, i.nombre, i.id";
  sql += " LIMIT $5";
  return sql;
}

Json itemSearchParams(const ItemSearch& s, const std::string& sucursalId) {
  Json plantillas = Json::array();
  for (const std::string& p : s.plantillas) plantillas.push_back(p);
  return Json::array({sucursalId, s.categoryId ? Json(*s.categoryId) : Json(), plantillas.dump(),
                      "%" + domain::foldAccents(s.q) + "%", s.limit, s.after ? Json(*s.after) : Json()});
}

std::vector<domain::Item> findItems(Local& local, const ItemSearch& s, const std::string& sucursalId) {
  std::vector<domain::Item> out;
  // Room for the usual page at once: a list of a thousand is not moved item by item
  // each time the vector grows. A larger limit ("all") grows past this as it must.
  out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(s.limit, 1024)));
  local.db.forEachRow(itemSearchSql(s, local.db.engine()), itemSearchParams(s, sucursalId),
                      [&out](const storage::Row& row) {
                        out.push_back(record_rows::readItem(row, record_rows::ItemRow::kList));
                      });
  return out;
}

std::optional<domain::Item> findItem(Local& local, const std::string& id, const std::string& sucursalId) {
  std::optional<domain::Item> found;
  local.db.forEachRow(stock_sql::kItemWithStockById, Json::array({id, sucursalId}),
                      [&found](const storage::Row& row) {
                        if (!found) found = record_rows::readItem(row, record_rows::ItemRow::kById);
                      });
  return found;
}

domain::Item visibleItem(domain::Item item, bool canSee) {
  if (!canSee) item = domain::withoutPurchasePrice(std::move(item));
  return item;
}

std::string itemCountSql(const ItemSearch& s, storage::Engine e) {
  return "SELECT COUNT(*) AS n" + itemSearchRows(s, e);
}

Json countItems(Local& local, const CallContext&, const Json& params) {
  const ItemSearch s = itemSearchFromJson(params);
  const std::string sucursalId = branchOrActive(local, s.sucursalId);
  const Json rows = local.db.select(itemCountSql(s, local.db.engine()), itemSearchParams(s, sucursalId));
  return rows.empty() ? Json(0) : Json(domain::toNumber(rows.front()["n"], 0));
}

std::vector<domain::Item> searchItems(Local& local, const CallContext& ctx, const Json& params) {
  const ItemSearch s = itemSearchFromJson(params);
  const std::string sucursalId = branchOrActive(local, s.sucursalId);
  const bool canSee = canSeePurchasePriceFor(local, ctx);
  std::vector<domain::Item> out = findItems(local, s, sucursalId);
  if (!canSee) {
    for (domain::Item& item : out) item = visibleItem(std::move(item), canSee);
  }
  return out;
}

std::optional<domain::Item> getItem(Local& local, const CallContext& ctx, const std::string& id,
                                    const std::optional<std::string>& sucursalId) {
  const std::string branch = branchOrActive(local, sucursalId);
  const bool canSee = canSeePurchasePriceFor(local, ctx);
  std::optional<domain::Item> item = findItem(local, id, branch);
  if (item) item = visibleItem(std::move(*item), canSee);
  return item;
}

std::optional<domain::Item> createItem(Local& local, const CallContext& ctx,
                                       const ItemInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const bool canSee = canSeePurchasePriceFor(local, ctx, actor);
  if (input.precioCompraGiven && !canSee) throw ApiError(403, domain::kNoTienesPermiso);

  // Everything the insert needs is checked first, the active branch included: the new
  // item is read back there, and an item must not be created and then reported as a
  // failure.
  const std::string& categoryId = input.categoryId;
  const Json codigo = input.codigo ? Json(*input.codigo) : Json();
  const std::string& nombre = input.nombre;
  const double precio = input.precio.get();
  const Json precioCompra = storedPrice(input.precioCompra.get());
  const double minimo = input.stockMinimo.get();
  const Json& attrs = input.attrs.get();
  const int activo = input.activo;
  const std::string sucursalId = requireActiveSucursal(local);
  const std::string id = domain::newId();

  local.db.transaction([&] {
    // The item's category must exist: an item without one is never listed nor read back.
    const std::optional<std::string> plantilla = categoryPlantilla(local, categoryId);
    if (!plantilla) throw ServiceError(kCategoriaNoEncontrada);
    const std::string now = domain::nowIso(local.clock);
    local.db.execute(
        "INSERT INTO items (id, tipo, codigo, nombre, precio, stock_minimo, attrs, activo, "
        "created_at, updated_at, category_id, precio_compra) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $9, $10, $11)",
        Json::array({id, itemTipo(*plantilla), codigo, nombre, precio, minimo, attrs.dump(), activo,
                     now, categoryId, precioCompra}));
    writeAudit(local, actor.id, audit::kCreate, audit::kItem, id, sucursalId);
  });
  std::optional<domain::Item> item = findItem(local, id, sucursalId);
  if (item) item = visibleItem(std::move(*item), canSee);
  return item;
}

std::optional<domain::Item> updateItem(Local& local, const CallContext& ctx, const std::string& id,
                                       const ItemPatch& patch) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const bool canSee = canSeePurchasePriceFor(local, ctx, actor);
  const bool setPrecioCompra = patch.precioCompra.present();
  if (setPrecioCompra && !canSee) throw ApiError(403, domain::kNoTienesPermiso);

  const std::optional<std::string>& newCategory = patch.categoryId;
  const std::optional<std::string>& newNombre = patch.nombre;
  const std::optional<double> newPrecio =
      patch.precio ? std::optional<double>(patch.precio->get()) : std::nullopt;
  const std::optional<double> newMinimo =
      patch.stockMinimo ? std::optional<double>(patch.stockMinimo->get()) : std::nullopt;
  const std::optional<Json> newAttrs =
      patch.attrs ? std::optional<Json>(patch.attrs->get()) : std::nullopt;
  const std::optional<int>& newActivo = patch.activo;
  const bool setCodigo = patch.codigo.present();
  const Json newCodigo = patch.codigo.hasValue() ? Json(patch.codigo.value()) : Json();
  const Json newPrecioCompra = setPrecioCompra ? storedPrice(newValue(patch.precioCompra)) : Json();
  const std::string sucursalId = requireActiveSucursal(local);

  local.db.transaction([&] {
    const std::optional<domain::Item> cur = findItem(local, id, sucursalId);
    if (!cur) throw ServiceError(kArticuloNoEncontrado);
    const std::string categoryId = newCategory.value_or(cur->category_id);
    const std::optional<std::string> plantilla = categoryPlantilla(local, categoryId);
    if (!plantilla) throw ServiceError(kCategoriaNoEncontrada);
    // A caller who may not see the purchase price never changes it: it is kept as stored.
    const Json precioCompra = setPrecioCompra ? newPrecioCompra
                              : cur->precio_compra ? Json(*cur->precio_compra)
                                                   : Json();
    const Json codigo = setCodigo ? newCodigo : cur->codigo ? Json(*cur->codigo) : Json();
    // Unreadable stored attributes are only ever replaced by new ones: a save that
    // brings none (a price change) keeps the stored text for a later repair (null
    // below keeps the column).
    const Json attrs = newAttrs               ? Json(newAttrs->dump())
                       : cur->attrs_ilegibles ? Json()
                                              : Json(cur->attrs.text());
    local.db.execute(
        "UPDATE items SET tipo = $2, codigo = $3, nombre = $4, precio = $5, stock_minimo = $6, "
        "attrs = COALESCE($7, attrs), activo = $8, updated_at = $9, category_id = $10, "
        "precio_compra = $11 "
        "WHERE id = $1",
        Json::array({id, itemTipo(*plantilla), codigo, newNombre.value_or(cur->nombre),
                     newPrecio.value_or(cur->precio), newMinimo.value_or(cur->stock_minimo), attrs,
                     newActivo.value_or(cur->activo), domain::nowIso(local.clock), categoryId,
                     precioCompra}));
    // A new sale price is what the counter asks about afterwards: it reads as its own event.
    const bool priceChanged = newPrecio && *newPrecio != cur->precio;
    writeAudit(local, actor.id, priceChanged ? audit::kPrecio : audit::kUpdate, audit::kItem, id, sucursalId);
  });
  std::optional<domain::Item> item = findItem(local, id, sucursalId);
  if (item) item = visibleItem(std::move(*item), canSee);
  return item;
}

Json deleteItem(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  const std::string sucursalId = requireActiveSucursal(local);
  local.db.transaction([&] {
    const std::optional<domain::Item> cur = findItem(local, id, sucursalId);
    if (!cur || cur->activo != 1) throw ServiceError(kArticuloNoEncontrado);
    local.db.execute("UPDATE items SET activo = 0, updated_at = $2 WHERE id = $1",
                     Json::array({id, domain::nowIso(local.clock)}));
    writeAudit(local, actor.id, audit::kDelete, audit::kItem, id, sucursalId);
  });
  return Json();
}

}  // namespace zelmora::services

// The stock ledger.
//
// Lifecycle of a movement (one row of `movements`):
//   in force   reverted_at NULL, reverts_id NULL   created by insertMovement; counts in stock
//   undone     reverted_at = time of its undo      set once, by undoMovementStep
//   undo entry reverts_id = the undone movement    created by undoMovementStep, in force by
//                                                  reverted_at but out of the sum by reverts_id
// Only "in force" counts in stock. An undo writes the undo entry and the mark in one
// transaction, after re-reading `reverted_at`, so a movement passes to "undone" at most
// once and never without its entry. Undoing an undo entry is accepted (it is not undone
// itself) and changes no stock: both its rows are already out of the sum.
#include "services/movements.h"

#include <algorithm>
#include <cmath>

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
#include "services/catalog_input.h"
#include "services/record_rows.h"
#include "services/sale_sql.h"
#include "services/settings.h"
#include "services/sucursales.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {

using domain::InvalidFieldError;
using domain::ServiceError;

namespace {

std::string invalid(const char* label) { return std::string(label) + domain::kInvalidoSuffix; }

// The row insert itself, after every check. `sucursalId` is null only for the undo of a
// movement that predates branches (the undo entry goes where the movement went).
std::string insertRow(Local& local, const std::string& itemId, const Json& sucursalId,
                      const std::string& tipo, const Json& cantidad,
                      const std::optional<std::string>& motivo, const Json& proveedor,
                      const Json& proveedorId, const std::optional<std::string>& referencia,
                      const std::optional<std::string>& revertsId, const std::string& createdAt) {
  auto orNull = [](const std::optional<std::string>& s) { return s ? Json(*s) : Json(); };
  const std::string id = domain::newId();
  local.db.execute(
      "INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, motivo, proveedor, "
      "proveedor_id, referencia, created_at, reverted_at, reverts_id) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, NULL, $11)",
      Json::array({id, itemId, sucursalId, tipo, cantidad, orNull(motivo), proveedor, proveedorId,
                   orNull(referencia), createdAt, orNull(revertsId)}));
  return id;
}

// The branch a movement was posted at: its audit event belongs there, whichever branch
// is active on the screen.
std::optional<std::string> movementBranch(Local& local, const std::string& id) {
  const Json rows = local.db.select("SELECT sucursal_id FROM movements WHERE id = $1", Json::array({id}));
  if (rows.empty() || !rows.front()["sucursal_id"].is_string()) return std::nullopt;
  return rows.front()["sucursal_id"].get<std::string>();
}

}  // namespace

std::int64_t requireQuantity(const Json& value, const char* label) {
  const double n = domain::requireNumber(value, label);
  // 2^53: beyond it a double no longer holds every whole number.
  if (n != std::floor(n) || std::fabs(n) > 9007199254740992.0) throw InvalidFieldError(invalid(label));
  return static_cast<std::int64_t>(n);
}

MovementInput movementInputFromJson(const Json& input) {
  MovementInput in;
  in.itemId = catalog_input::text(input, "itemId").value_or("");
  in.tipo = catalog_input::text(input, "tipo").value_or("");
  if (const Json* c = domain::member(input, "cantidad")) in.cantidad = *c;
  in.sucursalId = catalog_input::text(input, "sucursalId");
  in.motivo = catalog_input::text(input, "motivo");
  in.proveedor = catalog_input::text(input, "proveedor");
  in.proveedorId = catalog_input::text(input, "proveedorId");
  in.referencia = catalog_input::text(input, "referencia");
  return in;
}

std::string insertMovement(Local& local, const MovementInput& input,
                           const std::optional<std::string>& revertsId) {
  // Checks in the order the shop expects them, all before the one write.
  const std::string sucursalId =
      input.sucursalId && !input.sucursalId->empty() ? *input.sucursalId : requireActiveSucursal(local);

  Json proveedor;    // null
  Json proveedorId;  // null
  if (input.proveedorId && !input.proveedorId->empty()) {
    // The name is copied so that a later change of the supplier leaves old movements as
    // they were. An id that names no supplier is refused here: the column is a foreign
    // key, and storing it anyway would only fail later with the engine's message.
    const Json rows = local.db.select("SELECT nombre FROM proveedores WHERE id = $1",
                                      Json::array({*input.proveedorId}));
    if (rows.empty()) throw ServiceError(kProveedorNoEncontrado);
    proveedorId = *input.proveedorId;
    proveedor = rows.front()["nombre"];
  } else if (input.proveedor) {
    const std::string typed = domain::trim(*input.proveedor);
    if (!typed.empty()) proveedor = typed;
  }

  const Json cantidad = input.fractionAllowed
                            ? Json(domain::requireNumber(input.cantidad, kLabelCantidad))
                            : Json(requireQuantity(input.cantidad, kLabelCantidad));
  if (!domain::isMovementTipo(input.tipo)) throw InvalidFieldError(kTipoMovimientoInvalido);

  // Both are foreign keys; a clear message instead of the engine's constraint error.
  // Neither needs to be active: the ledger records what happened to any item.
  const Json found = local.db.select(
      "SELECT (SELECT 1 FROM items WHERE id = $1) AS item, "
      "(SELECT 1 FROM sucursales WHERE id = $2) AS sucursal",
      Json::array({input.itemId, sucursalId}));
  if (found.front()["item"].is_null()) throw ServiceError(kArticuloNoEncontrado);
  if (found.front()["sucursal"].is_null()) throw ServiceError(kSucursalNoEncontrada);

  return insertRow(local, input.itemId, sucursalId, input.tipo, cantidad, input.motivo, proveedor,
                   proveedorId, input.referencia, revertsId, domain::nowIso(local.clock));
}

std::string saleStockOut(Local& local, const std::string& itemId, double quantity,
                         const std::optional<std::string>& referencia,
                         const std::optional<std::string>& sucursalId) {
  const double units = (!std::isfinite(quantity) || quantity == 0) ? 1 : std::fabs(quantity);
  MovementInput in;
  in.itemId = itemId;
  in.tipo = domain::kMovSalidaVenta;
  in.cantidad = -units;
  in.sucursalId = sucursalId;
  in.referencia = referencia && !referencia->empty() ? *referencia : std::string(kReferenciaVentaPorDefecto);
  return insertMovement(local, in);
}

void undoMovementStep(Local& local, const std::string& id) {
  local.db.transaction([&] {
    const Json rows = local.db.select(
        "SELECT id, item_id, sucursal_id, cantidad FROM movements "
        "WHERE id = $1 AND reverted_at IS NULL",
        Json::array({id}));
    if (rows.empty()) throw ServiceError(kMovimientoNoEncontrado);
    const Json& m = rows.front();
    const std::string t = domain::nowIso(local.clock);
    // The opposite quantity as stored (a legacy fractional row is undone exactly).
    const double stored = domain::toNumber(m["cantidad"], 0);
    const std::string movId = m["id"].get<std::string>();
    insertRow(local, m["item_id"].get<std::string>(), m["sucursal_id"], domain::kMovAjuste,
              Json(stored == 0 ? 0.0 : -stored), std::string(kMotivoDeshacer), Json(), Json(),
              std::string(kReferenciaRevierte) + movId.substr(0, 8), movId, t);
    local.db.execute("UPDATE movements SET reverted_at = $2 WHERE id = $1 AND reverted_at IS NULL",
                     Json::array({movId, t}));
  });
}

std::string postMovement(Local& local, const CallContext& ctx, const MovementInput& in) {
  const Actor actor = requireCapability(
      local, ctx, in.tipo == domain::kMovIngreso ? domain::kCapInventarioIngreso : domain::kCapInventarioAjuste);
  std::string id;
  local.db.transaction([&] {
    id = insertMovement(local, in);
    writeAudit(local, actor.id, audit::kCreate, audit::kMovement, id, movementBranch(local, id));
  });
  return id;
}

SalidaVentaInput salidaVentaInputFromArgs(const Json& quantity, const Json& referencia,
                                          const Json& sucursalId) {
  SalidaVentaInput in;
  if (!quantity.is_null()) {
    in.cantidad = Checked<std::int64_t>::of([&] { return requireQuantity(quantity, kLabelCantidad); });
  }
  in.referencia = catalog_input::text(referencia);
  in.sucursalId = catalog_input::text(sucursalId);
  if (in.sucursalId && in.sucursalId->empty()) in.sucursalId.reset();
  return in;
}

std::string postSalidaVenta(Local& local, const CallContext& ctx, const std::string& itemId,
                            const SalidaVentaInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCreate);
  const double q = static_cast<double>(input.cantidad.get());
  const std::optional<std::string>& ref = input.referencia;
  const std::optional<std::string>& suc = input.sucursalId;
  std::string id;
  local.db.transaction([&] {
    id = saleStockOut(local, itemId, q, ref, suc);
    writeAudit(local, actor.id, audit::kCreate, audit::kMovement, id, movementBranch(local, id));
  });
  return id;
}

Json undoMovement(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapInventarioAjuste);
  if (!settingFlag(local, kKeyAllowUndo)) throw domain::ApiError(403, kDeshacerDesactivado);
  local.db.transaction([&] {
    // Read inside the transaction: a sale recorded between the check and the undo is seen.
    const Json sale = local.db.select("SELECT gafa_id FROM gafa_items WHERE movement_id = $1 LIMIT 1",
                                      Json::array({id}));
    if (!sale.empty()) throw ServiceError(kSalidaDeUnaVenta);
    undoMovementStep(local, id);
    writeAudit(local, actor.id, audit::kUndo, audit::kMovement, id, movementBranch(local, id));
  });
  return Json();
}

std::string listMovementsSql(bool byId, bool tipo, bool from, bool to, bool q, storage::Engine e) {
  std::string sql =
      "SELECT m.id, m.item_id, m.sucursal_id, m.tipo, m.cantidad, m.motivo, m.proveedor, "
      "m.proveedor_id, m.referencia, m.created_at, m.reverted_at, m.reverts_id, "
      "i.nombre AS item_nombre, i.codigo AS item_codigo, "
      "CASE WHEN cl.id IS NULL THEN NULL "
      "ELSE trim(COALESCE(cl.nombre, '') || ' ' || COALESCE(cl.apellido, '')) END AS cliente_nombre, "
      "m.created_by, m.updated_by, g.controla_cobro AS controla_cobro, "
      "CASE WHEN g.controla_cobro = 1 THEN " + std::string(sale_sql::salePaid(e)) + " END AS cobrado, "
      "CASE WHEN g.controla_cobro = 1 THEN " + std::string(sale_sql::saleBalance(e)) + " END AS saldo, "
      "g.id AS gafa_id "
      "FROM movements m "
      "JOIN items i ON i.id = m.item_id "
      "LEFT JOIN gafa_items gi ON gi.movement_id = m.id "
      "LEFT JOIN gafas g ON g.id = gi.gafa_id "
      "LEFT JOIN clientes cl ON cl.id = g.cliente_id ";
  if (byId) {
    sql += "WHERE m.id = $2 ";
  } else {
    sql += "WHERE m.sucursal_id = $1 ";
    if (tipo) sql += "AND m.tipo = $3 ";
    if (from) sql += "AND m.created_at >= $4 ";
    if (to) sql += "AND m.created_at < $5 ";
    if (q) {
      sql += "AND (" + storage::dialect::like(e, "i.nombre", "$6") + " OR " +
             storage::dialect::like(e, "COALESCE(i.codigo, '')", "$6") + ") ";
    }
  }
  sql += "ORDER BY m.created_at DESC LIMIT $7";
  return sql;
}

std::vector<domain::Movement> listMovements(Local& local, const CallContext& ctx, const Json& filter) {
  const std::string sucursalId = requireActiveSucursal(local);

  const std::optional<std::string> id = catalog_input::text(filter, "id");
  const std::optional<std::string> tipo = catalog_input::text(filter, "tipo");
  const std::optional<std::string> from = catalog_input::text(filter, "from");
  const std::optional<std::string> to = catalog_input::text(filter, "to");
  const std::string q =
      catalog_input::searchText(domain::trim(catalog_input::text(filter, "q").value_or("")));
  const bool hasId = id && !id->empty();
  const bool hasTipo = tipo && !tipo->empty();
  const bool hasFrom = from && !from->empty();
  const bool hasTo = to && !to->empty();

  const std::int64_t limit = catalog_input::limit(filter, "limit", hasFrom && hasTo ? 500 : 100);

  const std::string sql = listMovementsSql(hasId, hasTipo, hasFrom, hasTo, !q.empty(), local.db.engine());
  std::vector<domain::Movement> out;
  out.reserve(static_cast<std::size_t>(std::min<std::int64_t>(limit, 1000)));
  local.db.forEachRow(
      sql,
      Json::array({sucursalId, hasId ? Json(*id) : Json(), hasTipo ? Json(*tipo) : Json(),
                   hasFrom ? Json(*from) : Json(), hasTo ? Json(*to) : Json(), "%" + q + "%",
                   limit}),
      [&out](const storage::Row& row) {
        out.push_back(record_rows::readMovement(row));
      });
  return out;
}

}  // namespace zelmora::services

// Lab orders. Lifecycle: (none) --createEncargo--> enviado --advance--> recibido
// --advance--> listo --advance--> entregado ("Encargo ya entregado" past it).
// `advanceEncargo` (venta.create) moves an order one state forward; `stepBackEncargo`
// (the owner only, audited) one state back, to correct a mis-press: a delivered order
// is final for the counter, not for the owner. Both only at the branch that owns it.
// The laboratory, promised day and cost are details beside the state: set at creation,
// changed at any state by `updateEncargo`, each change audited. An order is late while
// it is still out (enviado, recibido) and its promised day has passed
// (domain/encargo_rules.h).
#include "services/encargos.h"

#include "domain/dates.h"
#include "domain/encargo_rules.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/money.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/catalog_input.h"
#include "services/gafa_assembly.h"
#include "services/movements.h"
#include "services/record_rows.h"
#include "services/sucursales.h"

namespace zelmora::services {
namespace {

// An order with its laboratory's current name and the patient of its sale (whom the
// shop tells that the glasses are ready), in the row reader's column order.
constexpr std::string_view kColumns =
    "SELECT e.id, e.sucursal_id, e.ticket, e.notas, e.status, e.created_at, e.updated_at, "
    "e.gafa_id, e.proveedor_id, p.nombre AS proveedor_nombre, e.fecha_prometida, e.costo, "
    "c.nombre AS cliente_nombre, c.apellido AS cliente_apellido, c.telefono AS cliente_telefono "
    "FROM encargos e LEFT JOIN proveedores p ON p.id = e.proveedor_id "
    "LEFT JOIN gafas g ON g.id = e.gafa_id LEFT JOIN clientes c ON c.id = g.cliente_id";

// The order as this caller may see it: without its cost unless purchase prices show.
domain::Encargo visibleEncargo(domain::Encargo e, bool canSeeCost) {
  if (!canSeeCost) e.costo.reset();
  return e;
}

// The order's record, through the one row reader of orders.
domain::Encargo readEncargo(storage::SqlHandle& db, const std::string& id, bool canSeeCost) {
  static const std::string sql = std::string(kColumns) + " WHERE e.id = $1";
  std::optional<domain::Encargo> found;
  db.forEachRow(sql, Json::array({id}), [&](const storage::Row& row) { found = record_rows::readEncargo(row); });
  return visibleEncargo(found.value(), canSeeCost);
}

std::optional<std::string> supplierId(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw domain::ServiceError(kProveedorNoEncontrado);
  const std::string id = domain::trim(value.get_ref<const std::string&>());
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<double> labCost(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_string() && domain::trim(value.get_ref<const std::string&>()).empty()) return std::nullopt;
  if (!value.is_number() && !value.is_string()) throw domain::InvalidFieldError(kCostoInvalido);
  const double n = domain::toNumber(value, -1);
  // A charge is never negative; a number the money helpers cannot round is no charge.
  if (!(n >= 0) || n > 1e9) throw domain::InvalidFieldError(kCostoInvalido);
  return domain::roundMoney(n);
}

// The supplier must be one the shop keeps (active): an order names a laboratory one can
// still call.
void requireActiveSupplier(storage::SqlHandle& db, const std::optional<std::string>& id) {
  if (id && db.select("SELECT 1 FROM proveedores WHERE id = $1 AND activo = 1", Json::array({*id})).empty()) {
    throw domain::ServiceError(kProveedorNoEncontrado);
  }
}

Json nullableText(const std::optional<std::string>& s) { return s ? Json(*s) : Json(); }
Json nullableNumber(const std::optional<double>& n) { return n ? Json(*n) : Json(); }

}  // namespace

EncargoDetalles encargoDetallesFromJson(const Json& detalles) {
  EncargoDetalles d;
  if (detalles.is_null() || detalles.is_discarded()) return d;
  if (!detalles.is_object()) {
    d.shape = Checked<bool>::of([]() -> bool { throw domain::InvalidFieldError(kDatosEncargoInvalidos); });
    return d;
  }
  d.proveedorId = clearableField<std::string>(domain::member(detalles, "proveedor_id"), supplierId);
  d.fechaPrometida = clearableField<std::string>(domain::member(detalles, "fecha_prometida"),
                                                 [](const Json& v) { return domain::normalizeDate(v); });
  d.costo = clearableField<double>(domain::member(detalles, "costo"), labCost);
  return d;
}

std::optional<std::string> encargoStatusFromJson(const Json& status) {
  if (!status.is_string() || status.get_ref<const std::string&>().empty()) return std::nullopt;
  return status.get<std::string>();
}

std::vector<domain::Encargo> listEncargos(Local& local, const CallContext& ctx,
                                          const std::optional<std::string>& status) {
  static const std::string byStatus =
      std::string(kColumns) +
      " WHERE e.sucursal_id = $1 AND e.status = $2 ORDER BY e.updated_at DESC, e.id";
  static const std::string open =
      std::string(kColumns) +
      " WHERE e.sucursal_id = $1 AND e.status <> 'entregado' ORDER BY e.updated_at DESC, e.id";
  const std::string sucursal = requireActiveSucursal(local);
  const bool canSeeCost = canSeePurchasePriceFor(local, ctx);
  const bool filtered = status && !status->empty();
  std::vector<domain::Encargo> out;
  local.db.forEachRow(filtered ? byStatus : open,
                      filtered ? Json::array({sucursal, *status}) : Json::array({sucursal}),
                      [&](const storage::Row& row) {
                        out.push_back(visibleEncargo(record_rows::readEncargo(row), canSeeCost));
                      });
  return out;
}

std::vector<domain::Encargo> listEncargosAtrasados(Local& local, const CallContext& ctx,
                                                   const std::optional<std::string>& sucursalId) {
  // The late rule of domain/encargo_rules.h: still out, promised before today. Both days
  // are YYYY-MM-DD text, so the comparison is the calendar's.
  static const std::string ofBranch =
      std::string(kColumns) +
      " WHERE e.sucursal_id = $1 AND e.status IN ('enviado', 'recibido') AND e.fecha_prometida < $2"
      " ORDER BY e.fecha_prometida, e.created_at, e.id";
  static const std::string ofAll =
      std::string(kColumns) +
      " WHERE e.status IN ('enviado', 'recibido') AND e.fecha_prometida < $1"
      " ORDER BY e.fecha_prometida, e.created_at, e.id";
  const std::optional<std::string> active = activeSucursalOrNone(local);
  const bool ownBranch = sucursalId && active && *sucursalId == *active;
  // Another branch's orders (or every branch's) are the owner's to read, as the shop-wide
  // exports are; the active branch's are open, as its list is.
  std::optional<Actor> owner;
  if (!ownBranch) owner = requireCapability(local, ctx, domain::kCapCuentaOpticas, /*ownerOnly=*/true);
  const bool canSeeCost = owner ? canSeePurchasePriceFor(local, ctx, *owner) : canSeePurchasePriceFor(local, ctx);
  const std::string today = domain::localDayOf(local.clock.nowMs());
  std::vector<domain::Encargo> out;
  local.db.forEachRow(sucursalId ? ofBranch : ofAll,
                      sucursalId ? Json::array({*sucursalId, today}) : Json::array({today}),
                      [&](const storage::Row& row) {
                        out.push_back(visibleEncargo(record_rows::readEncargo(row), canSeeCost));
                      });
  return out;
}

EncargoInput encargoInputFromArgs(const Json& ticket, const Json& notas,
                                  const std::optional<std::string>& gafaId, const Json& detalles) {
  EncargoInput in;
  in.ticket = catalog_input::text(ticket);
  in.notas = catalog_input::text(notas);
  if (in.notas && in.notas->empty()) in.notas.reset();
  if (gafaId && !gafaId->empty()) in.gafaId = gafaId;
  in.detalles = encargoDetallesFromJson(detalles);
  return in;
}

domain::Encargo createEncargo(Local& local, const CallContext& ctx, const EncargoInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCreate);
  const bool canSeeCost = canSeePurchasePriceFor(local, ctx, actor);
  const EncargoDetalles& d = input.detalles;
  if (d.costo.hasValue() && !canSeeCost) throw domain::ApiError(403, domain::kNoTienesPermiso);
  const std::string sucursal = requireActiveSucursal(local);
  // The ticket is kept exactly as received. A value that is not text has no ticket to
  // keep, and the column refuses NULL, so it is refused here with a clear message.
  if (!input.ticket) throw domain::ServiceError(kTicketInvalido);
  d.shape.get();
  const std::optional<std::string> proveedorId = d.proveedorId.present() ? newValue(d.proveedorId) : std::nullopt;
  const std::optional<std::string> fecha = d.fechaPrometida.present() ? newValue(d.fechaPrometida) : std::nullopt;
  const std::optional<double> costo = d.costo.present() ? newValue(d.costo) : std::nullopt;
  const std::optional<std::string>& gafaId = input.gafaId;
  const std::string id = domain::newId();
  domain::Encargo result;
  local.db.transaction([&] {
    if (gafaId &&
        local.db.select("SELECT 1 FROM gafas WHERE id = $1", Json::array({*gafaId})).empty()) {
      throw domain::ServiceError(kVentaNoEncontrada);
    }
    requireActiveSupplier(local.db, proveedorId);
    const std::string now = domain::nowIso(local.clock);
    local.db.execute(
        "INSERT INTO encargos (id, ticket, notas, status, created_at, updated_at, sucursal_id, "
        "gafa_id, proveedor_id, fecha_prometida, costo) "
        "VALUES ($1, $2, $3, 'enviado', $4, $4, $5, $6, $7, $8, $9)",
        Json::array({id, *input.ticket, input.notas ? Json(*input.notas) : Json(), now, sucursal,
                     gafaId ? Json(*gafaId) : Json(), nullableText(proveedorId), nullableText(fecha),
                     nullableNumber(costo)}));
    writeAudit(local, actor.id, audit::kCreate, audit::kEncargo, id, sucursal);
    result = readEncargo(local.db, id, canSeeCost);
  });
  return result;
}

domain::Encargo updateEncargo(Local& local, const CallContext& ctx, const std::string& id,
                              const EncargoDetalles& cambios) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCreate);
  const bool canSeeCost = canSeePurchasePriceFor(local, ctx, actor);
  // Clearing a cost is setting it too: a caller who cannot see it cannot touch it.
  if (cambios.costo.present() && !canSeeCost) throw domain::ApiError(403, domain::kNoTienesPermiso);
  const std::string sucursal = requireActiveSucursal(local);
  cambios.shape.get();
  const bool setProveedor = cambios.proveedorId.present();
  const bool setFecha = cambios.fechaPrometida.present();
  const bool setCosto = cambios.costo.present();
  const std::optional<std::string> proveedorId = setProveedor ? newValue(cambios.proveedorId) : std::nullopt;
  const std::optional<std::string> fecha = setFecha ? newValue(cambios.fechaPrometida) : std::nullopt;
  const std::optional<double> costo = setCosto ? newValue(cambios.costo) : std::nullopt;
  domain::Encargo result;
  local.db.transaction([&] {
    const Json rows = local.db.select(
        "SELECT proveedor_id, fecha_prometida, costo FROM encargos WHERE id = $1 AND sucursal_id = $2",
        Json::array({id, sucursal}));
    if (rows.empty()) throw domain::ServiceError(kEncargoNoEncontrado);
    const Json& cur = rows.front();
    const Json newProveedor = setProveedor ? nullableText(proveedorId) : cur["proveedor_id"];
    const Json newFecha = setFecha ? nullableText(fecha) : cur["fecha_prometida"];
    const Json newCosto = setCosto ? nullableNumber(costo) : cur["costo"];
    // Only a newly named laboratory must be kept by the shop: an order keeps the one it
    // was sent to even after that supplier was removed from the list.
    if (setProveedor && newProveedor != cur["proveedor_id"]) requireActiveSupplier(local.db, proveedorId);
    const bool costChanged =
        newCosto.is_null() != cur["costo"].is_null() ||
        (!newCosto.is_null() && domain::toNumber(newCosto) != domain::toNumber(cur["costo"]));
    if (newProveedor != cur["proveedor_id"] || newFecha != cur["fecha_prometida"] || costChanged) {
      local.db.execute(
          "UPDATE encargos SET proveedor_id = $2, fecha_prometida = $3, costo = $4, updated_at = $5 "
          "WHERE id = $1",
          Json::array({id, newProveedor, newFecha, newCosto, domain::nowIso(local.clock)}));
      writeAudit(local, actor.id, audit::kDetalles, audit::kEncargo, id, sucursal);
    }
    result = readEncargo(local.db, id, canSeeCost);
  });
  return result;
}

namespace {

// One step of an order at the active branch, in one transaction with its event: `step`
// gives the state it moves to from the stored one (none: the order cannot move that way,
// `refusal`); the event's action is `action`, or the new state itself when null.
template <typename Step>
domain::Encargo moveEncargo(Local& local, const CallContext& ctx, const Actor& actor, const std::string& id,
                            Step step, const char* refusal, const char* action) {
  const std::string sucursal = requireActiveSucursal(local);
  const bool canSeeCost = canSeePurchasePriceFor(local, ctx, actor);
  domain::Encargo result;
  local.db.transaction([&] {
    const Json rows =
        local.db.select("SELECT status FROM encargos WHERE id = $1 AND sucursal_id = $2",
                        Json::array({id, sucursal}));
    if (rows.empty()) throw domain::ServiceError(kEncargoNoEncontrado);
    const Json& status = rows.front()["status"];
    const std::optional<std::string> to = status.is_string() ? step(status.get<std::string>()) : std::nullopt;
    if (!to) throw domain::ServiceError(refusal);
    local.db.execute("UPDATE encargos SET status = $2, updated_at = $3 WHERE id = $1",
                     Json::array({id, *to, domain::nowIso(local.clock)}));
    writeAudit(local, actor.id, action ? std::string(action) : *to, audit::kEncargo, id, sucursal);
    result = readEncargo(local.db, id, canSeeCost);
  });
  return result;
}

}  // namespace

domain::Encargo advanceEncargo(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCreate);
  return moveEncargo(
      local, ctx, actor, id, [](const std::string& s) { return domain::nextEncargoStatus(s); }, kEncargoYaEntregado,
      nullptr);
}

domain::Encargo stepBackEncargo(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor owner = requireCapability(local, ctx, domain::kCapVentaCreate, /*ownerOnly=*/true);
  return moveEncargo(
      local, ctx, owner, id, [](const std::string& s) { return domain::previousEncargoStatus(s); },
      kEncargoSinPasoAnterior, audit::kStepBack);
}

}  // namespace zelmora::services

#include "services/inventario.h"

#include <cmath>
#include <vector>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/mappers.h"
#include "domain/records.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/catalog_input.h"
#include "services/catalog_items.h"
#include "services/movements.h"
#include "services/stock_sql.h"
#include "services/sucursales.h"

namespace zelmora::services {

namespace {

// Figures in messages are written as plain numbers (3, -2; a fractional minimum as 2.5).
std::string plain(double x) { return domain::jsonNumber(x).dump(); }

// The units found on the shelf: a whole number, given.
std::int64_t countedUnits(const Json* counted) {
  if (counted == nullptr || !counted->is_number()) {
    throw domain::InvalidFieldError(std::string(kLabelCantidad) + domain::kInvalidoSuffix);
  }
  return requireQuantity(*counted, kLabelCantidad);
}

}  // namespace

std::string_view stockStatus(double stock, double minimo) {
  if (stock < 0) return "faltante";
  if (stock == 0) return "zero";
  if (minimo > 0 && stock <= minimo) return "low";
  return "ok";
}

std::vector<domain::Alerta> getAlertas(Local& local, const CallContext& ctx) {
  const std::string sucursalId = requireActiveSucursal(local);
  const bool canSee = canSeePurchasePriceFor(local, ctx);
  ItemSearch s;
  s.limit = kAlertasLimit;
  s.stocked = true;
  const std::int64_t now = local.clock.nowMs();

  std::vector<domain::Alerta> out;
  for (const domain::Item& item : findItems(local, s, sucursalId)) {
    const double stock = item.stock_actual.value_or(0);
    const double minimo = item.stock_minimo;
    std::string mensaje;
    if (stock < 0) {
      mensaje = "Faltan " + plain(std::fabs(stock)) + " (más salidas que ingresos)";
    } else if (minimo > 0 && stock <= minimo) {
      mensaje = stock == 0 ? "Sin existencias" : "Quedan " + plain(stock) + " (mínimo " + plain(minimo) + ")";
    }
    if (!mensaje.empty()) {
      domain::Alerta a{"stock-" + item.id, "stock_bajo", visibleItem(item, canSee), mensaje};
      out.push_back(std::move(a));
    }

    if (item.plantilla != domain::kPlantillaContacto) continue;
    const Json attrs = item.attrs.value();
    const Json* venc = domain::member(attrs, "vencimiento");
    if (venc == nullptr || !venc->is_string() || venc->get<std::string>().empty()) continue;
    // An expiry that does not read as a date cannot be judged; it raises no alert.
    const std::optional<int> d = domain::daysFromToday(venc->get<std::string>(), now);
    if (!d || *d > kVencimientoAvisoDias) continue;
    domain::Alerta a;
    a.item = visibleItem(item, canSee);
    if (*d < 0) {
      a.id = "venc-" + item.id;
      a.tipo = "contacto_vencido";
      a.mensaje = "Vencido hace " + std::to_string(-*d) + " días";
    } else {
      a.id = "vence-" + item.id;
      a.tipo = "contacto_vence";
      a.mensaje = "Vence en " + std::to_string(*d) + " días";
    }
    out.push_back(std::move(a));
  }
  return out;
}

CountInput countInputFromJson(const Json& counts) {
  CountInput in;
  in.entries = Checked<std::vector<CountEntry>>::of([&] {
    std::vector<CountEntry> entries;
    if (counts.is_array()) {
      entries.reserve(counts.size());
      for (const Json& c : counts) {
        entries.push_back({catalog_input::textOrEmpty(domain::member(c, "itemId")),
                           countedUnits(domain::member(c, "counted"))});
      }
    } else if (!counts.is_null()) {
      throw domain::InvalidFieldError(kConteoInvalido);
    }
    return entries;
  });
  return in;
}

Json postInventarioAjustes(Local& local, const CallContext& ctx, const CountInput& counts) {
  const Actor actor = requireCapability(local, ctx, domain::kCapInventarioAjuste);

  // The whole count was read and checked before anything is posted: a bad entry in the
  // middle must not leave the shelf half corrected.
  const std::vector<CountEntry>& entries = counts.entries.get();
  const std::string sucursalId = requireActiveSucursal(local);

  std::int64_t posted = 0;
  local.db.transaction([&] {
    for (const CountEntry& e : entries) {
      // Same read as getItem: an unknown item (or one without its category row) is skipped.
      const Json rows = local.db.select(stock_sql::kItemWithStockById, Json::array({e.itemId, sucursalId}));
      if (rows.empty()) continue;
      // The stock as the ledger holds it, a legacy fraction included: the correction
      // must leave exactly the counted units, and the reference must say what was there.
      const double current = domain::toNumber(rows.front()["stock_actual"], 0);
      const double diff = static_cast<double>(e.counted) - current;
      if (diff == 0) continue;
      MovementInput in;
      in.itemId = e.itemId;
      in.tipo = domain::kMovAjuste;
      in.cantidad = diff;
      in.fractionAllowed = true;
      in.sucursalId = sucursalId;
      in.motivo = kMotivoCorreccion;
      in.referencia = "Había " + plain(current) + ", ahora " + std::to_string(e.counted);
      const std::string movementId = insertMovement(local, in);
      writeAudit(local, actor.id, audit::kCount, audit::kMovement, movementId, sucursalId);
      ++posted;
    }
  });
  return posted;
}

std::vector<domain::Item> listAllItemsForCount(Local& local, const CallContext& ctx) {
  Json params = Json::object();
  params["limit"] = kCountLimit;
  params["stocked"] = true;
  return searchItems(local, ctx, params);
}

}  // namespace zelmora::services

// Sales: creation, prescription / lens edits, undo, reads.
//
// Lifecycle of a sale:
//   (none) --createGafa--> RECORDED: the `gafas` row with the óptica's next number, one
//            `gafa_items` line, the line's
//            `salida_venta` movement in force, optionally a first payment. Written in
//            one transaction, so a reader never meets a sale without its line or a
//            stock-out without its sale.
//   RECORDED --updateGafa--> RECORDED: only `rx`, `lunas` and their update times move.
//   RECORDED --createCobro / anularCobro (cobros.cpp)--> RECORDED: payments come and
//            are annulled; the sale row is untouched.
//   RECORDED --undoGafa--> (gone): the line's movement is undone (compensating `ajuste`,
//            movement marked reverted), then payments, line and sale row are deleted,
//            all in one transaction. The ledger keeps both movements; the sale's
//            number is never drawn again.
// The frame of a recorded sale never changes.
#include "services/gafas.h"

#include <cmath>

#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/dates.h"
#include "domain/money.h"
#include "domain/rx_format.h"
#include "domain/sale_amounts.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/catalog_input.h"
#include "services/gafa_assembly.h"
#include "services/movements.h"
#include "services/settings.h"
#include "services/stock_sql.h"
#include "services/sucursales.h"

namespace zelmora::services {
namespace {

using domain::ServiceError;

// One validated line: the frame as it stands now at the sale's branch.
struct PlannedLine {
  std::string itemId;
  int cantidad = 1;
  double precio = 0;
};

// The line rule that makes a sale a pair; the first failing rule gives the message.
PlannedLine validateLines(storage::SqlHandle& db, const SaleInput& input, const std::string& sucursalId) {
  if (input.lineCount == 0) throw ServiceError(kEligeMontura);
  if (input.lineCount > 1) throw ServiceError(kUnaVentaEsUnPar);
  const double cantidad = input.cantidad;
  if (!std::isfinite(cantidad) || cantidad != 1) throw ServiceError(kCantidadInvalida);
  if (!input.itemId) throw ServiceError(kArticuloNoEncontrado);
  const std::string& itemId = *input.itemId;
  const Json rows = db.select(stock_sql::kItemWithStockById, Json::array({itemId, sucursalId}));
  if (rows.empty()) throw ServiceError(kArticuloNoEncontrado);
  const Json& item = rows.front();

  const std::string nombre = item.value("nombre", Json("")).is_string()
                                 ? item["nombre"].get<std::string>() : std::string();
  const Json& plantilla = item["plantilla"];
  if (!plantilla.is_string() || !domain::isMontura(plantilla.get<std::string>())) {
    throw ServiceError(nombre + kNoEsMonturaSuffix);
  }
  const double stock = domain::toNumber(item["stock_actual"], 0);
  if (cantidad > stock) {
    // The ledger may run below zero (more out than in); a person reads that as none on
    // the shelf and so many missing, as the stock figures show it.
    if (stock < 0) {
      throw ServiceError("Solo hay 0 de " + nombre + " (faltan " +
                         domain::jsonNumber(-stock).dump() + ")");
    }
    throw ServiceError("Solo hay " + domain::jsonNumber(stock).dump() + " de " + nombre);
  }
  return PlannedLine{itemId, 1, domain::toNumber(item["precio"], 0)};
}

std::optional<std::string> cobroAuthor(const CallContext& ctx, const std::string& actorId) {
  // The implicit owner stands in when nobody was chosen; the sale and its first payment
  // then record nobody, as the shop's records have always done for an empty actor slot.
  // Otherwise both record who sold, so the sale can say it.
  if (!ctx.actorId && actorId == kImplicitOwnerId) return std::nullopt;
  return actorId;
}

Json nullable(const std::optional<std::string>& s) { return s ? Json(*s) : Json(); }

// The óptica's next sale number, drawn inside the caller's transaction. The counter row
// is written before it is read: on SQLite the transaction already holds the file's write
// lock; on PostgreSQL the row lock makes a second counter wait for this sale's commit and
// then read the number it left. The counter never goes back, so a number stays with its
// sale (undone or not) and is never drawn twice.
std::int64_t nextSaleNumber(storage::SqlHandle& db) {
  db.execute(
      "INSERT INTO numeracion (serie, ultimo) VALUES ('venta', 1)"
      " ON CONFLICT (serie) DO UPDATE SET ultimo = numeracion.ultimo + 1",
      Json::array());
  const Json rows = db.select("SELECT ultimo FROM numeracion WHERE serie = 'venta'", Json::array());
  return static_cast<std::int64_t>(domain::toNumber(rows.at(0)["ultimo"], 0));
}

}  // namespace

SaleInput saleInputFromJson(const Json& input) {
  SaleInput in;
  in.clienteId = catalog_input::text(input, "clienteId").value_or("");
  in.sucursalId = catalog_input::text(input, "sucursalId").value_or("");
  if (const Json* items = domain::member(input, "items"); items != nullptr && items->is_array()) {
    in.lineCount = items->size();
    if (!items->empty()) {
      const Json& line = items->front();
      in.cantidad = domain::toNumber(domain::member(line, "cantidad"), NAN);
      in.itemId = catalog_input::text(line, "itemId");
    }
  }
  if (const Json* rx = domain::member(input, "rx")) in.rx = *rx;
  if (const Json* lunas = domain::member(input, "lunas")) in.lunas = *lunas;
  if (const Json* c = domain::member(input, "cobro"); c != nullptr && !c->is_null()) in.cobro = *c;
  in.notas = domain::trim(catalog_input::text(input, "notas").value_or(""));
  return in;
}

domain::Gafa recordGafa(Local& local, const SaleInput& input,
                        const std::optional<std::string>& cobroBy) {
  storage::SqlHandle& db = local.db;
  domain::Gafa created;
  db.transaction([&] {
    // Validation reads inside the write transaction, so the stock figure the check
    // relies on cannot change before the stock-out is posted (another connection on
    // the same file waits for the write lock).
    const std::string sucursalId =
        input.sucursalId.empty() ? requireActiveSucursal(local) : input.sucursalId;
    const PlannedLine line = validateLines(db, input, sucursalId);

    const domain::Rx rx = domain::validateRx(input.rx);
    const domain::Lunas lunas = domain::validateLunasInput(input.lunas);

    const std::string gafaId = domain::newId();
    const std::string now = domain::nowIso(local.clock);
    const bool rxEmpty = domain::isRxEmpty(rx);
    const bool lunasEmpty = domain::isLunasEmpty(lunas);

    // The first payment may not exceed the new sale's total (nothing is paid yet).
    domain::Gafa draft;
    draft.items.resize(1);
    draft.items[0].precio_unitario = line.precio;
    draft.items[0].cantidad = line.cantidad;
    draft.lunas = lunas;
    std::optional<domain::CobroInput> cobro;
    if (input.cobro) cobro = domain::validateCobroInput(*input.cobro, domain::saleTotal(draft));

    const std::string& clienteId = input.clienteId;
    if (db.select("SELECT 1 FROM clientes WHERE id = $1", Json::array({clienteId})).empty()) {
      throw ServiceError(kClienteNoEncontrado);
    }

    const std::string& notas = input.notas;
    const std::int64_t numero = nextSaleNumber(db);
    db.execute(
        "INSERT INTO gafas (id, cliente_id, sucursal_id, rx, lunas, notas, created_at, "
        "rx_updated_at, lunas_updated_at, controla_cobro, created_by, numero) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, 1, $10, $11)",
        Json::array({gafaId, clienteId, sucursalId, toJson(rx).dump(), toJson(lunas).dump(),
                     notas.empty() ? Json() : Json(notas), now, rxEmpty ? Json() : Json(now),
                     lunasEmpty ? Json() : Json(now), nullable(cobroBy), numero}));
    const std::string movementId =
        saleStockOut(local, line.itemId, line.cantidad, gafaId, sucursalId);
    // The event names who sold, as the sale's own `created_by` does.
    const std::string actorId = cobroBy.value_or("");
    writeAudit(local, actorId, audit::kCreate, audit::kGafa, gafaId, sucursalId);
    db.execute(
        "INSERT INTO gafa_items (id, gafa_id, item_id, cantidad, movement_id, precio_unitario) "
        "VALUES ($1, $2, $3, $4, $5, $6)",
        Json::array({domain::newId(), gafaId, line.itemId, line.cantidad, movementId, line.precio}));
    if (cobro) {
      const std::string cobroId = domain::newId();
      db.execute(
          "INSERT INTO cobros (id, gafa_id, monto, medio, created_at, created_by) "
          "VALUES ($1, $2, $3, $4, $5, $6)",
          Json::array({cobroId, gafaId, cobro->monto, cobro->medio, now, nullable(cobroBy)}));
      writeAudit(local, actorId, audit::kCreate, audit::kCobro, cobroId, sucursalId);
    }
    created = requireGafa(db, gafaId);
  });
  return created;
}

domain::Gafa createGafa(Local& local, const CallContext& ctx, const SaleInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaCreate);
  return recordGafa(local, input, cobroAuthor(ctx, actor.id));
}

GafaPatch gafaPatchFromJson(const Json& patch) {
  GafaPatch p;
  if (const Json* rx = domain::member(patch, "rx")) {
    p.rx = Checked<domain::Rx>::of([&] { return domain::validateRx(*rx); });
  }
  if (const Json* lunas = domain::member(patch, "lunas")) {
    p.lunas = Checked<domain::Lunas>::of([&] { return domain::validateLunasInput(*lunas); });
  }
  return p;
}

domain::Gafa updateGafa(Local& local, const CallContext& ctx, const std::string& id,
                        const GafaPatch& patch) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaWriteRx);
  if (patch.lunas) requireAlsoCapability(actor, domain::kCapVentaWriteLunas);

  storage::SqlHandle& db = local.db;
  domain::Gafa result;
  db.transaction([&] {
    domain::Gafa sale = requireGafa(db, id);
    std::optional<domain::Rx> rx;
    if (patch.rx) rx = patch.rx->get();
    std::optional<domain::Lunas> lunas;
    if (patch.lunas) {
      lunas = patch.lunas->get();
      if (sale.controla_cobro == 1) {
        const double paid = domain::salePaid(sale);
        domain::Gafa withNew = sale;
        withNew.lunas = *lunas;
        if (domain::saleTotal(withNew) < paid) throw ServiceError(kTotalMenorQueCobrado);
      }
    }
    if (!rx && !lunas) throw ServiceError(kNadaQueActualizar);
    // A value equal to the stored one is no change: its stamp keeps the time it was
    // really written ("Graduación · <when>" must not move when nothing was edited).
    if (rx && toJson(*rx) == toJson(sale.rx)) rx.reset();
    if (lunas && toJson(*lunas) == toJson(sale.lunas)) lunas.reset();
    if (!rx && !lunas) {
      result = sale;
      return;
    }

    const std::string now = domain::nowIso(local.clock);
    db.execute(
        "UPDATE gafas SET "
        "rx = CASE WHEN $2 = 1 THEN $3 ELSE rx END, "
        "rx_updated_at = CASE WHEN $2 = 1 THEN $6 ELSE rx_updated_at END, "
        "lunas = CASE WHEN $4 = 1 THEN $5 ELSE lunas END, "
        "lunas_updated_at = CASE WHEN $4 = 1 THEN $6 ELSE lunas_updated_at END "
        "WHERE id = $1",
        Json::array({id, rx ? 1 : 0, rx ? Json(toJson(*rx).dump()) : Json(), lunas ? 1 : 0,
                     lunas ? Json(toJson(*lunas).dump()) : Json(), now}));
    result = requireGafa(db, id);
    writeAudit(local, actor.id, audit::kUpdate, audit::kGafa, id, saleBranch(result));
  });
  return result;
}

Json undoGafa(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor actor = requireCapability(local, ctx, domain::kCapVentaUndo);
  if (!settingFlag(local, "allow_undo")) throw domain::ApiError(403, kDeshacerDesactivado);

  storage::SqlHandle& db = local.db;
  db.transaction([&] {
    const Json sale = db.select("SELECT sucursal_id FROM gafas WHERE id = $1", Json::array({id}));
    const Json lines =
        db.select("SELECT movement_id FROM gafa_items WHERE gafa_id = $1 ORDER BY id",
                  Json::array({id}));
    // A movement already undone from the ledger fails here, and the whole undo with it:
    // the sale stays as it was.
    for (const Json& line : lines) undoMovementStep(local, line.at("movement_id").get<std::string>());
    db.execute("DELETE FROM cobros WHERE gafa_id = $1", Json::array({id}));
    db.execute("DELETE FROM gafa_items WHERE gafa_id = $1", Json::array({id}));
    db.execute("DELETE FROM gafas WHERE id = $1", Json::array({id}));
    // An unknown sale changes nothing, so it records nothing either.
    if (!sale.empty()) {
      const Json& branch = sale.front()["sucursal_id"];
      writeAudit(local, actor.id, audit::kUndo, audit::kGafa, id,
                 branch.is_string() ? std::optional<std::string>(branch.get<std::string>()) : std::nullopt);
    }
  });
  return Json();
}

std::optional<domain::Gafa> getGafa(Local& local, const CallContext&, const std::string& id) {
  return loadGafa(local.db, id);
}

std::vector<domain::Gafa> listGafasForCliente(Local& local, const CallContext&, const std::string& clienteId) {
  return loadGafasForCliente(local.db, clienteId);
}

}  // namespace zelmora::services

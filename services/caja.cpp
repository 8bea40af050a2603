// Cash closes. Lifecycle of a close (table `cierres_caja`):
//   (none) --cerrarCaja (any member with `caja.cerrar`, own branch; the owner any)-->
//          IN FORCE: the day shows it; its cut bounds the next close's window; a second
//          close of the same day is refused (also by the partial unique index).
//   IN FORCE --reabrirCierreCaja (owner only)--> REOPENED: `reabierto_at/by` stamped,
//          kept for the record and still listed; the day can be closed again. Final.
// A close of a day is refused while a later day of the branch is closed: that later
// close's window was cut from this day's figures, and closing under it would count its
// payments twice.
#include "services/caja.h"

#include <cstdio>
#include <map>
#include <vector>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/json_text.h"
#include "domain/money.h"
#include "domain/roles.h"
#include "domain/sale_amounts.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/audit.h"
#include "services/audit_events.h"
#include "services/settings.h"
#include "services/sucursales.h"

namespace zelmora::services {
namespace {

using domain::ServiceError;

constexpr int kListLimit = 90;
constexpr const char* kSinPersona = "Dueño";

// A missing member, a value that is not a string and a blank string all come back as nullopt, so
// callers handle a single case of "not given".
std::optional<std::string> textMember(const Json& obj, const char* key) {
  const Json* v = domain::member(obj, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  const std::string text = domain::trim(v->get<std::string>());
  if (text.empty()) return std::nullopt;
  return text;
}

// A local calendar day "AAAA-MM-DD" that exists (no 31 de febrero).
std::string validateDia(const Json& value) {
  if (!value.is_string()) throw domain::InvalidFieldError(domain::kFechaInvalida);
  const std::string text = domain::trim(value.get<std::string>());
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // The %c matches only if something follows the day, so exactly 3 conversions means nothing
  // trails. The last test turns the date into a local midnight and back and demands the same text:
  // "2024-02-31" does not survive the trip, and neither does "2024-01- 1", which sscanf alone
  // would accept.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 ||
      m > 12 || d < 1 || d > 31 || domain::localDateKey(domain::nowIso(domain::localMidnightOf(y, m, d))) != text) {
    throw domain::InvalidFieldError(domain::kFechaInvalida);
  }
  return text;
}

struct DayBounds {
  std::int64_t startMs;
  std::int64_t endMs;  // the next day's local midnight (exclusive)
};
// Expects a day already checked by validateDia or made by today. The end is the midnight of d + 1
// and not the start plus 24 hours, so a day with a clock change keeps its real length; for the
// 31st this passes 32 and leaves the carry to localMidnightOf.
DayBounds boundsOf(const std::string& dia) {
  int y = 0, m = 0, d = 0;
  std::sscanf(dia.c_str(), "%4d-%2d-%2d", &y, &m, &d);
  return {domain::localMidnightOf(y, m, d), domain::localMidnightOf(y, m, d + 1)};
}

// The branch the call works on: the active one unless another is named; another
// branch is the owner's alone.
std::string branchFor(Local& local, bool owner, const std::optional<std::string>& named) {
  // When there is no active branch, a branch named by anyone but the owner is refused as well, as
  // there is nothing to match it against. The id is returned as given; getCaja and cerrarCaja look
  // it up afterwards with branchName.
  const std::optional<std::string> active = activeSucursalOrNone(local);
  if (named && (!active || *named != *active) && !owner) throw domain::ApiError(403, kCajaOtraSucursal);
  if (named) return *named;
  if (!active) throw ServiceError(kNoHaySucursalActiva);
  return *active;
}

std::string branchName(storage::SqlHandle& db, const std::string& id) {
  const Json rows = db.select("SELECT nombre FROM sucursales WHERE id = $1", Json::array({id}));
  if (rows.empty()) throw ServiceError(kSucursalNoEncontrada);
  return rows.front()["nombre"].get<std::string>();
}

// A missing key, a null or another type reads as an empty string, which is how the code below
// recognises that a nullable column such as anulado_at or reabierto_at is not set.
std::string str(const Json& row, const char* key) {
  const Json* v = domain::member(row, key);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}
double num(const Json& row, const char* key) {
  const Json* v = domain::member(row, key);
  return v != nullptr && v->is_number() ? v->get<double>() : 0.0;
}
Json textOrNull(const std::string& s) { return s.empty() ? Json() : Json(s); }

// Falls back to kSinPersona when the row has no member id, and also when the LEFT JOIN brought no
// name for that id.
std::string memberName(const Json& row, const char* nombre, const char* apellido, const char* id) {
  if (str(row, id).empty() || str(row, nombre).empty()) return kSinPersona;
  return domain::fullName(str(row, nombre), str(row, apellido));
}

// The figures of the branch's payments taken in [desde, hasta).
Json figuresOf(storage::SqlHandle& db, const std::string& sucursalId, const std::string& desde,
               const std::string& hasta) {
  // The lower bound is inclusive and the upper one exclusive, so a payment stamped exactly at a
  // cut belongs to the window that starts there and not to both. The LEFT JOIN keeps payments
  // without a staff row; an inner join would drop their money from the totals.
  const Json rows = db.select(
      "SELECT c.id, c.monto, c.medio, c.created_at, c.created_by, c.anulado_at, g.numero, g.id AS gafa_id,"
      " s.nombre AS staff_nombre, s.apellido AS staff_apellido"
      " FROM cobros c JOIN gafas g ON g.id = c.gafa_id LEFT JOIN staff s ON s.id = c.created_by"
      " WHERE g.sucursal_id = $1 AND c.created_at >= $2 AND c.created_at < $3"
      " ORDER BY c.created_at, c.id",
      Json::array({sucursalId, desde, hasta}));
  std::map<std::string, std::pair<int, double>> byMedio;
  // byMember is sorted by id, so this list remembers the order in which members first appear,
  // which is the order of their first payment in force.
  std::vector<std::string> memberOrder;
  std::map<std::string, Json> byMember;
  Json anulados = Json::array();
  double total = 0;
  int cantidad = 0;
  for (const Json& r : rows) {
    const std::string anulado = str(r, "anulado_at");
    const double monto = domain::roundMoney(num(r, "monto"));
    const std::string medio = str(r, "medio");
    const std::string staffId = str(r, "created_by");
    const std::string nombre = memberName(r, "staff_nombre", "staff_apellido", "created_by");
    // Annulled payments are listed but skip every sum below. With 100 by yape, 50 in efectivo and
    // an annulled 30 in efectivo, total is 150, cobros_count 2 and esperado_efectivo 50.
    if (!domain::isCobroInForce(anulado.empty() ? domain::Nullable<std::string>() : anulado)) {
      anulados.push_back({{"id", r["id"]}, {"gafa_id", r["gafa_id"]}, {"numero", r["numero"]},
                          {"medio", medio}, {"label", domain::medioLabel(medio)}, {"monto", monto},
                          {"created_at", r["created_at"]}, {"anulado_at", anulado}, {"nombre", nombre}});
      continue;
    }
    auto& m = byMedio[medio];
    m.first += 1;
    // Rounding after each addition, here and in the sums below, keeps binary fractions from piling
    // up over a long day.
    m.second = domain::roundMoney(m.second + monto);
    const std::string key = staffId.empty() ? std::string() : staffId;
    if (!byMember.count(key)) {
      // Payments with no member share the empty key, which becomes a null staff_id in the result.
      memberOrder.push_back(key);
      byMember[key] = {{"staff_id", textOrNull(key)}, {"nombre", nombre}, {"cantidad", 0}, {"monto", 0.0}};
    }
    Json& who = byMember[key];
    who["cantidad"] = who["cantidad"].get<int>() + 1;
    who["monto"] = domain::roundMoney(who["monto"].get<double>() + monto);
    total = domain::roundMoney(total + monto);
    cantidad += 1;
  }
  Json medios = Json::array();
  // Walks the vocabulary and not the payments, so a method nobody used still gets its row with
  // zeros and the order stays fixed.
  for (const domain::Labelled& medio : domain::mediosCobro()) {
    const auto it = byMedio.find(medio.value);
    medios.push_back({{"medio", medio.value},
                      {"label", medio.label},
                      {"cantidad", it == byMedio.end() ? 0 : it->second.first},
                      {"monto", it == byMedio.end() ? 0.0 : it->second.second}});
  }
  Json miembros = Json::array();
  for (const std::string& key : memberOrder) miembros.push_back(byMember[key]);
  const auto cash = byMedio.find(domain::kMedioEfectivo);
  return {{"medios", medios},
          {"miembros", miembros},
          {"anulados", anulados},
          {"cobros_count", cantidad},
          {"total", total},
          {"esperado_efectivo", cash == byMedio.end() ? 0.0 : cash->second.second}};
}

// Callers append their WHERE or ORDER BY directly, so the trailing space must stay. Staff is
// joined twice, for the member who closed and the one who reopened; both are LEFT JOINs because a
// close in force has no reabierto_by.
constexpr const char* kCierreColumns =
    "SELECT k.id, k.sucursal_id, su.nombre AS sucursal_nombre, k.dia, k.desde, k.hasta, k.cerrado_at,"
    " k.cerrado_by, a.nombre AS cerrado_nombre, a.apellido AS cerrado_apellido, k.esperado_efectivo,"
    " k.contado_efectivo, k.nota, k.resumen, k.reabierto_at, k.reabierto_by,"
    " b.nombre AS reabierto_nombre, b.apellido AS reabierto_apellido"
    " FROM cierres_caja k JOIN sucursales su ON su.id = k.sucursal_id"
    " LEFT JOIN staff a ON a.id = k.cerrado_by LEFT JOIN staff b ON b.id = k.reabierto_by ";

// Turns a row of kCierreColumns into the answer the operations give. The difference is counted
// minus expected: 320.50 counted against 300 expected gives 20.50 over, and 290 gives -10.
Json cierreOf(const Json& r) {
  const double esperado = domain::roundMoney(num(r, "esperado_efectivo"));
  const double contado = domain::roundMoney(num(r, "contado_efectivo"));
  Json resumen = domain::parseJsonText(str(r, "resumen"));
  // A resumen that does not parse to an object becomes an empty one, so readers can look keys up
  // without checking its type; getCaja then shows those figures as null.
  if (!resumen.is_object()) resumen = Json::object();
  const std::string reabierto = str(r, "reabierto_at");
  return {{"id", r["id"]},
          {"sucursal_id", r["sucursal_id"]},
          {"sucursal_nombre", r["sucursal_nombre"]},
          {"dia", r["dia"]},
          {"desde", r["desde"]},
          {"hasta", r["hasta"]},
          {"cerrado_at", r["cerrado_at"]},
          {"cerrado_by", r["cerrado_by"]},
          {"cerrado_por", memberName(r, "cerrado_nombre", "cerrado_apellido", "cerrado_by")},
          {"esperado_efectivo", esperado},
          {"contado_efectivo", contado},
          {"diferencia", domain::roundMoney(contado - esperado)},
          {"nota", str(r, "nota")},
          {"resumen", resumen},
          {"reabierto_at", textOrNull(reabierto)},
          {"reabierto_by", r["reabierto_by"]},
          {"reabierto_por", reabierto.empty() ? Json() : Json(memberName(r, "reabierto_nombre", "reabierto_apellido",
                                                                          "reabierto_by"))}};
}

// Reopened closes are filtered out, so a day closed, reopened and closed again yields its latest
// close only.
std::optional<Json> cierreInForce(storage::SqlHandle& db, const std::string& sucursalId, const std::string& dia) {
  const Json rows = db.select(std::string(kCierreColumns) +
                                  "WHERE k.sucursal_id = $1 AND k.dia = $2 AND k.reabierto_at IS NULL",
                              Json::array({sucursalId, dia}));
  if (rows.empty()) return std::nullopt;
  return cierreOf(rows.front());
}

// The cut of the branch's latest close in force of a day before `dia`, if any.
std::optional<std::string> previousCut(storage::SqlHandle& db, const std::string& sucursalId, const std::string& dia) {
  // The order is by day, and days without a close are simply passed over. If Monday was closed at
  // 18:00 and Tuesday never, Wednesday's window starts at Monday 18:00 and takes in Tuesday's
  // payments.
  const Json rows = db.select(
      "SELECT hasta FROM cierres_caja WHERE sucursal_id = $1 AND dia < $2 AND reabierto_at IS NULL"
      " ORDER BY dia DESC LIMIT 1",
      Json::array({sucursalId, dia}));
  if (rows.empty()) return std::nullopt;
  return rows.front()["hasta"].get<std::string>();
}

// Looks at closes in force only, so reopening the later close lifts the refusal in cerrarCaja.
bool laterDayClosed(storage::SqlHandle& db, const std::string& sucursalId, const std::string& dia) {
  return !db.select("SELECT 1 AS x FROM cierres_caja WHERE sucursal_id = $1 AND dia > $2 AND reabierto_at IS NULL"
                    " LIMIT 1",
                    Json::array({sucursalId, dia}))
              .empty();
}

// The window of a day not closed: from the previous close's cut (else the day's start)
// to the end of the day.
std::pair<std::string, std::string> openWindow(storage::SqlHandle& db, const std::string& sucursalId,
                                               const std::string& dia) {
  // For a day still running the end lies in the future, so payments taken until midnight will fall
  // inside; cerrarCaja instead cuts at the current moment.
  const DayBounds bounds = boundsOf(dia);
  const std::optional<std::string> cut = previousCut(db, sucursalId, dia);
  return {cut ? *cut : domain::nowIso(bounds.startMs), domain::nowIso(bounds.endMs)};
}

std::string today(const Local& local) { return domain::localDateKey(domain::nowIso(local.clock)); }

// Whether a read is the owner's: with PINs on, the owner window is open; without, the
// member at the counter is the owner. The own branch's cash reads like the sales list,
// open at the counter; another branch's is the owner's.
bool ownerReads(Local& local, const CallContext& ctx) {
  if (loadRequirePin(local)) return isElevated(local, ctx);
  return domain::isOwner(resolveActor(local, ctx).role);
}

}  // namespace

CajaDia cajaDiaFromJson(const Json& opciones) {
  CajaDia in;
  in.sucursalId = textMember(opciones, "sucursalId");
  const Json* dia = domain::member(opciones, "dia");
  // Checked holds the outcome of the lambda, so a bad date does not throw here but when the
  // operation calls get(), after its guard. Absent, null and blank all mean today, which is filled
  // in there because only the operation has the clock.
  in.dia = Checked<std::optional<std::string>>::of([&]() -> std::optional<std::string> {
    if (dia == nullptr || dia->is_null() || (dia->is_string() && domain::trim(dia->get<std::string>()).empty())) {
      return std::nullopt;
    }
    return validateDia(*dia);
  });
  return in;
}

CierreCajaInput cierreCajaInputFromJson(const Json& datos) {
  CierreCajaInput in;
  in.dia = cajaDiaFromJson(datos);
  const Json* contado = domain::member(datos, "contado");
  in.contado = Checked<double>::of([&] {
    if (contado == nullptr || !contado->is_number()) throw domain::InvalidFieldError(kCajaContadoInvalido);
    const double value = contado->get<double>();
    // Written as !(value >= 0) so that NaN is refused too, since every comparison with NaN is
    // false. The range is tested before rounding, so -0.001 is refused and does not turn into
    // zero.
    if (!(value >= 0) || value > 1e9) throw domain::InvalidFieldError(kCajaContadoInvalido);
    return domain::roundMoney(value);
  });
  const Json* nota = domain::member(datos, "nota");
  in.nota = Checked<std::string>::of([&] {
    if (nota == nullptr || nota->is_null()) return std::string();
    if (!nota->is_string()) throw domain::InvalidFieldError(kCajaDatosInvalidos);
    std::string text = domain::trim(nota->get<std::string>());
    // The limit counts bytes after trimming, not letters: in UTF-8 an "ñ" takes two, so 250 of
    // them fill the note.
    if (text.size() > kCajaNotaMaxBytes) throw domain::InvalidFieldError(kCajaNotaLarga);
    return text;
  });
  return in;
}

Json getCaja(Local& local, const CallContext& ctx, const CajaDia& input) {
  const std::string sucursalId = branchFor(local, ownerReads(local, ctx), input.sucursalId);
  const std::string dia = input.dia.get().value_or(today(local));
  storage::SqlHandle& db = local.db;
  Json out;
  // One transaction, so the close, the figures and the flags all describe the same state of the
  // database.
  db.transaction([&] {
    const std::string nombre = branchName(db, sucursalId);
    const std::optional<Json> cierre = cierreInForce(db, sucursalId, dia);
    std::string desde, hasta;
    Json figures;
    int despues = 0;
    if (cierre) {
      desde = (*cierre)["desde"].get<std::string>();
      hasta = (*cierre)["hasta"].get<std::string>();
      // A closed day shows the figures stored at its closing and does not recompute them, so a
      // payment annulled later leaves them as counted.
      figures = (*cierre)["resumen"];
      const std::string end = domain::nowIso(boundsOf(dia).endMs);
      // A close made at 18:00 leaves the hours until midnight to count here. A past day closed the
      // next morning was cut at its own end, so hasta equals end and there is nothing to look for.
      if (hasta < end) despues = figuresOf(db, sucursalId, hasta, end)["cobros_count"].get<int>();
    } else {
      const auto window = openWindow(db, sucursalId, dia);
      desde = window.first;
      hasta = window.second;
      figures = figuresOf(db, sucursalId, desde, hasta);
    }
    out = {{"sucursal_id", sucursalId}, {"sucursal_nombre", nombre}, {"dia", dia}, {"desde", desde},
           {"hasta", hasta}};
    for (const char* key : {"medios", "miembros", "anulados", "cobros_count", "total", "esperado_efectivo"}) {
      out[key] = figures.contains(key) ? figures[key] : Json();
    }
    out["cierre"] = cierre ? *cierre : Json();
    out["despues"] = despues;
    out["cierre_posterior"] = laterDayClosed(db, sucursalId, dia);
  });
  return out;
}

Json cerrarCaja(Local& local, const CallContext& ctx, const CierreCajaInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCajaCerrar);
  const std::string sucursalId = branchFor(local, domain::isOwner(actor.role), input.dia.sucursalId);
  const std::string dia = input.dia.dia.get().value_or(today(local));
  // Reading the checked fields here lets bad input throw before the transaction starts.
  const double contado = input.contado.get();
  const std::string nota = input.nota.get();
  // The clock is read once, so the cut and cerrado_at come from the same instant.
  const std::int64_t now = local.clock.nowMs();
  const DayBounds bounds = boundsOf(dia);
  if (bounds.startMs > now) throw ServiceError(kCajaDiaFuturo);

  storage::SqlHandle& db = local.db;
  Json out;
  db.transaction([&] {
    // Called only for its throw when the branch does not exist; the name is not used.
    branchName(db, sucursalId);
    if (cierreInForce(db, sucursalId, dia)) throw ServiceError(kCajaYaCerrada);
    if (laterDayClosed(db, sucursalId, dia)) throw ServiceError(kCajaCierrePosterior);
    const std::optional<std::string> cut = previousCut(db, sucursalId, dia);
    const std::string desde = cut ? *cut : domain::nowIso(bounds.startMs);
    // The cut never passes the end of the day. Monday closed on Monday at 18:00 is cut at 18:00;
    // closed on Tuesday at 09:00 it is cut at Monday's end, and Tuesday's early payments wait for
    // the next close.
    const std::string hasta = domain::nowIso(now < bounds.endMs ? now : bounds.endMs);
    const Json figures = figuresOf(db, sucursalId, desde, hasta);
    const std::string id = domain::newId();
    // The whole figures object is stored as text in resumen, next to the expected cash in its own
    // column; getCaja and cierreOf read them back from there.
    db.execute(
        "INSERT INTO cierres_caja (id, sucursal_id, dia, desde, hasta, cerrado_at, cerrado_by,"
        " esperado_efectivo, contado_efectivo, nota, resumen)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
        Json::array({id, sucursalId, dia, desde, hasta, domain::nowIso(now), actor.id,
                     figures["esperado_efectivo"], contado, nota, figures.dump()}));
    // Written inside the transaction, so the close and its audit event are kept or dropped
    // together.
    writeAudit(local, actor.id, audit::kCreate, audit::kCaja, id, sucursalId);
    const Json rows = db.select(std::string(kCierreColumns) + "WHERE k.id = $1", Json::array({id}));
    out = cierreOf(rows.front());
  });
  return out;
}

Json listCierresCaja(Local& local, const CallContext& ctx, const Json& opciones) {
  const bool owner = ownerReads(local, ctx);
  const std::optional<std::string> named = textMember(opciones, "sucursalId");
  // The owner without a branch named sees every branch; anyone else his own.
  const bool every = !named && owner;
  // For every branch the id stays empty and unused; skipping branchFor also lets the owner list
  // closes when no branch is active.
  const std::string sucursalId = every ? std::string() : branchFor(local, owner, named);
  storage::SqlHandle& db = local.db;
  Json out = Json::array();
  db.transaction([&] {
    // The limit counts closes, not days: across all branches the 90 rows are shared, and reopened
    // closes take up places as well.
    const Json rows =
        every ? db.select(std::string(kCierreColumns) + "ORDER BY k.dia DESC, k.cerrado_at DESC LIMIT $1",
                          Json::array({kListLimit}))
              : db.select(std::string(kCierreColumns) +
                              "WHERE k.sucursal_id = $1 ORDER BY k.dia DESC, k.cerrado_at DESC LIMIT $2",
                          Json::array({sucursalId, kListLimit}));
    for (const Json& r : rows) out.push_back(cierreOf(r));
  });
  return out;
}

Json reabrirCierreCaja(Local& local, const CallContext& ctx, const std::string& id) {
  const Actor owner = requireCapability(local, ctx, domain::kCapCajaCerrar, /*ownerOnly=*/true);
  storage::SqlHandle& db = local.db;
  Json out;
  db.transaction([&] {
    const Json rows = db.select("SELECT sucursal_id, reabierto_at FROM cierres_caja WHERE id = $1", Json::array({id}));
    if (rows.empty()) throw ServiceError(kCierreNoEncontrado);
    // A second reopening is refused so that the first stamp, with its time and member, is not
    // overwritten.
    if (!str(rows.front(), "reabierto_at").empty()) throw ServiceError(kCierreYaReabierto);
    // Only the stamp changes; window, counted cash and resumen stay. From here cierreInForce,
    // previousCut and laterDayClosed no longer see this close, so closing the day again counts
    // afresh from the previous cut. If a later day is still closed, that one has to be reopened
    // first.
    db.execute("UPDATE cierres_caja SET reabierto_at = $2, reabierto_by = $3 WHERE id = $1",
               Json::array({id, domain::nowIso(local.clock), owner.id}));
    writeAudit(local, owner.id, audit::kReabrir, audit::kCaja, id, str(rows.front(), "sucursal_id"));
    out = cierreOf(db.select(std::string(kCierreColumns) + "WHERE k.id = $1", Json::array({id})).front());
  });
  return out;
}

}  // namespace zelmora::services

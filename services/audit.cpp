// The audit log's writer and the activity feed query.
//
// The feed query is assembled from fixed fragments only; every value (search text,
// period, limit) is a bound parameter numbered in the order its condition is added.
// The joins bring each event's subject (the patient of a sale, payment or lab order, the
// patient, the staff member, the item or the moved item, the category, brand, supplier
// or branch); the inner select names every column
// the filters need so the conditions read as plain column tests.
#include "services/audit.h"

#include <cmath>
#include <vector>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "services/access.h"
#include "services/audit_feed_rules.h"
#include "services/catalog_input.h"
#include "services/record_rows.h"
#include "services/sucursales.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {
namespace {

constexpr int kDefaultLimit = 150;
constexpr int kPeriodLimit = 500;
constexpr int kMaxLimit = 500;

// Full name of a joined person: "nombre apellido", trimmed, NULL when empty (and when
// the join found nobody).
#define ZELMORA_FULL_NAME(t) \
  "NULLIF(TRIM(COALESCE(" t ".nombre, '') || ' ' || COALESCE(" t ".apellido, '')), '')"

constexpr storage::SqlText kFeedInner =
    "SELECT a.id AS id, a.actor_id AS actor_id, " ZELMORA_FULL_NAME("actor") " AS actor_nombre,"
    " a.action AS action, a.entity_type AS entity_type, a.entity_id AS entity_id, a.at AS at,"
    " cobro.monto AS cobro_monto, cobro.medio AS cobro_medio, cobro.gafa_id AS cobro_gafa_id,"
    " COALESCE(g.cliente_id, cg.cliente_id, cli.id, eg.cliente_id) AS cliente_id,"
    " COALESCE(" ZELMORA_FULL_NAME("gcli") ", " ZELMORA_FULL_NAME("ccli") ", "
    ZELMORA_FULL_NAME("cli") ", " ZELMORA_FULL_NAME("subj") ","
    " NULLIF(TRIM(item.nombre), ''), NULLIF(TRIM(mitem.nombre), ''), " ZELMORA_FULL_NAME("ecli") ","
    " NULLIF(TRIM(cat.nombre), ''), NULLIF(TRIM(marca.nombre), ''), NULLIF(TRIM(prov.nombre), ''),"
    " NULLIF(TRIM(suc.nombre), '')) AS subject_nombre,"
    " COALESCE(item.codigo, mitem.codigo, enc.ticket) AS subject_codigo,"
    " COALESCE(item.id, mov.item_id) AS item_id,";

// Then the event's insertion order as `seq` (sql_dialect.h), then:
constexpr storage::SqlText kFeedInnerTail =
    " AS seq,"
    " COALESCE(actor.nombre, '') AS actor_first, COALESCE(actor.apellido, '') AS actor_last,"
    " COALESCE(item.codigo, '') AS item_codigo, COALESCE(mitem.codigo, '') AS mitem_codigo"
    " FROM audit_events a"
    " LEFT JOIN staff actor ON actor.id = a.actor_id"
    " LEFT JOIN staff subj ON a.entity_type = 'staff' AND subj.id = a.entity_id"
    " LEFT JOIN clientes cli ON a.entity_type = 'cliente' AND cli.id = a.entity_id"
    " LEFT JOIN gafas g ON a.entity_type = 'gafa' AND g.id = a.entity_id"
    " LEFT JOIN clientes gcli ON gcli.id = g.cliente_id"
    " LEFT JOIN cobros cobro ON a.entity_type = 'cobro' AND cobro.id = a.entity_id"
    " LEFT JOIN gafas cg ON cg.id = cobro.gafa_id"
    " LEFT JOIN clientes ccli ON ccli.id = cg.cliente_id"
    " LEFT JOIN items item ON a.entity_type = 'item' AND item.id = a.entity_id"
    " LEFT JOIN movements mov ON a.entity_type = 'movement' AND mov.id = a.entity_id"
    " LEFT JOIN items mitem ON mitem.id = mov.item_id"
    " LEFT JOIN encargos enc ON a.entity_type = 'encargo' AND enc.id = a.entity_id"
    " LEFT JOIN gafas eg ON eg.id = enc.gafa_id"
    " LEFT JOIN clientes ecli ON ecli.id = eg.cliente_id"
    " LEFT JOIN categories cat ON a.entity_type = 'categoria' AND cat.id = a.entity_id"
    " LEFT JOIN marcas marca ON a.entity_type = 'marca' AND marca.id = a.entity_id"
    " LEFT JOIN proveedores prov ON a.entity_type = 'proveedor' AND prov.id = a.entity_id"
    " LEFT JOIN sucursales suc ON a.entity_type = 'sucursal' AND suc.id = a.entity_id";

#undef ZELMORA_FULL_NAME

constexpr storage::SqlText kFeedColumns =
    "SELECT id, actor_id, actor_nombre, action, entity_type, entity_id, at, cobro_monto,"
    " cobro_medio, cobro_gafa_id, cliente_id, subject_nombre, subject_codigo, item_id FROM (";

// Everything of the feed statement before its conditions, fixed per engine.
template <storage::Engine E>
constexpr auto kFeedHead = kFeedColumns + kFeedInner + "a." + storage::dialect::insertionOrder<E>() +
                           kFeedInnerTail + ") AS feed WHERE ";

const char* kindCondition(const std::string& kind) {
  // Lab orders belong to the sale they were sent for; the catalog's lists to its stock.
  if (kind == "venta") return "entity_type IN ('gafa', 'encargo')";
  // A cash close counts the payments: it reads with them.
  if (kind == "cobro") return "entity_type IN ('cobro', 'caja')";
  if (kind == "paciente") return "entity_type = 'cliente'";
  if (kind == "stock") return "entity_type IN ('item', 'movement', 'categoria', 'marca', 'proveedor')";
  if (kind == "personal") {
    return "entity_type = 'staff' AND action NOT LIKE 'elevation_%' AND action NOT LIKE 'pin_%'";
  }
  if (kind == "sesion") return "action LIKE 'elevation_%'";
  return "action NOT LIKE 'elevation_%' AND action NOT LIKE 'pin_%'";
}

// Search fragment; `p` (`$N`) is the one search parameter (repeated).
std::string searchCondition(storage::Engine e, const std::string& p) {
  std::string out = "(";
  const char* columns[] = {"actor_first", "actor_last", "COALESCE(subject_nombre, '')", "item_codigo",
                           "mitem_codigo", "COALESCE(cobro_medio, '')", "CAST(cobro_monto AS TEXT)",
                           "action", "entity_type"};
  for (const char* column : columns) {
    if (out.size() > 1) out += " OR ";
    out += storage::dialect::like(e, column, p);
  }
  return out + ")";
}

std::string optionText(const Json& options, const char* key) {
  const Json* v = domain::member(options, key);
  if (!v || !v->is_string()) return "";
  return v->get<std::string>();
}

}  // namespace

void writeAudit(Local& local, std::string_view actorId, std::string_view action,
                std::string_view entityType, std::string_view entityId,
                const std::optional<std::string>& sucursalId) {
  auto textOrNull = [](std::string_view s) { return s.empty() ? Json() : Json(std::string(s)); };
  const std::optional<std::string> branch = sucursalId ? sucursalId : activeSucursalOrNone(local);
  // The actor column names a staff row. The implicit owner of a shop without staff has
  // none (and an actor slot may name a member since removed from the file): such an
  // event records nobody rather than failing the change it belongs to.
  local.db.execute(
      "INSERT INTO audit_events (id, actor_id, action, entity_type, entity_id, at, sucursal_id)"
      " VALUES ($1, (SELECT id FROM staff WHERE id = $2), $3, $4, $5, $6, $7)",
      Json::array({domain::newId(), textOrNull(actorId), std::string(action),
                   std::string(entityType), textOrNull(entityId), domain::nowIso(local.clock),
                   branch ? textOrNull(*branch) : Json()}));
}

int auditLimit(const Json& options) {
  const bool period = !optionText(options, "from").empty() && !optionText(options, "to").empty();
  double limit = period ? kPeriodLimit : kDefaultLimit;
  const Json* given = domain::member(options, "limit");
  if (given && !given->is_null()) {
    const double n = domain::toNumber(given, NAN);
    if (std::isfinite(n)) limit = std::trunc(n);
  }
  if (limit < 1) limit = 1;
  if (limit > kMaxLimit) limit = kMaxLimit;
  return static_cast<int>(limit);
}

AuditFeedOptions auditFeedOptionsFromJson(const Json& options) {
  AuditFeedOptions o;
  const Json* kind = domain::member(options, "kind");
  o.kind = normalizeAuditKind(kind ? *kind : Json());
  const std::string q = domain::trim(optionText(options, "q"));
  o.q = Checked<std::string>::of([&] { return catalog_input::searchText(q); });
  o.from = optionText(options, "from");
  o.to = optionText(options, "to");
  o.limit = auditLimit(options);
  return o;
}

std::vector<domain::AuditEvent> listAudit(Local& local, const CallContext& ctx, const AuditFeedOptions& options) {
  requireOwnerElevation(local, ctx);  // passes at once when PINs are off
  const std::string& q = options.q.get();

  // Each condition is a fixed fragment; its value, when it has one, is the next
  // parameter, so `$N` is the parameter count right after the push.
  Json params = Json::array();
  std::string where = "(" + std::string(kindCondition(options.kind)) + ")";
  auto bind = [&params](Json value) {
    params.push_back(std::move(value));
    std::string placeholder = "$";
    placeholder += std::to_string(params.size());
    return placeholder;
  };
  if (!q.empty()) {
    const std::string p = bind("%" + q + "%");
    where += " AND (" + searchCondition(local.db.engine(), p) + ")";
  }
  if (!options.from.empty()) where += " AND (at >= " + bind(options.from) + ")";
  if (!options.to.empty()) where += " AND (at < " + bind(options.to) + ")";
  const std::string limit = bind(options.limit);

  // The fixed head, then the conditions, each appended in place (no temporaries to join).
  std::string sql(storage::forEngine(local.db, kFeedHead<storage::Engine::Sqlite>,
                                     kFeedHead<storage::Engine::Postgres>));
  sql += where;
  // Same instant: the later insert first, so a burst of events reads in the order it happened.
  sql += " ORDER BY at DESC, seq DESC LIMIT ";
  sql += limit;

  std::vector<domain::AuditEvent> out;
  local.db.forEachRow(sql, params,
                      [&](const storage::Row& row) { out.push_back(record_rows::readAuditEvent(row)); });
  return out;
}

}  // namespace zelmora::services

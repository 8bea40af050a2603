// Patients and the history search.
#include "services/clientes.h"

#include <cmath>
#include <optional>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/mappers.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "services/access.h"
#include "services/catalog_input.h"
#include "services/gafa_assembly.h"

namespace zelmora::services {
namespace {

using domain::ServiceError;

constexpr std::string_view kClienteColumns =
    "SELECT id, nombre, apellido, telefono, dni, fecha_nacimiento, notas, activo, created_at, "
    "created_by, updated_by FROM clientes";

std::string textOf(const Json& value) {
  return value.is_string() ? domain::trim(value.get<std::string>()) : std::string();
}

Json textOrNull(const Json& value) {
  const std::string t = textOf(value);
  return t.empty() ? Json() : Json(t);
}

Json optionalJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }

// The checked columns of a patient, in the order the messages are raised.
struct ClienteFields {
  std::string nombre;
  std::string apellido;
  Json telefono, dni, fecha, notas;
};

ClienteFields validateFields(const Json& nombre, const Json& apellido, const Json& telefono,
                             const Json& notas, const Json& dni, const Json& fecha) {
  ClienteFields f;
  f.nombre = textOf(nombre);
  if (f.nombre.empty()) throw ServiceError(kClienteNombreObligatorio);
  f.apellido = textOf(apellido);
  if (f.apellido.empty()) throw ServiceError(kApellidoObligatorio);
  f.telefono = optionalJson(domain::normalizePhone(telefono));
  f.dni = optionalJson(domain::normalizeDni(dni));
  f.fecha = optionalJson(domain::normalizeDate(fecha));
  f.notas = textOrNull(notas);
  return f;
}

std::optional<domain::Cliente> findCliente(storage::Database& db, const std::string& id) {
  static const std::string sql = std::string(kClienteColumns) + " WHERE id = $1";
  const Json rows = db.select(sql, Json::array({id}));
  if (rows.empty()) return std::nullopt;
  return domain::mapCliente(rows.front());
}


}  // namespace

domain::Cliente recordCliente(Local& local, const Json& nombre, const Json& apellido,
                              const Json& telefono, const Json& notas, const Json& dni,
                              const Json& fechaNacimiento) {
  const ClienteFields f = validateFields(nombre, apellido, telefono, notas, dni, fechaNacimiento);
  const std::string id = domain::newId();
  local.db.execute(
      "INSERT INTO clientes (id, nombre, apellido, telefono, dni, fecha_nacimiento, notas, "
      "activo, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, 1, $8)",
      Json::array({id, f.nombre, f.apellido, f.telefono, f.dni, f.fecha, f.notas,
                   domain::nowIso(local.clock)}));
  return *findCliente(local.db, id);
}

Json createCliente(Local& local, const CallContext& ctx, const Json& nombre, const Json& apellido,
                   const Json& telefono, const Json& notas, const Json& dni,
                   const Json& fechaNacimiento) {
  requireCapability(local, ctx, "pacientes.write");
  Json result;
  local.db.transaction([&] {
    result = toJson(recordCliente(local, nombre, apellido, telefono, notas, dni, fechaNacimiento));
  });
  return result;
}

Json getCliente(Local& local, const CallContext&, const std::string& id) {
  std::optional<domain::Cliente> c = findCliente(local.db, id);
  return c ? toJson(*c) : Json();
}

Json updateCliente(Local& local, const CallContext& ctx, const std::string& id, const Json& patch) {
  requireCapability(local, ctx, "pacientes.write");
  Json result;
  local.db.transaction([&] {
    std::optional<domain::Cliente> current = findCliente(local.db, id);
    if (!current || current->activo == 0) throw ServiceError(kClienteNoEncontradoMsg);
    const Json stored = toJson(*current);
    auto pick = [&](std::string_view patchKey, std::string_view column) -> Json {
      if (const Json* v = domain::member(patch, patchKey)) return *v;
      return stored.at(std::string(column));
    };
    const ClienteFields f =
        validateFields(pick("nombre", "nombre"), pick("apellido", "apellido"),
                       pick("telefono", "telefono"), pick("notas", "notas"), pick("dni", "dni"),
                       pick("fechaNacimiento", "fecha_nacimiento"));
    local.db.execute(
        "UPDATE clientes SET nombre = $2, apellido = $3, telefono = $4, dni = $5, "
        "fecha_nacimiento = $6, notas = $7 WHERE id = $1",
        Json::array({id, f.nombre, f.apellido, f.telefono, f.dni, f.fecha, f.notas}));
    result = toJson(*findCliente(local.db, id));
  });
  return result;
}

std::string clienteSearchSql(bool query) {
  if (!query) {
    return std::string(kClienteColumns) + " WHERE activo = 1 ORDER BY apellido, nombre, id LIMIT $3";
  }
  return std::string(kClienteColumns) +
         " WHERE activo = 1 AND (nombre LIKE $1 OR apellido LIKE $1 "
         "OR (nombre || ' ' || apellido) LIKE $1 OR (apellido || ' ' || nombre) LIKE $1 "
         "OR COALESCE(dni, '') LIKE $1 OR COALESCE(telefono, '') LIKE $2) "
         "ORDER BY apellido, nombre, id LIMIT $3";
}

Json searchClientes(Local& local, const CallContext&, const Json& query, const Json& limit) {
  static const std::string all = clienteSearchSql(false);
  static const std::string matching = clienteSearchSql(true);
  const std::int64_t n = catalog_input::limitValue(limit, 20);
  const std::string q = catalog_input::searchText(textOf(query));
  const Json rows =
      q.empty() ? local.db.select(all, Json::array({nullptr, nullptr, n}))
                : local.db.select(matching, Json::array({"%" + q + "%",
                                                         "%" + domain::digitsOrSelf(q) + "%", n}));
  Json out = Json::array();
  for (const Json& row : rows) out.push_back(toJson(domain::mapCliente(row)));
  return out;
}

std::string historialSql(bool query, bool from, bool to, bool pendiente) {
  // Fixed fragments, chosen by which filters are present; every value is bound.
  // Items are matched through EXISTS rather than a join made distinct: same hits, and
  // the newest-first walk over the date index can stop at the limit.
  std::string sql = std::string(kGafaSelect) + " WHERE c.activo = 1";
  if (query) {
    sql +=
        " AND (c.nombre LIKE $1 OR c.apellido LIKE $1 OR (c.nombre || ' ' || c.apellido) LIKE $1"
        " OR COALESCE(c.dni, '') LIKE $1 OR g.rx LIKE $1 OR COALESCE(c.telefono, '') LIKE $2"
        " OR EXISTS (SELECT 1 FROM gafa_items gi LEFT JOIN items i ON i.id = gi.item_id"
        " WHERE gi.gafa_id = g.id"
        " AND (COALESCE(i.nombre, '') LIKE $1 OR COALESCE(i.codigo, '') LIKE $1)))";
  }
  if (from) sql += " AND g.created_at >= $3";
  if (to) sql += " AND g.created_at < $4";
  if (pendiente) {
    // Same sums as saleTotal / salePaid, with the database's two-decimal rounding.
    // Unreadable lens JSON counts as no lens price (json_extract would fail the search).
    sql +=
        " AND g.controla_cobro = 1 AND ROUND("
        "COALESCE((SELECT SUM(gi.precio_unitario * gi.cantidad) FROM gafa_items gi"
        " WHERE gi.gafa_id = g.id), 0)"
        " + COALESCE(CASE WHEN json_valid(g.lunas) THEN json_extract(g.lunas, '$.precio') END, 0)"
        ", 2) > ROUND(COALESCE((SELECT SUM(co.monto) FROM cobros co WHERE co.gafa_id = g.id"
        " AND (co.anulado_at IS NULL OR co.anulado_at = '')), 0), 2)";
  }
  sql += " ORDER BY g.created_at DESC, g.id LIMIT $5";
  return sql;
}

Json searchHistorial(Local& local, const CallContext&, const Json& query, const Json& options) {
  const std::string q = catalog_input::searchText(textOf(query));
  const Json* fromValue = domain::member(options, "from");
  const Json* toValue = domain::member(options, "to");
  const std::string from = fromValue ? textOf(*fromValue) : std::string();
  const std::string to = toValue ? textOf(*toValue) : std::string();
  const Json* cobroValue = domain::member(options, "cobro");
  const bool pendiente = cobroValue && cobroValue->is_string() && *cobroValue == "pendiente";
  const std::int64_t limit =
      catalog_input::limit(options, "limit", !from.empty() && !to.empty() ? 500 : 40);

  const std::string sql = historialSql(!q.empty(), !from.empty(), !to.empty(), pendiente);
  const Json rows = local.db.select(
      sql, Json::array({"%" + q + "%", "%" + domain::digitsOrSelf(q) + "%", from, to, limit}));
  Json out = Json::array();
  for (domain::Gafa& gafa : assembleGafas(local.db, rows)) {
    domain::HistorialEntry entry;
    entry.kind = "gafa";
    if (gafa.cliente) entry.cliente = *gafa.cliente;
    entry.gafa = std::move(gafa);
    out.push_back(toJson(entry));
  }
  return out;
}

}  // namespace zelmora::services

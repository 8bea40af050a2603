// Patients and the history search.
#include "services/audit.h"
#include "services/audit_events.h"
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
#include "services/record_rows.h"
#include "services/sale_sql.h"
#include "services/text_search.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {
namespace {

using domain::ServiceError;
using storage::SqlText;
using storage::dialect::like;
using storage::dialect::orderedJoin;
using storage::dialect::rowKey;

constexpr std::string_view kClienteColumns =
    "SELECT id, nombre, apellido, telefono, dni, fecha_nacimiento, notas, activo, created_at, "
    "created_by, updated_by FROM clientes";

using catalog_input::trimmedText;

Json textOrNull(const Json& value) {
  const std::string t = trimmedText(value);
  return t.empty() ? Json() : Json(t);
}

Json optionalJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }

// The checked columns of a patient, in the order the messages are raised.
struct ClienteFields {
  std::string nombre;
  std::string apellido;
  Json telefono, dni, fecha, notas;
};

// Raises the first refusal of a new patient, in the order the form shows its messages.
ClienteFields validateFields(const ClienteInput& in) {
  ClienteFields f;
  f.nombre = in.nombre;
  if (f.nombre.empty()) throw ServiceError(kClienteNombreObligatorio);
  f.apellido = in.apellido;
  if (f.apellido.empty()) throw ServiceError(kApellidoObligatorio);
  f.telefono = optionalJson(in.telefono.get());
  f.dni = optionalJson(in.dni.get());
  f.fecha = optionalJson(in.fechaNacimiento.get());
  f.notas = optionalJson(in.notas);
  return f;
}

std::optional<domain::Cliente> findCliente(storage::SqlHandle& db, const std::string& id) {
  static const std::string sql = std::string(kClienteColumns) + " WHERE id = $1";
  std::optional<domain::Cliente> found;
  db.forEachRow(sql, Json::array({id}), [&found](const storage::Row& row) {
    if (!found) found = record_rows::readCliente(row);
  });
  return found;
}


}  // namespace

ClienteInput clienteInputFromArgs(const Json& nombre, const Json& apellido, const Json& telefono,
                                  const Json& notas, const Json& dni, const Json& fechaNacimiento) {
  ClienteInput in;
  in.nombre = trimmedText(nombre);
  in.apellido = trimmedText(apellido);
  in.telefono = Checked<std::optional<std::string>>::of([&] { return domain::normalizePhone(telefono); });
  in.dni = Checked<std::optional<std::string>>::of([&] { return domain::normalizeDni(dni); });
  in.fechaNacimiento =
      Checked<std::optional<std::string>>::of([&] { return domain::normalizeDate(fechaNacimiento); });
  if (std::string n = trimmedText(notas); !n.empty()) in.notas = std::move(n);
  return in;
}

domain::Cliente recordCliente(Local& local, const ClienteInput& input) {
  const ClienteFields f = validateFields(input);
  const std::string id = domain::newId();
  local.db.execute(
      "INSERT INTO clientes (id, nombre, apellido, telefono, dni, fecha_nacimiento, notas, "
      "activo, created_at) VALUES ($1, $2, $3, $4, $5, $6, $7, 1, $8)",
      Json::array({id, f.nombre, f.apellido, f.telefono, f.dni, f.fecha, f.notas,
                   domain::nowIso(local.clock)}));
  return *findCliente(local.db, id);
}

domain::Cliente createCliente(Local& local, const CallContext& ctx, const ClienteInput& input) {
  const Actor actor = requireCapability(local, ctx, domain::kCapPacientesWrite);
  domain::Cliente result;
  local.db.transaction([&] {
    result = recordCliente(local, input);
    writeAudit(local, actor.id, audit::kCreate, audit::kCliente, result.id);
  });
  return result;
}

std::optional<domain::Cliente> getCliente(Local& local, const CallContext&, const std::string& id) {
  return findCliente(local.db, id);
}

ClientePatch clientePatchFromJson(const Json& patch) {
  ClientePatch p;
  if (const Json* v = domain::member(patch, "nombre")) p.nombre = trimmedText(*v);
  if (const Json* v = domain::member(patch, "apellido")) p.apellido = trimmedText(*v);
  p.telefono = clearableField<std::string>(domain::member(patch, "telefono"), domain::normalizePhone);
  p.dni = clearableField<std::string>(domain::member(patch, "dni"), domain::normalizeDni);
  p.fechaNacimiento =
      clearableField<std::string>(domain::member(patch, "fechaNacimiento"), domain::normalizeDate);
  if (const Json* v = domain::member(patch, "notas")) {
    const std::string t = trimmedText(*v);
    p.notas = t.empty() ? Patch<std::string>::null() : Patch<std::string>::of(t);
  }
  return p;
}

domain::Cliente updateCliente(Local& local, const CallContext& ctx, const std::string& id,
                              const ClientePatch& patch) {
  const Actor actor = requireCapability(local, ctx, domain::kCapPacientesWrite);
  domain::Cliente result;
  local.db.transaction([&] {
    std::optional<domain::Cliente> current = findCliente(local.db, id);
    if (!current || current->activo == 0) throw ServiceError(kClienteNoEncontradoMsg);
    const Json stored = toJson(*current);
    const auto column = [&](const char* name) -> const Json& { return stored.at(name); };
    // A kept field is checked as it is stored, in the same order as a changed one, so
    // the first refusal is the same whichever fields the change touches.
    ClienteFields f;
    f.nombre = patch.nombre ? *patch.nombre : trimmedText(column("nombre"));
    if (f.nombre.empty()) throw ServiceError(kClienteNombreObligatorio);
    f.apellido = patch.apellido ? *patch.apellido : trimmedText(column("apellido"));
    if (f.apellido.empty()) throw ServiceError(kApellidoObligatorio);
    f.telefono = optionalJson(patch.telefono.present() ? newValue(patch.telefono)
                                                       : domain::normalizePhone(column("telefono")));
    f.dni = optionalJson(patch.dni.present() ? newValue(patch.dni) : domain::normalizeDni(column("dni")));
    f.fecha = optionalJson(patch.fechaNacimiento.present()
                               ? newValue(patch.fechaNacimiento)
                               : domain::normalizeDate(column("fecha_nacimiento")));
    f.notas = patch.notas.present() ? (patch.notas.hasValue() ? Json(patch.notas.value()) : Json())
                                    : textOrNull(column("notas"));
    local.db.execute(
        "UPDATE clientes SET nombre = $2, apellido = $3, telefono = $4, dni = $5, "
        "fecha_nacimiento = $6, notas = $7 WHERE id = $1",
        Json::array({id, f.nombre, f.apellido, f.telefono, f.dni, f.fecha, f.notas}));
    result = *findCliente(local.db, id);
    writeAudit(local, actor.id, audit::kUpdate, audit::kCliente, id);
  });
  return result;
}

namespace {

// The conditions both plans share: the rows they return are decided here. Names are
// compared with their accents folded ($1 is the folded text, see searchClientes), as the
// search documents hold them; document numbers and phones as they are.
using storage::dialect::folded;
template <storage::Engine E>
constexpr auto kClienteMatchText =
    SqlText("(") + like<E>(folded<E>("nombre"), "$1") + " OR " + like<E>(folded<E>("apellido"), "$1") + " OR " +
    like<E>(folded<E>("(nombre || ' ' || apellido)"), "$1") + " OR " +
    like<E>(folded<E>("(apellido || ' ' || nombre)"), "$1") + " OR " + like<E>("COALESCE(dni, '')", "$1") +
    " OR " + like<E>("COALESCE(telefono, '')", "$2") + ")";
std::string_view clienteMatch(storage::Engine e) {
  return e == storage::Engine::Sqlite ? kClienteMatchText<storage::Engine::Sqlite>.view()
                                      : kClienteMatchText<storage::Engine::Postgres>.view();
}
constexpr std::string_view kClienteOrder = " ORDER BY apellido, nombre, id";
// The same conditions on the patient row `c` (joined to its search document).
constexpr auto kClienteMatchOfC =
    SqlText("(") + like<storage::Engine::Sqlite>(folded<storage::Engine::Sqlite>("c.nombre"), "$1") + " OR " +
    like<storage::Engine::Sqlite>(folded<storage::Engine::Sqlite>("c.apellido"), "$1") + " OR " +
    like<storage::Engine::Sqlite>(folded<storage::Engine::Sqlite>("(c.nombre || ' ' || c.apellido)"), "$1") + " OR " +
    like<storage::Engine::Sqlite>(folded<storage::Engine::Sqlite>("(c.apellido || ' ' || c.nombre)"), "$1") + " OR " +
    like<storage::Engine::Sqlite>("COALESCE(c.dni, '')", "$1") + " OR " +
    like<storage::Engine::Sqlite>("COALESCE(c.telefono, '')", "$2") + ")";

// Every text of a sale is compared with its accents folded ($1 is the folded text, see
// searchHistorial), as the sale's search documents hold it (migration 32): a counter
// typing "lucia" or "oftalmica" finds what was written "Lucía" or "Oftálmica". Phones are
// digits.
template <storage::Engine E>
constexpr auto kHistorialMatchText =
    SqlText("(") + like<E>(folded<E>("c.nombre"), "$1") + " OR " + like<E>(folded<E>("c.apellido"), "$1") + " OR " +
    like<E>(folded<E>("(c.nombre || ' ' || c.apellido)"), "$1") + " OR " +
    like<E>(folded<E>("COALESCE(c.dni, '')"), "$1") + " OR " + like<E>(folded<E>("g.rx"), "$1") + " OR " +
    like<E>("COALESCE(c.telefono, '')", "$2") +
    " OR EXISTS (SELECT 1 FROM gafa_items gi LEFT JOIN items i ON i.id = gi.item_id"
    " WHERE gi.gafa_id = g.id AND (" +
    like<E>(folded<E>("COALESCE(i.nombre, '')"), "$1") + " OR " + like<E>(folded<E>("COALESCE(i.codigo, '')"), "$1") +
    ")))";
std::string_view historialMatch(storage::Engine e) {
  return e == storage::Engine::Sqlite ? kHistorialMatchText<storage::Engine::Sqlite>.view()
                                      : kHistorialMatchText<storage::Engine::Postgres>.view();
}

// Patients' search documents (as "<tables> WHERE <condition>", the document alias `b`)
// whose `column` is LIKE `like`: through the trigram index, the pair index (queried with
// `pairs`), or by reading the documents when neither can help. `join` goes between the
// tables and the condition. The indexes exist on SQLite only (FTS5); on PostgreSQL the
// documents carry their own trigram index, so they are read directly.
std::string clienteDocs(storage::Engine e, TextIndex index, std::string_view column, std::string_view like,
                        std::string_view pairs, std::string_view join = "") {
  if (e != storage::Engine::Sqlite) index = TextIndex::kScan;
  std::string s;
  switch (index) {
    case TextIndex::kTrigram:
      s = "busqueda_clientes_fts f CROSS JOIN busqueda_clientes b ON b.id = f.rowid";
      s.append(join).append(" WHERE f.").append(column).append(" LIKE ").append(like);
      break;
    case TextIndex::kPairs:
      // Column "*": both columns, one pass over the pair's postings.
      s = "busqueda_clientes_pares_fts f CROSS JOIN busqueda_clientes b ON b.id = f.rowid";
      s.append(join).append(column == "*" ? " WHERE f.busqueda_clientes_pares_fts" : " WHERE f." + std::string(column))
          .append(" MATCH ").append(pairs);
      break;
    case TextIndex::kScan:
      s = "busqueda_clientes b";
      s.append(join).append(" WHERE ");
      if (column == "*") {
        // Both columns, as the pair index's "*" does: a short text is its own digit pattern.
        s.append("(").append(storage::dialect::like(e, "b.texto", like)).append(" OR ")
            .append(storage::dialect::like(e, "b.telefono", like)).append(")");
      } else {
        s.append(storage::dialect::like(e, std::string("b.").append(column), like));
      }
      break;
  }
  return s;
}

// Sales (as their row keys, valid for the one statement) whose prescription is LIKE $1
// ($6: its pair index query, on the whole table: that index keeps no columns apart).
std::string gafaDocs(storage::Engine e, TextIndex index) {
  if (e == storage::Engine::Sqlite) {
    switch (index) {
      case TextIndex::kTrigram:
        return "busqueda_gafas_fts f CROSS JOIN busqueda_gafas b ON b.id = f.rowid"
               " CROSS JOIN gafas g ON g.id = b.gafa_id WHERE f.rx LIKE $1";
      case TextIndex::kPairs:
        return "busqueda_gafas_pares_fts f CROSS JOIN busqueda_gafas b ON b.id = f.rowid"
               " CROSS JOIN gafas g ON g.id = b.gafa_id WHERE f.busqueda_gafas_pares_fts MATCH $6";
      case TextIndex::kScan:
        break;
    }
  }
  return "busqueda_gafas b " + std::string(orderedJoin(e)) + " gafas g ON g.id = b.gafa_id WHERE " +
         storage::dialect::like(e, "b.rx", "$1");
}

// "LIMIT (a when the index proposed many rows, else b)".
std::string limitWhen(bool many, std::string_view param) {
  return many ? std::string(" LIMIT (SELECT CASE WHEN many THEN ") + std::string(param) + " ELSE 0 END FROM plan)"
              : std::string(" LIMIT (SELECT CASE WHEN many THEN 0 ELSE ") + std::string(param) + " END FROM plan)";
}

std::string historialFilters(storage::Engine e, bool from, bool to, bool pendiente) {
  std::string sql;
  if (from) sql += " AND g.created_at >= $3";
  if (to) sql += " AND g.created_at < $4";
  if (pendiente) {
    // isSalePending: the rounded total exceeds the rounded paid amount.
    sql += " AND g.controla_cobro = 1 AND " + std::string(sale_sql::saleTotal(e)) + " > " +
           std::string(sale_sql::salePaid(e));
  }
  return sql;
}

}  // namespace

std::string clienteSearchScanSql(bool query, storage::Engine e) {
  if (!query) {
    return std::string(kClienteColumns) + " WHERE activo = 1" + std::string(kClienteOrder) + " LIMIT $3";
  }
  return std::string(kClienteColumns) + " WHERE activo = 1 AND " + std::string(clienteMatch(e)) +
         std::string(kClienteOrder) + " LIMIT $3";
}

std::string clienteSearchSql(bool query, TextIndex text, TextIndex digits, storage::Engine e, bool oneText) {
  // Without a query the partial index idx_clientes_orden is the order itself.
  if (!query) return clienteSearchScanSql(false);
  const std::string cap = std::to_string(kClientesCandidateCap);
  const std::string capPlusOne = std::to_string(kClientesCandidateCap + 1);
  // A short text without digits is its own digit pattern: one look-up in both columns.
  const bool both = oneText && text == TextIndex::kPairs && digits == TextIndex::kPairs;
  std::string sql = "WITH cand_texto(cid) AS MATERIALIZED (SELECT b.cliente_id FROM " +
                    clienteDocs(e, text, both ? "*" : "texto", "$1", "$4") + " LIMIT " + capPlusOne +
                    "), cand_telefono(cid) AS MATERIALIZED (" +
                    (both ? std::string("SELECT NULL WHERE 1 = 0")
                          : "SELECT b.cliente_id FROM " + clienteDocs(e, digits, "telefono", "$2", "$5") + " LIMIT " +
                                capPlusOne) +
                    "), plan(many) AS MATERIALIZED (SELECT (SELECT count(*) FROM cand_texto) > " + cap +
                    " OR (SELECT count(*) FROM cand_telefono) > " + cap + ")";
  sql += " SELECT * FROM (" + std::string(kClienteColumns) + " WHERE activo = 1 AND " +
         std::string(clienteMatch(e)) + std::string(kClienteOrder) + limitWhen(true, "$3") + ") AS muchos";
  sql += " UNION ALL SELECT * FROM (" + std::string(kClienteColumns) +
         " WHERE id IN (SELECT cid FROM cand_texto UNION ALL SELECT cid FROM cand_telefono)"
         " AND activo = 1 AND " +
         std::string(clienteMatch(e)) + std::string(kClienteOrder) + limitWhen(false, "$3") + ") AS pocos";
  return sql;
}

namespace {

// The first `limit` patients, in list order, of the documents an index proposes that pass
// every condition. `index`: the FTS5 table, queried with `param`.
std::string walkedDocs(std::string_view index, std::string_view param) {
  return "SELECT cid FROM (SELECT b.cliente_id AS cid FROM " + std::string(index) +
         " f CROSS JOIN busqueda_clientes b ON b.id = f.rowid CROSS JOIN clientes c ON c.id = b.cliente_id WHERE f." +
         std::string(index) + " MATCH " + std::string(param) + " AND c.activo = 1 AND " +
         std::string(kClienteMatchOfC.view()) + " ORDER BY f.rowid LIMIT $3)";
}
// The same for the patients whose names hold a digit, the only ones whose names a text
// with digits can match: their partial index is in list order (and nearly empty).
std::string namesWithDigits() {
  return "SELECT cid FROM (SELECT c.id AS cid FROM clientes c INDEXED BY idx_clientes_nombre_digitos"
         " WHERE c.activo = 1 AND (c.nombre GLOB '*[0-9]*' OR c.apellido GLOB '*[0-9]*') AND " +
         std::string(kClienteMatchOfC.view()) + " ORDER BY c.apellido, c.nombre, c.id LIMIT $3)";
}

}  // namespace

std::string clienteWalkSql(ClienteWalk walk) {
  // The documents' ids follow the list order (migration 23): each source's first `limit`
  // patients, read in that order, hold the answer's.
  std::string sources;
  switch (walk) {
    case ClienteWalk::kPhrase:
      sources = walkedDocs("busqueda_clientes_fts", "$6");
      break;
    case ClienteWalk::kPairs:
      sources = walkedDocs("busqueda_clientes_pares_fts", "$6");
      break;
    case ClienteWalk::kSpaced:
      sources = walkedDocs("busqueda_clientes_espacios_fts", "$6");
      break;
    case ClienteWalk::kDigits:
      sources = walkedDocs("busqueda_clientes_digitos_fts", "$6") + " UNION ALL " + namesWithDigits();
      break;
    case ClienteWalk::kDigitsShortPhone:
      sources = walkedDocs("busqueda_clientes_digitos_fts", "$6") + " UNION ALL " + namesWithDigits() +
                " UNION ALL " + walkedDocs("busqueda_clientes_pares_fts", "$7");
      break;
  }
  return "WITH hits(cid) AS MATERIALIZED (" + sources + ") " + std::string(kClienteColumns) +
         " WHERE id IN (SELECT cid FROM hits)" + std::string(kClienteOrder) + " LIMIT $3";
}

std::string clienteOrderedSql() { return clienteWalkSql(ClienteWalk::kPhrase); }

std::vector<domain::Cliente> searchClientes(Local& local, const CallContext& ctx, const Json& query, const Json& limit,
                                            const Json& offset) {
  // A later page: the plans below list in order up to its end, and only its own rows
  // are returned (the page already holds the earlier ones).
  const std::int64_t skip = catalog_input::limitValue(offset, 0);
  if (skip > 0) {
    const std::int64_t n = catalog_input::limitValue(limit, 20);
    std::vector<domain::Cliente> all = searchClientes(local, ctx, query, Json(n + skip));
    all.erase(all.begin(), all.begin() + std::min<std::int64_t>(skip, static_cast<std::int64_t>(all.size())));
    return all;
  }
  const std::int64_t n = catalog_input::limitValue(limit, 20);
  // "chavez" finds "Chávez": the text is folded as the documents are (migration 28).
  const std::string q = domain::foldAccents(catalog_input::searchText(trimmedText(query)));
  // Records straight from the rows: no JSON row in between.
  std::vector<domain::Cliente> out;
  auto collect = [&out](const storage::Row& row) { out.push_back(record_rows::readCliente(row)); };
  if (q.empty()) {
    static const std::string all = clienteSearchSql(false);
    local.db.forEachRow(all, Json::array({nullptr, nullptr, n}), collect);
    return out;
  }
  const std::string text = "%" + q + "%";
  const std::string d = domain::digitsOrSelf(q);
  const std::string digits = "%" + d + "%";
  const bool hasDigits = q.find_first_of("0123456789") != std::string::npos;
  // Each text walks the list order through the index that lists just the patients it can
  // match, so it reads about as many documents as it returns, whatever the shop's size:
  // a short text its pairs, a text with digits the pieces of numbers and phones (digits
  // are in nearly every document, so their trigrams list nearly every patient), a text
  // of words its junction of two words, or else its phrase. The texts none can serve (a LIKE wildcard typed) count their
  // candidates first, as does PostgreSQL.
  if (local.db.engine() == storage::Engine::Sqlite) {
    if (const std::string pairs = clientePairsQuery(q, d); !pairs.empty()) {
      static const std::string sql = clienteWalkSql(ClienteWalk::kPairs);
      local.db.forEachRow(sql, Json::array({text, digits, n, nullptr, nullptr, pairs}), collect);
      return out;
    }
    if (const std::string pieces = digitsQuery(q, d); hasDigits && !pieces.empty()) {
      if (codePoints(d) >= 3) {
        static const std::string sql = clienteWalkSql(ClienteWalk::kDigits);
        local.db.forEachRow(sql, Json::array({text, digits, n, nullptr, nullptr, pieces}), collect);
      } else {
        static const std::string sql = clienteWalkSql(ClienteWalk::kDigitsShortPhone);
        local.db.forEachRow(sql, Json::array({text, digits, n, nullptr, nullptr, pieces, clientePairsQuery(q, d, true)}),
                            collect);
      }
      return out;
    }
    if (const std::string spaced = spacedQuery(q); !hasDigits && !spaced.empty()) {
      static const std::string sql = clienteWalkSql(ClienteWalk::kSpaced);
      local.db.forEachRow(sql, Json::array({text, digits, n, nullptr, nullptr, spaced}), collect);
      return out;
    }
    if (const std::string phrase = phraseQuery(q, q); !hasDigits && !phrase.empty()) {
      static const std::string sql = clienteOrderedSql();
      local.db.forEachRow(sql, Json::array({text, digits, n, nullptr, nullptr, phrase}), collect);
      return out;
    }
  }
  local.db.forEachRow(clienteSearchSql(true, textIndexFor(text), textIndexFor(digits), local.db.engine(), !hasDigits),
                      Json::array({text, digits, n, pairsQuery(text), pairsQuery(digits)}), collect);
  return out;
}

Json countClientes(Local& local, const CallContext&, const Json& query) {
  // The scan's conditions, counted: asked only when a page came back full, so a common
  // text's count reads the patients once rather than every keystroke.
  const std::string q = domain::foldAccents(catalog_input::searchText(trimmedText(query)));
  const std::string match = q.empty() ? std::string() : " AND " + std::string(clienteMatch(local.db.engine()));
  const Json rows = local.db.select("SELECT COUNT(*) AS n FROM clientes WHERE activo = 1" + match,
                                    q.empty() ? Json::array()
                                              : Json::array({"%" + q + "%", "%" + domain::digitsOrSelf(q) + "%"}));
  return rows.empty() ? Json(0) : Json(domain::toNumber(rows.front()["n"], 0));
}

std::string historialScanSql(bool query, bool from, bool to, bool pendiente, storage::Engine e) {
  // Fixed fragments, chosen by which filters are present; every value is bound.
  // Items are matched through EXISTS rather than a join made distinct: same hits.
  std::string sql = std::string(kGafaSelect) + " WHERE c.activo = 1";
  if (query) sql += " AND " + std::string(historialMatch(e));
  sql += historialFilters(e, from, to, pendiente);
  sql += " ORDER BY g.created_at DESC, g.id LIMIT $5";
  return sql;
}

namespace {

// The sales in date order, newest first, each with its patient looked up: the walk must
// go down the date index, never patients first (that reads every sale before the first
// row is known). The patient's state is read through the sale
// (kPatientOfSaleActive), not as a condition on the patient row alone: with table
// statistics SQLite answers such a condition with a Bloom filter built by reading every
// patient before the first sale, a cost that grows with the shop however soon the
// walk stops.
const std::string& walkSelect(storage::Engine e) {
  auto walkFor = [](storage::Engine engine) {
    std::string select(kGafaSelect);
    const std::string from = "FROM gafas g JOIN clientes c";
    select.replace(select.find(from), from.size(), "FROM gafas g " + std::string(orderedJoin(engine)) + " clientes c");
    return select;
  };
  static const std::string walkSqlite = walkFor(storage::Engine::Sqlite);
  static const std::string walkPostgres = walkFor(storage::Engine::Postgres);
  return e == storage::Engine::Sqlite ? walkSqlite : walkPostgres;
}
constexpr std::string_view kPatientOfSaleActive =
    "(SELECT a.activo FROM clientes a WHERE a.id = g.cliente_id) = 1";

// The sale documents newest first (their rowid is the history's order, in groups of one
// millisecond; see migration 22), each checked by the same conditions as every plan.
// `edge` is the last rowid of the group holding the limit-th sale that passes: no later
// document can come before it, so the sales up to there, sorted, are the answer. The
// documents of stamps outside the order (below zero) are always read. The documents
// proposed by the phrase query $8, or, for texts it cannot serve, read in order with the
// patterns on their own text (a short text common enough to stop soon).
std::string_view orderedDocs(HistoryWalk walk) {
  return walk == HistoryWalk::kPhrase ? "f.busqueda_ventas_fts MATCH $8" : "(f.texto LIKE $1 OR f.telefono LIKE $2)";
}
std::string orderedChecks(bool pendiente) {
  return " AND c.activo = 1 AND " + std::string(historialMatch(storage::Engine::Sqlite)) +
         historialFilters(storage::Engine::Sqlite, false, false, pendiente);
}
// "edge(e) AS MATERIALIZED (...)"; `onlyWhen` opens the walk's condition (computed only
// when the plan takes it).
std::string orderedEdge(bool pendiente, HistoryWalk walk, std::string_view onlyWhen) {
  return "edge(e) AS MATERIALIZED (SELECT CASE WHEN count(*) < $5 THEN 9223372036854775807 ELSE max(r) | 63 END"
         " FROM (SELECT f.rowid AS r FROM busqueda_ventas_fts f CROSS JOIN gafas g ON g.id = f.gafa_id"
         " CROSS JOIN clientes c ON c.id = g.cliente_id WHERE " +
         std::string(onlyWhen) + std::string(orderedDocs(walk)) + " AND f.rowid >= 0" + orderedChecks(pendiente) +
         " ORDER BY f.rowid LIMIT $5))";
}
// The sales up to the edge, in the history's order (no LIMIT).
std::string orderedSales(bool pendiente, HistoryWalk walk) {
  static const std::string select = [] {
    std::string s(kGafaSelect);
    const std::string from = "FROM gafas g JOIN clientes c";
    s.replace(s.find(from), from.size(),
              "FROM busqueda_ventas_fts f CROSS JOIN gafas g ON g.id = f.gafa_id CROSS JOIN clientes c");
    return s;
  }();
  return select + " WHERE " + std::string(orderedDocs(walk)) + " AND f.rowid <= (SELECT e FROM edge)" +
         orderedChecks(pendiente) + " ORDER BY g.created_at DESC, g.id";
}

}  // namespace

std::string historialSql(bool query, bool from, bool to, bool pendiente, TextIndex text,
                         TextIndex digits, storage::Engine e, HistoryWalk walk, bool oneText) {
  if (e != storage::Engine::Sqlite || from || to) walk = HistoryWalk::kDates;
  if (!query) {
    return walkSelect(e) + " WHERE " + std::string(kPatientOfSaleActive) + historialFilters(e, from, to, pendiente) +
           " ORDER BY g.created_at DESC, g.id LIMIT $5";
  }
  const std::string kSalesOfDoc = " " + std::string(orderedJoin(e)) + " gafas g ON g.cliente_id = b.cliente_id";
  const std::string gid = rowKey(e, "g");
  const std::string cap = std::to_string(kGafasCandidateCap);
  const std::string capPlusOne = std::to_string(kGafasCandidateCap + 1);
  const bool both = oneText && text == TextIndex::kPairs && digits == TextIndex::kPairs;
  // Sales proposed by their patient's names and document, by the phone, by the
  // prescription, by the items on their lines: as rowids (read from the indexes alone,
  // never from the wide sale rows; they only live inside this one statement).
  std::string sql =
      "WITH cand_texto(gid) AS MATERIALIZED (SELECT " + gid + " FROM " +
      clienteDocs(e, text, both ? "*" : "texto", "$9", "$10", kSalesOfDoc) + " LIMIT " + capPlusOne +
      "), cand_telefono(gid) AS MATERIALIZED (" +
      (both ? std::string("SELECT NULL WHERE 1 = 0")
            : "SELECT " + gid + " FROM " + clienteDocs(e, digits, "telefono", "$2", "$7", kSalesOfDoc) + " LIMIT " +
                  capPlusOne) +
      "), cand_rx(gid) AS MATERIALIZED (SELECT " + gid + " FROM " + gafaDocs(e, text) + " LIMIT " + capPlusOne +
      "), cand_items(gid) AS MATERIALIZED (SELECT " + gid + " FROM items i " + std::string(orderedJoin(e)) +
      " gafa_items gi ON gi.item_id = i.id " + std::string(orderedJoin(e)) + " gafas g ON g.id = gi.gafa_id WHERE " +
      like(e, storage::dialect::folded(e, "COALESCE(i.nombre, '')"), "$1") + " OR " +
      like(e, storage::dialect::folded(e, "COALESCE(i.codigo, '')"), "$1") + " LIMIT " +
      capPlusOne + "), plan(many) AS MATERIALIZED (SELECT (SELECT count(*) FROM cand_texto) > " + cap +
      " OR (SELECT count(*) FROM cand_telefono) > " + cap + " OR (SELECT count(*) FROM cand_rx) > " + cap +
      " OR (SELECT count(*) FROM cand_items) > " + cap + ")";
  const std::string match(historialMatch(e));
  const std::string tail = historialFilters(e, from, to, pendiente) + " ORDER BY g.created_at DESC, g.id";
  if (walk == HistoryWalk::kDates) {
    sql += " SELECT * FROM (" + walkSelect(e) + " WHERE " + std::string(kPatientOfSaleActive) + " AND " + match +
           tail + limitWhen(true, "$5") + ") AS muchos";
  } else {
    sql += ", " + orderedEdge(pendiente, walk, "(SELECT many FROM plan) AND ") + " SELECT * FROM (" +
           orderedSales(pendiente, walk) + limitWhen(true, "$5") + ") AS muchos";
  }
  sql += " UNION ALL SELECT * FROM (" + std::string(kGafaSelect) +
         " WHERE " + gid + " IN (SELECT gid FROM cand_texto UNION ALL SELECT gid FROM cand_telefono"
         " UNION ALL SELECT gid FROM cand_rx UNION ALL SELECT gid FROM cand_items) AND c.activo = 1 AND " +
         match + tail + limitWhen(false, "$5") + ") AS pocos";
  return sql;
}

std::string historialOrderedSql(bool pendiente) {
  return "WITH " + orderedEdge(pendiente, HistoryWalk::kPhrase, "") + " " + orderedSales(pendiente, HistoryWalk::kPhrase) +
         " LIMIT $5";
}

namespace {

// The sale number a text names, as a person types it from a note: "123", "000123",
// "N° 123", "#123". Nothing when the text is anything else.
std::optional<std::int64_t> saleNumberOf(std::string_view q) {
  for (std::string_view prefix : {"n°", "nº", "no.", "n.", "#", "n"}) {
    if (q.size() > prefix.size() && domain::asciiLower(q.substr(0, prefix.size())) == prefix) {
      q.remove_prefix(prefix.size());
      break;
    }
  }
  while (!q.empty() && q.front() == ' ') q.remove_prefix(1);
  if (q.empty() || q.size() > 15 || q.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  const std::int64_t n = std::stoll(std::string(q));
  if (n <= 0) return std::nullopt;
  return n;
}

// The sale of that number under the same filters as the history (one unique-index
// lookup), listed first: a person typing a note's number is looking for that sale.
std::vector<domain::Gafa> saleByNumber(Local& local, std::int64_t numero, const std::string& from,
                                       const std::string& to, bool pendiente) {
  const storage::Engine e = local.db.engine();
  Json params = Json::array({numero});
  std::string sql = std::string(kGafaSelect) + " WHERE g.numero = $1 AND c.activo = 1";
  if (!from.empty()) {
    params.push_back(from);
    sql += " AND g.created_at >= $" + std::to_string(params.size());
  }
  if (!to.empty()) {
    params.push_back(to);
    sql += " AND g.created_at < $" + std::to_string(params.size());
  }
  sql += historialFilters(e, false, false, pendiente);
  return readGafaHeads(local.db, sql, params);
}

}  // namespace

Json countHistorial(Local& local, const CallContext&, const Json& query, const Json& options) {
  // The scan's conditions counted, with the sale a note's number names (the search lists
  // it first): asked only when a page came back full, as the patients' count is.
  const std::string q = domain::foldAccents(catalog_input::searchText(trimmedText(query)));
  const Json* fromValue = domain::member(options, "from");
  const Json* toValue = domain::member(options, "to");
  const std::string from = fromValue ? trimmedText(*fromValue) : std::string();
  const std::string to = toValue ? trimmedText(*toValue) : std::string();
  const Json* cobroValue = domain::member(options, "cobro");
  const bool pendiente = cobroValue && cobroValue->is_string() && *cobroValue == "pendiente";
  const storage::Engine e = local.db.engine();
  std::string sql = "SELECT COUNT(*) AS n FROM gafas g JOIN clientes c ON c.id = g.cliente_id WHERE c.activo = 1";
  if (!q.empty()) sql += " AND (" + std::string(historialMatch(e)) + " OR g.numero = $6)";
  sql += historialFilters(e, !from.empty(), !to.empty(), pendiente);
  const std::optional<std::int64_t> numero = saleNumberOf(q);
  const Json rows = local.db.select(
      sql, Json::array({"%" + q + "%", "%" + domain::digitsOrSelf(q) + "%", from, to, nullptr,
                        numero ? Json(*numero) : Json()}));
  return rows.empty() ? Json(0) : Json(domain::toNumber(rows.front()["n"], 0));
}

std::vector<domain::HistorialEntry> searchHistorial(Local& local, const CallContext&, const Json& query,
                                                    const Json& options) {
  // "lucia" finds "Lucía", "oftalmica" a lens "Oftálmica": the text is folded as the
  // sales' and patients' documents are (migrations 28 and 32), and so are the columns the
  // conditions compare it with.
  const std::string q = domain::foldAccents(catalog_input::searchText(trimmedText(query)));
  const Json* fromValue = domain::member(options, "from");
  const Json* toValue = domain::member(options, "to");
  const std::string from = fromValue ? trimmedText(*fromValue) : std::string();
  const std::string to = toValue ? trimmedText(*toValue) : std::string();
  const Json* cobroValue = domain::member(options, "cobro");
  const bool pendiente = cobroValue && cobroValue->is_string() && *cobroValue == "pendiente";
  const std::int64_t pageLimit =
      catalog_input::limit(options, "limit", !from.empty() && !to.empty() ? 500 : 40);

  const std::string text = "%" + q + "%";
  const std::string digits = "%" + domain::digitsOrSelf(q) + "%";
  // The patients' documents are looked up with the same folded text ($9, kept apart for
  // the statements the benchmark runs bare).
  const std::string& foldedText = text;
  // Which walk: a text of words is read from the sale documents in the history's order
  // at once (its trigrams are rare in them, so its documents come cheap even when few).
  // Digits are everywhere in the documents (prescriptions, documents, phones), so a text
  // with digits first counts its candidates, read through the patients' and the
  // prescriptions' indexes, and walks the documents only when they are many; so does a
  // text no phrase can serve, its documents read in order. A period starts far down the
  // history's order: the candidates or the dates serve it.
  const std::string phrase = phraseQuery(q, domain::digitsOrSelf(q));
  const bool hasDigits = q.find_first_of("0123456789") != std::string::npos;
  std::string sql;
  if (!q.empty() && !phrase.empty() && !hasDigits && from.empty() && to.empty() &&
      local.db.engine() == storage::Engine::Sqlite) {
    sql = historialOrderedSql(pendiente);
  } else {
    sql = historialSql(!q.empty(), !from.empty(), !to.empty(), pendiente, textIndexFor(text), textIndexFor(digits),
                       local.db.engine(), phrase.empty() ? HistoryWalk::kDocuments : HistoryWalk::kPhrase,
                       !hasDigits);
  }
  // A later page: the sales up to its end are found in order, and only its own are
  // completed and returned (the page already holds the earlier ones).
  const std::int64_t skip = catalog_input::limit(options, "offset", 0);
  const std::int64_t limit = std::min<std::int64_t>(pageLimit + skip, static_cast<std::int64_t>(1e15));
  std::vector<domain::Gafa> sales;
  if (const std::optional<std::int64_t> numero = saleNumberOf(q); numero && limit > 0) {
    sales = saleByNumber(local, *numero, from, to, pendiente);
  }
  std::vector<domain::Gafa> matched = readGafaHeads(
      local.db, sql,
      Json::array({text, digits, from, to, limit, pairsQuery(text), pairsQuery(digits), phrase, foldedText,
                   pairsQuery(foldedText)}));
  for (domain::Gafa& g : matched) {
    if (static_cast<std::int64_t>(sales.size()) >= limit) break;
    if (!sales.empty() && sales.front().id == g.id) continue;
    sales.push_back(std::move(g));
  }
  sales.erase(sales.begin(), sales.begin() + std::min<std::int64_t>(skip, static_cast<std::int64_t>(sales.size())));
  std::vector<domain::HistorialEntry> out;
  out.reserve(sales.size());
  for (domain::Gafa& gafa : assembleGafas(local.db, std::move(sales))) {
    domain::HistorialEntry entry;
    entry.kind = "gafa";
    if (gafa.cliente) entry.cliente = *gafa.cliente;
    entry.gafa = std::move(gafa);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace zelmora::services

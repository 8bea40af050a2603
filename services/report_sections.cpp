#include "services/report_sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "domain/dates.h"
#include "domain/money.h"
#include "domain/roles.h"
#include "domain/text.h"
#include "domain/vocabulary.h"
#include "services/sale_sql.h"
#include "services/stock_sql.h"
#include "storage/sql_dialect.h"

namespace zelmora::services::report_sections {
namespace {

using storage::Engine;
using storage::SqlText;
namespace dialect = storage::dialect;
using K = ReportColumnKind;

// ---- Fixed fragments ----
// Sales of the period at the branch (or every branch): $1, $2 the ISO bounds, $3 the
// branch or null. The period is a range of the index on gafas.created_at.
inline constexpr SqlText kSalesOfPeriod =
    "g.created_at >= $1 AND g.created_at < $2 AND (CAST($3 AS TEXT) IS NULL OR g.sucursal_id = $3)";
// Payments of the period, by the branch of their sale; same parameters.
inline constexpr SqlText kCobrosOfPeriod =
    "co.created_at >= $1 AND co.created_at < $2 AND (CAST($3 AS TEXT) IS NULL OR g.sucursal_id = $3)";
// Rows are summed per quarter of an hour of UTC: every time zone's offset is a multiple
// of fifteen minutes, so a quarter lies whole inside one local day, week or month, and
// the buckets are made from its first instant here, with the program's own local-day
// rule, instead of by a second time-zone rule in SQL.
#define ZELMORA_QUARTER(col) \
  "substr(" col ", 1, 14) || CAST(CAST(substr(" col ", 15, 2) AS INTEGER) / 15 AS TEXT)"

template <Engine E>
constexpr auto kSalesByQuarter =
    SqlText("SELECT MIN(g.created_at) AS at, COUNT(*) AS n, SUM(") + sale_sql::kSaleTotalText<E> +
    ") AS monto FROM gafas g WHERE " + kSalesOfPeriod + " GROUP BY " ZELMORA_QUARTER("g.created_at");

inline constexpr auto kCobrosByQuarter =
    SqlText("SELECT MIN(co.created_at) AS at, COUNT(*) AS n, SUM(co.monto) AS monto "
            "FROM cobros co JOIN gafas g ON g.id = co.gafa_id WHERE ") +
    kCobrosOfPeriod + " AND " + sale_sql::kCobroInForce + " GROUP BY " ZELMORA_QUARTER("co.created_at");
#undef ZELMORA_QUARTER

template <Engine E>
constexpr auto kSalesByMember = SqlText("SELECT g.created_by AS quien, COUNT(*) AS n, SUM(") +
                                sale_sql::kSaleTotalText<E> + ") AS monto FROM gafas g WHERE " +
                                kSalesOfPeriod + " GROUP BY g.created_by";

inline constexpr auto kCobrosByMember =
    SqlText("SELECT co.created_by AS quien, COUNT(*) AS n, SUM(co.monto) AS monto "
            "FROM cobros co JOIN gafas g ON g.id = co.gafa_id WHERE ") +
    kCobrosOfPeriod + " AND " + sale_sql::kCobroInForce + " GROUP BY co.created_by";

inline constexpr auto kCobrosByMedio =
    SqlText("SELECT co.medio, SUM(CASE WHEN ") + sale_sql::kCobroInForce +
    " THEN 1 ELSE 0 END) AS n, SUM(CASE WHEN " + sale_sql::kCobroInForce +
    " THEN co.monto ELSE 0 END) AS monto, SUM(CASE WHEN " + sale_sql::kCobroInForce +
    " THEN 0 ELSE 1 END) AS anulados, SUM(CASE WHEN " + sale_sql::kCobroInForce +
    " THEN 0 ELSE co.monto END) AS monto_anulado FROM cobros co JOIN gafas g ON g.id = co.gafa_id WHERE " +
    kCobrosOfPeriod + " GROUP BY co.medio";

// The sold lines of the period (a sale's frame and any other item), through their sale.
inline constexpr SqlText kLinesOfPeriod =
    " FROM gafas g JOIN gafa_items gi ON gi.gafa_id = g.id JOIN items i ON i.id = gi.item_id ";

inline constexpr auto kLinesByCategory =
    SqlText("SELECT c.nombre AS nombre, SUM(gi.cantidad) AS unidades, "
            "SUM(gi.precio_unitario * gi.cantidad) AS monto") +
    kLinesOfPeriod + "LEFT JOIN categories c ON c.id = i.category_id WHERE " + kSalesOfPeriod +
    " GROUP BY c.id, c.nombre";

// The lens price is part of a sale's total but no catalog line: one row of its own.
template <Engine E>
constexpr auto kLunasOfPeriod = SqlText("SELECT COUNT(*) AS unidades, SUM(") + sale_sql::kLunasPrecio<E> +
                                ") AS monto FROM gafas g WHERE " + kSalesOfPeriod + " AND " +
                                sale_sql::kLunasPrecio<E> + " > 0";

// An item whose attributes are not JSON shows no brand rather than failing the report.
template <Engine E>
constexpr auto kMarca = SqlText("CASE WHEN ") + dialect::jsonValid<E>("i.attrs") + " THEN " +
                        dialect::jsonText<E>("i.attrs", "marca") + " END";

template <Engine E>
constexpr auto kLinesByMarca = SqlText("SELECT ") + kMarca<E> +
                               " AS nombre, SUM(gi.cantidad) AS unidades, "
                               "SUM(gi.precio_unitario * gi.cantidad) AS monto" +
                               kLinesOfPeriod + "WHERE " + kSalesOfPeriod + " GROUP BY 1";

inline constexpr int kTopMonturas = 20;
template <Engine E>
constexpr auto kTopFrames = SqlText("SELECT i.codigo, i.nombre, ") + kMarca<E> +
                            " AS marca, SUM(gi.cantidad) AS unidades, "
                            "SUM(gi.precio_unitario * gi.cantidad) AS monto" +
                            kLinesOfPeriod + "JOIN categories c ON c.id = i.category_id WHERE " +
                            kSalesOfPeriod +
                            " AND c.plantilla = 'montura' GROUP BY i.id, i.codigo, i.nombre, i.attrs "
                            "ORDER BY unidades DESC, monto DESC, i.nombre, i.id LIMIT $4";

// Sales with something left to pay, oldest first (the order of the index on
// created_at); $1 the branch or null.
template <Engine E>
constexpr auto kPorCobrar =
    SqlText("SELECT g.numero, g.created_at, c.nombre, c.apellido, c.telefono, s.nombre AS sucursal, ") +
    sale_sql::kSaleTotalText<E> + " AS total, " + sale_sql::kSalePaidText<E> + " AS cobrado, " +
    sale_sql::kSaleBalanceText<E> +
    " AS saldo FROM gafas g JOIN clientes c ON c.id = g.cliente_id "
    "LEFT JOIN sucursales s ON s.id = g.sucursal_id "
    "WHERE g.controla_cobro = 1 AND (CAST($1 AS TEXT) IS NULL OR g.sucursal_id = $1) AND " +
    sale_sql::kSaleBalanceText<E> + " > 0 ORDER BY g.created_at, g.id";

// Each item's stock at each branch (or the one in $1), over the ledger's covering index.
inline constexpr auto kStockOfBranches =
    SqlText("(SELECT item_id, sucursal_id, SUM(cantidad) AS stock FROM movements WHERE ") +
    stock_sql::kInForce +
    " AND sucursal_id IS NOT NULL AND (CAST($1 AS TEXT) IS NULL OR sucursal_id = $1) "
    "GROUP BY item_id, sucursal_id) s";

// Stock below zero is a mistake of the ledger, not goods on the shelf: it adds nothing.
inline constexpr auto kStockValue =
    SqlText("SELECT s.sucursal_id, SUM(CASE WHEN s.stock > 0 THEN s.stock ELSE 0 END) AS unidades, "
            "SUM(CASE WHEN s.stock > 0 THEN s.stock * i.precio ELSE 0 END) AS venta, "
            "SUM(CASE WHEN s.stock > 0 THEN s.stock * COALESCE(i.precio_compra, 0) ELSE 0 END) AS compra, "
            "SUM(CASE WHEN s.stock > 0 AND i.precio_compra IS NULL THEN 1 ELSE 0 END) AS sin_compra FROM ") +
    kStockOfBranches +
    " JOIN items i ON i.id = s.item_id JOIN categories c ON c.id = i.category_id "
    "WHERE i.activo = 1 AND c.activo = 1 GROUP BY s.sucursal_id";

// The stock alert's rule: below zero, or a minimum set and the stock at or under it.
inline constexpr auto kBajoMinimo =
    SqlText("SELECT s.sucursal_id, i.codigo, i.nombre, c.nombre AS categoria, s.stock, i.stock_minimo FROM ") +
    kStockOfBranches +
    " JOIN items i ON i.id = s.item_id JOIN categories c ON c.id = i.category_id "
    "WHERE i.activo = 1 AND c.activo = 1 AND (s.stock < 0 OR (i.stock_minimo > 0 AND s.stock <= i.stock_minimo)) "
    "ORDER BY s.stock - i.stock_minimo, i.nombre, i.id";

// ---- Reading values ----
// Sums come back as numbers, or on PostgreSQL as numeric text.
double num(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return std::strtod(v.get_ref<const std::string&>().c_str(), nullptr);
  return 0;
}
std::string text(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }
Json money(double x) { return domain::roundMoney(x); }
Json count(double x) { return static_cast<std::int64_t>(x); }

Json periodParams(const ReportQuery& q) { return Json::array({q.from, q.to, q.sucursalId}); }

std::string_view pick(Local& local, std::string_view sqlite, std::string_view postgres) {
  return storage::forEngine(local.db, sqlite, postgres);
}

// Active branches (the one asked, when asked) by name: id -> name, in order.
std::vector<std::pair<std::string, std::string>> branches(Local& local, const Json& only) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Json& r : local.db.select("SELECT id, nombre FROM sucursales WHERE activo = 1 AND "
                                       "(CAST($1 AS TEXT) IS NULL OR id = $1) ORDER BY nombre, id",
                                       Json::array({only}))) {
    out.emplace_back(text(r["id"]), text(r["nombre"]));
  }
  return out;
}

// Every bucket from the first day to the last, so a quiet day shows as zero. The open
// start is the first bucket with figures; a period longer than ten years of days lists
// only the buckets with figures.
std::vector<std::string> bucketsOf(const ReportQuery& q, const std::string& firstWithData) {
  std::vector<std::string> out;
  const std::string today = domain::localDateKey(domain::nowIso(q.nowMs));
  std::string fromDay = q.fromDay.empty() ? firstWithData : q.fromDay;
  const std::string toDay = q.toDay.empty() ? today : q.toDay;
  if (fromDay.empty() || fromDay > toDay) return out;
  if (fromDay.size() == 7) fromDay += "-01";  // a month key
  int y = 0, m = 0, d = 0;
  std::sscanf(fromDay.c_str(), "%4d-%2d-%2d", &y, &m, &d);
  for (int i = 0; i < 3700; ++i) {
    const std::int64_t ms = domain::localMidnightOf(y, m, d + i);
    const std::string day = domain::localDateKey(domain::nowIso(ms));
    if (day > toDay) return out;
    const std::string key = reportPeriodKey(ms, q.agrupar);
    if (out.empty() || out.back() != key) out.push_back(key);
  }
  out.clear();
  return out;
}

// The bucket of each summed quarter. A shop's figures come a few hundred quarters a
// month; the local-time calls they would cost are saved by asking once per UTC day, or
// per UTC hour, whether its first and last instant fall in the same bucket (buckets are
// runs of time, so then every instant between does too).
class BucketOf {
 public:
  explicit BucketOf(ReportGrouping grouping) : grouping_(grouping) {}
  std::string operator()(const std::string& at) {
    const auto ms = domain::parseTimestamp(at);
    if (!ms || *ms < 0 || at.size() < 13) return std::string();
    if (const std::string* k = whole(days_, at.substr(0, 10), *ms, 86400000)) return *k;
    if (const std::string* k = whole(hours_, at.substr(0, 13), *ms, 3600000)) return *k;
    return reportPeriodKey(*ms, grouping_);
  }

 private:
  const std::string* whole(std::map<std::string, std::string>& cache, const std::string& span, std::int64_t ms,
                           std::int64_t length) {
    auto it = cache.find(span);
    if (it == cache.end()) {
      const std::int64_t start = ms - ms % length;
      const std::string first = reportPeriodKey(start, grouping_);
      const std::string last = reportPeriodKey(start + length - 1, grouping_);
      it = cache.emplace(span, first == last ? first : std::string()).first;
    }
    return it->second.empty() ? nullptr : &it->second;
  }

  ReportGrouping grouping_;
  std::map<std::string, std::string> days_, hours_;
};

std::string memberLabel(const std::map<std::string, std::string>& names, const Json& id) {
  if (!id.is_string()) return "Sin registrar";
  const std::string s = id.get<std::string>();
  auto it = names.find(s);
  if (it != names.end()) return it->second;
  if (s == "local-dueno") return domain::roleLabel(domain::kRoleDueno);
  return s;
}

struct Sums {
  double n = 0, monto = 0;
};

// Rows {nombre, unidades, monto} summed by a display name (several ids may share one).
std::vector<std::vector<Json>> byName(const Json& rows, const std::string& blank) {
  std::map<std::string, Sums> sums;
  for (const Json& r : rows) {
    std::string name = domain::trim(text(r["nombre"]));
    if (name.empty()) name = blank;
    sums[name].n += num(r["unidades"]);
    sums[name].monto += num(r["monto"]);
  }
  std::vector<std::pair<std::string, Sums>> list(sums.begin(), sums.end());
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return a.second.monto > b.second.monto; });
  std::vector<std::vector<Json>> out;
  for (const auto& [name, s] : list) out.push_back({name, count(s.n), money(s.monto)});
  return out;
}

}  // namespace

ReportTable ventasPeriodo(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"periodo", "Periodo", K::Periodo},
                {"ventas", "Ventas", K::Numero},
                {"vendido", "Vendido", K::Dinero},
                {"cobros", "Cobros", K::Numero},
                {"cobrado", "Cobrado", K::Dinero}};
  struct Bucket {
    double ventas = 0, vendido = 0, cobros = 0, cobrado = 0;
  };
  std::map<std::string, Bucket> buckets;
  const Json params = periodParams(q);
  BucketOf bucketOf(q.agrupar);
  auto keyOf = [&](const Json& at) { return bucketOf(text(at)); };
  for (const Json& r : local.db.select(
           pick(local, kSalesByQuarter<Engine::Sqlite>, kSalesByQuarter<Engine::Postgres>), params)) {
    Bucket& b = buckets[keyOf(r["at"])];
    b.ventas += num(r["n"]);
    b.vendido += num(r["monto"]);
  }
  for (const Json& r : local.db.select(kCobrosByQuarter, params)) {
    Bucket& b = buckets[keyOf(r["at"])];
    b.cobros += num(r["n"]);
    b.cobrado += num(r["monto"]);
  }
  buckets.erase(std::string());
  for (const std::string& key : bucketsOf(q, buckets.empty() ? std::string() : buckets.begin()->first)) {
    buckets.emplace(key, Bucket{});
  }
  for (const auto& [key, b] : buckets) {
    t.filas.push_back({key, count(b.ventas), money(b.vendido), count(b.cobros), money(b.cobrado)});
  }
  return t;
}

ReportTable porVendedor(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"persona", "Persona", K::Texto},
                {"ventas", "Ventas", K::Numero},
                {"vendido", "Vendido", K::Dinero},
                {"cobros", "Cobros", K::Numero},
                {"cobrado", "Cobrado", K::Dinero}};
  std::map<std::string, std::string> names;
  for (const Json& r : local.db.select("SELECT id, nombre, apellido FROM staff")) {
    names[text(r["id"])] = domain::joinWords(text(r["nombre"]), text(r["apellido"]));
  }
  struct Member {
    double ventas = 0, vendido = 0, cobros = 0, cobrado = 0;
  };
  std::map<std::string, Member> members;
  const Json params = periodParams(q);
  for (const Json& r : local.db.select(
           pick(local, kSalesByMember<Engine::Sqlite>, kSalesByMember<Engine::Postgres>), params)) {
    Member& m = members[memberLabel(names, r["quien"])];
    m.ventas += num(r["n"]);
    m.vendido += num(r["monto"]);
  }
  for (const Json& r : local.db.select(kCobrosByMember, params)) {
    Member& m = members[memberLabel(names, r["quien"])];
    m.cobros += num(r["n"]);
    m.cobrado += num(r["monto"]);
  }
  std::vector<std::pair<std::string, Member>> list(members.begin(), members.end());
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    return a.second.vendido + a.second.cobrado > b.second.vendido + b.second.cobrado;
  });
  for (const auto& [name, m] : list) {
    t.filas.push_back({name, count(m.ventas), money(m.vendido), count(m.cobros), money(m.cobrado)});
  }
  return t;
}

ReportTable porMedio(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"medio", "Medio", K::Texto},
                {"cobros", "Cobros", K::Numero},
                {"monto", "Monto", K::Dinero},
                {"anulados", "Anulados", K::Numero},
                {"montoAnulado", "Monto anulado", K::Dinero}};
  std::map<std::string, Json> rows;
  for (const Json& r : local.db.select(kCobrosByMedio, periodParams(q))) rows[text(r["medio"])] = r;
  // Every medium, in its own order, even without payments: the owner compares them.
  for (const domain::Labelled& m : domain::mediosCobro()) {
    const auto it = rows.find(m.value);
    const Json r = it == rows.end() ? Json::object() : it->second;
    t.filas.push_back({m.label, count(num(r.value("n", Json()))), money(num(r.value("monto", Json()))),
                       count(num(r.value("anulados", Json()))), money(num(r.value("monto_anulado", Json())))});
  }
  return t;
}

ReportTable porCategoria(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"categoria", "Categoría", K::Texto}, {"unidades", "Unidades", K::Numero}, {"monto", "Monto", K::Dinero}};
  const Json params = periodParams(q);
  Json rows = local.db.select(kLinesByCategory, params);
  for (Json r : local.db.select(pick(local, kLunasOfPeriod<Engine::Sqlite>, kLunasOfPeriod<Engine::Postgres>), params)) {
    if (num(r["unidades"]) <= 0) continue;
    r["nombre"] = "Lunas";
    rows.push_back(r);
  }
  t.filas = byName(rows, "Sin categoría");
  return t;
}

ReportTable porMarca(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"marca", "Marca", K::Texto}, {"unidades", "Unidades", K::Numero}, {"monto", "Monto", K::Dinero}};
  t.filas = byName(local.db.select(pick(local, kLinesByMarca<Engine::Sqlite>, kLinesByMarca<Engine::Postgres>),
                                   periodParams(q)),
                   "Sin marca");
  return t;
}

ReportTable monturas(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"codigo", "Código", K::Texto},
                {"montura", "Montura", K::Texto},
                {"marca", "Marca", K::Texto},
                {"unidades", "Unidades", K::Numero},
                {"monto", "Monto", K::Dinero}};
  Json params = periodParams(q);
  params.push_back(kTopMonturas);
  for (const Json& r : local.db.select(pick(local, kTopFrames<Engine::Sqlite>, kTopFrames<Engine::Postgres>), params)) {
    t.filas.push_back({r["codigo"].is_string() ? r["codigo"] : Json(), text(r["nombre"]),
                       r["marca"].is_string() ? r["marca"] : Json(), count(num(r["unidades"])),
                       money(num(r["monto"]))});
  }
  return t;
}

ReportTable porCobrar(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"fecha", "Fecha", K::Fecha},       {"numero", "N°", K::Texto},
                {"paciente", "Paciente", K::Texto}, {"telefono", "Teléfono", K::Texto},
                {"sucursal", "Sucursal", K::Texto}, {"total", "Total", K::Dinero},
                {"cobrado", "Cobrado", K::Dinero},  {"saldo", "Saldo", K::Dinero}};
  for (const Json& r : local.db.select(pick(local, kPorCobrar<Engine::Sqlite>, kPorCobrar<Engine::Postgres>),
                                       Json::array({q.sucursalId}))) {
    Json numero;
    if (r["numero"].is_number() || r["numero"].is_string()) {
      std::string digits = std::to_string(static_cast<long long>(num(r["numero"])));
      if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
      numero = digits;
    }
    t.filas.push_back({r["created_at"], numero,
                       domain::fullNameApellidoFirst(text(r["nombre"]), text(r["apellido"])),
                       r["telefono"].is_string() ? r["telefono"] : Json(), text(r["sucursal"]),
                       money(num(r["total"])), money(num(r["cobrado"])), money(num(r["saldo"]))});
  }
  return t;
}

ReportTable stockValor(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"sucursal", "Sucursal", K::Texto},
                {"unidades", "Unidades", K::Numero},
                {"valorVenta", "A precio de venta", K::Dinero}};
  if (q.withPurchasePrice) {
    t.columnas.push_back({"valorCompra", "A precio de compra", K::Dinero});
    t.columnas.push_back({"sinCompra", "Sin precio de compra", K::Numero});
  }
  std::map<std::string, Json> sums;
  for (const Json& r : local.db.select(kStockValue, Json::array({q.sucursalId}))) sums[text(r["sucursal_id"])] = r;
  for (const auto& [id, nombre] : branches(local, q.sucursalId)) {
    const auto it = sums.find(id);
    const Json r = it == sums.end() ? Json::object() : it->second;
    std::vector<Json> row = {nombre, count(num(r.value("unidades", Json()))), money(num(r.value("venta", Json())))};
    if (q.withPurchasePrice) {
      row.push_back(money(num(r.value("compra", Json()))));
      row.push_back(count(num(r.value("sin_compra", Json()))));
    }
    t.filas.push_back(std::move(row));
  }
  return t;
}

ReportTable bajoMinimo(Local& local, const ReportQuery& q) {
  ReportTable t;
  t.columnas = {{"sucursal", "Sucursal", K::Texto},   {"codigo", "Código", K::Texto},
                {"articulo", "Artículo", K::Texto},   {"categoria", "Categoría", K::Texto},
                {"stock", "Stock", K::Numero},        {"minimo", "Mínimo", K::Numero}};
  const auto list = branches(local, q.sucursalId);
  std::map<std::string, std::vector<std::vector<Json>>> perBranch;
  for (const Json& r : local.db.select(kBajoMinimo, Json::array({q.sucursalId}))) {
    perBranch[text(r["sucursal_id"])].push_back({Json(), r["codigo"].is_string() ? r["codigo"] : Json(),
                                                  text(r["nombre"]), text(r["categoria"]),
                                                  count(num(r["stock"])), count(num(r["stock_minimo"]))});
  }
  // Branch by branch in the branches' order; inside one, the furthest under first.
  for (const auto& [id, nombre] : list) {
    for (auto& row : perBranch[id]) {
      row[0] = nombre;
      t.filas.push_back(std::move(row));
    }
  }
  return t;
}

}  // namespace zelmora::services::report_sections

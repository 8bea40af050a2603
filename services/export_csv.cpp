/*
 * Builds CSV text from the shop's tables, one writer per kind of export. exportCsv checks the
 * caller's capability, resolves whether purchase prices may be shown and runs buildCsvExport
 * inside a transaction. That function checks the kind, reads the period and hands a body already
 * holding the byte-order mark to the matching writer, which appends a header and one line per
 * record and returns the number of data rows. Small helpers turn values into cells marked as text
 * or number, and the period travels as UTC text that SQL compares directly with created_at.
 */
#include "services/export_csv.h"

#include <cstdio>
#include <map>
#include <vector>

#include "domain/csv.h"
#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/money.h"
#include "domain/sale_amounts.h"
#include "domain/text.h"
#include "domain/vocabulary.h"
#include "services/access.h"
#include "services/gafa_assembly.h"
#include "services/sale_sql.h"
#include "storage/sql_dialect.h"
#include "services/stock_sql.h"

namespace zelmora::services {
namespace {

using domain::CsvCell;

// Ids of the whole period are held at once, but full sales with their lines and payments only for
// one chunk: 1,200 sales are assembled as 500, 500 and 200.
constexpr std::size_t kSalesPerChunk = 500;

// A half-open range, from <= created_at < to. The default bounds sort before and after ordinary
// four-digit years, so a missing end needs no separate SQL.
struct Period {
  std::string from = "0000";  // ISO UTC bounds, compared as text with created_at
  std::string to = "9999";
  std::string fromDay, toDay;  // as given, for the file name
  Json sucursalId;             // null: every branch
};

// An absent, null or blank option means no bound. Anything else must be text in the form of a day,
// or the export is refused.
std::optional<std::string> dayOption(const Json& opciones, const char* key) {
  if (!opciones.is_object() || !opciones.contains(key) || opciones[key].is_null())
    return std::nullopt;
  const Json& v = opciones[key];
  if (!v.is_string()) throw domain::InvalidFieldError(kFechaInvalida);
  const std::string text = domain::trim(v.get<std::string>());
  if (text.empty()) return std::nullopt;
  int y, m, d;
  char tail;
  // The trailing %c catches leftovers: "2026-03-1x" has ten characters but yields four
  // conversions, not three, and "15/03/2026" stops after the first number.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 ||
      m < 1 || m > 12 || d < 1 || d > 31) {
    throw domain::InvalidFieldError(kFechaInvalida);
  }
  return text;
}

Period readPeriod(const Json& opciones) {
  Period p;
  const auto desde = dayOption(opciones, "desde");
  const auto hasta = dayOption(opciones, "hasta");
  // Zero-padded, year-first days sort as text in calendar order, so no parsing is needed. Equal
  // days pass and give a period of one day.
  if (desde && hasta && *desde > *hasta) throw domain::InvalidFieldError(kPeriodoInvalido);
  if (desde) {
    p.fromDay = *desde;
    // The stored instants are UTC, so the local day has to be converted before it can be compared
    // with them.
    p.from = domain::nowIso(*domain::parseLocalDate(*desde));
  }
  if (hasta) {
    p.toDay = *hasta;
    int y, m, d;
    std::sscanf(hasta->c_str(), "%4d-%2d-%2d", &y, &m, &d);
    // The day may run past the end of the month: for "2026-03-31" this asks for day 32, so
    // localMidnightOf must carry it into 1 April. With the exclusive comparison in the queries,
    // the whole last day is included.
    p.to = domain::nowIso(domain::localMidnightOf(y, m, d + 1));  // the next day, exclusive
  }
  // Only a text id narrows the export; otherwise the field stays null, which the queries read as
  // no branch filter.
  if (opciones.is_object() && opciones.contains("sucursalId") &&
      opciones["sucursalId"].is_string()) {
    p.sucursalId = opciones["sucursalId"];
  }
  return p;
}

// Kinds without a period, and periodic ones with no bounds, are named after today. With one bound
// missing the name is still a range: only hasta gives "ventas-inicio-a-2026-03-31.csv", and only
// desde ends in today's local date.
std::string fileName(const std::string& tipo, const Period& p, std::int64_t nowMs, bool periodic) {
  const std::string today = domain::localDateKey(domain::nowIso(nowMs));
  if (!periodic || (p.fromDay.empty() && p.toDay.empty())) return tipo + "-" + today + ".csv";
  return tipo + "-" + (p.fromDay.empty() ? "inicio" : p.fromDay) + "-a-" +
         (p.toDay.empty() ? today : p.toDay) + ".csv";
}

// Null becomes an empty cell, and a value that is not a string is written as its JSON text, so a
// number 5 becomes "5" but is still marked as text.
CsvCell text(const Json& v) {
  if (v.is_string()) return CsvCell{v.get<std::string>(), false};
  if (v.is_null()) return CsvCell{"", false};
  return CsvCell{v.dump(), false};
}
// Callers wrap literals in std::string because a bare const char* would convert equally well to
// Json, std::string and the optional, making the call ambiguous.
CsvCell text(const std::string& v) { return CsvCell{v, false}; }
CsvCell text(const std::optional<std::string>& v) { return CsvCell{v.value_or(""), false}; }

CsvCell money(double x) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.2f", domain::roundMoney(x));
  // A tiny negative amount can round to minus zero, which "%.2f" prints with its sign; the cell
  // shows plain 0.00 instead.
  return CsvCell{std::string(buf) == "-0.00" ? "0.00" : buf, true};
}
// A missing amount stays an empty cell, so it can be told apart from a real 0.00.
CsvCell money(const Json& v) { return v.is_number() ? money(v.get<double>()) : CsvCell{"", true}; }
// Counts are written without decimals. A floating value is cut toward zero, so 2.9 becomes 2, and
// anything that is not a number gives an empty cell.
CsvCell whole(const Json& v) {
  if (v.is_number_integer()) return CsvCell{std::to_string(v.get<std::int64_t>()), true};
  if (v.is_number())
    return CsvCell{std::to_string(static_cast<std::int64_t>(v.get<double>())), true};
  return CsvCell{"", true};
}

// Local "AAAA-MM-DD HH:MM" of a stored instant; other text unchanged.
CsvCell when(const Json& v) {
  if (!v.is_string()) return CsvCell{"", false};
  const std::string s = v.get<std::string>();
  const auto ms = domain::parseTimestamp(s);
  if (!ms) return CsvCell{s, false};
  return CsvCell{domain::localDateKey(s) + " " + domain::clockTime(*ms), false};
}

// Inactive branches are included too, so sales made at a branch that is no longer active still
// show its name.
std::map<std::string, std::string> branchNames(Local& local) {
  std::map<std::string, std::string> names;
  for (const auto& r : local.db.select("SELECT id, nombre FROM sucursales")) {
    names[r["id"].get<std::string>()] = r["nombre"].get<std::string>();
  }
  return names;
}

// Falls back to the id, so a sale with an unlisted branch still says where it belongs.
std::string nameOf(const std::map<std::string, std::string>& names, const std::string& id) {
  auto it = names.find(id);
  return it == names.end() ? id : it->second;
}

// ---- ventas ----
int writeVentas(Local& local, const Period& p, std::string& out) {
  out += domain::csvHeader({"Fecha", "Sucursal", "Paciente", "DNI", "Teléfono", "Montura", "Código",
                            "Precio montura", "Lunas", "Precio lunas", "Total", "Cobrado", "Saldo",
                            "Controla cobro", "Notas"});
  const auto branches = branchNames(local);
  // Only ids are read here; the records follow chunk by chunk. A null $3 switches the branch
  // filter off, and the cast gives that parameter a type even when it is null. The id breaks ties
  // between equal timestamps, which keeps the order of rows stable.
  const Json ids = local.db.select(
      "SELECT id FROM gafas WHERE created_at >= $1 AND created_at < $2 "
      "AND (CAST($3 AS TEXT) IS NULL OR sucursal_id = $3) ORDER BY created_at, id",
      Json::array({p.from, p.to, p.sucursalId}));
  int rows = 0;
  for (std::size_t start = 0; start < ids.size(); start += kSalesPerChunk) {
    Json chunk = Json::array();
    for (std::size_t i = start; i < ids.size() && i < start + kSalesPerChunk; ++i)
      chunk.push_back(ids[i]["id"]);
    // The chunk's ids travel as one JSON text in $1, so the statement is the same for any chunk
    // size. IN promises no order, so the ordering of the id query is repeated; chunks then join
    // into one sorted file.
    std::vector<domain::Gafa> sales = readGafaHeads(
        local.db,
        std::string(kGafaSelect) +
            " WHERE g.id IN " + storage::dialect::jsonListValues(local.db.engine(), "$1") +
            " ORDER BY g.created_at, g.id",
        Json::array({chunk.dump()}));
    // The heads carry no lines or payments yet, and the amounts below depend on both, so they must
    // be assembled first.
    for (const auto& sale : assembleGafas(local.db, std::move(sales))) {
      std::string montura, codigo;
      double monturaPrecio = 0;
      // A sale is one row however many lines it has. Names and codes are joined with commas and
      // the amounts added up; a line without a code is skipped in the code list, so "A" with code
      // M-1 and "B" without one give "A, B" and "M-1".
      for (const auto& line : sale.items) {
        montura += (montura.empty() ? "" : ", ") + line.item_nombre;
        if (line.item_codigo) codigo += (codigo.empty() ? "" : ", ") + *line.item_codigo;
        monturaPrecio += domain::lineAmount(line);
      }
      std::string lunas = domain::trim(sale.lunas.tipo_foco.value_or(""));
      const std::string material = domain::trim(sale.lunas.material.value_or(""));
      // The separator appears only when both parts exist, so a lens with just a material does not
      // start with a dot.
      if (!material.empty()) lunas += (lunas.empty() ? "" : " · ") + material;
      const double lunasPrecio = sale.lunas.precio.value_or(0);
      // When payments are not tracked, the paid and balance cells stay empty, because 0.00 paid
      // would read as a debt.
      const bool tracked = sale.controla_cobro == 1;
      // A sale without a patient record still gets its row, with the patient cells taken from a
      // default Cliente.
      const domain::Cliente cliente = sale.cliente.value_or(domain::Cliente{});
      out += domain::csvLine({when(Json(sale.created_at)), text(nameOf(branches, sale.sucursal_id)),
                              text(domain::fullNameApellidoFirst(cliente.nombre, cliente.apellido)),
                              text(cliente.dni), text(cliente.telefono), text(montura),
                              text(codigo), money(monturaPrecio), text(lunas), money(lunasPrecio),
                              money(domain::saleTotal(sale)),
                              tracked ? money(domain::salePaid(sale)) : CsvCell{"", true},
                              tracked ? money(domain::saleBalance(sale)) : CsvCell{"", true},
                              text(std::string(tracked ? "Sí" : "No")), text(sale.notas)});
      ++rows;
    }
  }
  return rows;
}

// ---- cobros ----
int writeCobros(Local& local, const Period& p, std::string& out) {
  out += domain::csvHeader({"Fecha", "Sucursal", "Paciente", "DNI", "Venta del", "Medio", "Monto",
                            "Estado", "Anulado el", "Registrado por"});
  // The period applies to the payment's own date, not the sale's, while the branch filter uses the
  // sale's branch. Branch and staff are left joins, so a payment lacking either still appears with
  // that cell empty.
  const Json rows = local.db.select(
      "SELECT co.created_at, s.nombre AS sucursal, c.nombre, c.apellido, c.dni, "
      "g.created_at AS venta_at, co.medio, co.monto, co.anulado_at, st.nombre AS staff_nombre, "
      "st.apellido AS staff_apellido "
      "FROM cobros co JOIN gafas g ON g.id = co.gafa_id JOIN clientes c ON c.id = g.cliente_id "
      "LEFT JOIN sucursales s ON s.id = g.sucursal_id LEFT JOIN staff st ON st.id = co.created_by "
      "WHERE co.created_at >= $1 AND co.created_at < $2 AND (CAST($3 AS TEXT) IS NULL OR g.sucursal_id = $3) "
      "ORDER BY co.created_at, co.id",
      Json::array({p.from, p.to, p.sucursalId}));
  for (const auto& r : rows) {
    // Annulled payments stay in the file with their amount and count as rows. Only the state
    // column tells them apart, so a plain sum of the amounts includes them.
    const bool annulled = !domain::isCobroInForce(
        r["anulado_at"].is_string() ? domain::Nullable<std::string>(r["anulado_at"].get<std::string>())
                                    : std::nullopt);
    // The left join may find nobody, hence the checks for text before each name is read.
    const std::string staff =
        r["staff_nombre"].is_string()
            ? domain::joinWords(
                  r["staff_nombre"].get<std::string>(),
                  r["staff_apellido"].is_string() ? r["staff_apellido"].get<std::string>() : "")
            : "";
    out += domain::csvLine({when(r["created_at"]), text(r["sucursal"]),
                            text(domain::fullNameApellidoFirst(r["nombre"].get<std::string>(),
                                                               r["apellido"].get<std::string>())),
                            text(r["dni"]), when(r["venta_at"]),
                            text(domain::medioLabel(r["medio"].get<std::string>())),
                            money(r["monto"]), text(std::string(annulled ? "Anulado" : "Válido")),
                            annulled ? when(r["anulado_at"]) : text(std::string()), text(staff)});
  }
  return static_cast<int>(rows.size());
}

// ---- clientes ----
// The pending balance in SQL: the same sums as the sale's own total, paid and balance
// (lines plus the lens price, valid payments), rounded to cents per sale.
template <storage::Engine E>
constexpr auto kClientesSql =
    storage::SqlText(
        "SELECT c.nombre, c.apellido, c.dni, c.telefono, c.fecha_nacimiento, c.notas, c.created_at, "
        "(SELECT COUNT(*) FROM gafas g WHERE g.cliente_id = c.id) AS ventas, "
        "(SELECT COALESCE(SUM(") + storage::dialect::greatest<E>("b.saldo", "0") + "), 0) FROM (SELECT " +
    sale_sql::kSaleBalanceText<E> +
    " AS saldo FROM gafas g WHERE g.cliente_id = c.id AND g.controla_cobro = 1) b) AS saldo "
    "FROM clientes c WHERE c.activo = 1 ORDER BY c.apellido, c.nombre, c.id";

int writeClientes(Local& local, std::string& out) {
  out += domain::csvHeader({"Apellidos", "Nombres", "DNI", "Teléfono", "Fecha de nacimiento",
                            "Notas", "Registrado el", "Ventas", "Saldo pendiente"});
  // Each sale's balance is raised to at least zero before adding, so an overpaid sale does not
  // hide another debt: balances of 350 and -20 give 350. Only sales with controla_cobro = 1 count,
  // and a patient without any gets 0.
  const Json rows = local.db.select(storage::forEngine(local.db, kClientesSql<storage::Engine::Sqlite>,
                                                      kClientesSql<storage::Engine::Postgres>));
  for (const auto& r : rows) {
    out += domain::csvLine({text(r["apellido"]), text(r["nombre"]), text(r["dni"]),
                            text(r["telefono"]), text(r["fecha_nacimiento"]), text(r["notas"]),
                            when(r["created_at"]), whole(r["ventas"]), money(r["saldo"])});
  }
  return static_cast<int>(rows.size());
}

// ---- stock ----
// An item whose attributes are not JSON shows no brand rather than failing the export.
template <storage::Engine E>
constexpr auto kStockItemsSql =
    storage::SqlText("SELECT i.id, i.codigo, i.nombre, c.nombre AS categoria, CASE WHEN ") +
    storage::dialect::jsonValid<E>("i.attrs") + " THEN " + storage::dialect::jsonText<E>("i.attrs", "marca") +
    " END AS marca, i.precio, i.precio_compra, i.stock_minimo FROM items i JOIN categories c ON c.id = "
    "i.category_id WHERE i.activo = 1 AND c.activo = 1 ORDER BY c.nombre, i.nombre, i.id";

int writeStock(Local& local, bool withPurchasePrice, std::string& out) {
  // This list fixes both the columns and their order. The rows below walk the same list, which
  // keeps each figure under its own branch.
  const Json branches =
      local.db.select("SELECT id, nombre FROM sucursales WHERE activo = 1 ORDER BY nombre, id");
  std::vector<std::string> header = {"Código", "Artículo", "Categoría", "Marca", "Precio"};
  // The same flag adds the cell in every row; changing only one of the two places would shift all
  // later columns.
  if (withPurchasePrice) header.push_back("Precio de compra");
  header.push_back("Mínimo");
  for (const auto& b : branches) header.push_back("Stock " + b["nombre"].get<std::string>());
  header.push_back("Stock total");
  out += domain::csvHeader(header);

  // Every item's stock at every branch in one pass over the ledger.
  std::map<std::string, std::map<std::string, std::int64_t>> stock;
  // The map holds only the pairs the query returns; an item or branch not found in it counts as 0
  // below.
  for (const auto& r : local.db.select(stock_sql::kStockByItemAndBranch)) {
    stock[r["item_id"].get<std::string>()][r["sucursal_id"].get<std::string>()] =
        r["stock"].get<std::int64_t>();
  }
  const Json items = local.db.select(
      storage::forEngine(local.db, kStockItemsSql<storage::Engine::Sqlite>, kStockItemsSql<storage::Engine::Postgres>));
  for (const auto& it : items) {
    std::vector<CsvCell> cells = {text(it["codigo"]), text(it["nombre"]), text(it["categoria"]),
                                  text(it["marca"]), money(it["precio"])};
    if (withPurchasePrice) cells.push_back(money(it["precio_compra"]));
    cells.push_back(whole(it["stock_minimo"]));
    const auto found = stock.find(it["id"].get<std::string>());
    std::int64_t total = 0;
    for (const auto& b : branches) {
      std::int64_t n = 0;
      if (found != stock.end()) {
        auto at = found->second.find(b["id"].get<std::string>());
        if (at != found->second.end()) n = at->second;
      }
      // The total adds only the columns shown, so stock left at an inactive branch is not part of
      // it.
      total += n;
      cells.push_back(CsvCell{std::to_string(n), true});
    }
    cells.push_back(CsvCell{std::to_string(total), true});
    out += domain::csvLine(cells);
  }
  return static_cast<int>(items.size());
}

// ---- movimientos ----
int writeMovimientos(Local& local, const Period& p, std::string& out) {
  out += domain::csvHeader({"Fecha", "Sucursal", "Tipo", "Código", "Artículo", "Cantidad", "Motivo",
                            "Proveedor", "Referencia", "Estado"});
  // The supplier's registered name wins over the text kept in the movement itself. Left joins keep
  // a movement in the file even when its item, branch or supplier is not found.
  const Json rows = local.db.select(
      "SELECT m.created_at, s.nombre AS sucursal, m.tipo, i.codigo, i.nombre, m.cantidad, "
      "m.motivo, "
      "COALESCE(pr.nombre, m.proveedor) AS proveedor, m.referencia, m.reverted_at, m.reverts_id "
      "FROM movements m LEFT JOIN items i ON i.id = m.item_id "
      "LEFT JOIN sucursales s ON s.id = m.sucursal_id LEFT JOIN proveedores pr ON pr.id = "
      "m.proveedor_id "
      "WHERE m.created_at >= $1 AND m.created_at < $2 AND (CAST($3 AS TEXT) IS NULL OR m.sucursal_id = $3) "
      "ORDER BY m.created_at, m.id",
      Json::array({p.from, p.to, p.sucursalId}));
  for (const auto& r : rows) {
    std::string estado;
    // Undoing another movement takes precedence over having been undone; a movement with neither
    // mark leaves the state empty.
    if (r["reverts_id"].is_string()) {
      estado = "Deshace otro movimiento";
    } else if (r["reverted_at"].is_string()) {
      estado = "Deshecho el " + when(r["reverted_at"]).value;
    }
    // Quantities keep their sign and go out as number cells, so a sale's exit reads -1.
    out += domain::csvLine({when(r["created_at"]), text(r["sucursal"]),
                            text(domain::movementTipoLabel(r["tipo"].get<std::string>())),
                            text(r["codigo"]), text(r["nombre"]), whole(r["cantidad"]),
                            text(r["motivo"]), text(r["proveedor"]), text(r["referencia"]),
                            text(estado)});
  }
  return static_cast<int>(rows.size());
}

}  // namespace

// Checks no permission and opens no transaction: a caller that needs either must provide it, as
// exportCsv does.
CsvExport buildCsvExport(Local& local, const std::string& tipo, const Json& opciones,
                         bool withPurchasePrice) {
  // Refusing here keeps the chain of ifs below complete: exactly one writer runs for an accepted
  // kind.
  if (tipo != "ventas" && tipo != "cobros" && tipo != "clientes" && tipo != "stock" &&
      tipo != "movimientos") {
    throw domain::InvalidFieldError(kTipoExportacionDesconocido);
  }
  // Read for every kind, so a malformed date is refused even for stock and clientes, which do not
  // use the period.
  const Period period = readPeriod(opciones);
  CsvExport result;
  std::string body(domain::kUtf8Bom);
  if (tipo == "ventas") result.filas = writeVentas(local, period, body);
  if (tipo == "cobros") result.filas = writeCobros(local, period, body);
  if (tipo == "clientes") result.filas = writeClientes(local, body);
  if (tipo == "stock") result.filas = writeStock(local, withPurchasePrice, body);
  if (tipo == "movimientos") result.filas = writeMovimientos(local, period, body);
  const bool periodic = tipo == "ventas" || tipo == "cobros" || tipo == "movimientos";
  // The clock is needed even for past periods, since today's date fills in a missing end.
  result.nombre = fileName(tipo, period, local.clock.nowMs(), periodic);
  result.contenido = std::move(body);
  return result;
}

Json exportCsv(Local& local, const CallContext& ctx, const std::string& tipo,
               const Json& opciones) {
  // Comes first so that a refused caller causes none of the export's reads.
  requireCapability(local, ctx, domain::kCapCuentaOpticas, true);
  // The owner-only guard answers from the elevation, not from the member in the actor
  // slot, whose own role decides purchase prices: resolved here.
  const bool withPurchasePrice = canSeePurchasePriceFor(local, ctx);
  // Reads only, but in one transaction so every part of the file is of the same moment.
  CsvExport file;
  local.db.transaction([&] { file = buildCsvExport(local, tipo, opciones, withPurchasePrice); });
  Json out = Json::object();
  out["nombre"] = file.nombre;
  out["contenido"] = file.contenido;
  out["filas"] = file.filas;
  return out;
}

}  // namespace zelmora::services

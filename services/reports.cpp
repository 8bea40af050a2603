/*
 * Answers a request for a report: checks the caller, turns the options into a ReportQuery, finds
 * the section in one list and runs its builder inside a transaction. The JSON and CSV operations
 * share guardedReport for all of that and differ in how they present the table. buildReport itself
 * checks no permission, so a direct caller must do so and supply the transaction. reportPeriodKey
 * gives the label under which an instant is grouped.
 */
#include "services/reports.h"

#include <cstdio>
#include <optional>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/text.h"
#include "services/access.h"
#include "services/export_csv.h"
#include "services/report_sections.h"

namespace zelmora::services {
namespace {

namespace rs = report_sections;

std::optional<std::string> dayOption(const Json& opciones, const char* key) {
  // The key is tested with contains first, because operator[] on a const JSON object requires the
  // key to exist. Missing, null and blank all mean an open end, while a value of another type is
  // refused.
  if (!opciones.is_object() || !opciones.contains(key) || opciones[key].is_null()) return std::nullopt;
  const Json& v = opciones[key];
  if (!v.is_string()) throw domain::InvalidFieldError(kFechaInvalida);
  const std::string text = domain::trim(v.get<std::string>());
  if (text.empty()) return std::nullopt;
  int y, m, d;
  char tail;
  // The trailing %c catches leftover text: a full match of three numbers and nothing more returns
  // 3. "15/03/2026" also has ten characters but stops at the first slash and returns 1.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 ||
      m > 12 || d < 1 || d > 31) {
    throw domain::InvalidFieldError(kFechaInvalida);
  }
  return text;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), for the weekday.
long daysFromCivil(int y, int m, int d) {
  // Counts years from March, so the leap day falls at the end of the year and month lengths follow
  // one formula. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

const std::vector<ReportSection>& reportSections() {
  static const std::vector<ReportSection> list = {
      {"ventas-periodo", "Ventas y cobros", true, &rs::ventasPeriodo},
      {"por-vendedor", "Por persona", true, &rs::porVendedor},
      {"por-medio", "Cobros por medio de pago", true, &rs::porMedio},
      {"por-categoria", "Ventas por categoría", true, &rs::porCategoria},
      {"por-marca", "Ventas por marca", true, &rs::porMarca},
      {"monturas", "Monturas más vendidas", true, &rs::monturas},
      {"por-cobrar", "Cuentas por cobrar", false, &rs::porCobrar},
      {"stock-valor", "Valor del stock", false, &rs::stockValor},
      {"bajo-minimo", "Artículos en o bajo su mínimo", false, &rs::bajoMinimo},
  };
  return list;
}

ReportQuery reportQueryFromJson(const Json& opciones, std::int64_t nowMs) {
  ReportQuery q;
  q.nowMs = nowMs;
  const auto desde = dayOption(opciones, "desde");
  const auto hasta = dayOption(opciones, "hasta");
  // Days written as AAAA-MM-DD sort as text in calendar order. Equal days pass and give a period
  // of one day.
  if (desde && hasta && *desde > *hasta) throw domain::InvalidFieldError(kPeriodoInvalido);
  if (desde) {
    q.fromDay = *desde;
    q.from = domain::nowIso(*domain::parseLocalDate(*desde));
  }
  if (hasta) {
    q.toDay = *hasta;
    int y, m, d;
    std::sscanf(hasta->c_str(), "%4d-%2d-%2d", &y, &m, &d);
    // d + 1 may run past the month: for 2026-03-31 it asks for March 32, which stands for April 1.
    // Stepping by calendar day avoids assuming that a local day lasts 24 hours.
    q.to = domain::nowIso(domain::localMidnightOf(y, m, d + 1));  // the next day, exclusive
  }
  // A branch that is missing, empty or not a string leaves sucursalId null, which selects every
  // branch.
  if (opciones.is_object() && opciones.contains("sucursalId") && opciones["sucursalId"].is_string() &&
      !opciones["sucursalId"].get<std::string>().empty()) {
    q.sucursalId = opciones["sucursalId"];
  }
  if (opciones.is_object() && opciones.contains("agrupar") && !opciones["agrupar"].is_null()) {
    const Json& a = opciones["agrupar"];
    if (a == "dia") {
      q.agrupar = ReportGrouping::Dia;
    } else if (a == "semana") {
      q.agrupar = ReportGrouping::Semana;
    } else if (a == "mes") {
      q.agrupar = ReportGrouping::Mes;
    } else {
      throw domain::InvalidFieldError(kAgrupacionInvalida);
    }
  }
  return q;
}

std::string reportPeriodKey(std::int64_t epochMs, ReportGrouping grouping) {
  const std::string day = domain::localDateKey(domain::nowIso(epochMs));
  if (grouping == ReportGrouping::Dia) return day;
  if (grouping == ReportGrouping::Mes) return day.substr(0, 7);
  int y = 0, m = 0, d = 0;
  std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d);
  const long days = daysFromCivil(y, m, d);
  // Adding 7 keeps the remainder from going negative for days before 1970, and 3 is how far
  // Thursday lies from Monday. 2026-03-10 is day 20522, remainder 5, and (5 + 10) % 7 gives 1, a
  // Tuesday.
  const int fromMonday = static_cast<int>(((days % 7) + 7 + 3) % 7);  // 1970-01-01 was a Thursday
  // The day may drop to zero or below and roll back a month: 2026-01-01 is a Thursday, so 1 - 3 =
  // -2 leads to 2025-12-29.
  return domain::localDateKey(domain::nowIso(domain::localMidnightOf(y, m, d - fromMonday)));
}

ReportTable buildReport(Local& local, const std::string& seccion, const ReportQuery& query) {
  for (const ReportSection& s : reportSections()) {
    if (seccion == s.seccion) {
      ReportTable table = s.build(local, query);
      // The list is the source of the name and title, so whatever a builder put there is replaced.
      table.seccion = s.seccion;
      table.titulo = s.titulo;
      return table;
    }
  }
  throw domain::InvalidFieldError(kReporteDesconocido);
}

namespace {

// Guard, then the options, then every read in one transaction.
ReportTable guardedReport(Local& local, const CallContext& ctx, const std::string& seccion,
                          const Json& opciones, ReportQuery& query) {
  // The owner's figures: with PINs on the open owner window is the authority, as for
  // the exports; the guard resolves no other member.
  requireCapability(local, ctx, domain::kCapReportesVer, true);
  // This assignment replaces the whole query, so withPurchasePrice has to be set after it or it
  // would fall back to false.
  query = reportQueryFromJson(opciones, local.clock.nowMs());
  // The owner-only guard answered from the elevation; purchase prices follow the
  // member in the actor slot and the shop's switch.
  query.withPurchasePrice = canSeePurchasePriceFor(local, ctx);
  ReportTable table;
  local.db.transaction([&] { table = buildReport(local, seccion, query); });
  return table;
}

}  // namespace

Json getReporte(Local& local, const CallContext& ctx, const std::string& seccion, const Json& opciones) {
  ReportQuery query;
  const ReportTable table = guardedReport(local, ctx, seccion, opciones, query);
  Json out = reportTableJson(table);
  // An open end is answered as null, not as the text bounds that the SQL compares with.
  out["desde"] = query.fromDay.empty() ? Json() : Json(query.fromDay);
  out["hasta"] = query.toDay.empty() ? Json() : Json(query.toDay);
  return out;
}

Json exportReporteCsv(Local& local, const CallContext& ctx, const std::string& seccion, const Json& opciones) {
  ReportQuery query;
  const ReportTable table = guardedReport(local, ctx, seccion, opciones, query);
  bool periodic = false;
  for (const ReportSection& s : reportSections())
    if (seccion == s.seccion) periodic = s.periodic;
  const std::string today = domain::localDateKey(domain::nowIso(query.nowMs));
  std::string nombre = "reporte-" + table.seccion + "-";
  // With only an end of 2026-03-31 the name reads inicio-a-2026-03-31; with only a start, today
  // closes the range. A section that shows the present state takes today's date even when days
  // were given.
  if (periodic && !(query.fromDay.empty() && query.toDay.empty())) {
    nombre += (query.fromDay.empty() ? "inicio" : query.fromDay) + "-a-" +
              (query.toDay.empty() ? today : query.toDay);
  } else {
    nombre += today;
  }
  Json out = Json::object();
  out["nombre"] = nombre + ".csv";
  out["contenido"] = reportTableCsv(table);
  out["filas"] = static_cast<int>(table.filas.size());
  return out;
}

}  // namespace zelmora::services

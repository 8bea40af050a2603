// Reportes: the shop's figures for a period, read-only, each section a table (see
// report_table.h) that the page draws as a chart and a table and that downloads as CSV.
//
// Sections (`seccion`), in the order the screen shows them (reportSections()):
//   ventas-periodo  sales (count, amount) and collections per day, week or month
//   por-vendedor    sales and collections by the member who recorded them
//   por-medio       payments in force by medium, annulled ones apart
//   por-categoria   sold amount by category of the items sold, the lenses as one row
//   por-marca       sold amount by brand of the items sold
//   monturas        the 20 best-selling frames
//   por-cobrar      sales with a balance, oldest first, with the patient's phone
//   stock-valor     stock value per branch at sale price, and at purchase price when the
//                   caller may see purchase prices
//   bajo-minimo     items at or below their minimum (or below zero), per branch
// The first six read the period; the last three are the state of today.
//
// Options {desde?: "AAAA-MM-DD", hasta?: "AAAA-MM-DD", sucursalId?, agrupar?: "dia" |
// "semana" | "mes"}: local calendar days, both included (a missing start is the first
// sale, a missing end today); no branch is every branch; weeks start on Monday.
//
// Adding a report: write its builder (a function of the Local and the ReportQuery that
// returns a ReportTable) and add one entry to the list in reports.cpp; the operation,
// the CSV file and the multi-shop route take it by its name, and the page lists it in
// ui/src/screens/reportes/sections.ts.
//
// Needs: `reportes.ver` (the owner's; with PINs on, the open owner window).
// Every section reads inside one transaction, so its figures are of one moment.
// Thread-safety: none (database worker only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/local.h"
#include "services/report_table.h"

namespace zelmora::services {

inline constexpr const char* kReporteDesconocido = "Reporte desconocido";
inline constexpr const char* kAgrupacionInvalida = "Agrupa por día, semana o mes";

enum class ReportGrouping { Dia, Semana, Mes };

struct ReportQuery {
  std::string from = "0000";  // ISO UTC bounds of the period, compared as text
  std::string to = "9999";
  std::string fromDay, toDay;  // as given ("" when open)
  Json sucursalId;             // null: every branch
  ReportGrouping agrupar = ReportGrouping::Dia;
  bool withPurchasePrice = false;
  std::int64_t nowMs = 0;
};

struct ReportSection {
  const char* seccion;
  const char* titulo;
  bool periodic;  // reads the period (else: the state of today)
  ReportTable (*build)(Local& local, const ReportQuery& query);
};

// Every section, in screen order.
const std::vector<ReportSection>& reportSections();

// The options read and checked: InvalidFieldError "Fecha inválida", "La fecha inicial es
// posterior a la final", "Agrupa por día, semana o mes".
ReportQuery reportQueryFromJson(const Json& opciones, std::int64_t nowMs);

// The bucket of an instant: its local day, the Monday of its local week, or its month.
std::string reportPeriodKey(std::int64_t epochMs, ReportGrouping grouping);

// ---- Inner step (no guard) ----
ReportTable buildReport(Local& local, const std::string& seccion, const ReportQuery& query);

// ---- Operations ----
// The table's JSON form (report_table.h) plus {desde, hasta} as read.
Json getReporte(Local& local, const CallContext& ctx, const std::string& seccion,
                const Json& opciones = Json::object());
// {nombre, contenido, filas}, as exportCsv answers.
Json exportReporteCsv(Local& local, const CallContext& ctx, const std::string& seccion,
                      const Json& opciones = Json::object());

}  // namespace zelmora::services

// One report's answer: a titled table of typed columns, the same for the screen (its
// JSON form, which the page draws as a table and a chart) and for the spreadsheet (its
// CSV form, written with domain/csv.h like every other export).
//
// Column kinds and how each form writes a cell:
//   texto   the text as it is (CSV: formula guard)
//   dinero  soles rounded to cents (JSON: number; CSV: "12.50")
//   numero  a whole count (JSON: number; CSV: "12")
//   fecha   an instant as stored, ISO UTC (CSV: local "AAAA-MM-DD HH:MM")
//   periodo a local day "AAAA-MM-DD" (for a week, its Monday) or month "AAAA-MM"
// A cell may be null (nothing to show; an empty CSV field).
// Thread-safety: plain values and pure functions.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmora::services {

using Json = nlohmann::ordered_json;

enum class ReportColumnKind { Texto, Dinero, Numero, Fecha, Periodo };

struct ReportColumn {
  std::string clave;     // stable key for the page (which column a chart draws)
  std::string etiqueta;  // the header a person reads
  ReportColumnKind tipo = ReportColumnKind::Texto;
};

struct ReportTable {
  std::string seccion;
  std::string titulo;
  std::vector<ReportColumn> columnas;
  std::vector<std::vector<Json>> filas;  // one value per column
};

// {seccion, titulo, columnas: [{clave, etiqueta, tipo}], filas: [[...]]}
Json reportTableJson(const ReportTable& table);

// The CSV file's text: byte-order mark, header line, one line per row.
std::string reportTableCsv(const ReportTable& table);

}  // namespace zelmora::services

/*
 * Turns a finished ReportTable into JSON for the page and CSV text for a spreadsheet. The JSON
 * form passes row values through unchanged and names the kind of each column, leaving the
 * formatting to the reader. The CSV form sends each value through cell, which formats it by its
 * column's kind. Both are pure functions that share no state.
 */
#include "services/report_table.h"

#include <cmath>
#include <cstdio>

#include "domain/csv.h"
#include "domain/dates.h"
#include "domain/money.h"

namespace zelmora::services {
namespace {

const char* kindName(ReportColumnKind k) {
  switch (k) {
    case ReportColumnKind::Texto: return "texto";
    case ReportColumnKind::Dinero: return "dinero";
    case ReportColumnKind::Numero: return "numero";
    case ReportColumnKind::Fecha: return "fecha";
    case ReportColumnKind::Periodo: return "periodo";
  }
  return "texto";
}

domain::CsvCell cell(const Json& v, ReportColumnKind kind) {
  // Null is settled before the switch, because dump() would write the word null into a text field.
  // An empty money or count field still carries the numeric mark.
  if (v.is_null()) return domain::CsvCell{"", kind == ReportColumnKind::Dinero || kind == ReportColumnKind::Numero};
  switch (kind) {
    case ReportColumnKind::Dinero: {
      char buf[48];
      std::snprintf(buf, sizeof buf, "%.2f", v.is_number() ? domain::roundMoney(v.get<double>()) : 0.0);
      // A rounded value of negative zero prints as -0.00, so the sign is dropped here.
      return domain::CsvCell{std::string(buf) == "-0.00" ? "0.00" : buf, true};
    }
    case ReportColumnKind::Numero: {
      const double n = v.is_number() ? v.get<double>() : 0;
      return domain::CsvCell{std::to_string(static_cast<long long>(std::llround(n))), true};
    }
    case ReportColumnKind::Fecha: {
      const std::string s = v.is_string() ? v.get<std::string>() : v.dump();
      const auto ms = domain::parseTimestamp(s);
      // Text that does not parse as a timestamp goes out as it stands instead of failing the
      // export.
      if (!ms) return domain::CsvCell{s, false};
      return domain::CsvCell{domain::localDateKey(s) + " " + domain::clockTime(*ms), false};
    }
    case ReportColumnKind::Texto:
    case ReportColumnKind::Periodo:
      return domain::CsvCell{v.is_string() ? v.get<std::string>() : v.dump(), false};
  }
  return domain::CsvCell{"", false};
}

}  // namespace

Json reportTableJson(const ReportTable& table) {
  Json out = Json::object();
  out["seccion"] = table.seccion;
  out["titulo"] = table.titulo;
  Json columnas = Json::array();
  for (const ReportColumn& c : table.columnas) {
    columnas.push_back({{"clave", c.clave}, {"etiqueta", c.etiqueta}, {"tipo", kindName(c.tipo)}});
  }
  out["columnas"] = std::move(columnas);
  Json filas = Json::array();
  for (const auto& row : table.filas) filas.push_back(Json(row));
  out["filas"] = std::move(filas);
  return out;
}

std::string reportTableCsv(const ReportTable& table) {
  std::string out(domain::kUtf8Bom);
  std::vector<std::string> header;
  for (const ReportColumn& c : table.columnas) header.push_back(c.etiqueta);
  out += domain::csvHeader(header);
  std::vector<domain::CsvCell> cells;
  for (const auto& row : table.filas) {
    cells.clear();
    for (std::size_t i = 0; i < table.columnas.size(); ++i) {
      // The columns drive the loop: a row shorter than the header is padded with null, and values
      // past the last column are left out.
      cells.push_back(cell(i < row.size() ? row[i] : Json(), table.columnas[i].tipo));
    }
    out += domain::csvLine(cells);
  }
  return out;
}

}  // namespace zelmora::services

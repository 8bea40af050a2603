// Exports of the shop's data as CSV files for spreadsheets (domain/csv.h: UTF-8 with a
// byte-order mark, ";" between fields, formula guard on text).
//
// Kinds (`tipo`):
//   ventas       sales of the period with their total, paid amount and balance
//   cobros       payments of the period, annulled ones marked
//   clientes     active patients with their number of sales and pending balance
//   stock        active items with their stock at each active branch and in total
//   movimientos  stock movements of the period
// Options: {desde?: "AAAA-MM-DD", hasta?: "AAAA-MM-DD", sucursalId?} — local calendar
// days, both included; a missing end is open. `stock` and `clientes` ignore the period;
// `sucursalId` narrows ventas, cobros and movimientos to one branch.
// Amounts are plain numbers with two decimals and a point ("12.50", the shop's own
// notation), so spreadsheets can add them; dates are local "AAAA-MM-DD HH:MM".
// Purchase prices appear in `stock` only for a caller who may see them.
// Needs: owner-only `cuenta.opticas` (the files carry patients and money).
// Thread-safety: none (database worker only).
#pragma once

#include <string>

#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kTipoExportacionDesconocido = "Tipo de exportación desconocido";
inline constexpr const char* kFechaInvalida = "Fecha inválida";
inline constexpr const char* kPeriodoInvalido = "La fecha inicial es posterior a la final";

struct CsvExport {
  std::string nombre;     // file name, e.g. "ventas-2026-03-01-a-2026-03-31.csv"
  std::string contenido;  // the whole file, byte-order mark included
  int filas = 0;          // data rows (the header not counted)
};

// ---- Inner step (no guard): the command line uses it directly ----
CsvExport buildCsvExport(Local& local, const std::string& tipo, const Json& opciones,
                         bool withPurchasePrice);

// ---- Operation ----
// {nombre, contenido, filas}
Json exportCsv(Local& local, const CallContext& ctx, const std::string& tipo,
               const Json& opciones = Json::object());

}  // namespace zelmora::services

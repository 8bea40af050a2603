// The builders of the report sections (services/reports.h lists them). Each reads its
// figures with fixed SQL over the shop's indexes and returns its table; none writes.
// REQUIRES: called inside the transaction of the report operation.
// Thread-safety: none (database worker only).
#pragma once

#include "services/reports.h"

namespace zelmora::services::report_sections {

ReportTable ventasPeriodo(Local& local, const ReportQuery& q);
ReportTable porVendedor(Local& local, const ReportQuery& q);
ReportTable porMedio(Local& local, const ReportQuery& q);
ReportTable porCategoria(Local& local, const ReportQuery& q);
ReportTable porMarca(Local& local, const ReportQuery& q);
ReportTable monturas(Local& local, const ReportQuery& q);
ReportTable porCobrar(Local& local, const ReportQuery& q);
ReportTable stockValor(Local& local, const ReportQuery& q);
ReportTable bajoMinimo(Local& local, const ReportQuery& q);

}  // namespace zelmora::services::report_sections

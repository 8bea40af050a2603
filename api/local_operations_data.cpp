// Wiring of the shop-data operations: copies of the database, CSV exports and the
// catalog import; the reports.
#include "api/local_backend.h"
#include "services/backups.h"
#include "services/catalog_import.h"
#include "services/export_csv.h"
#include "services/reports.h"

namespace zelmora::api {

void addDataOperations(OperationTable& t) {
  namespace s = services;
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  add("getBackupStatus", &s::getBackupStatus);
  add("createBackup", &s::createBackup);
  add("downloadBackup", &s::downloadBackup);
  add("exportCsv", &s::exportCsv);
  add("previewCatalogImport", &s::previewCatalogImport);
  add("importCatalogCsv", &s::importCatalogCsv);
  add("getReporte", &s::getReporte);
  add("exportReporteCsv", &s::exportReporteCsv);
}

}  // namespace zelmora::api

// The shop-data operations with the multi-shop service: copies of the database, CSV
// files and the catalog import work on this computer's own database, which the service
// mode does not use; they answer with a clear refusal instead of reaching the service.
#include "api/remote/remote_operations.h"

namespace zelmora::api::remote {

inline constexpr const char* kSoloBaseLocal =
    "Las copias de seguridad, las exportaciones y la importación de catálogo solo están "
    "disponibles con la base de datos de este equipo";

void addRemoteDataOperations(RemoteTable& t) {
  for (const char* name : {"getBackupStatus", "createBackup", "downloadBackup", "exportCsv",
                           "previewCatalogImport", "importCatalogCsv"}) {
    t[name] = [](RemoteBackend&, const Json&, const CallContext&) -> Json {
      throw domain::ApiError(501, kSoloBaseLocal);
    };
  }
}

}  // namespace zelmora::api::remote

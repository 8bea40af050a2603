#include "api/backend_factory.h"

#include "api/local_dispatcher.h"
#include "domain/clock.h"
#include "storage/client_store.h"
#include "storage/database.h"
#include "storage/shop_database.h"

namespace zelmora::api {

std::unique_ptr<Dispatcher> makeDispatcher(const AppOptions& options) {
  // Opened and migrated here, on the caller's thread, so that a database that cannot
  // start stops the program before anything is served; from then on only the worker
  // touches it.
  auto database = storage::openShopDatabase(options.dataDir);
  auto clientStore = storage::ClientStore::openFile(options.dataDir);
  FacadeOptions facadeOptions;
  facadeOptions.remoteUrl = options.remoteUrl;
  // No remote client in this build yet: the facade stays local (facade.h).
  return std::make_unique<LocalDispatcher>(std::move(database), std::move(clientStore),
                                           std::make_unique<domain::SystemClock>(),
                                           std::move(facadeOptions));
}

}  // namespace zelmora::api

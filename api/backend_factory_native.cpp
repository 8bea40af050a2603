#include "api/backend_factory.h"

#include "api/core_dispatcher.h"
#include "api/remote/remote_routing.h"
#include "domain/clock.h"
#include "storage/client_store.h"
#include "storage/database.h"
#include "storage/shop_database.h"

namespace zelmora::api {

std::unique_ptr<Dispatcher> makeDispatcher(const AppOptions& options) {
  // Opened and migrated here, on the caller's thread, so that a database that cannot
  // start stops the program before anything is served; from then on only the worker
  // touches it.
  auto database = storage::openShopDatabase(options.dataDir, options.onUpgrade);
  auto clientStore = storage::ClientStore::openFile(options.dataDir);
  FacadeOptions facadeOptions;
  facadeOptions.remoteUrl = options.remoteUrl;
  if (options.remoteUrl.empty()) {
    return std::make_unique<CoreDispatcher>(std::move(database), std::move(clientStore),
                                             std::make_unique<domain::SystemClock>(),
                                             std::move(facadeOptions));
  }
  // An address that would send the token in clear stops the program here, with the
  // reason, rather than at the first sign-in.
  remote::checkServiceUrl(options.remoteUrl);
  auto selection = std::make_shared<remote::RemoteSelection>();
  facadeOptions.makeRemote = remote::routedRemoteFactory(*clientStore, selection);
  auto local = std::make_unique<CoreDispatcher>(std::move(database), std::move(clientStore),
                                                 std::make_unique<domain::SystemClock>(),
                                                 std::move(facadeOptions));
  // Service calls run on the remote pool, never on the database worker.
  return std::make_unique<remote::RoutingDispatcher>(std::move(local), std::move(selection));
}

}  // namespace zelmora::api

// The dispatcher of the in-page core: the facade with no worker threads.
//
// Owns: the shop database (in memory), the client store, the clock, the local
//   backend's state and the facade.
// Guarantees: the page has one thread and the module answers each call to completion
//   before returning, so `handle` and `handleAsync` run the facade inline, in call
//   order; `handleAsync` calls `done` exactly once, before it returns. After `shutdown`
//   every call answers "El programa se está cerrando".
// Thread-safety: none (one thread). In-page build only (page_dispatcher_web.cpp).
#pragma once

#include <memory>

#include "api/dispatcher.h"
#include "api/facade.h"
#include "domain/clock.h"
#include "storage/client_store.h"
#include "storage/database.h"

namespace zelmora::api {

class PageDispatcher final : public Dispatcher {
 public:
  // REQUIRES: the database is open and migrated; nothing else uses it from now on.
  PageDispatcher(std::unique_ptr<storage::Database> database,
                 std::unique_ptr<storage::ClientStore> clientStore,
                 std::unique_ptr<domain::Clock> clock, FacadeOptions options);
  ~PageDispatcher() override;

  std::string handle(std::string_view name, std::string_view body) override;
  void handleAsync(std::string name, std::string body,
                   std::function<void(std::string)> done) override;

  // Stops taking calls. Idempotent.
  void shutdown();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelmora::api

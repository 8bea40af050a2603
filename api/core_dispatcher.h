// The dispatcher that owns the local core (api/local_core.h): every call of the page
// goes through it. One class, two builds:
//
// Native (core_dispatcher_native.cpp): the facade behind worker threads.
//   Every local call (local operations, host operations, the boot decision) runs on
//   the one database worker, in arrival order; several may be queued at once. While
//   the remote backend is selected its operations run on a second worker, in arrival
//   order, with the backend selected when they arrived; they never wait behind the
//   database. A read of the page's store (`store.get`) arriving while the database
//   worker is idle is answered on the caller's thread, holding the worker meanwhile
//   (JobWorker::runIfIdle): same order, without the thread hand-overs. (The remote half of the boot decision is a host operation and runs on
//   the database worker, which waits for it: nothing else can start then.)
//   `handleAsync` calls `done` exactly once, on the worker — or at once on the
//   caller's thread for such a store read (once the worker is free again, so `done`
//   may call the dispatcher), or with an error answer when the dispatcher is shutting
//   down.
//   After answering a local call on a new local day, the worker takes the day's copy
//   of the shop database when there is none yet (services/backups.h).
//   `handle` blocks until its answer is ready; called from inside a job it runs inline
//   instead of waiting for itself. Destruction answers every queued call, then joins.
//   Thread-safety: `handle` and `handleAsync` are safe from any number of threads.
// In-page (core_dispatcher_web.cpp, em++ only): no threads. The page has one thread
//   and the module answers each call to completion before returning, so `handle` and
//   `handleAsync` run the facade inline, in call order; `done` is called before
//   `handleAsync` returns. There is no daily copy (the page has no data folder).
// In both, after `shutdown` every call answers "El programa se está cerrando".
#pragma once

#include <memory>

#include "api/dispatcher.h"
#include "api/facade.h"
#include "domain/clock.h"
#include "storage/client_store.h"
#include "storage/database.h"

namespace zelmora::api {

class CoreDispatcher final : public Dispatcher {
 public:
  // REQUIRES: the database is open and migrated; nothing else uses it from now on.
  CoreDispatcher(std::unique_ptr<storage::Database> database,
                  std::unique_ptr<storage::ClientStore> clientStore,
                  std::unique_ptr<domain::Clock> clock, FacadeOptions options);
  ~CoreDispatcher() override;

  std::string handle(std::string_view name, std::string_view body) override;
  void handleAsync(std::string name, std::string body,
                   std::function<void(std::string)> done) override;

  // Stops taking calls; natively also answers the queued ones and joins the workers.
  // Idempotent.
  void shutdown();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelmora::api

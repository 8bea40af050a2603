// The dispatcher of the native program: the facade behind the database worker.
//
// Owns: the shop database, the client store, the clock, the local backend's state,
//   the facade and the two worker threads (declared last, so they stop first).
// Guarantees: every local call (local operations, host operations, the boot decision)
//   runs on the one database worker, in arrival order; several may be queued at once.
//   While the remote backend is selected its operations run on a second worker, in
//   arrival order, with the backend selected when they arrived; they never wait
//   behind the database. (The remote half of the boot decision is a host operation
//   and runs on the database worker, which waits for it: nothing else can start then.)
//   `handleAsync` calls `done` exactly once, on the worker — or at once on the
//   caller's thread with an error answer when the dispatcher is shutting down.
//   After answering a local call on a new local day, the worker takes the day's copy of
//   the shop database when there is none yet (services/backups.h).
//   `handle` blocks until its answer is ready; called from inside a job it runs inline
//   instead of waiting for itself. Destruction answers every queued call, then joins.
// Thread-safety: `handle` and `handleAsync` are safe from any number of threads.
// Native build only (native_dispatcher_native.cpp).
#pragma once

#include <memory>

#include "api/dispatcher.h"
#include "api/facade.h"
#include "domain/clock.h"
#include "storage/client_store.h"
#include "storage/database.h"

namespace zelmora::api {

class NativeDispatcher final : public Dispatcher {
 public:
  // REQUIRES: the database is open and migrated; nothing else uses it from now on.
  NativeDispatcher(std::unique_ptr<storage::Database> database,
                  std::unique_ptr<storage::ClientStore> clientStore,
                  std::unique_ptr<domain::Clock> clock, FacadeOptions options);
  ~NativeDispatcher() override;

  std::string handle(std::string_view name, std::string_view body) override;
  void handleAsync(std::string name, std::string body,
                   std::function<void(std::string)> done) override;

  // Stops taking calls, answers the queued ones, joins the workers. Idempotent.
  void shutdown();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelmora::api

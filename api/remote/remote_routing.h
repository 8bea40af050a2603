// Keeps calls to the multi-shop service off the database worker.
//
// The facade runs on the one database worker; a remote call made there would hold up
// every local call (and the client store's host operations) for as long as the service
// takes. So, while the remote backend is selected, `RoutingDispatcher` answers the
// system's operations itself on a small pool of its own threads, with the same answer
// envelope and flags ("offline", "elevationRefreshed") as the facade; host operations
// (dotted names: store, boot, backend selection) still go to the inner dispatcher.
//
// `RemoteSelection` is how the two learn which backend is selected: the factory made
// by `routedRemoteFactory` hands the facade a backend that registers itself while it
// lives (the facade drops it when the local backend is chosen).
// Known limit: `boot.decide` stays on the worker (it belongs to the facade), so a
// start-up against a dead service holds the worker for at most one total time-out.
// Thread-safety: `handle` and `handleAsync` are safe from any number of threads.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/dispatcher.h"
#include "api/facade.h"
#include "api/remote/remote_backend.h"

namespace zelmora::api::remote {

class RemoteSelection {
 public:
  std::shared_ptr<RemoteBackend> current() const;
  void select(const std::shared_ptr<RemoteBackend>& backend);
  void release(const RemoteBackend* backend);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<RemoteBackend> current_;
};

// A factory for FacadeOptions::makeRemote whose backends register in `selection`.
RemoteBackendFactory routedRemoteFactory(storage::ClientStore& store,
                                         std::shared_ptr<RemoteSelection> selection,
                                         HttpTimeouts timeouts = {});

class RoutingDispatcher final : public Dispatcher {
 public:
  RoutingDispatcher(std::unique_ptr<Dispatcher> inner, std::shared_ptr<RemoteSelection> selection,
                    std::size_t threads = 4);
  ~RoutingDispatcher() override;

  std::string handle(std::string_view name, std::string_view body) override;
  void handleAsync(std::string name, std::string body,
                   std::function<void(std::string)> done) override;

 private:
  std::shared_ptr<RemoteBackend> routeFor(std::string_view name) const;
  void workLoop();

  std::unique_ptr<Dispatcher> inner_;
  std::shared_ptr<RemoteSelection> selection_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: joined before the rest goes
};

// One remote operation answered with the protocol's envelope (never throws).
std::string answerRemote(RemoteBackend& backend, std::string_view name, std::string_view body);

}  // namespace zelmora::api::remote

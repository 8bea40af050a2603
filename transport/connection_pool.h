// The worker threads of both HTTP servers (`zelmora serve`, `zelmora hub serve`): an
// elastic pool for cpp-httplib's accept loop.
//
// Each accepted connection is one job, served by one thread from its first request to
// its close. Threads are started on demand, up to `maxThreads`; beyond that, jobs wait in
// arrival order. `waiting()` tells a worker holding an idle keep-alive connection that
// somebody is queued behind it, so it can hand its thread back (bounded_server.cpp).
// Lifecycle: running -> shutdown() (no new jobs; queued jobs still run) -> threads joined.
// Thread-safety: every member is safe from any thread.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zelmora::transport {

class ConnectionPool final : public httplib::TaskQueue {
 public:
  explicit ConnectionPool(std::size_t maxThreads);
  ~ConnectionPool() override;

  void enqueue(std::function<void()> job) override;
  void shutdown() override;

  // Jobs accepted but not yet picked up by a thread.
  std::size_t waiting() const;
  std::size_t threads() const;

 private:
  void work();

  const std::size_t maxThreads_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool shuttingDown_ = false;
};

}  // namespace zelmora::transport

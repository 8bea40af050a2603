// The database worker: one thread that runs queued jobs in order.
//
// The shop database has one connection and SQLite handles are not to be shared
// between threads at once, so everything that touches it (the local backend, the boot
// decision, the host operations that read local state) runs as a job on this one
// thread, while transports keep accepting calls.
// Guarantees: jobs run one at a time, in the order posted; `post` after `shutdown`
//   returns false and does not run the job; `shutdown` runs every job already queued,
//   then joins the thread (also done by the destructor). A job that throws is logged
//   and does not stop the worker.
// Native build only (implemented in database_worker_native.cpp; the in-page build
//   calls the facade directly).
// Thread-safety: `post`, `onWorkerThread` and `shutdown` are safe from any thread;
//   `shutdown` must not be called from a job.
#pragma once

#include <functional>
#include <memory>

namespace zelmora::api {

class DatabaseWorker {
 public:
  using Job = std::function<void()>;

  DatabaseWorker();  // starts the thread
  ~DatabaseWorker();
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  bool post(Job job);
  bool onWorkerThread() const;
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmora::api

// A job worker: one thread that runs queued jobs in order.
//
// The native dispatcher keeps two. Its database worker runs everything that touches the
// shop database (the local backend, the boot decision, the host operations that read
// local state): the database has one connection and SQLite handles are not to be shared
// between threads at once. Its remote-call worker runs the remote backend's calls, which
// never touch the database, so a slow network never holds up local work. Transports
// keep accepting calls meanwhile.
// Guarantees: jobs run one at a time, in the order posted; `post` after `shutdown`
//   returns false and does not run the job; `shutdown` runs every job already queued,
//   then joins the thread (also done by the destructor). A job that throws is logged
//   and does not stop the worker.
// `runIfIdle` runs a job on the caller's thread when nothing is queued or running, and
//   holds the worker meanwhile (what is posted then waits for it), so the order and the
//   one-at-a-time rule hold as if it had been posted; it returns false, running nothing,
//   when the worker is busy or shutting down. It saves the two thread hand-overs of a
//   short job arriving at an idle worker. The job must not wait for the worker itself.
// Native build only (implemented in job_worker_native.cpp; the in-page build
//   calls the facade directly).
// Thread-safety: `post`, `onWorkerThread` and `shutdown` are safe from any thread;
//   `shutdown` must not be called from a job.
#pragma once

#include <functional>
#include <memory>

namespace zelmora::api {

class JobWorker {
 public:
  using Job = std::function<void()>;

  JobWorker();  // starts the thread
  ~JobWorker();
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;

  bool post(Job job);
  bool runIfIdle(const Job& job);
  bool onWorkerThread() const;
  void shutdown();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelmora::api

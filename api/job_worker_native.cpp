// Worker lifecycle: running (accepts and runs jobs) → draining (`shutdown` called:
// refuses new jobs, runs the queued ones) → stopped (thread joined). Only `shutdown`
// moves it forward; it never goes back.
#include "api/job_worker.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

namespace zelmora::api {

struct JobWorker::Impl {
  std::mutex mu;
  std::condition_variable wake;
  std::deque<Job> queue;
  bool busy = false;  // a job runs, on the worker or on a caller (runIfIdle)
  bool draining = false;
  std::once_flag joined;
  std::thread thread;

  void run() {
    for (;;) {
      Job job;
      {
        std::unique_lock<std::mutex> lock(mu);
        wake.wait(lock, [this] { return !busy && (draining || !queue.empty()); });
        if (queue.empty()) return;  // draining and nothing left
        job = std::move(queue.front());
        queue.pop_front();
        busy = true;
      }
      runLogged(job);
      std::lock_guard<std::mutex> lock(mu);
      busy = false;
    }
  }

  static void runLogged(const Job& job) {
    try {
      job();
    } catch (const std::exception& e) {
      std::cerr << "zelmora: tarea de la base de datos falló: " << e.what() << '\n';
    } catch (...) {
      std::cerr << "zelmora: tarea de la base de datos falló\n";
    }
  }
};

JobWorker::JobWorker() : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

JobWorker::~JobWorker() { shutdown(); }

bool JobWorker::post(Job job) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (impl_->draining) return false;
    impl_->queue.push_back(std::move(job));
  }
  impl_->wake.notify_one();
  return true;
}

bool JobWorker::runIfIdle(const Job& job) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (impl_->draining || impl_->busy || !impl_->queue.empty()) return false;
    impl_->busy = true;
  }
  Impl::runLogged(job);
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->busy = false;
  }
  // What was posted meanwhile waited for this job.
  impl_->wake.notify_one();
  return true;
}

bool JobWorker::onWorkerThread() const {
  return std::this_thread::get_id() == impl_->thread.get_id();
}

void JobWorker::shutdown() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->draining = true;
  }
  impl_->wake.notify_all();
  std::call_once(impl_->joined, [this] {
    if (impl_->thread.joinable()) impl_->thread.join();
  });
}

}  // namespace zelmora::api

// Worker lifecycle: running (accepts and runs jobs) → draining (`shutdown` called:
// refuses new jobs, runs the queued ones) → stopped (thread joined). Only `shutdown`
// moves it forward; it never goes back.
#include "api/database_worker.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

namespace zelmora::api {
namespace {

// How long the worker polls for the next job before it sleeps (see pollBriefly).
constexpr std::chrono::microseconds kPoll{200};

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

struct DatabaseWorker::Impl {
  std::mutex mu;
  std::condition_variable wake;
  std::deque<Job> queue;
  bool draining = false;
  std::once_flag joined;
  std::thread thread;

  // Jobs posted and not yet taken, readable without the lock (for the poll below).
  std::atomic<std::size_t> queued{0};

  // After a job, the next one of a screen usually follows within a round trip of the
  // page; sleeping in between costs a wake-up (tens of microseconds on a virtual machine,
  // more than a trivial operation itself). So the worker first polls for a short, fixed
  // time, then sleeps as before.
  void pollBriefly() {
    const auto until = std::chrono::steady_clock::now() + kPoll;
    while (queued.load(std::memory_order_acquire) == 0) {
      for (int i = 0; i < 64 && queued.load(std::memory_order_acquire) == 0; ++i) cpuRelax();
      if (std::chrono::steady_clock::now() >= until) return;
    }
  }

  void run() {
    for (;;) {
      Job job;
      pollBriefly();
      {
        std::unique_lock<std::mutex> lock(mu);
        wake.wait(lock, [this] { return draining || !queue.empty(); });
        if (queue.empty()) return;  // draining and nothing left
        job = std::move(queue.front());
        queue.pop_front();
        queued.fetch_sub(1, std::memory_order_release);
      }
      try {
        job();
      } catch (const std::exception& e) {
        std::cerr << "zelmora: tarea de la base de datos falló: " << e.what() << '\n';
      } catch (...) {
        std::cerr << "zelmora: tarea de la base de datos falló\n";
      }
    }
  }
};

DatabaseWorker::DatabaseWorker() : impl_(std::make_unique<Impl>()) {
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

DatabaseWorker::~DatabaseWorker() { shutdown(); }

bool DatabaseWorker::post(Job job) {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    if (impl_->draining) return false;
    impl_->queue.push_back(std::move(job));
    impl_->queued.fetch_add(1, std::memory_order_release);
  }
  impl_->wake.notify_one();
  return true;
}

bool DatabaseWorker::onWorkerThread() const {
  return std::this_thread::get_id() == impl_->thread.get_id();
}

void DatabaseWorker::shutdown() {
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

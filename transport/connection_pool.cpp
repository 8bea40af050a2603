#include "transport/connection_pool.h"

#include <cassert>
#include <exception>
#include <iostream>

namespace zelmora::transport {

ConnectionPool::ConnectionPool(std::size_t maxThreads) : maxThreads_(maxThreads) {
  assert(maxThreads > 0);
}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mu_);
  if (shuttingDown_) return;
  jobs_.push_back(std::move(job));
  // A new thread only when nobody is free to take the job: a burst of connections grows
  // the pool, a steady trickle reuses the threads it has.
  if (idle_ < jobs_.size() && threads_.size() < maxThreads_) {
    threads_.emplace_back([this] { work(); });
  } else {
    wake_.notify_one();
  }
}

void ConnectionPool::shutdown() {
  std::vector<std::thread> joining;
  {
    std::lock_guard<std::mutex> lock(mu_);
    shuttingDown_ = true;
    joining.swap(threads_);
  }
  wake_.notify_all();
  for (auto& t : joining) {
    if (t.joinable()) t.join();
  }
}

std::size_t ConnectionPool::waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return jobs_.size();
}

std::size_t ConnectionPool::threads() const {
  std::lock_guard<std::mutex> lock(mu_);
  return threads_.size();
}

void ConnectionPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      ++idle_;
      wake_.wait(lock, [this] { return shuttingDown_ || !jobs_.empty(); });
      --idle_;
      if (jobs_.empty()) return;  // shutting down and nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& e) {
      std::cerr << "zelmora: una conexión terminó con un error: " << e.what() << '\n';
    } catch (...) {
      std::cerr << "zelmora: una conexión terminó con un error\n";
    }
  }
}

}  // namespace zelmora::transport

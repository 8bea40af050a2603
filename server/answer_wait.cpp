/*
 * Passes one string between threads through a flag that the waiter first spins on, then sleeps on.
 */
#include "server/answer_wait.h"

#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zelmora::server {
namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

void AnswerWait::deliver(std::string answer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = std::move(answer);
    // Set under the mutex: otherwise store and notify could both fall between the waiter's check
    // and its sleep, losing the wake-up.
    ready_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
}

std::string AnswerWait::wait() {
  const auto until = std::chrono::steady_clock::now() + kPoll;
  while (!ready_.load(std::memory_order_acquire)) {
    // Up to 64 flag checks per clock read keep the spin cheap.
    for (int i = 0; i < 64 && !ready_.load(std::memory_order_acquire); ++i) cpuRelax();
    if (std::chrono::steady_clock::now() >= until) break;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return ready_.load(std::memory_order_acquire); });
  return std::move(answer_);
}

}  // namespace zelmora::server

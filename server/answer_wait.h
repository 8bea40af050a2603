// Waiting on an HTTP thread for the dispatcher's answer, without paying a wake-up.
//
// A trivial operation is answered by the database worker in a few microseconds; putting
// the HTTP thread to sleep and waking it again costs more than that on a virtual machine
// (futex wake, the scheduler, an idle vCPU coming back). So the waiter first polls for a
// short, fixed time and only then sleeps: fast answers are picked up at once, slow ones
// (a search over a large shop) cost one short poll and a normal wake-up.
//
// Guarantees: `wait` returns the one answer given to `deliver`, whether it came before,
//   during or after the poll; `deliver` may run on any thread, also on the waiter's own
//   before `wait` (a dispatcher that answers at once).
// Thread-safety: one `deliver` and one `wait`, from any threads.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace zelmora::server {

class AnswerWait {
 public:
  // How long `wait` polls before it sleeps. Long enough for a trivial operation including
  // its hop to the worker; short enough that a slow one wastes nothing noticeable.
  static constexpr std::chrono::microseconds kPoll{200};

  void deliver(std::string answer);
  std::string wait();

 private:
  std::string answer_;
  std::atomic<bool> ready_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
};

}  // namespace zelmora::server

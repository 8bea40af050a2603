/*
 * Turns SIGINT and SIGTERM into an ordinary call of stop on a dedicated thread, outside any signal
 * handler. That thread takes the signals with sigwait, so the caller must have blocked them
 * beforehand for it to inherit the mask.
 */
#include "transport/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace zelmora::transport {
namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

pthread_t gWaiter;
volatile sig_atomic_t gWaiterReady = 0;
volatile sig_atomic_t gEarlyStop = 0;

extern "C" void forwardStopSignal(int signal) {
  if (gWaiterReady) {
    pthread_kill(gWaiter, signal);
  } else {
    gEarlyStop = signal;
  }
}

void forwardStrayStopSignals() {
  struct sigaction action {};
  action.sa_handler = forwardStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

void blockStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void unblockStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void runUntilStopSignal(const std::function<void()>& run, const std::function<void()>& stop) {
  std::atomic<bool> signalled{false};
  forwardStrayStopSignals();
  std::thread waiter([&stop, &signalled] {
    // Stored before the ready flag, since the handler uses gWaiter once the flag is set.
    gWaiter = pthread_self();
    gWaiterReady = 1;
    const sigset_t set = stopSignals();
    int signal = 0;
    if (gEarlyStop == 0) sigwait(&set, &signal);
    signalled = true;
    stop();
  });
  // Whatever way `run` ends, the waiter is woken and joined before returning.
  auto wake = [&] {
    // If run ended by itself, this SIGTERM releases sigwait, and stop is then called too, so it
    // must tolerate a server that has already finished.
    if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    gWaiterReady = 0;
  };
  // Unwinding past a joinable std::thread would terminate the process.
  try {
    run();
  } catch (...) {
    wake();
    throw;
  }
  wake();
}

}  // namespace zelmora::transport

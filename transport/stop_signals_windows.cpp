// Stopping a server on Windows: the console's control events instead of signals.
//
// Ctrl+C, Ctrl+Break, closing the console window, logging off and shutting down reach a
// console program as control events, each on a thread the system starts for it. The
// handler installed while `run` serves wakes the waiting thread, which calls `stop`, and
// then holds the event's thread until `run` has returned: for the window-close, log-off
// and shut-down events the system ends the process as soon as the handler returns, so
// returning early would cut the server's draining (and a write in flight) short.
// `blockStopSignals`/`unblockStopSignals` have nothing to do here: no thread takes an
// event by default action while the handler is installed.
#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "transport/stop_signals.h"

namespace zelmora::transport {
namespace {

std::mutex gMutex;
std::condition_variable gChanged;
bool gStopAsked = false;
bool gRunEnded = false;

BOOL WINAPI onControlEvent(DWORD /*event*/) {
  std::unique_lock<std::mutex> lock(gMutex);
  gStopAsked = true;
  gChanged.notify_all();
  // The system allows a few seconds for close, log-off and shut-down; the server's own
  // drain is bounded by its request time-outs.
  gChanged.wait(lock, [] { return gRunEnded; });
  return TRUE;
}

}  // namespace

void blockStopSignals() {}
void unblockStopSignals() {}

void runUntilStopSignal(const std::function<void()>& run, const std::function<void()>& stop) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gStopAsked = false;
    gRunEnded = false;
  }
  std::thread waiter([&stop] {
    std::unique_lock<std::mutex> lock(gMutex);
    gChanged.wait(lock, [] { return gStopAsked || gRunEnded; });
    const bool asked = gStopAsked && !gRunEnded;
    lock.unlock();
    if (asked) stop();
  });
  SetConsoleCtrlHandler(onControlEvent, TRUE);
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(gMutex);
      gRunEnded = true;
    }
    gChanged.notify_all();
    waiter.join();
    SetConsoleCtrlHandler(onControlEvent, FALSE);
  };
  try {
    run();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace zelmora::transport

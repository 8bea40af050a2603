// Running a server until the person (or the system) asks it to stop: SIGINT or SIGTERM.
//
// `blockStopSignals` is called first thing in main, so that every thread started later
// inherits the mask and none of them takes a stop signal with the default action (which
// would end the process without draining). `runUntilStopSignal(run, stop)` then calls
// `run` (which blocks while serving) on the calling thread and `stop` from a waiting
// thread when a stop signal arrives; it returns when `run` returns, for whatever reason.
//
// A library linked into the program (the web engine's JavaScript runtime) may start a
// thread while the program loads, before main blocked the signals; a signal delivered
// there runs a handler that hands it on to the waiting thread, and a signal that comes
// before the waiter exists is remembered and acted on when it starts. `stop` may run
// before `run` has started serving: the server must then not start (or stop at once).
// Native only (POSIX signals). One call at a time per process.
#pragma once

#include <functional>

namespace zelmora::transport {

void blockStopSignals();
void unblockStopSignals();

void runUntilStopSignal(const std::function<void()>& run, const std::function<void()>& stop);

}  // namespace zelmora::transport

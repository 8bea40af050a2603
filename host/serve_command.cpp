#include "host/serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "server/http_host.h"
#include "server/random_token.h"

namespace zelmora::host {
namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

// A library linked into the program (the web engine's JavaScript runtime) starts a
// thread of its own while the program loads, before main can block the stop signals,
// so a SIGTERM may land on that thread and, left to the default action, end the
// process without draining the host. The handler hands such a signal on to the
// waiting thread, which has them blocked and takes it in sigwait. A signal that
// arrives before the waiter exists is remembered and acted on when it starts.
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

int runServe(api::Dispatcher& dispatcher, const transport::AssetTable& assets,
             const ServeOptions& options) {
  server::HttpHostOptions hostOptions;
  hostOptions.port = options.port;
  if (options.token.empty()) {
    hostOptions.token = server::newAccessToken();
  } else if (server::isValidAccessToken(options.token)) {
    hostOptions.token = options.token;
  } else {
    std::cerr << "Zelmora: el token solo admite letras, dígitos y . _ ~ - (hasta 256)"
              << std::endl;
    return 1;
  }
  try {
    server::HttpHost host(dispatcher, assets, hostOptions);
    host.bind();
    std::cout << "Zelmora: " << host.url() << std::endl;

    // The stop signals arrive here (blocked everywhere else); the host then drains.
    std::atomic<bool> signalled{false};
    forwardStrayStopSignals();
    std::thread waiter([&host, &signalled] {
      gWaiter = pthread_self();
      gWaiterReady = 1;
      const sigset_t set = stopSignals();
      int signal = 0;
      if (gEarlyStop == 0) sigwait(&set, &signal);
      signalled = true;
      host.stop();
    });
    host.run();
    // run() returns after stop(); if it returned for another reason, wake the waiter.
    if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "Zelmora: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace zelmora::host

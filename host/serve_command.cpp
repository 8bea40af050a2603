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
    std::thread waiter([&host, &signalled] {
      const sigset_t set = stopSignals();
      int signal = 0;
      sigwait(&set, &signal);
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

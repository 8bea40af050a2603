/*
 * Settles the access token, then binds an HTTP host, prints its address and blocks until the host
 * is stopped. The result is 0 after a stop, and 1 when the given token is refused or something
 * throws on the way.
 */
#include "host/serve_command.h"

#include <iostream>

#include "server/http_host.h"
#include "server/random_token.h"
#include "transport/stop_signals.h"

namespace zelmora::host {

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
    // Binding must come before url() is printed: with port 0 the system picks the port only here.
    host.bind();
    std::cout << "Zelmora: " << host.url() << std::endl;

    // A stop signal makes the host drain and run() return.
    transport::runUntilStopSignal([&host] { host.run(); }, [&host] { host.stop(); });
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "Zelmora: " << e.what() << std::endl;
    return 1;
  }
}

}  // namespace zelmora::host

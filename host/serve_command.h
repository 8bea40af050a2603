// `zelmora serve`: runs the HTTP host until SIGINT or SIGTERM.
//
// Prints exactly one line on stdout, `Zelmora: http://127.0.0.1:<port>/?token=<token>`,
// once the port is bound (so a script may read it and connect at once). Errors go to
// stderr with exit code 1.
// REQUIRES: SIGINT and SIGTERM blocked in every thread (transport::blockStopSignals() at
// the start of main, before any thread exists), so that one waiting thread receives them.
#pragma once

#include <string>

#include "api/dispatcher.h"
#include "transport/asset_table.h"

namespace zelmora::host {

struct ServeOptions {
  int port = 0;
  std::string token;  // empty: a new random token
};

int runServe(api::Dispatcher& dispatcher, const transport::AssetTable& assets,
             const ServeOptions& options);

}  // namespace zelmora::host

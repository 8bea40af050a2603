// What `zelmora hub serve` allows one request and one connection, on the open internet
// (transport/request_body.h and transport/bounded_server.h are the shared rules; this is
// the service's choice of numbers and the checks it adds for its own routes).
//
// - Bodies: at most `maxBodyBytes` (the largest request of the client, a stock count of
//   a whole shop, is a few hundred KB), refused from their headers when declared larger
//   or compressed, counted while read when chunked, parsed with the depth-checked parser.
//   A GET, HEAD or OPTIONS carries no body the service reads: a chunked one is refused.
// - Connections: a request must arrive whole within `requestTimeout`; each read waits at
//   most `ioTimeout`; an idle keep-alive connection gives its worker back when others
//   wait. Workers grow up to `workerThreads`, apart from the database pool: a worker
//   borrows a database connection only once its request has arrived, so slow clients
//   hold workers, never connections, and never for longer than `requestTimeout`.
// Thread-safety: pure functions.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <optional>

#include "transport/bounded_server.h"
#include "transport/request_body.h"

namespace zelmora::hub {

struct RequestLimits {
  std::size_t maxBodyBytes = std::size_t{2} << 20;  // 2 MiB
  std::size_t workerThreads = 64;
  std::chrono::milliseconds requestTimeout{10000};
  std::chrono::milliseconds ioTimeout{5000};
  std::chrono::milliseconds keepAliveTimeout{5000};
  std::size_t maxRequestsPerConnection = 100;
};

transport::ConnectionLimits connectionLimitsOf(const RequestLimits& limits);
// Declared bodies past the limit are refused unread: the service has no client that
// would need a drained 413 to show it.
transport::BodyRule bodyRuleOf(const RequestLimits& limits);

// The refusal of a request from its headers alone (before its body is read), or none.
std::optional<transport::BodyRefusal> refuseFromHeaders(const httplib::Request& req, const RequestLimits& limits);

}  // namespace zelmora::hub

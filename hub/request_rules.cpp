#include "hub/request_rules.h"

#include "transport/transport_errors.h"

namespace zelmora::hub {

transport::ConnectionLimits connectionLimitsOf(const RequestLimits& limits) {
  transport::ConnectionLimits c;
  c.requestTimeout = limits.requestTimeout;
  c.ioTimeout = limits.ioTimeout;
  c.keepAliveTimeout = limits.keepAliveTimeout;
  c.maxRequestsPerConnection = limits.maxRequestsPerConnection;
  return c;
}

transport::BodyRule bodyRuleOf(const RequestLimits& limits) { return transport::BodyRule{limits.maxBodyBytes, 1}; }

std::optional<transport::BodyRefusal> refuseFromHeaders(const httplib::Request& req, const RequestLimits& limits) {
  if (auto refusal = transport::refuseBeforeBody(req, bodyRuleOf(limits))) return refusal;
  // The library reads the body of a method without a content reader by itself, without
  // a bound when it is chunked; the service reads none there.
  const bool readsBody = req.method == "POST" || req.method == "PATCH" || req.method == "PUT" || req.method == "DELETE";
  if (!readsBody && req.has_header("Transfer-Encoding")) {
    return transport::BodyRefusal{400, std::string(transport::kBadRequestMessage)};
  }
  return std::nullopt;
}

}  // namespace zelmora::hub

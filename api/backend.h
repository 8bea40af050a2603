// A backend: the thing that answers the named operations of the system.
//
// Two kinds implement it: the local backend (api/local_backend.h: the services of
// this process over the shop database) and the remote backend (the client of
// the multi-shop service, api/remote/). Both hold exactly the operation names of the
// system and answer with the same records and the same Spanish errors, so the facade
// forwards to whichever is selected without knowing which one it is.
//
// `call` takes the positional arguments as a JSON array and the acting staff context;
// it returns the result (null for operations without one) or throws the error kinds of
// domain/errors.h unchanged. Argument type errors are ApiError 400.
// Thread-safety: the local backend: database worker only. A remote backend: `call` from
//   two threads at once (the remote worker, and the database worker during the boot
//   decision), and `takeElevationRefreshed` reports the calling thread's last call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/local.h"

namespace zelmora::api {

using Json = nlohmann::ordered_json;
using services::CallContext;

class Backend {
 public:
  virtual ~Backend() = default;

  // REQUIRES: args is an array.
  virtual Json call(std::string_view name, const Json& args, const CallContext& ctx) = 0;

  // The same call, its result as JSON text (what the answer carries; invalid UTF-8 is
  // replaced by U+FFFD). A backend that has its results as records writes them here
  // straight as text instead of building a JSON value first.
  virtual std::string callText(std::string_view name, const Json& args, const CallContext& ctx) {
    return call(name, args, ctx).dump(-1, ' ', false, Json::error_handler_t::replace);
  }

  // Whether the backend knows the name at all (wired or not).
  virtual bool has(std::string_view name) const = 0;

  virtual bool isRemote() const = 0;

  // True once after a call whose answer refreshed the held elevation (remote service:
  // every successful answer while a token is held restarts its five minutes). The
  // dispatcher copies it into the answer as "elevationRefreshed".
  virtual bool takeElevationRefreshed() { return false; }
};

}  // namespace zelmora::api

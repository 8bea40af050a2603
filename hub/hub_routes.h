// The client's table read backwards: which operation of the shop a request of the
// remote client stands for, and with which positional arguments, so that the service
// runs the very operation the local program runs (api/local_backend.h) on the óptica's
// schema. Each route undoes what the client's table does to its arguments (path
// segments, query pairs, body fields); the test `EveryRequestOfTheClientHasARoute`
// sends every operation of the client's table through a recorder and checks that its
// route gives the same operation back and that sending its arguments again produces
// the same request, so the two tables cannot drift apart.
// Not routed here: the service's own endpoints (/health, /auth/login, /auth/logout,
// /me, POST /opticas, GET /sucursales) and the operations the client answers itself.
// Thread-safety: pure functions over constant tables.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelmora::hub {

using RouteQuery = std::multimap<std::string, std::string>;

struct RoutedCall {
  std::string operation;
  nlohmann::ordered_json args;  // positional, as the local backend takes them
};

// The operation of a request (path without its query, query already decoded), or none
// when no route of the client's table has this method and path.
std::optional<RoutedCall> routeOf(std::string_view method, std::string_view path, const RouteQuery& query,
                                  const nlohmann::ordered_json& body);

// True when `path` has the shape of some route of the table (any method): the service
// checks the session and the óptica of such a request before it answers, and answers
// any other path 404 at once. Derived from the same table, so a route added there is
// reachable without a second list to keep in step.
bool isRoutedPath(std::string_view path);

}  // namespace zelmora::hub

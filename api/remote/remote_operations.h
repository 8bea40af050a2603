// Small helpers shared by the remote operation tables (remote_operations_*.cpp).
// Arguments are read with the local backend's rules (api/arguments.h), so a wrong
// argument is the same ApiError 400 in both backends.
#pragma once

#include <optional>
#include <string>

#include "api/arguments.h"
#include "api/remote/query.h"
#include "api/remote/remote_backend.h"

namespace zelmora::api::remote::ops {

inline std::string text(const Json& args, std::size_t i, std::string_view name) {
  return argumentAt<std::string>(args, i, name);
}
inline std::optional<std::string> optionalText(const Json& args, std::size_t i,
                                               std::string_view name) {
  return argumentAt<std::optional<std::string>>(args, i, name);
}
inline Json any(const Json& args, std::size_t i) { return i < args.size() ? args[i] : Json(); }
// A record argument: an object, or null/missing read as none.
inline Json record(const Json& args, std::size_t i, std::string_view name) {
  Json value = any(args, i);
  if (value.is_null() || value.is_object()) return value;
  logArgumentProblem(name, "argumento " + std::to_string(i + 1) + ": se esperaba un registro");
  throw invalidArguments(name);
}
// A field of an options record, or null.
inline Json field(const Json& object, const char* key) {
  if (!object.is_object()) return Json();
  auto it = object.find(key);
  return it == object.end() ? Json() : *it;
}
inline bool truthy(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get<std::string>().empty();
  return !value.is_null();
}
// A body of named fields, leaving out absent (null) values.
inline Json body(std::initializer_list<std::pair<const char*, Json>> fields) {
  Json out = Json::object();
  for (const auto& [key, value] : fields)
    if (!value.is_null()) out[key] = value;
  return out;
}
// The query text without its leading "?".
inline std::string withoutMark(const std::string& query) {
  return query.empty() ? query : query.substr(1);
}

}  // namespace zelmora::api::remote::ops

namespace zelmora::api::remote {
// The query text of `searchItems` (with its "?", or "" when no filter applies).
std::string itemSearchQuery(const Json& search);
}  // namespace zelmora::api::remote

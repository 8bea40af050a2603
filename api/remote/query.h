// Query texts and path segments of the service's addresses.
//
// `buildQuery`: the pairs whose value is neither null nor the empty text, form-encoded
//   (as a browser's URLSearchParams does: letters, digits and "*-._" as they are, blank
//   as "+", every other byte as %XX) in the given order, after "?"; "" when none is left.
//   Numbers are written as a person would (50, not 50.0); true/false as words.
// `pathSegment`: one value placed inside a path, percent-encoded so that an id holding
//   "/", "?" or "#" can never reach another address of the service.
// Thread-safety: pure functions.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace zelmora::api::remote {

using Json = nlohmann::ordered_json;

std::string formEncode(const std::string& text);
std::string buildQuery(const std::vector<std::pair<std::string, Json>>& pairs);
std::string pathSegment(const std::string& value);

// A query value as text, or "" for null.
std::string queryText(const Json& value);

}  // namespace zelmora::api::remote

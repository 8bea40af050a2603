// Reading JSON text that came from outside the program (a request body, a stored
// document, an answer of the remote service, a cached copy of one).
//
// The JSON library builds and tears down nested values recursively, so a text nested
// deep enough (tens of thousands of levels fit in a few hundred KB) exhausts the stack
// of the thread that parses it and ends the process. Every parse of outside text goes
// through `parseJsonText`, which measures the nesting first and refuses a text deeper
// than the limit without building anything. No document of the shop comes near it.
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace zelmora::domain {

// Deeper than any record of the shop (a sale with its lines and lens details is < 6).
inline constexpr std::size_t kMaxJsonDepth = 100;

// The deepest nesting of arrays and objects in the text, brackets inside strings not
// counted; stops counting (and returns the limit + 1) as soon as `limit` is passed.
// The text need not be valid JSON.
std::size_t jsonDepth(std::string_view text, std::size_t limit = kMaxJsonDepth);

// The parsed value; discarded (never an exception) when the text is not JSON or is
// nested deeper than `maxDepth`.
nlohmann::ordered_json parseJsonText(std::string_view text, std::size_t maxDepth = kMaxJsonDepth);

}  // namespace zelmora::domain

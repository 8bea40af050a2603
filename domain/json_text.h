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

// Length of the well-formed UTF-8 sequence starting at `s[i]` (1 to 4), 0 when the bytes
// there are not one (overlong forms, surrogates and code points past U+10FFFF included):
// the same sequences the JSON library accepts.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i);

// Whether `text` is a JSON object that `parseJsonText` reads and the library's writer
// (no indent, UTF-8 kept) writes back byte for byte, so a stored document can be copied
// into an answer instead of being parsed and written again. Checked without building a
// value. Conservative: a form it does not judge (a `\u` escape, whitespace, an integer
// of more than 18 digits, a repeated key, more than 32 keys in one object) gives false,
// and the caller takes the slow road; it never gives true for a text that would come
// back different.
bool isWrittenJsonObject(std::string_view text);

}  // namespace zelmora::domain

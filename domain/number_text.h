// Numbers as text the way the screens (JavaScript) write and read them, so the C++ core
// and the page show the same digits. No to_chars for doubles (the em++ toolchain lacks it).
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelmora::domain {

// Number.prototype.toFixed(2): exact decimal rounding, an exact tie goes to the larger
// value; "-0.00" only for small negatives (as JS), never for zero itself.
std::string toFixed2(double x);
// String(x): the shortest text that reads back as x ("8.6", "14", "-3", "1e+21").
// Non-finite gives "NaN", "Infinity", "-Infinity".
std::string shortestNumber(double x);
// A whole decimal number: [+-] digits [. digits] [e[+-]digits] (at least one digit
// before the exponent), nothing else; the text must already be trimmed.
std::optional<double> parseDecimalText(std::string_view text);

}  // namespace zelmora::domain

// Fixed SQL text assembled at compile time from named fragments.
//
// A rule that several statements share (which rows are "in force", how a sale's amounts
// are summed) is written once as a fragment and spliced into each statement here, at
// compile time, so the statements stay fixed text with bound parameters and the rule
// cannot drift between copies. Values never go through this: only constants.
//
//   inline constexpr SqlText kCond = "a IS NULL";
//   inline constexpr auto kQuery = SqlText("SELECT x FROM t WHERE ") + kCond + " LIMIT $1";
//   db.select(kQuery, params);   // converts to std::string_view
//
// REQUIRES: a SqlText converted to std::string_view outlives the view (use namespace-scope
// constants, as above).
// Thread-safety: constants.
#pragma once

#include <cstddef>
#include <string_view>

namespace zelmora::storage {

template <std::size_t N>  // N counts the terminating NUL, as for a string literal
struct SqlText {
  char chars[N] = {};

  constexpr SqlText() = default;
  constexpr SqlText(const char (&literal)[N]) {  // NOLINT: implicit from a literal on purpose
    for (std::size_t i = 0; i < N; ++i) chars[i] = literal[i];
  }

  constexpr std::size_t size() const { return N - 1; }
  constexpr std::string_view view() const { return std::string_view(chars, N - 1); }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
};

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const SqlText<A>& a, const SqlText<B>& b) {
  SqlText<A + B - 1> out;
  for (std::size_t i = 0; i + 1 < A; ++i) out.chars[i] = a.chars[i];
  for (std::size_t i = 0; i < B; ++i) out.chars[A - 1 + i] = b.chars[i];
  return out;
}

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const SqlText<A>& a, const char (&b)[B]) {
  return a + SqlText<B>(b);
}

template <std::size_t A, std::size_t B>
constexpr SqlText<A + B - 1> operator+(const char (&a)[A], const SqlText<B>& b) {
  return SqlText<A>(a) + b;
}

}  // namespace zelmora::storage

// Text helpers: phone display and search, person names, category codes.
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::domain {

// A Peruvian number as people write it: "+51 999 888 777", "999 888 777",
// "(01) 425 3311", "(044) 234 567", "425 3311"; any other number as typed, its digits
// and single blanks; no digit gives "".
std::string formatPhone(std::string_view text);
// The digits of the text, or the text unchanged when it holds none.
std::string digitsOrSelf(std::string_view text);

struct NameParts {
  std::string nombre;
  std::string apellido;
};
// Trimmed; before the first blank is nombre, the rest (trimmed) apellido.
NameParts splitFullName(std::string_view text);
struct Apellidos {
  std::string primer;
  std::string segundo;
};
Apellidos splitApellidos(std::string_view text);
// The trimmed non-empty values joined with one blank.
std::string joinWords(std::string_view a, std::string_view b);
std::string fullName(std::string_view nombre, std::string_view apellido);
std::string fullNameApellidoFirst(std::string_view nombre, std::string_view apellido);

// Category code of a name: trim, lower case, NFD without marks U+0300–U+036F, runs of
// anything but a-z0-9 become "_", one "_" cut at each end, first 40 characters.
std::string slugify(std::string_view text);
// slugify(name), or, when taken, code + "_" + suffix (not checked again).
std::string uniqueCode(std::string_view name, const std::vector<std::string>& existingCodes,
                       std::string_view suffix);
// The suffix: epoch milliseconds in lower-case base 36, last four characters.
std::string codeSuffix(std::int64_t epochMs);

// Trims the white space that JavaScript's trim() removes (ASCII blanks, NBSP, BOM, the
// Unicode space separators, line/paragraph separators), so C++ and the screens agree.
std::string trim(std::string_view text);
// Drops every white-space code point (the same set as trim), wherever it stands.
std::string removeWhitespace(std::string_view text);
// Lower-cases every letter (Unicode simple case mapping); bytes that are not UTF-8 stay.
std::string unicodeLower(std::string_view text);
// Lower-cases A-Z only (as SQLite's lower() does).
std::string asciiLower(std::string_view text);

// The accent folding of searches: á é í ó ú ü ñ (and their capitals) become the plain
// letter of the same case; every other byte stays. A counter types names without
// accents, so searches compare folded texts (stored and shown texts keep theirs). The
// engines fold their columns with the same table (storage/sql_dialect.h `folded`), and
// the page with ui/src/domain/fold.ts.
std::string foldAccents(std::string_view text);

// A caller's text as an error message may quote it: whole when it has at most `maxBytes`
// bytes, else its first bytes up to a character boundary followed by "…". Messages echo
// what the caller sent, and a caller may send megabytes.
inline constexpr std::size_t kMaxEchoedBytes = 80;
std::string echoed(std::string_view text, std::size_t maxBytes = kMaxEchoedBytes);

}  // namespace zelmora::domain

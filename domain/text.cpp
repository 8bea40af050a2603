#include "domain/text.h"

#include <initializer_list>

#include <utf8proc.h>

#include <algorithm>
#include <initializer_list>

namespace zelmora::domain {
namespace {

bool isJsSpace(utf8proc_int32_t cp) {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Length in bytes of the white-space code point starting at `pos`, or 0 when the code
// point there is not white space (or the bytes are not valid UTF-8).
std::size_t spaceAt(std::string_view s, std::size_t pos) {
  utf8proc_int32_t cp = -1;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                                  static_cast<utf8proc_ssize_t>(s.size() - pos), &cp);
  if (n <= 0 || !isJsSpace(cp)) return 0;
  return static_cast<std::size_t>(n);
}

// Byte length of the white-space code point that ends at `end`, or 0.
std::size_t spaceBefore(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (spaceAt(s, end - len) == len) return len;
  }
  return 0;
}

std::string digitsOf(std::string_view text) {
  std::string d;
  for (char c : text)
    if (c >= '0' && c <= '9') d += c;
  return d;
}

// Splits at the first run of white space: head, rest (trimmed).
std::pair<std::string, std::string> splitFirst(std::string_view text) {
  const std::string t = trim(text);
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t n = spaceAt(t, i);
    if (n > 0) return {t.substr(0, i), trim(std::string_view(t).substr(i))};
    ++i;
  }
  return {t, ""};
}

}  // namespace

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e) {
    const std::size_t n = spaceAt(text, b);
    if (n == 0) break;
    b += n;
  }
  while (e > b) {
    const std::size_t n = spaceBefore(text, e);
    if (n == 0) break;
    e -= n;
  }
  return std::string(text.substr(b, e - b));
}

std::string removeWhitespace(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = spaceAt(text, i);
    if (n > 0) {
      i += n;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

std::string unicodeLower(std::string_view text) {
  std::string out;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = -1;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {
      out += static_cast<char>(*p);
      ++p;
      --left;
      continue;
    }
    utf8proc_uint8_t enc[4];
    const auto len = utf8proc_encode_char(utf8proc_tolower(cp), enc);
    out.append(reinterpret_cast<const char*>(enc), static_cast<std::size_t>(len));
    p += n;
    left -= n;
  }
  return out;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string foldAccents(std::string_view text) {
  // Every letter of the table is two bytes in UTF-8: 0xC3 then one of these.
  static constexpr struct {
    unsigned char second;
    char plain;
  } kTable[] = {{0xA1, 'a'}, {0x81, 'A'}, {0xA9, 'e'}, {0x89, 'E'}, {0xAD, 'i'}, {0x8D, 'I'},
                {0xB3, 'o'}, {0x93, 'O'}, {0xBA, 'u'}, {0x9A, 'U'}, {0xBC, 'u'}, {0x9C, 'U'},
                {0xB1, 'n'}, {0x91, 'N'}};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC3 && i + 1 < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      char plain = 0;
      for (const auto& row : kTable) {
        if (row.second == next) plain = row.plain;
      }
      if (plain != 0) {
        out += plain;
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

namespace {

// Digits of `d` cut into groups of the given sizes, joined with one blank.
std::string phoneGroups(std::string_view d, std::initializer_list<std::size_t> sizes) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t n : sizes) {
    if (!out.empty()) out += ' ';
    out += d.substr(at, n);
    at += n;
  }
  return out;
}

bool isDigitIn(char c, char lo, char hi) { return c >= lo && c <= hi; }

// The national part as people in Peru write it, or "" when it does not read as a
// Peruvian number (see formatPhone).
std::string peruvianPhone(std::string_view n, bool international) {
  if (n.size() == 9 && n[0] == '9') return phoneGroups(n, {3, 3, 3});
  if (international) {
    if (n.size() == 8 && n[0] == '1') return "1 " + phoneGroups(n.substr(1), {3, 4});
    if (n.size() == 8 && isDigitIn(n[0], '4', '8'))
      return std::string(n.substr(0, 2)) + " " + phoneGroups(n.substr(2), {3, 3});
    return "";
  }
  if (n.size() == 9 && n.substr(0, 2) == "01") return "(01) " + phoneGroups(n.substr(2), {3, 4});
  if (n.size() == 9 && n[0] == '0' && isDigitIn(n[1], '4', '8'))
    return "(" + std::string(n.substr(0, 3)) + ") " + phoneGroups(n.substr(3), {3, 3});
  if (n.size() == 7) return phoneGroups(n, {3, 4});
  if (n.size() == 6) return phoneGroups(n, {3, 3});
  return "";
}

}  // namespace

std::string formatPhone(std::string_view text) {
  const std::string d = digitsOf(text);
  if (d.empty()) return "";
  if (d.compare(0, 2, "51") == 0 && (d.size() == 10 || d.size() == 11)) {
    std::string shown = peruvianPhone(std::string_view(d).substr(2), true);
    if (!shown.empty()) return "+51 " + shown;
  }
  std::string shown = peruvianPhone(d, false);
  if (!shown.empty()) return shown;
  // Any other number as typed: its digits and single blanks between them.
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (blank && !out.empty()) out += ' ';
      blank = false;
      out += c;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = true;
    }
  }
  return out;
}

std::string digitsOrSelf(std::string_view text) {
  std::string d = digitsOf(text);
  return d.empty() ? std::string(text) : d;
}

NameParts splitFullName(std::string_view text) {
  auto [a, b] = splitFirst(text);
  return {a, b};
}

Apellidos splitApellidos(std::string_view text) {
  auto [a, b] = splitFirst(text);
  return {a, b};
}

std::string joinWords(std::string_view a, std::string_view b) {
  const std::string x = trim(a), y = trim(b);
  if (x.empty()) return y;
  if (y.empty()) return x;
  return x + " " + y;
}

std::string fullName(std::string_view nombre, std::string_view apellido) {
  return joinWords(nombre, apellido);
}
std::string fullNameApellidoFirst(std::string_view nombre, std::string_view apellido) {
  return joinWords(apellido, nombre);
}

std::string slugify(std::string_view text) {
  // Lower-case, decompose and classify code point by code point; this equals
  // lower -> NFD -> filter because every mark that survives becomes part of a "_" run
  // anyway, so the canonical reordering of marks cannot change the result.
  std::string out;
  bool pendingSep = false;
  auto emitSep = [&] { pendingSep = true; };
  auto emitChar = [&](char c) {
    if (pendingSep && !out.empty()) out += '_';
    pendingSep = false;
    out += c;
  };
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t cp = -1;
    utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) {  // a byte that is not UTF-8: not a letter, so it separates
      emitSep();
      ++p;
      --left;
      continue;
    }
    p += n;
    left -= n;
    utf8proc_int32_t decomposed[32];
    int boundclass = 0;
    const auto m = utf8proc_decompose_char(utf8proc_tolower(cp), decomposed, 32, UTF8PROC_DECOMPOSE,
                                           &boundclass);
    if (m <= 0 || m > 32) {
      emitSep();
      continue;
    }
    for (utf8proc_ssize_t i = 0; i < m; ++i) {
      const utf8proc_int32_t c = decomposed[i];
      if (c >= 0x300 && c <= 0x36F) continue;
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        emitChar(static_cast<char>(c));
      else
        emitSep();
    }
  }
  // A leading run was folded into pendingSep before the first character and never
  // written, a trailing one is still pending: both ends' single "_" are thus cut.
  if (out.size() > 40) out.resize(40);
  return out;
}

std::string uniqueCode(std::string_view name, const std::vector<std::string>& existingCodes,
                       std::string_view suffix) {
  std::string code = slugify(name);
  if (std::find(existingCodes.begin(), existingCodes.end(), code) != existingCodes.end())
    code += "_" + std::string(suffix);
  return code;
}

std::string codeSuffix(std::int64_t epochMs) {
  static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  const bool negative = epochMs < 0;
  std::uint64_t v = negative ? static_cast<std::uint64_t>(-(epochMs + 1)) + 1
                             : static_cast<std::uint64_t>(epochMs);
  std::string s;
  do {
    s.insert(s.begin(), digits[v % 36]);
    v /= 36;
  } while (v > 0);
  if (negative) s.insert(s.begin(), '-');
  return s.size() > 4 ? s.substr(s.size() - 4) : s;
}

std::string echoed(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t cut = maxBytes;
  // Back up over continuation bytes so a multi-byte character is never split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "…";
}

}  // namespace zelmora::domain

// Which index can serve a LIKE pattern, and the pair index's query for it.
#include "services/text_search.h"

#include <string>
#include <utility>
#include <vector>

namespace zelmora::services {

bool trigramSearchable(std::string_view likePattern) {
  int run = 0;
  for (unsigned char ch : likePattern) {
    if (ch == '%' || ch == '_') {
      run = 0;
    } else if ((ch & 0xC0) != 0x80) {  // the first byte of a code point
      if (++run >= 3) return true;
    }
  }
  return false;
}

namespace {

// The text between the pattern's leading and trailing '%', when it is one or two code
// points without wildcards.
std::string_view shortCore(std::string_view likePattern) {
  if (likePattern.size() < 3 || likePattern.front() != '%' || likePattern.back() != '%') return {};
  const std::string_view core = likePattern.substr(1, likePattern.size() - 2);
  int points = 0;
  for (unsigned char ch : core) {
    if (ch == '%' || ch == '_') return {};
    if ((ch & 0xC0) != 0x80) ++points;
  }
  return points >= 1 && points <= 2 ? core : std::string_view();
}

}  // namespace

TextIndex textIndexFor(std::string_view likePattern) {
  if (trigramSearchable(likePattern)) return TextIndex::kTrigram;
  return shortCore(likePattern).empty() ? TextIndex::kScan : TextIndex::kPairs;
}

namespace {

// The text as one FTS5 phrase, or empty when it cannot stand for '%' + text + '%'.
std::string phrase(std::string_view text) {
  int points = 0;
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '%' || ch == '_') return {};
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++points;
    out += ch;
    if (ch == '"') out += '"';
  }
  return points >= 3 ? out + "\"" : std::string();
}

}  // namespace

std::string phraseQuery(std::string_view text, std::string_view digits) {
  const std::string t = phrase(text);
  const std::string d = phrase(digits);
  if (t.empty() || d.empty()) return {};
  // One phrase in either column reads its terms once.
  if (t == d) return t;
  return "texto : " + t + " OR telefono : " + d;
}

std::string pairsQuery(std::string_view likePattern) {
  const std::string_view core = shortCore(likePattern);
  if (core.empty()) return {};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string token;
  int points = 0;
  for (unsigned char ch : core) {
    if ((ch & 0xC0) != 0x80) ++points;
    // LIKE folds ASCII letters only, as SQLite's lower() does when the pairs are stored.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
    token += kHex[ch >> 4];
    token += kHex[ch & 0xF];
  }
  // One character: every pair that starts with it (its bytes are a whole code point, so
  // the prefix cannot stop inside another character).
  return "\"" + token + (points == 1 ? "\" *" : "\"");
}

int codePoints(std::string_view text) {
  int points = 0;
  for (unsigned char ch : text) {
    if ((ch & 0xC0) != 0x80) ++points;
  }
  return points;
}

namespace {

bool hasWildcard(std::string_view text) { return text.find_first_of("%_") != std::string_view::npos; }

// The token of the digit index for a text: its first kDigitPieceMax code points, ASCII
// letters folded (as lower() folds them when the index is built), in hexadecimal.
std::string pieceToken(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string token = "\"";
  int points = 0;
  for (unsigned char ch : text) {
    if ((ch & 0xC0) != 0x80 && ++points > kDigitPieceMax) break;
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
    token += kHex[ch >> 4];
    token += kHex[ch & 0xF];
  }
  return token + "\"";
}

}  // namespace

std::string digitsQuery(std::string_view text, std::string_view digits) {
  if (hasWildcard(text) || hasWildcard(digits)) return {};
  std::string query;
  if (codePoints(text) >= 3) query = "dni : " + pieceToken(text);
  if (codePoints(digits) >= 3) query += (query.empty() ? "" : " OR ") + std::string("telefono : ") + pieceToken(digits);
  return query;
}

std::string spacedQuery(std::string_view text) {
  if (hasWildcard(text)) return {};
  // The code points, as byte ranges.
  std::vector<std::pair<std::size_t, std::size_t>> points;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) points.emplace_back(i, 0);
    points.back().second = i + 1 - points.back().first;
  }
  auto blank = [&](std::size_t k) {
    const std::string_view p = text.substr(points[k].first, points[k].second);
    return p == " " || p == "\n";
  };
  for (std::size_t c = 3; c + 3 < points.size(); ++c) {
    if (text.substr(points[c].first, points[c].second) != " ") continue;
    bool clean = true;
    for (std::size_t k = c - 3; k <= c + 3; ++k) clean = clean && (k == c || !blank(k));
    if (!clean) continue;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string token = "\"";
    for (std::size_t i = points[c - 3].first; i < points[c + 3].first + points[c + 3].second; ++i) {
      unsigned char ch = static_cast<unsigned char>(text[i]);
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
      token += kHex[ch >> 4];
      token += kHex[ch & 0xF];
    }
    return token + "\"";
  }
  return {};
}

std::string clientePairsQuery(std::string_view text, std::string_view digits, bool phonesOnly) {
  const std::string d = pairsQuery("%" + std::string(digits) + "%");
  if (phonesOnly) return d.empty() ? std::string() : "telefono : " + d;
  const std::string t = pairsQuery("%" + std::string(text) + "%");
  if (t.empty() || d.empty()) return {};
  if (text == digits) return "{texto telefono} : " + t;
  return "texto : " + t + " OR telefono : " + d;
}

}  // namespace zelmora::services

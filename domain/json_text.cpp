/*
 * Guards the reading of JSON text and decides when stored text can be reused as it stands.
 * parseJsonText lets jsonDepth scan the brackets first and calls the library's recursive parser
 * only when the nesting is within the limit. isWrittenJsonObject runs a WrittenForm, a recursive
 * descent whose methods share the cursor i_: each one starts on its first character and, on
 * success, leaves i_ just past what it read. After a false the cursor has no meaning and the whole
 * check ends false.
 */
#include "domain/json_text.h"

#include <array>
#include <cmath>

namespace zelmora::domain {

std::size_t jsonDepth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      // An escaped character is skipped unseen, so the quote in \" does not end the string and the
      // second backslash of a pair does not escape what follows.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > deepest) {
          deepest = depth;
          // Leaving here bounds the scan: with limit 100, a run of 90,000 opening brackets is
          // abandoned at the 101st.
          if (deepest > limit) return limit + 1;
        }
        break;
      case ']':
      case '}':
        // A stray closer must not take the unsigned depth below zero, where it would wrap to a
        // huge value.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

nlohmann::ordered_json parseJsonText(std::string_view text, std::size_t maxDepth) {
  if (jsonDepth(text, maxDepth) > maxDepth) {
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  }
  return nlohmann::ordered_json::parse(text.begin(), text.end(), nullptr,
                                       /*allow_exceptions=*/false);
}

}  // namespace zelmora::domain

namespace zelmora::domain {

std::size_t utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // Read without a bounds check, so i must be below s.size(); later bytes are checked by cont.
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  auto cont = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return k < s.size() && at(k) >= lo && at(k) <= hi;
  };
  // C0 and C1 could only begin overlong forms and 80 to BF are continuation bytes, so these leads
  // fall through to 0.
  if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // E0 80 80 would spell U+0000 in three bytes, hence A0 as the least second byte; ED A0 80
    // would be the surrogate U+D800, hence 9F as the greatest.
    const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
  }
  return 0;
}

namespace {

// One pass over the text, accepting only what the writer itself produces.
class WrittenForm {
 public:
  explicit WrittenForm(std::string_view s) : s_(s) {}

  // The outer object is level 1, the same count jsonDepth uses, so both refuse at one limit; the
  // last test refuses trailing text.
  bool wholeObject() { return at('{') && object(1) && i_ == s_.size(); }

 private:
  // The bound keeps the keys in a fixed array on the stack and the pairwise search for repeats
  // short.
  static constexpr std::size_t kMaxKeys = 32;

  bool at(char c) const { return i_ < s_.size() && s_[i_] == c; }
  bool isDigit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }

  bool value(std::size_t depth) {
    if (i_ >= s_.size()) return false;
    switch (s_[i_]) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  bool object(std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++i_;  // '{'
    if (at('}')) return ++i_, true;
    std::array<std::string_view, kMaxKeys> keys;
    std::size_t count = 0;
    for (;;) {
      const std::size_t start = i_;
      if (!at('"') || !string()) return false;
      const std::string_view key = s_.substr(start, i_ - start);
      // The writer keeps one of two equal keys; escapes are only ever the writer's own
      // here, so equal keys are equal texts.
      if (count == kMaxKeys) return false;
      for (std::size_t k = 0; k < count; ++k) {
        if (keys[k] == key) return false;
      }
      keys[count++] = key;
      if (!at(':')) return false;
      ++i_;
      if (!value(depth)) return false;
      if (at('}')) return ++i_, true;
      if (!at(',')) return false;
      ++i_;
    }
  }

  bool array(std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    ++i_;  // '['
    if (at(']')) return ++i_, true;
    for (;;) {
      if (!value(depth)) return false;
      if (at(']')) return ++i_, true;
      if (!at(',')) return false;
      ++i_;
    }
  }

  bool string() {
    ++i_;  // '"'
    while (i_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') return ++i_, true;
      if (c == '\\') {
        // The writer's short escapes; "\/" and "\u…" come back in another form.
        if (i_ + 1 >= s_.size()) return false;
        switch (s_[i_ + 1]) {
          case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't':
            i_ += 2;
            continue;
          default:
            return false;
        }
      }
      if (c < 0x20) return false;  // not JSON at all: the reader refuses it
      const std::size_t n = utf8SequenceLength(s_, i_);
      if (n == 0) return false;
      i_ += n;
    }
    return false;
  }

  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }

  bool number() {
    const std::size_t start = i_;
    if (at('-')) ++i_;
    const std::size_t digits = i_;
    // A leading 0 stands alone: in 01 the token ends after 0, and the caller then finds 1 where it
    // wants a comma or closer.
    if (at('0')) {
      ++i_;
    } else if (isDigit()) {
      while (isDigit()) ++i_;
    } else {
      return false;
    }
    const std::size_t intDigits = i_ - digits;
    bool isFloat = false;
    if (at('.')) {
      ++i_;
      if (!isDigit()) return false;
      while (isDigit()) ++i_;
      isFloat = true;
    }
    if (at('e') || at('E')) {
      ++i_;
      if (at('+') || at('-')) ++i_;
      if (!isDigit()) return false;
      while (isDigit()) ++i_;
      isFloat = true;
    }
    const std::string_view token = s_.substr(start, i_ - start);
    if (!isFloat) {
      // "-0" is read as the integer 0; past 18 digits the reader may switch to a double.
      return token != "-0" && intDigits <= 18;
    }
    // Read by the library's own reader (exact, whatever the process's locale), then
    // written as its writer writes a double.
    const nlohmann::ordered_json read = nlohmann::ordered_json::parse(token, nullptr, false);
    // 1e400 overflows a double and comes back discarded, so it stops here.
    if (!read.is_number_float()) return false;
    const double x = read.get<double>();
    if (!std::isfinite(x)) return false;
    std::array<char, 64> buf{};
    char* written = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), x);
    // 1.50 is written back as 1.5 and 1e5 as 100000.0, so both tokens are refused.
    return token == std::string_view(buf.data(), static_cast<std::size_t>(written - buf.data()));
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

bool isWrittenJsonObject(std::string_view text) { return WrittenForm(text).wholeObject(); }

}  // namespace zelmora::domain

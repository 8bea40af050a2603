// Base64 and hex: plain encodings, shared by every build (no crypto library).
#include <array>

#include "storage/crypto.h"

namespace zelmora::storage {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string toHex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0f]);
  }
  return out;
}

// Written into a buffer sized once: a whole shop's snapshot is hundreds of MB, and
// appending byte by byte costs several times the work itself in the page's build.
std::string base64Encode(const unsigned char* data, std::size_t size) {
  std::string out((size + 2) / 3 * 4, '=');
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  if (size - i == 1) {
    const unsigned v = data[i] << 16;
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
  } else if (size - i == 2) {
    const unsigned v = (data[i] << 16) | (data[i + 1] << 8);
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
  }
  return out;  // the places left are the padding "=" it was filled with
}

std::string base64Encode(const Bytes& bytes) { return base64Encode(bytes.data(), bytes.size()); }

std::string base64Encode(std::string_view bytes) {
  return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Padding ("=") may only fill the last one or two places of the last group; any other
// character outside the alphabet refuses the whole text.
std::optional<Bytes> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return Bytes{};
  static const std::array<signed char, 256> table = [] {
    std::array<signed char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<signed char>(sextet(static_cast<char>(c)));
    return t;
  }();
  std::size_t padding = 0;
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  Bytes out(text.size() / 4 * 3 - padding);
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  unsigned char* o = out.data();
  const std::size_t lastGroup = text.size() - 4;
  for (std::size_t i = 0; i < lastGroup; i += 4) {
    const int a = table[in[i]], b = table[in[i + 1]], c = table[in[i + 2]], d = table[in[i + 3]];
    if ((a | b | c | d) < 0) return std::nullopt;
    const unsigned v = (a << 18) | (b << 12) | (c << 6) | d;
    *o++ = static_cast<unsigned char>(v >> 16);
    *o++ = static_cast<unsigned char>((v >> 8) & 0xff);
    *o++ = static_cast<unsigned char>(v & 0xff);
  }
  std::array<int, 4> s{};
  for (std::size_t k = 0; k < 4; ++k) {
    s[k] = k < 4 - padding ? table[in[lastGroup + k]] : 0;
    if (s[k] < 0) return std::nullopt;  // "=" inside the data, or outside the alphabet
  }
  const unsigned v = (s[0] << 18) | (s[1] << 12) | (s[2] << 6) | s[3];
  *o++ = static_cast<unsigned char>(v >> 16);
  if (padding < 2) *o++ = static_cast<unsigned char>((v >> 8) & 0xff);
  if (padding < 1) *o++ = static_cast<unsigned char>(v & 0xff);
  return out;
}

}  // namespace zelmora::storage

/*
 * Builds the text parts of a request address. `buildQuery` turns each value into text with
 * `queryText`, drops the pairs that come out empty and passes names and texts through
 * `formEncode`; `pathSegment` works on its own with a slightly different set of plain characters.
 * Both encoders go byte by byte, so one UTF-8 letter can become several escapes.
 */
#include "api/remote/query.h"

#include <cmath>
#include <cstdio>

namespace zelmora::api::remote {
namespace {

const char* kHex = "0123456789ABCDEF";

bool isAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void appendEscaped(std::string& out, unsigned char c) {
  out += '%';
  // The high half byte comes first: 'í' is the bytes C3 AD and gives "%C3%AD". The unsigned
  // parameter keeps both indexes within 0 to 15.
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

std::string formEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (isAlnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      appendEscaped(out, c);
    }
  }
  return out;
}

std::string pathSegment(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      appendEscaped(out, c);
    }
  }
  // "." and ".." would still walk the path once a server normalises it.
  if (out == "." || out == "..") {
    std::string escaped;
    for (unsigned char c : out) appendEscaped(escaped, c);
    return escaped;
  }
  return out;
}

std::string queryText(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) {
    double d = value.get<double>();
    // Whole numbers below 1e15 print without fraction or exponent, so 20.0 gives "20" and 2.5 goes
    // to `dump`.
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%.0f", d);
      return buffer;
    }
    return value.dump();
  }
  return value.dump();
}

std::string buildQuery(const std::vector<std::pair<std::string, Json>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    std::string text = queryText(value);
    if (text.empty()) continue;
    // Skipped pairs leave `out` empty, so "?" goes before the first pair that is kept.
    out += out.empty() ? '?' : '&';
    out += formEncode(name);
    out += '=';
    out += formEncode(text);
  }
  return out;
}

}  // namespace zelmora::api::remote

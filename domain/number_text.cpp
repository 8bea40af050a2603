#include "domain/number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zelmora::domain {

std::string toFixed2(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (x == 0) x = 0;  // -0 prints as 0.00
  // An exact tie at two decimals needs x = m/8 with m odd; printf rounds such ties to
  // even, JS to the larger value, so those are settled here.
  const double eighths = x * 8;
  if (std::fabs(x) < 1e15 && eighths == std::floor(eighths) &&
      std::fmod(std::fabs(eighths), 2) == 1) {
    const double n = std::floor(x * 100) + 1;  // x*100 is exact for these values
    x = n / 100;
  }
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return buf;
}

std::string shortestNumber(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  if (x == 0) return "0";
  char buf[64];
  int precision = 1;
  for (; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, x);
    if (std::strtod(buf, nullptr) == x) break;
  }
  // buf is "[-]d.ddde[+-]XX": split digits and exponent, then lay out as JS does.
  std::string s(buf);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const std::size_t e = s.find('e');
  const int exp = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  const int n = exp + 1;  // position of the decimal point
  std::string out;
  if (k <= n && n <= 21) {
    out = digits + std::string(static_cast<std::size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out = digits.substr(0, static_cast<std::size_t>(n)) + "." +
          digits.substr(static_cast<std::size_t>(n));
  } else if (-6 < n && n <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  } else {
    out = digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += (exp >= 0 ? "e+" : "e-") + std::to_string(std::abs(exp));
  }
  return negative ? "-" + out : out;
}

std::optional<double> parseDecimalText(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  auto digitAt = [&](std::size_t k) { return k < n && t[k] >= '0' && t[k] <= '9'; };
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t mantissaDigits = 0;
  while (digitAt(i)) ++i, ++mantissaDigits;
  if (i < n && t[i] == '.') {
    ++i;
    while (digitAt(i)) ++i, ++mantissaDigits;
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (digitAt(i)) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  // Plain ASCII here, so strtod (C locale: the program never calls setlocale) reads it
  // exactly as JavaScript's Number() does.
  return std::strtod(std::string(t).c_str(), nullptr);
}

}  // namespace zelmora::domain

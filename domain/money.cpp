#include "domain/money.h"

#include <cmath>
#include <cstdio>

namespace zelmora::domain {

double roundMoney(double x) {
  if (!std::isfinite(x)) return 0;
  const double cents = x * 100;
  if (!std::isfinite(cents)) return x;  // so large that it has no cents to round
  // floor + exact remainder gives "halves up" without the 0.49999999999999994 trap of
  // floor(y + 0.5); y - floor(y) is exact for every double.
  const double f = std::floor(cents);
  const double r = (cents - f >= 0.5) ? f + 1 : f;
  const double out = r / 100;
  return out == 0 ? 0.0 : out;  // never "-0.00"
}

std::string formatMoney(double x) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "S/ %.2f", roundMoney(x));
  return buf;
}

}  // namespace zelmora::domain

#include "domain/money.h"

#include <cmath>
#include <cstdio>

namespace zelmora::domain {

double roundMoney(double x) {
  if (!std::isfinite(x)) return 0;
  const double p = x * 100;
  if (!std::isfinite(p) || std::fabs(p) >= 4503599627370496.0) return x;  // no cents left
  // The rounding is decided on the exact value of x·100, not on the rounded product:
  // 2.675 is really 2.67499999999999982..., so it gives 2.67 although 2.675 * 100
  // rounds to 267.5 in double arithmetic. fma gives the product's exact error.
  const double err = std::fma(x, 100.0, -p);  // exact: x·100 = p + err
  const double f = std::floor(p);
  const double t = p - (f + 0.5);            // exact here (|p| < 2^52)
  const double r = (t >= -err) ? f + 1 : f;  // halves go towards +infinity
  const double out = r / 100;
  return out == 0 ? 0.0 : out;  // never "-0.00"
}

std::string formatMoney(double x) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "S/ %.2f", roundMoney(x));
  return buf;
}

}  // namespace zelmora::domain

// Money in soles: a double, rounded to cents before it is compared or stored, shown as
// "S/ 12.50" (point, two decimals, no thousands separator, minus after the prefix).
// Thread-safety: pure functions.
#pragma once

#include <string>

namespace zelmora::domain {

// x·100 rounded to the nearest integer, halves towards +infinity, divided by 100; the
// double is taken as it is, so 2.675 (really 2.67499...) gives 2.67. Non-finite gives 0.
double roundMoney(double x);
// "S/ " + roundMoney(x) with exactly two decimals ("S/ -3.50", "S/ 0.00").
std::string formatMoney(double x);

}  // namespace zelmora::domain

// Money in soles: a double, rounded to cents before it is compared or stored, shown as
// "S/ 12.50" (point, two decimals, no thousands separator, minus after the prefix).
// Thread-safety: pure functions.
#pragma once

#include <string>

namespace zelmora::domain {

// x·100 rounded to the nearest integer, halves towards +infinity, divided by 100. The
// double is taken as the exact value it holds, so 2.675 (really 2.67499...) gives 2.67
// and 10.005 (really 10.00500...07) gives 10.01. Non-finite gives 0.
double roundMoney(double x);
// "S/ " + roundMoney(x) with exactly two decimals ("S/ -3.50", "S/ 0.00").
std::string formatMoney(double x);

}  // namespace zelmora::domain

// Showing a prescription: "OD +1.25 · -0.50 x 90° · Add +2.00 · OI 0.00".
// Thread-safety: pure functions.
#pragma once

#include <string>

#include "domain/records.h"

namespace zelmora::domain {

// Two decimals, "+" when > 0; non-finite counts as 0.
std::string formatDiopter(double x);
bool isRxEyeZero(const RxEye& eye);
// No Rx (nullptr) or both eyes zero. (A record Rx always has both eyes.)
bool isRxEmpty(const Rx* rx);
bool isRxEmpty(const Rx& rx);
// Same over raw JSON: not an object, a missing/non-object eye, or both eyes zero
// (numbers read with toNumber).
bool isRxEmpty(const Json& rx);
std::string formatRxEye(const RxEye& eye);
std::string formatRx(const Rx& rx);

}  // namespace zelmora::domain

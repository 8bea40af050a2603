/*
 * Turns prescriptions into display text and decides whether one counts as empty. formatRx joins
 * two formatRxEye results, which use formatDiopter for each power; the isRxEmpty overloads all end
 * in isRxEyeZero.
 */
#include "domain/rx_format.h"

#include <cmath>

#include "domain/number_text.h"
#include "domain/validation.h"

namespace zelmora::domain {

std::string formatDiopter(double x) {
  // Replaced before formatting, so NaN or infinity never reaches the text.
  if (!std::isfinite(x)) x = 0;
  const std::string fixed = toFixed2(x);
  return x > 0 ? "+" + fixed : fixed;
}

bool isRxEyeZero(const RxEye& e) {
  return e.esfera == 0 && e.cilindro == 0 && e.eje == 0 && e.adicion == 0;
}

bool isRxEmpty(const Rx* rx) {
  return rx == nullptr || (isRxEyeZero(rx->od) && isRxEyeZero(rx->oi));
}
bool isRxEmpty(const Rx& rx) { return isRxEmpty(&rx); }

bool isRxEmpty(const Json& rx) {
  const Json* od = member(rx, "od");
  const Json* oi = member(rx, "oi");
  // One missing eye makes the whole prescription empty, even if the other has values.
  if (!od || !oi || !od->is_object() || !oi->is_object()) return true;
  auto eye = [](const Json& e) {
    return RxEye{toNumber(member(e, "esfera"), 0), toNumber(member(e, "cilindro"), 0),
                 toNumber(member(e, "eje"), 0), toNumber(member(e, "adicion"), 0)};
  };
  return isRxEyeZero(eye(*od)) && isRxEyeZero(eye(*oi));
}

std::string formatRxEye(const RxEye& eye) {
  std::string out = formatDiopter(eye.esfera);
  // The axis is shown only along with a cylinder; an eje without one is left out.
  if (eye.cilindro != 0)
    out += " · " + formatDiopter(eye.cilindro) + " x " + shortestNumber(eye.eje) + "°";
  if (eye.adicion != 0) out += " · Add " + formatDiopter(eye.adicion);
  return out;
}

std::string formatRx(const Rx& rx) {
  return "OD " + formatRxEye(rx.od) + " · OI " + formatRxEye(rx.oi);
}

}  // namespace zelmora::domain

#include "domain/whatsapp.h"

namespace zelmora::domain {

namespace {

constexpr std::string_view kCountryCode = "51";
constexpr std::size_t kMobileDigits = 9;

bool isSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '(' || c == ')'; }

}  // namespace

std::optional<std::string> whatsappNumber(std::string_view phone) {
  std::string digits;
  bool plus = false;
  for (char c : phone) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '+' && digits.empty() && !plus) {
      plus = true;  // only before the first digit: "+51 …"
    } else if (!isSeparator(c) && c != '\t') {
      return std::nullopt;  // letters or signs: not a number one can dial
    }
  }
  // The international prefix dialled from Peru ("0051 …") says the same as "+".
  if (!plus && digits.size() > 2 && digits.compare(0, 2, "00") == 0) {
    digits.erase(0, 2);
    plus = true;
  }
  if (digits.size() == kCountryCode.size() + kMobileDigits && digits.compare(0, 2, kCountryCode) == 0 &&
      digits[2] == '9') {
    return digits;
  }
  // A "+" before nine digits names another country's number, not a local mobile.
  if (!plus && digits.size() == kMobileDigits && digits[0] == '9') return std::string(kCountryCode) + digits;
  return std::nullopt;
}

}  // namespace zelmora::domain

// The number a WhatsApp link (`https://wa.me/<number>`) needs for a patient's phone.
//
// A shop tells a patient that the glasses are ready by WhatsApp, which in Peru lives on
// mobiles: nine digits starting with 9. People write them locally ("987654321"), with
// the country code ("+51 987 654 321", "51987654321", "0051 …"), and with spaces, dashes,
// dots or parentheses between the digits. Anything else — a landline (Lima's seven
// digits, "01" and seven, a province's code and six), a number of another country, a
// text with letters, no phone — gives none, and the screens show no button for it.
// The page carries the same rule (ui/src/domain/whatsapp.ts); both run the cases of
// domain/testdata/whatsapp.json.
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelmora::domain {

// "51" followed by the nine digits of the mobile, or none.
std::optional<std::string> whatsappNumber(std::string_view phone);

}  // namespace zelmora::domain

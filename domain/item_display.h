// How a catalog item is named and summarised in lists, from its plantilla and attributes.
// Thread-safety: pure functions.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::domain {

using Json = nlohmann::ordered_json;

// "" for none (null/discarded) or ""; numbers in shortest decimal form (8.6, 14, -3);
// other values as text, trimmed.
std::string attrText(const Json& value);
// genérico/generico, universal, na, n/a, or a run of hyphens, without regard to case.
bool isGenericWord(std::string_view text);
// "" when blank, generic, or contained (case-insensitively) in the item name.
std::string cleanAttr(const Json& value, std::string_view itemName);
// attrText(modelo) for `montura`; none for other plantillas.
std::optional<std::string> frameModelo(std::string_view plantilla, const Json& attrs);
std::string itemDisplayName(std::string_view plantilla, std::string_view nombre, const Json& attrs);
// The second line under an item's name; `nombre` none leaves the frame model listed.
std::string itemAttrSummary(std::string_view plantilla, const Json& attrs,
                            std::optional<std::string_view> nombre = std::nullopt);

// The number typed into a numeric field: "", "-", ".", "-." and unreadable text keep
// `previous`; a finite number is taken.
double parseNumberInput(std::string_view text, double previous);

}  // namespace zelmora::domain

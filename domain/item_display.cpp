/*
 * Turns an item's plantilla, nombre and JSON attributes into the texts a list shows. Each
 * attribute is looked up by attr and made plain text by attrText; for plantillas other than the
 * frame one, cleanAttr then empties values that are generic or already in the name, and joinFacts
 * drops the empties. A frame's summary depends on itemDisplayName, so that the model is not shown
 * on both lines. parseNumberInput stands apart and serves typed numbers.
 */
#include "domain/item_display.h"

#include <cmath>
#include <vector>

#include "domain/number_text.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"

namespace zelmora::domain {
namespace {

// The result is a reference, so an absent key yields one static null that outlives the call;
// attrText turns it into "".
const Json& attr(const Json& attrs, const char* key) {
  static const Json kNull;
  const Json* v = member(attrs, key);
  return v ? *v : kNull;
}

std::string joinFacts(const std::vector<std::string>& facts) {
  std::string out;
  for (const std::string& f : facts) {
    if (f.empty()) continue;
    if (!out.empty()) out += " · ";
    out += f;
  }
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return unicodeLower(a) == unicodeLower(b);
}

}  // namespace

std::string attrText(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return "";
    case Json::value_t::string:
      return trim(value.get_ref<const std::string&>());
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return shortestNumber(value.get<double>());
    // The replace handler puts U+FFFD for invalid UTF-8, where the default one would throw.
    default:
      // Lists and objects are not attribute values the editor writes; show their JSON.
      return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

bool isGenericWord(std::string_view text) {
  std::string t = asciiLower(trim(text));
  // "É" folds to "é" as the case-insensitive pattern does.
  for (std::size_t p = t.find("\xC3\x89"); p != std::string::npos; p = t.find("\xC3\x89", p))
    t.replace(p, 2, "\xC3\xA9");
  if (t == "generico" || t == "gen\xC3\xA9rico" || t == "universal" || t == "na" || t == "n/a")
    return true;
  // The empty check matters: find_first_not_of also gives npos for "", which would make blank text
  // generic.
  return !t.empty() && t.find_first_not_of('-') == std::string::npos;
}

std::string cleanAttr(const Json& value, std::string_view itemName) {
  const std::string t = attrText(value);
  if (t.empty() || isGenericWord(t)) return "";
  // A plain substring test, not a word test: "UV" is dropped for "Lente uv400". An empty name
  // contains no value, so nothing is dropped here.
  if (unicodeLower(itemName).find(unicodeLower(t)) != std::string::npos) return "";
  return t;
}

std::optional<std::string> frameModelo(std::string_view plantilla, const Json& attrs) {
  if (!isMontura(plantilla)) return std::nullopt;
  return attrText(attr(attrs, "modelo"));
}

std::string itemDisplayName(std::string_view plantilla, std::string_view nombre,
                            const Json& attrs) {
  if (!isMontura(plantilla)) return std::string(nombre);
  const std::string modelo = attrText(attr(attrs, "modelo"));
  const std::string legacy =
      joinWords(joinWords(attrText(attr(attrs, "marca")), modelo), attrText(attr(attrs, "color")));
  const std::string name = trim(nombre);
  // A nombre that merely repeats marca, modelo and color is shown as modelo alone; any other
  // nonblank nombre wins over modelo.
  if (!modelo.empty() && !legacy.empty() && sameIgnoringCase(name, legacy)) return modelo;
  return name.empty() ? modelo : name;
}

std::string itemAttrSummary(std::string_view plantilla, const Json& attrs,
                            std::optional<std::string_view> nombre) {
  const std::string name = nombre ? std::string(*nombre) : std::string();
  if (plantilla == kPlantillaMontura) {
    std::string modelo = attrText(attr(attrs, "modelo"));
    // With a blank nombre the display name falls back to modelo, so modelo is cleared here and
    // joinFacts leaves no gap.
    if (nombre && sameIgnoringCase(modelo, itemDisplayName(plantilla, *nombre, attrs)))
      modelo.clear();
    return joinFacts({attrText(attr(attrs, "marca")), modelo, attrText(attr(attrs, "linea")),
                      attrText(attr(attrs, "material")), attrText(attr(attrs, "color")),
                      attrText(attr(attrs, "calibre"))});
  }
  if (plantilla == kPlantillaLenteStock)
    return joinFacts(
        {cleanAttr(attr(attrs, "material"), name), cleanAttr(attr(attrs, "tratamiento"), name)});
  if (plantilla == kPlantillaContacto) {
    const std::string bc = cleanAttr(attr(attrs, "bc"), name);
    const std::string dia = cleanAttr(attr(attrs, "dia"), name);
    return joinFacts({cleanAttr(attr(attrs, "marca"), name), cleanAttr(attr(attrs, "modelo"), name),
                      bc.empty() ? "" : "BC " + bc, dia.empty() ? "" : "DIA " + dia,
                      cleanAttr(attr(attrs, "pwr"), name)});
  }
  if (plantilla == kPlantillaGenerico)
    return joinFacts({cleanAttr(attr(attrs, "marca"), name), cleanAttr(attr(attrs, "modelo"), name),
                      cleanAttr(attr(attrs, "notas"), name)});
  return "";
}

double parseNumberInput(std::string_view text, double previous) {
  const std::string t = trim(text);
  // These are stages of typing a number such as "-.5", so the old value stands until a digit
  // arrives.
  if (t.empty() || t == "-" || t == "." || t == "-.") return previous;
  const auto n = parseDecimalText(t);
  return (n && std::isfinite(*n)) ? *n : previous;
}

}  // namespace zelmora::domain

// The shop's shared vocabulary: plantillas (attribute templates), item kinds, payment
// media, movement types, lab-order states, the fixed option lists and the five default
// categories. Constant data and pure functions only; no I/O, nothing here fails.
//
// Every list is in its canonical order (the order the screens offer the choices).
// Values are compared exactly (case included): "Efectivo" is a label, not a medium.
// Thread-safety: everything is immutable; safe from any thread.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::domain {

using Json = nlohmann::ordered_json;

// A value of an enumeration with the text shown for it.
struct Labelled {
  const char* value;
  const char* label;
};

// ---- Plantillas (the `plantilla` column of `categories`) ----
inline constexpr const char* kPlantillaMontura = "montura";
inline constexpr const char* kPlantillaLenteStock = "lente_stock";
inline constexpr const char* kPlantillaContacto = "contacto";
inline constexpr const char* kPlantillaGenerico = "generico";
inline constexpr const char* kDefaultPlantilla = kPlantillaGenerico;  // of a new category

// Plantillas with the description of the category editor, in editor order.
const std::vector<Labelled>& plantillas();
// Plantillas whose items count as the frame of a sale (exactly `montura`).
const std::vector<std::string>& framePlantillas();
bool isMontura(std::string_view plantilla);
// True for the four plantilla values.
bool isPlantilla(std::string_view value);

// Attribute labels; a key without a label is shown by its key.
std::string attrLabel(std::string_view key);

// A new attribute object of the plantilla's template (keys, order, initial values);
// an unknown plantilla gets the `generico` template.
Json attrTemplate(std::string_view plantilla);
// The template of the plantilla where each template key present in `attrs` takes the
// given value (any value counts: null, "", 0); other keys of `attrs` are dropped.
// `attrs` that is not an object (null: "none") gives the bare template.
Json shapeAttrs(std::string_view plantilla, const Json& attrs = Json());

// ---- Item kinds (the `tipo` column of `items`, derived from the plantilla) ----
inline constexpr const char* kTipoMontura = "montura";
inline constexpr const char* kTipoLenteStock = "lente_stock";
inline constexpr const char* kTipoContacto = "contacto";
inline constexpr const char* kTipoAccesorio = "accesorio";
const std::vector<std::string>& itemTipos();
// `accesorio` for none (pass std::nullopt or ""), "" or `generico`; otherwise the
// plantilla itself.
std::string plantillaToTipo(std::optional<std::string_view> plantilla);

// ---- Item search sort ----
inline constexpr const char* kSortRecentStock = "recent_stock";
bool isRecentStockSort(std::string_view sort);

// ---- Option lists (frames: offered only; lens details: validated) ----
const std::vector<std::string>& frameLineas();      // "Oftálmica", ...
const std::vector<std::string>& frameMateriales();  // "Metal aro completo", ...
const std::vector<std::string>& lensTiposFoco();    // "Bifocal invisible", ...
const std::vector<std::string>& lensMateriales();   // "Resinas", ...

// ---- Default categories ----
struct DefaultCategory {
  const char* id;
  const char* nombre;
  const char* codigo;
  const char* plantilla;
};
const std::vector<DefaultCategory>& defaultCategories();
// True for the five default codes, exactly (a suffix makes it not default).
bool isDefaultCategoryCode(std::string_view codigo);

// ---- Payment media (`MedioCobro`) ----
inline constexpr const char* kMedioEfectivo = "efectivo";
const std::vector<Labelled>& mediosCobro();
bool isMedio(std::string_view value);
bool isMedio(const Json& value);  // false for anything that is not one of the five strings
inline bool isMedio(const std::string& value) { return isMedio(std::string_view(value)); }
inline bool isMedio(const char* value) { return isMedio(std::string_view(value)); }
// Label of a medium, or the value itself when it is not one.
std::string medioLabel(std::string_view medio);

// ---- Movement types (`MovementTipo`) ----
inline constexpr const char* kMovIngreso = "ingreso";
inline constexpr const char* kMovSalidaVenta = "salida_venta";
inline constexpr const char* kMovSalidaOtra = "salida_otra";
inline constexpr const char* kMovAjuste = "ajuste";
inline constexpr const char* kMovMerma = "merma";
const std::vector<Labelled>& movementTipos();
bool isMovementTipo(std::string_view value);
std::string movementTipoLabel(std::string_view tipo);

// ---- Lab-order states (`EncargoStatus`) ----
inline constexpr const char* kEncargoEnviado = "enviado";  // state of a new order
inline constexpr const char* kEncargoRecibido = "recibido";
inline constexpr const char* kEncargoListo = "listo";
inline constexpr const char* kEncargoEntregado = "entregado";
const std::vector<std::string>& encargoStatuses();
bool isEncargoStatus(std::string_view value);
// The one-step successor; none for `entregado` and for unknown values.
std::optional<std::string> nextEncargoStatus(std::string_view status);
// The state before `status` (none for `enviado` or an unknown state).
std::optional<std::string> previousEncargoStatus(std::string_view status);

}  // namespace zelmora::domain

// Constant tables of the shop's vocabulary. Function-local statics so the tables are
// built on first use and never depend on the order of static initialisation.
#include "domain/vocabulary.h"

#include <algorithm>

namespace zelmora::domain {
namespace {

// The comparison is exact and scans the whole list, so case, accents and spaces must match; an
// empty list gives false.
bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}
// Since `value` is a string_view, == compares characters. Comparing two `const char*` directly
// would compare addresses.
bool containsValue(const std::vector<Labelled>& list, std::string_view value) {
  for (const Labelled& x : list)
    if (value == x.value) return true;
  return false;
}
// The first matching entry wins. Without a match the value itself is returned as an owned copy, so
// a caller has text to show for an unknown value and never receives a view into its own argument.
std::string labelOf(const std::vector<Labelled>& list, std::string_view value) {
  for (const Labelled& x : list)
    if (value == x.value) return x.label;
  return std::string(value);
}

}  // namespace

// isPlantilla searches this table, so a new plantilla must be added here as well as in
// attrTemplate; otherwise it would have a template but not count as valid.
const std::vector<Labelled>& plantillas() {
  static const std::vector<Labelled> list = {
      {kPlantillaMontura, "Montura (marca, modelo, línea, material, color, calibre)"},
      {kPlantillaLenteStock, "Lente (material, tratamiento)"},
      {kPlantillaContacto, "Contacto (BC, DIA, lote, vencimiento)"},
      {kPlantillaGenerico, "Genérico (marca, modelo, notas)"},
  };
  return list;
}

// isMontura compares with the constant and does not read this list, so a second frame plantilla
// would have to be added in both places.
const std::vector<std::string>& framePlantillas() {
  static const std::vector<std::string> list = {kPlantillaMontura};
  return list;
}

bool isMontura(std::string_view plantilla) { return plantilla == kPlantillaMontura; }
bool isPlantilla(std::string_view value) { return containsValue(plantillas(), value); }

// The table covers the keys of all four templates in attrTemplate. A key added to a template needs
// an entry here, or labelOf shows the raw key.
std::string attrLabel(std::string_view key) {
  static const std::vector<Labelled> labels = {
      {"marca", "Marca"},
      {"modelo", "Modelo"},
      {"color", "Color"},
      {"calibre", "Calibre"},
      {"linea", "Línea"},
      {"notas", "Notas"},
      {"material", "Material"},
      {"tratamiento", "Tratamiento"},
      {"bc", "BC"},
      {"dia", "DIA"},
      {"pwr", "PWR"},
      {"lote", "Lote"},
      {"vencimiento", "Vencimiento"},
  };
  return labelOf(labels, key);
}

Json attrTemplate(std::string_view plantilla) {
  // Json is the ordered variant, so the order of the assignments below becomes the key order of
  // the result. Moving a line changes the order in which the fields appear.
  Json t = Json::object();
  if (plantilla == kPlantillaMontura) {
    // Key order is the editor's order, which differs from the description's order.
    for (const char* k : {"marca", "modelo", "color", "calibre", "linea", "material"}) t[k] = "";
  } else if (plantilla == kPlantillaLenteStock) {
    t["material"] = "CR39";
    t["tratamiento"] = "AR";
  } else if (plantilla == kPlantillaContacto) {
    t["marca"] = "";
    t["modelo"] = "";
    // The measurements start as JSON numbers while the other fields start as strings, so code
    // reading a fresh template meets both types.
    t["bc"] = 8.6;
    t["dia"] = 14;
    t["pwr"] = 0;
    t["lote"] = "";
    t["vencimiento"] = "";
  } else {
    // This branch serves `generico` and every unmatched value, the empty string included, so the
    // function always returns a filled object.
    for (const char* k : {"marca", "modelo", "notas"}) t[k] = "";
  }
  return t;
}

Json shapeAttrs(std::string_view plantilla, const Json& attrs) {
  Json shaped = attrTemplate(plantilla);
  if (!attrs.is_object()) return shaped;
  // Walking the template instead of `attrs` fixes both the set of keys and their order. For
  // `generico`, {"color":"rojo","marca":"X"} becomes {"marca":"X","modelo":"","notas":""}: color
  // is dropped and the missing keys keep their initial values. The type of a given value is not
  // checked against the template's.
  for (auto it = shaped.begin(); it != shaped.end(); ++it) {
    auto given = attrs.find(it.key());
    if (given != attrs.end()) it.value() = *given;
  }
  return shaped;
}

const std::vector<std::string>& itemTipos() {
  static const std::vector<std::string> list = {kTipoMontura, kTipoLenteStock, kTipoContacto,
                                                kTipoAccesorio};
  return list;
}

std::string plantillaToTipo(std::optional<std::string_view> plantilla) {
  // The nullopt test has to come first, because the other two dereference the optional.
  if (!plantilla || plantilla->empty() || *plantilla == kPlantillaGenerico) return kTipoAccesorio;
  // The kinds reuse the text of the plantillas, so "lente_stock" maps to itself. An unknown
  // plantilla also passes through unchanged, so the result is in itemTipos only when the input is
  // a valid plantilla.
  return std::string(*plantilla);
}

bool isRecentStockSort(std::string_view sort) { return sort == kSortRecentStock; }

const std::vector<std::string>& frameLineas() {
  static const std::vector<std::string> list = {"Oftálmica", "Solar", "Sobrelente", "Deportiva"};
  return list;
}
const std::vector<std::string>& frameMateriales() {
  static const std::vector<std::string> list = {"Metal aro completo",   "Metal semi al aire",
                                                "Metal al aire",        "Acetato",
                                                "Acetato semi al aire", "Metal titanio"};
  return list;
}
const std::vector<std::string>& lensTiposFoco() {
  static const std::vector<std::string> list = {"Bifocal invisible",
                                                "Bifocal flat top",
                                                "Multifocal gama media",
                                                "Multifocal gama avanzada",
                                                "Multifocal estándar",
                                                "Multifocal personalizado",
                                                "Monofocal"};
  return list;
}
const std::vector<std::string>& lensMateriales() {
  static const std::vector<std::string> list = {"Resinas", "Cristales", "Policarbonato", "Futurex"};
  return list;
}

const std::vector<DefaultCategory>& defaultCategories() {
  // Two entries share `generico`, so a plantilla does not identify a category; `codigo` does. The
  // two can also differ within an entry: "lente" is a default code, "lente_stock" is not.
  static const std::vector<DefaultCategory> list = {
      {"cat-montura", "Montura", "montura", kPlantillaMontura},
      {"cat-lente", "Lente", "lente", kPlantillaLenteStock},
      {"cat-contacto", "Lente de contacto", "contacto", kPlantillaContacto},
      {"cat-accesorio", "Accesorio", "accesorio", kPlantillaGenerico},
      {"cat-funda", "Funda", "funda", kPlantillaGenerico},
  };
  return list;
}

bool isDefaultCategoryCode(std::string_view codigo) {
  for (const DefaultCategory& c : defaultCategories())
    if (codigo == c.codigo) return true;
  return false;
}

const std::vector<Labelled>& mediosCobro() {
  static const std::vector<Labelled> list = {
      {kMedioEfectivo, "Efectivo"},
      {"yape", "Yape"},
      {"plin", "Plin"},
      {"tarjeta_debito", "Tarjeta de débito"},
      {"tarjeta_credito", "Tarjeta de crédito"},
  };
  return list;
}
bool isMedio(std::string_view value) { return containsValue(mediosCobro(), value); }
bool isMedio(const Json& value) {
  // The type test must come before get_ref, which throws on a value that is not a string. The
  // explicit string_view selects the text overload.
  return value.is_string() && isMedio(std::string_view(value.get_ref<const std::string&>()));
}
std::string medioLabel(std::string_view medio) { return labelOf(mediosCobro(), medio); }

const std::vector<Labelled>& movementTipos() {
  static const std::vector<Labelled> list = {
      {kMovIngreso, "Ingreso"},
      {kMovSalidaVenta, "Salida venta"},
      {kMovSalidaOtra, "Salida otra"},
      {kMovAjuste, "Ajuste"},
      {kMovMerma, "Merma"},
  };
  return list;
}
bool isMovementTipo(std::string_view value) { return containsValue(movementTipos(), value); }
std::string movementTipoLabel(std::string_view tipo) { return labelOf(movementTipos(), tipo); }

const std::vector<std::string>& encargoStatuses() {
  // The order is the workflow itself: previousEncargoStatus and nextEncargoStatus move by one
  // index in this list. Inserting or moving a state changes the neighbours of those around it.
  static const std::vector<std::string> list = {kEncargoEnviado, kEncargoRecibido, kEncargoListo,
                                                kEncargoEntregado};
  return list;
}
bool isEncargoStatus(std::string_view value) { return contains(encargoStatuses(), value); }

std::optional<std::string> previousEncargoStatus(std::string_view status) {
  const auto& list = encargoStatuses();
  // Starting at 1 leaves out the first state, which has no predecessor, and keeps `i - 1` in
  // range. "listo" matches at 2 and gives "recibido".
  for (std::size_t i = 1; i < list.size(); ++i)
    if (status == list[i]) return list[i - 1];
  return std::nullopt;
}

std::optional<std::string> nextEncargoStatus(std::string_view status) {
  const auto& list = encargoStatuses();
  // The bound leaves out the last state, so `i + 1` is always a valid index. "listo" matches at 2
  // and gives "entregado"; "entregado" is never compared and ends as nullopt.
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    if (status == list[i]) return list[i + 1];
  return std::nullopt;
}

}  // namespace zelmora::domain

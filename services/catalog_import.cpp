/*
 * Turns the text of a supplier's CSV into a plan held in memory, then either describes that plan
 * as JSON or writes it to the database. The reading is done by plan: it maps headers to columns,
 * loads the active categories, brands and items, and checks the rows against them, collecting the
 * errors it finds in the plan. Both previewJson and applyCatalogImport consume the result. An
 * error of the file stops the whole import, while an error of a row only leaves that row out. The
 * two operations at the end check the caller's rights before the text is parsed.
 */
#include "services/catalog_import.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "domain/csv.h"
#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/money.h"
#include "domain/records.h"
#include "domain/text.h"
#include "domain/vocabulary.h"
#include "services/access.h"

namespace zelmora::services {
namespace {

// Rows between two progress calls. The last row is reported too, so a file of 1,200 rows reports
// 500, 1000 and 1200.
constexpr int kProgressEvery = 500;

// Attr stands for all the template attributes together; which attribute a column holds is told by
// Column::attrKey.
enum class Field { Codigo, Nombre, Categoria, Marca, Precio, PrecioCompra, Minimo, Attr };

struct Column {
  // Zero-based position in a record's fields, counted over the whole header, so ignored columns
  // still take up a number.
  int index = 0;
  std::string header;
  Field field = Field::Attr;
  std::string attrKey;  // Field::Attr
};

// The keys are in the form slugify gives a header, with underscores between words, because plan
// looks them up with the slug and not with the header text. Several spellings lead to one Field,
// and plan keeps only the first column for each.
const std::map<std::string, Field>& fieldAliases() {
  static const std::map<std::string, Field> aliases = {
      {"codigo", Field::Codigo},
      {"cod", Field::Codigo},
      {"sku", Field::Codigo},
      {"ref", Field::Codigo},
      {"referencia", Field::Codigo},
      {"nombre", Field::Nombre},
      {"descripcion", Field::Nombre},
      {"articulo", Field::Nombre},
      {"producto", Field::Nombre},
      {"categoria", Field::Categoria},
      {"marca", Field::Marca},
      {"precio", Field::Precio},
      {"precio_de_venta", Field::Precio},
      {"precio_venta", Field::Precio},
      {"pvp", Field::Precio},
      {"precio_de_compra", Field::PrecioCompra},
      {"precio_compra", Field::PrecioCompra},
      {"costo", Field::PrecioCompra},
      {"coste", Field::PrecioCompra},
      {"minimo", Field::Minimo},
      {"stock_minimo", Field::Minimo},
      {"stock_min", Field::Minimo},
  };
  return aliases;
}

// Gives the one name the preview reports for a field whatever alias the file used: a column headed
// "pvp" is shown as "precio".
const char* fieldName(Field f) {
  switch (f) {
    case Field::Codigo:
      return "codigo";
    case Field::Nombre:
      return "nombre";
    case Field::Categoria:
      return "categoria";
    case Field::Marca:
      return "marca";
    case Field::Precio:
      return "precio";
    case Field::PrecioCompra:
      return "precio_compra";
    case Field::Minimo:
      return "stock_minimo";
    case Field::Attr:
      return "atributo";
  }
  return "";
}

// Every attribute key of every template, except the brand (a column of its own).
std::set<std::string> attributeKeys() {
  // The union over the templates lets a header be recognised before the category of any row is
  // known. Whether the attribute applies to a given row is decided later in plan, against the
  // template of that row's category.
  std::set<std::string> keys;
  for (const auto& p : domain::plantillas()) {
    const Json tmpl = domain::attrTemplate(p.value);
    for (auto it = tmpl.begin(); it != tmpl.end(); ++it) {
      if (it.key() != "marca") keys.insert(it.key());
    }
  }
  return keys;
}

std::string guillemets(const std::string& v) { return "«" + v + "»"; }

// "12.50", "12,50", "S/ 1,234.50", "1.234,50"; none when blank; nan when unreadable.
std::optional<double> parseAmount(std::string text) {
  std::string s;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The longer prefix has to be tried first. If "S/" matched in "S/.12.50", the dot after it
    // would stay and the rest, ".12.50", would not read as a number.
    if (text.compare(i, 3, "S/.") == 0) {
      i += 2;
      continue;
    }
    if (text.compare(i, 2, "S/") == 0) {
      i += 1;
      continue;
    }
    s += text[i];
  }
  s = domain::removeWhitespace(s);
  // Text that held only the currency sign or spaces ends here too. The callers pass cells that are
  // not blank, so they treat this result as an invalid value.
  if (s.empty()) return std::nullopt;
  const auto lastComma = s.rfind(',');
  const auto lastDot = s.rfind('.');
  if (lastComma != std::string::npos && lastDot != std::string::npos) {
    // With both marks present, the one further right is the decimal mark and the other only groups
    // digits: in "1.234,50" the comma is last, so the dot is dropped and the result is "1234.50".
    const char decimal = lastComma > lastDot ? ',' : '.';
    std::string cleaned;
    for (char c : s) {
      if (c == decimal)
        cleaned += '.';
      else if (c != ',' && c != '.')
        cleaned += c;
    }
    s = cleaned;
  } else if (lastComma != std::string::npos) {
    // One comma followed by exactly three digits groups thousands ("1,234"); any other
    // comma is the decimal mark ("12,5").
    const bool single = s.find(',') == lastComma;
    // Three cases follow from this: "1,234" loses its comma and gives 1234, "12,5" turns it into a
    // dot and gives 12.5, and "1,234,567" has several commas, which are all dropped to give
    // 1234567.
    const bool thousands = single && s.size() - lastComma - 1 == 3;
    std::string cleaned;
    for (char c : s) {
      if (c == ',') {
        if (!thousands && single) cleaned += '.';
      } else {
        cleaned += c;
      }
    }
    s = cleaned;
  }
  // strtod also accepts exponents, hexadecimal and words such as "inf" or "nan"; this filter turns
  // them away before it sees them.
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-')) return std::nan("");
  }
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it can't use, so "1.2.3" or "5-3" leaves text unread and
  // is refused. A number too large for a double comes back infinite and is refused as well.
  if (end != s.c_str() + s.size() || !std::isfinite(value)) return std::nan("");
  return value;
}

struct CategoryRef {
  std::string id, nombre, plantilla;
};

// What one record of the file would do. The row is valid exactly when errores is empty, and then
// nombre is filled and categoria is set. A row with errors keeps the values that could be read,
// for the preview to show.
struct PlannedRow {
  int fila = 0;
  std::vector<std::string> errores;
  std::string codigo, nombre, marca;
  std::optional<CategoryRef> categoria;  // a copy: the plan outlives the catalog lists it read
  std::string categoriaText;
  // Stays 0 when the price is missing or invalid; errores tells that apart from a real price of 0,
  // which is accepted.
  double precio = 0;
  // Empty means the file gave no value, which is not the same as 0: an update then keeps the
  // stored price.
  std::optional<double> precioCompra;
  std::optional<std::int64_t> minimo;
  Json attrs = Json::object();  // the attribute values the file gives
  // Empty means the row creates an item.
  std::string existingId;       // the item a matching code updates
  Json existingAttrs;
};

// When fileErrors is not empty, rows is empty and total is 0, because plan returns before it reads
// any row.
struct Plan {
  std::vector<std::string> fileErrors;
  std::vector<Column> columns;
  std::vector<std::string> ignored;
  std::vector<PlannedRow> rows;
  // Set by a readable purchase price in any row, even one left out for another error. A purchase
  // price column whose cells are all blank does not set it, so such a file needs no extra right.
  bool hasPurchasePrices = false;
  int total = 0;
};

// Folds three cases into "not given": the file lacks the column, the record is shorter than the
// header, or the cell is blank once trimmed. The null test has to come first, since optional
// columns arrive here as null pointers.
std::optional<std::string> cell(const std::vector<std::string>& fields, const Column* c) {
  if (c == nullptr || c->index >= static_cast<int>(fields.size())) return std::nullopt;
  std::string v = domain::trim(fields[c->index]);
  if (v.empty()) return std::nullopt;
  return v;
}

// Reads the database but never writes to it. The order matters: the header is settled before the
// catalog is loaded, and the catalog before the rows, which are checked against maps in memory
// instead of with a query per row.
Plan plan(Local& local, const std::string& texto, const ImportProgress& progress) {
  Plan p;
  const std::string text = domain::csvTextToUtf8(texto);
  const auto records = domain::parseCsv(text, domain::detectCsvSeparator(text));
  if (records.empty()) {
    p.fileErrors.push_back(kArchivoVacio);
    return p;
  }
  // The header is not counted, so exactly kMaxImportRows rows of data still pass.
  if (static_cast<int>(records.size()) - 1 > kMaxImportRows) {
    p.fileErrors.push_back("El archivo tiene más de " + std::to_string(kMaxImportRows) +
                           " filas; divídalo en partes más pequeñas");
    return p;
  }

  // Columns, by header.
  const auto attrKeys = attributeKeys();
  std::map<Field, const Column*> byField;
  const auto& header = records.front().fields;
  p.columns.reserve(header.size());
  for (int i = 0; i < static_cast<int>(header.size()); ++i) {
    const std::string label = domain::trim(header[i]);
    const std::string key = domain::slugify(label);
    // Aliases are tried before attribute keys, so a header found in both is taken as the fixed
    // field. A header that matches neither is reported as ignored, unless it is blank.
    Column c{i, label, Field::Attr, ""};
    const auto alias = fieldAliases().find(key);
    if (alias != fieldAliases().end()) {
      c.field = alias->second;
    } else if (attrKeys.count(key) > 0) {
      c.attrKey = key;
    } else {
      if (!label.empty()) p.ignored.push_back(label);
      continue;
    }
    // Two columns clash when they have the same field and the same attribute key; attrKey is empty
    // for the fixed fields. With "codigo" and "sku" in one file, the first is used and the second
    // is listed as ignored.
    bool repeated = false;
    for (const auto& other : p.columns) {
      if (other.field == c.field && other.attrKey == c.attrKey) repeated = true;
    }
    if (repeated) {
      p.ignored.push_back(label);
      continue;
    }
    p.columns.push_back(c);
  }
  // The pointers are taken only once the list of columns is complete, so that they refer to its
  // final elements.
  for (const auto& c : p.columns) {
    if (c.field != Field::Attr) byField[c.field] = &c;
  }
  const std::pair<Field, const char*> required[] = {
      {Field::Nombre, "Nombre"}, {Field::Categoria, "Categoría"}, {Field::Precio, "Precio"}};
  for (const auto& [field, label] : required) {
    if (byField.count(field) == 0)
      p.fileErrors.push_back(std::string("Falta la columna ") + guillemets(label));
  }
  // All the missing columns are collected before returning, so the preview can name them together.
  if (!p.fileErrors.empty()) return p;
  auto col = [&byField](Field f) -> const Column* {
    auto it = byField.find(f);
    return it == byField.end() ? nullptr : it->second;
  };

  // What the catalog holds now.
  std::vector<CategoryRef> categories;
  for (const auto& r :
       local.db.select("SELECT id, nombre, codigo, plantilla FROM categories WHERE activo = 1")) {
    categories.push_back(CategoryRef{r["id"].get<std::string>(), r["nombre"].get<std::string>(),
                                     r["plantilla"].get<std::string>()});
  }
  // These maps point into categories, which must not grow from here on. If two categories share a
  // folded name, emplace keeps the first.
  std::map<std::string, const CategoryRef*> categoryByName, categoryByCode;
  {
    const Json codes = local.db.select("SELECT id, codigo FROM categories WHERE activo = 1");
    for (std::size_t i = 0; i < categories.size(); ++i) {
      categoryByName.emplace(domain::asciiLower(domain::trim(categories[i].nombre)),
                             &categories[i]);
      for (const auto& r : codes) {
        if (r["id"] == categories[i].id)
          categoryByCode.emplace(r["codigo"].get<std::string>(), &categories[i]);
      }
    }
  }
  std::map<std::string, std::string> brandByKey;  // folded name -> stored spelling
  // The order decides which spelling wins when two active brands differ only in case or outer
  // spaces: emplace keeps the first, which is the oldest.
  for (const auto& r :
       local.db.select("SELECT nombre FROM marcas WHERE activo = 1 ORDER BY created_at, id")) {
    const std::string name = r["nombre"].get<std::string>();
    brandByKey.emplace(domain::asciiLower(domain::trim(name)), name);
  }
  // A list per code, because several active items may share one; a row with such a code is
  // refused, as there is no telling which item it means.
  std::map<std::string, std::vector<std::pair<std::string, Json>>> itemsByCode;
  for (const auto& r : local.db.select(
           "SELECT id, codigo, attrs FROM items WHERE activo = 1 AND codigo IS NOT NULL")) {
    // The last argument makes a parse failure return a discarded value instead of throwing. That
    // value is not an object, so the item counts as having no attributes.
    Json attrs = Json::parse(r["attrs"].get<std::string>(), nullptr, false);
    itemsByCode[r["codigo"].get<std::string>()].emplace_back(
        r["id"].get<std::string>(), attrs.is_object() ? attrs : Json::object());
  }

  // Remembers the file row that first used each code. A row claims its code even when it has other
  // errors.
  std::map<std::string, int> codeRow;
  p.total = static_cast<int>(records.size()) - 1;
  p.rows.reserve(records.size());
  for (std::size_t n = 1; n < records.size(); ++n) {
    const auto& rec = records[n];
    PlannedRow row;
    row.fila = rec.row;
    // Blank fields past the header are harmless, as trailing separators produce them. Text there
    // suggests a split value: under four headers, "M-1,Uno,Montura,12,50" has five fields, and its
    // price would be read as 12.
    for (std::size_t extra = header.size(); extra < rec.fields.size(); ++extra) {
      if (!domain::trim(rec.fields[extra]).empty()) {
        row.errores.push_back("La fila tiene más campos que el encabezado");
        break;
      }
    }
    row.nombre = cell(rec.fields, col(Field::Nombre)).value_or("");
    if (row.nombre.empty()) row.errores.push_back("Falta el nombre");

    row.categoriaText = cell(rec.fields, col(Field::Categoria)).value_or("");
    if (row.categoriaText.empty()) {
      row.errores.push_back("Falta la categoría");
    } else {
      // The name is tried first, then the code as typed in lower case, then the slug of the text.
      // A category whose name equals another one's code therefore wins.
      auto byName = categoryByName.find(domain::asciiLower(row.categoriaText));
      if (byName != categoryByName.end()) {
        row.categoria = *byName->second;
      } else {
        auto byCode = categoryByCode.find(domain::asciiLower(row.categoriaText));
        if (byCode == categoryByCode.end())
          byCode = categoryByCode.find(domain::slugify(row.categoriaText));
        if (byCode != categoryByCode.end()) row.categoria = *byCode->second;
      }
      if (!row.categoria) {
        row.errores.push_back("La categoría " + guillemets(row.categoriaText) + " no existe");
      }
    }

    const auto precioText = cell(rec.fields, col(Field::Precio));
    if (!precioText) {
      row.errores.push_back("Falta el precio");
    } else {
      const auto v = parseAmount(*precioText);
      if (!v || std::isnan(*v) || *v < 0) {
        row.errores.push_back("Precio inválido: " + guillemets(*precioText));
      } else {
        row.precio = domain::roundMoney(*v);
      }
    }
    if (const auto t = cell(rec.fields, col(Field::PrecioCompra))) {
      const auto v = parseAmount(*t);
      if (!v || std::isnan(*v) || *v < 0) {
        row.errores.push_back("Precio de compra inválido: " + guillemets(*t));
      } else {
        row.precioCompra = domain::roundMoney(*v);
        p.hasPurchasePrices = true;
      }
    }
    if (const auto t = cell(rec.fields, col(Field::Minimo))) {
      const auto v = parseAmount(*t);
      // Only whole numbers from 0 to 1e9 pass, so the cast to an integer below loses nothing: "2"
      // gives 2, while "1.5" is refused because its truncated value differs.
      if (!v || std::isnan(*v) || *v < 0 || std::trunc(*v) != *v || *v > 1e9) {
        row.errores.push_back("Mínimo inválido: " + guillemets(*t));
      } else {
        row.minimo = static_cast<std::int64_t>(*v);
      }
    }

    if (const auto t = cell(rec.fields, col(Field::Codigo))) {
      row.codigo = *t;
      const auto seen = codeRow.find(row.codigo);
      if (seen != codeRow.end()) {
        row.errores.push_back("Código " + guillemets(row.codigo) +
                              " repetido: también en la fila " + std::to_string(seen->second));
      } else {
        codeRow.emplace(row.codigo, row.fila);
      }
      // The lookup is by the exact trimmed code; unlike categories and brands, case counts here.
      const auto existing = itemsByCode.find(row.codigo);
      if (existing != itemsByCode.end()) {
        if (existing->second.size() > 1) {
          row.errores.push_back("Hay " + std::to_string(existing->second.size()) +
                                " artículos con el código " + guillemets(row.codigo));
        } else {
          row.existingId = existing->second.front().first;
          row.existingAttrs = existing->second.front().second;
        }
      }
    }

    // Attributes of the category's template; numbers where the template holds a number.
    const Json tmpl =
        domain::attrTemplate(row.categoria ? row.categoria->plantilla : domain::kPlantillaGenerico);
    for (const auto& c : p.columns) {
      if (c.field != Field::Attr) continue;
      const auto v = cell(rec.fields, &c);
      // A value for an attribute that this row's template lacks is skipped without an error, since
      // one file may mix categories with different attributes.
      if (!v || !tmpl.contains(c.attrKey)) continue;
      if (tmpl[c.attrKey].is_number()) {
        const auto number = parseAmount(*v);
        // Negative numbers are accepted here, unlike in prices and minimums.
        if (!number || std::isnan(*number)) {
          row.errores.push_back(domain::attrLabel(c.attrKey) + " inválido: " + guillemets(*v));
          continue;
        }
        row.attrs[c.attrKey] = domain::jsonNumber(*number);
      } else {
        row.attrs[c.attrKey] = *v;
      }
    }
    // When the template has no brand, the cell is ignored and row.marca stays empty, so no brand
    // is created on behalf of that row.
    if (const auto t = cell(rec.fields, col(Field::Marca)); t && tmpl.contains("marca")) {
      const std::string key = domain::asciiLower(*t);
      auto known = brandByKey.find(key);
      // A brand the catalog lacks is spelled as the first row that names it.
      if (known == brandByKey.end()) known = brandByKey.emplace(key, *t).first;
      row.marca = known->second;
      row.attrs["marca"] = row.marca;
    }
    p.rows.push_back(std::move(row));
    if (progress && (n % kProgressEvery == 0 || n + 1 == records.size())) {
      progress(static_cast<int>(n), p.total);
    }
  }
  return p;
}

// Brands the valid rows need that the catalog lacks, in first-seen order.
std::vector<std::string> brandsToCreate(Local& local, const Plan& p) {
  std::set<std::string> existing;
  for (const auto& r : local.db.select("SELECT nombre FROM marcas WHERE activo = 1")) {
    existing.insert(domain::asciiLower(domain::trim(r["nombre"].get<std::string>())));
  }
  std::vector<std::string> out;
  std::set<std::string> added;
  for (const auto& row : p.rows) {
    if (!row.errores.empty() || row.marca.empty()) continue;
    const std::string key = domain::asciiLower(row.marca);
    if (existing.count(key) > 0 || added.count(key) > 0) continue;
    added.insert(key);
    out.push_back(row.marca);
  }
  return out;
}

Json previewJson(Local& local, const Plan& p, bool mayUsePurchasePrice) {
  Json out = Json::object();
  int nuevos = 0, actualizados = 0, conErrores = 0;
  Json filas = Json::array();
  for (const auto& row : p.rows) {
    // An error outranks the rest: a row whose code matches an item is still reported as "error"
    // when something else in it is wrong.
    const char* estado = !row.errores.empty()     ? "error"
                         : row.existingId.empty() ? "nuevo"
                                                  : "actualiza";
    if (!row.errores.empty())
      ++conErrores;
    else if (row.existingId.empty())
      ++nuevos;
    else
      ++actualizados;
    Json f = Json::object();
    f["fila"] = row.fila;
    f["estado"] = estado;
    f["errores"] = row.errores;
    f["codigo"] = row.codigo;
    f["nombre"] = row.nombre;
    // Shows the catalog's own spelling when the category was found, and otherwise the text of the
    // file, so the user can see what failed to match.
    f["categoria"] = row.categoria ? row.categoria->nombre : row.categoriaText;
    f["marca"] = row.marca;
    f["precio"] = row.precio;
    filas.push_back(std::move(f));
  }
  Json errores = p.fileErrors;
  // Added to a copy and not to the plan, so the rows and the new brands are still described
  // although the import would be refused.
  if (p.hasPurchasePrices && !mayUsePurchasePrice) {
    errores.push_back(
        "No tienes permiso para importar precios de compra: quita esa columna o pide el PIN de "
        "dueño");
  }
  Json columnas = Json::array();
  for (const auto& c : p.columns) {
    columnas.push_back(Json{{"columna", c.header},
                            {"campo", c.field == Field::Attr ? c.attrKey : fieldName(c.field)}});
  }
  out["total"] = p.total;
  out["nuevos"] = nuevos;
  out["actualizados"] = actualizados;
  out["conErrores"] = conErrores;
  out["marcasNuevas"] = p.fileErrors.empty() ? Json(brandsToCreate(local, p)) : Json::array();
  out["columnas"] = std::move(columnas);
  out["ignoradas"] = p.ignored;
  out["erroresArchivo"] = std::move(errores);
  out["filas"] = std::move(filas);
  return out;
}

}  // namespace

Json planCatalogImportJson(Local& local, const std::string& texto, bool mayUsePurchasePrice,
                           const ImportProgress& progress) {
  return previewJson(local, plan(local, texto, progress), mayUsePurchasePrice);
}

Json applyCatalogImport(Local& local, const std::string& texto, bool mayUsePurchasePrice,
                        const ImportProgress& progress) {
  // The plan is made, and all the refusals below are decided, before the transaction opens, so a
  // refused import writes nothing.
  const Plan p = plan(local, texto, progress);
  if (!p.fileErrors.empty()) throw domain::ServiceError(p.fileErrors.front());
  if (p.hasPurchasePrices && !mayUsePurchasePrice) throw domain::ApiError(403, "No tienes permiso");
  int valid = 0;
  for (const auto& row : p.rows) valid += row.errores.empty() ? 1 : 0;
  if (valid == 0) throw domain::ServiceError(kSinFilasValidas);

  Json result = Json::object();
  int creados = 0, actualizados = 0;
  std::vector<std::string> brands;
  local.db.transaction([&] {
    // One timestamp for the whole import: all the brands and items it writes share it.
    const std::string now = domain::nowIso(local.clock);
    // Brands are inserted before the items whose attributes carry their names, within the same
    // transaction, so a failure on a later row undoes them too.
    brands = brandsToCreate(local, p);
    for (const auto& name : brands) {
      local.db.execute("INSERT INTO marcas (id, nombre, activo, created_at) VALUES ($1, $2, 1, $3)",
                       Json::array({domain::newId(), name, now}));
    }
    for (const auto& row : p.rows) {
      if (!row.errores.empty()) continue;
      // Safe to dereference because a blank or unknown category always adds an error, and rows
      // with errors were skipped just above.
      const std::string& plantilla = row.categoria->plantilla;
      // A missing code is stored as NULL and not as an empty string; plan reads back only the
      // codes that are not NULL.
      const Json codigo = row.codigo.empty() ? Json() : Json(row.codigo);
      if (row.existingId.empty()) {
        const Json attrs = domain::shapeAttrs(plantilla, row.attrs);
        local.db.execute(
            "INSERT INTO items (id, tipo, codigo, nombre, precio, stock_minimo, attrs, activo, "
            "created_at, updated_at, category_id, precio_compra) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, 1, $8, $8, $9, $10)",
            Json::array({domain::newId(), domain::plantillaToTipo(plantilla), codigo, row.nombre,
                         row.precio, row.minimo.value_or(0), attrs.dump(), now, row.categoria->id,
                         row.precioCompra ? Json(*row.precioCompra) : Json()}));
        ++creados;
      } else {
        // The item keeps what the file does not say: its other attributes, its
        // minimum and its purchase price when those columns are blank.
        Json merged = row.existingAttrs;
        // Values from the file replace the stored ones key by key. Blank cells never reached
        // row.attrs, so they can't erase anything.
        for (const auto& [k, v] : row.attrs.items()) merged[k] = v;
        const Json attrs = domain::shapeAttrs(plantilla, merged);
        local.db.execute(
            "UPDATE items SET tipo = $2, nombre = $3, precio = $4, "
            "stock_minimo = COALESCE($5, stock_minimo), attrs = $6, updated_at = $7, category_id = "
            "$8, "
            "precio_compra = COALESCE($9, precio_compra) WHERE id = $1",
            Json::array({row.existingId, domain::plantillaToTipo(plantilla), row.nombre, row.precio,
                         row.minimo ? Json(*row.minimo) : Json(), attrs.dump(), now,
                         row.categoria->id, row.precioCompra ? Json(*row.precioCompra) : Json()}));
        ++actualizados;
      }
    }
  });
  result["creados"] = creados;
  result["actualizados"] = actualizados;
  result["omitidos"] = static_cast<int>(p.rows.size()) - valid;
  result["marcasNuevas"] = brands;
  return result;
}

Json previewCatalogImport(Local& local, const CallContext& ctx, const std::string& texto) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  // Lacking the right to see purchase prices does not stop the preview; it is passed on and shows
  // up as an entry in erroresArchivo.
  return planCatalogImportJson(local, texto, canSeePurchasePriceFor(local, ctx, actor));
}

Json importCatalogCsv(Local& local, const CallContext& ctx, const std::string& texto) {
  const Actor actor = requireCapability(local, ctx, domain::kCapCatalogoWrite);
  return applyCatalogImport(local, texto, canSeePurchasePriceFor(local, ctx, actor));
}

}  // namespace zelmora::services

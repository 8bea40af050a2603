// Coercion rules of the row mappers. Rows come from SQLite (column -> value) or from
// the remote service (any JSON), so every reader accepts every JSON kind.
#include "domain/mappers.h"

#include <cmath>
#include <optional>
#include <string>

#include "domain/errors.h"
#include "domain/json_text.h"
#include "domain/roles.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"

namespace zelmora::domain {
namespace {

// Turns loosely typed JSON rows into records, giving a default instead of an error when a value
// has the wrong kind. Small readers fetch a key with member() and coerce it; each mapper picks a
// reader by whether the field may be null, may be unset or must hold a value. Prescription and
// lens texts first go through a SAX reader and fall back to a parsed tree, and both ways must give
// the same result. A sale takes its shared fields from one helper, and its lines, payments and
// patient from their own mappers. Calls share no changing state: the statics are constants.
bool missing(const Json* v) { return v == nullptr || v->is_null() || v->is_discarded(); }

// Text of a scalar: strings as they are, integers in decimal (an id stored as a number),
// anything else none.
std::optional<std::string> scalarText(const Json* v) {
  // Booleans, arrays and objects match none of the tests here and reach the last return, so the
  // caller's default or null takes over.
  if (missing(v)) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // dump() of an integer is its plain decimal form, so an id stored as 12 becomes "12".
  if (v->is_number_integer() || v->is_number_unsigned()) return v->dump();
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // Whole values are written without a fraction, so 3.0 gives "3", the same text as an id stored
    // as the integer 3; 2.5 stays "2.5".
    return jsonNumber(d).dump();
  }
  return std::nullopt;
}

// For fields that must hold a text. A stored empty text is kept, so with the usual default "" and
// a missing key look the same afterwards.
std::string text(const Json& row, const char* key, const std::string& def = "") {
  return scalarText(member(row, key)).value_or(def);
}
// For fields where null has a meaning: a missing value stays null, while a stored "" stays an
// empty text.
Nullable<std::string> ntext(const Json& row, const char* key) {
  return scalarText(member(row, key));
}
// Trimmed text; empty or not text reads as null.
Nullable<std::string> trimmedText(const Json* v) {
  // Stricter than scalarText: a number gives null here, so 5 is not turned into "5".
  if (v == nullptr || !v->is_string()) return std::nullopt;
  std::string t = trim(v->get_ref<const std::string&>());
  if (t.empty()) return std::nullopt;
  return t;
}
// The default serves a missing value and one toNumber cannot read. The cast cuts toward zero, so
// 1.9 gives 1, and the result is not limited to 0 and 1.
int flag(const Json& row, const char* key, int def) {
  const Json* v = member(row, key);
  if (missing(v)) return def;
  const double n = toNumber(v, def);
  // Casting a double outside the int range is undefined behaviour, so the value is clamped first:
  // 3e9 becomes 2147483647.
  return static_cast<int>(std::fmax(-2147483648.0, std::fmin(2147483647.0, n)));
}
double number(const Json& row, const char* key) { return toNumber(member(row, key), 0); }
// Dereferences v without a check, so callers must rule out a missing value first, as nnumber does
// by the order of its test.
bool isEmptyText(const Json* v) {
  return v->is_string() && v->get_ref<const std::string&>().empty();
}
// A number that may be null: null when missing or the empty text, else toNumber.
Nullable<double> nnumber(const Json* v) {
  // Without the second test the empty text would reach toNumber and come back as a number, hiding
  // that no value was given.
  if (missing(v) || isEmptyText(v)) return std::nullopt;
  return toNumber(v, 0);
}
// An unknown role gives null, not a default, so no author is shown with a role that was not
// stored.
Nullable<std::string> role(const Json& row, const char* key) {
  const Json* v = member(row, key);
  if (v && isRole(*v)) return v->get<std::string>();
  return std::nullopt;
}

// Parses stored JSON text; discarded on failure (never throws, any bytes).
Json parseText(const std::string& s) { return parseJsonText(s); }

// Everything of a sale except its id fields, lines, payments and patient.
void mapGafaCommon(const Json& row, Gafa& g) {
  // Passed for an absent key, because parseRx and parseLunas take a reference; null gives their
  // default record.
  static const Json kNull;
  const Json* rx = member(row, "rx");
  const Json* lunas = member(row, "lunas");
  g.rx = parseRx(rx ? *rx : kNull);
  g.lunas = parseLunas(lunas ? *lunas : kNull);
  g.notas = ntext(row, "notas");
  // Compared with exactly 1, so the field ends as 0 or 1: 2 and 0.999 give 0, while true and "1"
  // give 1.
  g.controla_cobro = toNumber(member(row, "controla_cobro"), 0) == 1 ? 1 : 0;
  g.numero = nnumber(member(row, "numero"));
  g.created_by = ntext(row, "created_by");
  g.updated_by = ntext(row, "updated_by");
  g.created_by_nombre = ntext(row, "created_by_nombre");
  g.updated_by_nombre = ntext(row, "updated_by_nombre");
  g.created_by_role = role(row, "created_by_role");
  g.updated_by_role = role(row, "updated_by_role");
  g.rx_updated_at = ntext(row, "rx_updated_at");
  g.rx_updated_by = ntext(row, "rx_updated_by");
  g.rx_updated_by_nombre = ntext(row, "rx_updated_by_nombre");
  g.rx_updated_by_role = role(row, "rx_updated_by_role");
  g.lunas_updated_at = ntext(row, "lunas_updated_at");
  g.lunas_updated_by = ntext(row, "lunas_updated_by");
  g.lunas_updated_by_nombre = ntext(row, "lunas_updated_by_nombre");
  g.lunas_updated_by_role = role(row, "lunas_updated_by_role");
  // Left unset when the key is absent, which differs from an empty list: toJson then writes no
  // editores key.
  if (const Json* e = member(row, "editores")) g.editores = parseEditores(*e);
}

}  // namespace

namespace {

// Stored prescriptions and lens details are read with every sale, so their text is read
// by events (no JSON tree is built) when it has the shape the program writes: an object
// whose values are scalars, or for a prescription the two eye objects of scalars. Each
// value then goes through the same rules as in the tree. Any other shape is read through
// the tree (`fallback`), so the result never depends on which way was taken.
class FlatSax {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  virtual ~FlatSax() = default;
  bool fallback = false;    // a shape this reader leaves to the tree
  bool notObject = false;   // the text is a JSON value other than an object

  // The events answer whether to go on: true continues the parse, false ends it at once and makes
  // sax_parse return false.
  bool null() { return scalar(Json()); }
  bool boolean(bool v) { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return scalar(Json(v)); }
  // The parser lets a handler move from the string it passes, which saves a copy.
  bool string(string_t& v) { return scalar(Json(std::move(v))); }
  bool binary(binary_t&) { return stop(true); }
  bool start_object(std::size_t) {
    // Raised before startInner runs, so the outer object is depth 1 and an object among its values
    // is seen at depth 2.
    ++depth_;
    if (depth_ == 1) return true;
    return startInner();
  }
  bool key(string_t& k) {
    // The outer key is kept while inner keys change, so innerValue can be told which member of the
    // outer object it is in.
    if (depth_ == 1) topKey_ = std::move(k);
    else innerKey_ = std::move(k);
    return true;
  }
  bool end_object() {
    // Runs before the depth drops, so it pairs with the startInner that saw the same depth 2.
    if (depth_ == 2) endInner();
    --depth_;
    return true;
  }
  // An array as the whole text settles the result, since it is no object. An array as a value, as
  // in {"precio":[3]}, sends the text to the tree.
  bool start_array(std::size_t) { return depth_ == 0 ? stopNotObject() : stop(true); }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    // Earlier events may already have filled the record: in {"od":{"esfera":1}} x the error comes
    // after the closing brace. The flag tells the caller to drop those values.
    notObject = true;  // unreadable text reads like one that is no object
    return false;
  }

 protected:
  virtual bool startInner() { return stop(true); }  // an object as a value
  virtual void endInner() {}
  virtual void topValue(const std::string& key, const Json& v) = 0;
  virtual void innerValue(const std::string&, const std::string&, const Json&) {}
  const std::string& topKey() const { return topKey_; }
  int depth() const { return depth_; }
  // Ends the parse. With toTree set, readFlat gives none and the caller reads the whole text again
  // from its start.
  bool stop(bool toTree) {
    fallback = toTree;
    return false;
  }

 private:
  bool stopNotObject() {
    notObject = true;
    return false;
  }
  // Routes by depth: 0 means the whole text is a scalar such as 5, 1 is a value of the outer
  // object, and deeper is a value in an object that startInner accepted.
  bool scalar(const Json& v) {
    if (depth_ == 0) return stopNotObject();
    if (depth_ == 1) topValue(topKey_, v);
    else innerValue(topKey_, innerKey_, v);
    return true;
  }
  int depth_ = 0;
  std::string topKey_, innerKey_;
};

// startInner selects an eye, innerValue fills it and endInner lets go of it. rx may be used only
// when the parse ended with neither fallback nor notObject set.
class RxSax final : public FlatSax {
 public:
  Rx rx;

 private:
  // Null for a key other than od and oi, which is how the callers tell an eye from the rest.
  RxEye* eyeOf(const std::string& key) {
    if (key == "od") return &rx.od;
    if (key == "oi") return &rx.oi;
    return nullptr;
  }
  bool startInner() override {
    // An object inside an eye, as in {"od":{"esfera":{"a":1}}}, arrives at depth 3 and is left to
    // the tree.
    if (depth() != 2) return stop(true);
    eye_ = eyeOf(topKey());
    // An object under an unknown key is not skipped here; it hands the whole text to the tree.
    if (eye_ == nullptr) return stop(true);
    *eye_ = RxEye{};  // a repeated key replaces the whole eye, as in the tree
    return true;
  }
  void endInner() override { eye_ = nullptr; }
  // Also settles repeated keys: in {"od":{"esfera":1},"od":5} the last value wins, so the 1 read
  // earlier is wiped. Scalars under other keys are ignored.
  void topValue(const std::string& key, const Json&) override {
    if (RxEye* eye = eyeOf(key)) *eye = RxEye{};  // an eye that is no object reads as zeros
  }
  void innerValue(const std::string&, const std::string& key, const Json& v) override {
    if (eye_ == nullptr) return;
    // Plain assignment makes the last of two equal keys win, as in the tree:
    // {"esfera":1,"esfera":"x"} ends as 0. Keys not named here are dropped.
    if (key == "esfera") eye_->esfera = toNumber(v, 0);
    else if (key == "cilindro") eye_->cilindro = toNumber(v, 0);
    else if (key == "eje") eye_->eje = toNumber(v, 0);
    else if (key == "adicion") eye_->adicion = toNumber(v, 0);
  }
  // Points into this object's own rx, so it has a meaning only during the parse and not in the
  // copy readFlat returns.
  RxEye* eye_ = nullptr;
};

// Lens details are flat, so startInner is not overridden and an object as a value goes to the
// tree. The rules in topValue repeat those at the end of parseLunas; a change to one needs the
// same change in the other.
class LunasSax final : public FlatSax {
 public:
  Lunas lunas;

 private:
  void topValue(const std::string& key, const Json& v) override {
    if (key == "tipo_foco" || key == "material") {
      Omittable<std::string>& field = key == "tipo_foco" ? lunas.tipo_foco : lunas.material;
      // Cleared first so that a repeated key counts by its last value alone, even when that value
      // is blank or not text.
      field.reset();
      if (auto t = trimmedText(&v)) field = *t;
    } else if (key == "precio") {
      // Cleared for the same reason: {"precio":12,"precio":null} ends without a price.
      lunas.precio.reset();
      if (!missing(&v) && !(v.is_string() && trim(v.get_ref<const std::string&>()).empty())) {
        // NAN as the default tells unreadable text from a real zero: "abc" leaves the price unset,
        // while 0 is stored as 0.
        const double n = toNumber(v, NAN);
        if (std::isfinite(n)) lunas.precio = n;
      }
    }
  }
};

// The text read by events; none when the tree must read it.
template <typename Sax>
std::optional<Sax> readFlat(const std::string& text) {
  Sax sax;
  // The parse is strict by default, so text left over after the closing brace also ends in
  // parse_error.
  const bool done = Json::sax_parse(text.begin(), text.end(), &sax);
  // A fallback gives none and the tree decides. With notObject the reader is still returned, so
  // the caller can answer with its default without parsing the text a second time.
  if (sax.fallback) return std::nullopt;
  // An early end without either flag has no settled result, so it goes to the tree too.
  if (!done && !sax.notObject) return std::nullopt;
  return sax;
}

}  // namespace

// Takes a stored text or an object already parsed. Text tries RxSax first; an object, or a text
// that reader gave up, goes through the tree below.
Rx parseRx(const Json& value) {
  Rx rx;
  if (value.is_string()) {
    if (std::optional<RxSax> flat = readFlat<RxSax>(value.get_ref<const std::string&>())) {
      // notObject must be tested first, because flat->rx may hold values read before the text
      // proved unreadable. The local rx is still the untouched default.
      return flat->notObject ? rx : flat->rx;
    }
  }
  Json parsed;
  const Json* src = &value;
  // A text gets this far only when readFlat gave none. parsed is declared outside the block
  // because src points at it until the function returns.
  if (value.is_string()) {
    parsed = parseText(value.get_ref<const std::string&>());
    src = &parsed;
  }
  // A failed parse yields a discarded value, which is no object either, so it gives the default
  // just like null, a number or an array.
  if (!src->is_object()) return rx;
  // A missing eye, or one such as "oi":5, is read from kEmpty, where the four members are absent
  // and so become 0. kEmpty is static because obj is a reference and needs an object that outlives
  // the expression.
  auto readEye = [&](const char* key, RxEye& eye) {
    static const Json kEmpty = Json::object();
    const Json* e = member(*src, key);
    const Json& obj = (e && e->is_object()) ? *e : kEmpty;
    eye.esfera = toNumber(member(obj, "esfera"), 0);
    eye.cilindro = toNumber(member(obj, "cilindro"), 0);
    eye.eje = toNumber(member(obj, "eje"), 0);
    eye.adicion = toNumber(member(obj, "adicion"), 0);
  };
  readEye("od", rx.od);
  readEye("oi", rx.oi);
  return rx;
}

// Follows the same two ways as parseRx, but a field without a usable value stays unset instead of
// becoming zero, and toJson then leaves its key out.
Lunas parseLunas(const Json& value) {
  Lunas l;
  if (value.is_string()) {
    if (std::optional<LunasSax> flat = readFlat<LunasSax>(value.get_ref<const std::string&>())) {
      return flat->notObject ? l : flat->lunas;
    }
  }
  Json parsed;
  const Json* src = &value;
  if (value.is_string()) {
    parsed = parseText(value.get_ref<const std::string&>());
    src = &parsed;
  }
  if (!src->is_object()) return l;
  // "  Monofocal " is kept as "Monofocal"; blank text or a number leaves the field unset.
  if (auto t = trimmedText(member(*src, "tipo_foco"))) l.tipo_foco = *t;
  if (auto m = trimmedText(member(*src, "material"))) l.material = *m;
  const Json* p = member(*src, "precio");
  // null and blank text are "no price", like a missing one.
  if (!missing(p) && !(p->is_string() && trim(p->get_ref<const std::string&>()).empty())) {
    const double n = toNumber(p, NAN);
    if (std::isfinite(n)) l.precio = n;
  }
  return l;
}

// Gives an object in every case but one: non-blank text that is not JSON throws. A caller that
// must not fail asks attrsUnreadable first, as mapItem does.
Json parseAttrs(const Json& value) {
  if (value.is_object()) return value;
  if (!value.is_string()) return Json::object();  // missing, null, or a kind with no attributes
  const std::string& s = value.get_ref<const std::string&>();
  // Tested before parsing, because blank text is not valid JSON and would end in the throw below.
  if (trim(s).empty()) return Json::object();
  Json parsed = parseText(s);
  // Failing the read keeps the stored text intact: an empty object here would be written
  // back by the next save and the attributes would be lost for good.
  if (parsed.is_discarded()) throw ServiceError(kAttrsIlegibles);
  // Valid JSON of another kind, such as [1] or 7, counts as having no attributes, not as damaged
  // text.
  return parsed.is_object() ? parsed : Json::object();
}

// Must stay the exact condition under which parseAttrs throws; if the two drift apart, the
// exception can escape from mapItem.
bool attrsUnreadable(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  return !trim(s).empty() && parseText(s).is_discarded();
}

// Accepts a list, a text holding a JSON list, or names separated by commas. Unset means that no
// list was given, so null and 7 give unset while [] gives an empty list.
Omittable<std::vector<std::string>> parseEditores(const Json& value) {
  auto textsOf = [](const Json& list) {
    std::vector<std::string> out;
    for (const Json& x : list)
      if (x.is_string()) out.push_back(x.get<std::string>());
    return out;
  };
  if (value.is_array()) return textsOf(value);
  if (!value.is_string()) return std::nullopt;
  const std::string& s = value.get_ref<const std::string&>();
  if (trim(s).empty()) return std::nullopt;
  const Json parsed = parseText(s);
  // Text that is valid JSON is settled here and not split, so "42" gives unset. Ana,Luis is not
  // JSON and goes on to the comma split.
  if (!parsed.is_discarded()) {
    if (parsed.is_array()) return textsOf(parsed);
    return std::nullopt;
  }
  std::vector<std::string> out;
  std::size_t start = 0;
  // The bound includes s.size() so that the piece after a trailing comma is visited too. "Ana, ,
  // Luis ," has 13 characters: pieces start at 0, 4, 6 and 13, the second and last are blank and
  // dropped, and start becomes 14, which ends the loop.
  while (start <= s.size()) {
    std::size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    std::string piece = trim(std::string_view(s).substr(start, comma - start));
    if (!piece.empty()) out.push_back(piece);
    start = comma + 1;
  }
  return out;
}

// Texts not present become "", while activo falls to 1, so a row without that column counts as
// active.
Category mapCategory(const Json& row) {
  Category c;
  c.id = text(row, "id");
  c.nombre = text(row, "nombre");
  c.codigo = text(row, "codigo");
  c.plantilla = text(row, "plantilla");
  c.activo = flag(row, "activo", 1);
  c.created_at = text(row, "created_at");
  return c;
}

// telefono and notas may be null, so a missing phone stays apart from a stored empty one; id and
// nombre have no such state.
Proveedor mapProveedor(const Json& row) {
  Proveedor p;
  p.id = text(row, "id");
  p.nombre = text(row, "nombre");
  p.telefono = ntext(row, "telefono");
  p.notas = ntext(row, "notas");
  p.activo = flag(row, "activo", 1);
  p.created_at = text(row, "created_at");
  return p;
}

Marca mapMarca(const Json& row) {
  Marca m;
  m.id = text(row, "id");
  m.nombre = text(row, "nombre");
  m.activo = flag(row, "activo", 1);
  m.created_at = text(row, "created_at");
  return m;
}

Sucursal mapSucursal(const Json& row) {
  Sucursal s;
  s.id = text(row, "id");
  s.nombre = text(row, "nombre");
  s.created_at = text(row, "created_at");
  s.activo = flag(row, "activo", 1);
  s.direccion = ntext(row, "direccion");
  s.telefono = ntext(row, "telefono");
  return s;
}

Encargo mapEncargo(const Json& row) {
  Encargo e;
  e.id = text(row, "id");
  e.sucursal_id = text(row, "sucursal_id");
  e.ticket = text(row, "ticket");
  e.notas = ntext(row, "notas");
  e.status = text(row, "status");
  e.created_at = text(row, "created_at");
  e.updated_at = text(row, "updated_at");
  e.gafa_id = ntext(row, "gafa_id");  // absent in answers of older services: null
  // The laboratory, promised date, cost and patient: absent in older answers, null.
  e.proveedor_id = ntext(row, "proveedor_id");
  e.proveedor_nombre = ntext(row, "proveedor_nombre");
  e.fecha_prometida = ntext(row, "fecha_prometida");
  const Json* costo = member(row, "costo");
  // Stays unset for a missing or empty cost, which keeps "no cost" apart from a cost of 0.
  if (!missing(costo) && !isEmptyText(costo)) e.costo = toNumber(costo, 0);
  e.cliente_nombre = ntext(row, "cliente_nombre");
  e.cliente_apellido = ntext(row, "cliente_apellido");
  e.cliente_telefono = ntext(row, "cliente_telefono");
  return e;
}

// Reads a damaged attribute text without failing: the mark is set first, and attrs is filled only
// when parseAttrs cannot throw.
Item mapItem(const Json& row) {
  static const Json kNull;
  Item i;
  i.id = text(row, "id");
  i.category_id = text(row, "category_id");
  i.category_nombre = text(row, "category_nombre");
  i.plantilla = text(row, "plantilla");
  i.codigo = ntext(row, "codigo");
  i.nombre = text(row, "nombre");
  i.precio = number(row, "precio");
  const Json* pc = member(row, "precio_compra");
  // An unset purchase price means none is stored; toJson then omits the key instead of writing 0.
  if (!missing(pc) && !isEmptyText(pc)) i.precio_compra = toNumber(pc, 0);
  i.stock_minimo = number(row, "stock_minimo");
  const Json* attrs = member(row, "attrs");
  // The mark also survives a record that already carries it (the remote service's).
  i.attrs_ilegibles =
      attrsUnreadable(attrs ? *attrs : kNull) || flag(row, "attrs_ilegibles", 0) == 1;
  // The stored text alone decides here, not the mark: a record that arrives marked but with a
  // readable attrs still has them read.
  if (!attrsUnreadable(attrs ? *attrs : kNull)) i.attrs = parseAttrs(attrs ? *attrs : kNull);
  i.activo = flag(row, "activo", 1);
  i.created_at = text(row, "created_at");
  i.updated_at = text(row, "updated_at");
  const Json* sa = member(row, "stock_actual");
  // A stored 0 is a real stock figure and is kept; the field is unset only when the row carries
  // none.
  if (!missing(sa)) i.stock_actual = toNumber(sa, 0);
  i.created_by = ntext(row, "created_by");
  i.updated_by = ntext(row, "updated_by");
  return i;
}

Movement mapMovement(const Json& row) {
  Movement m;
  m.id = text(row, "id");
  m.item_id = text(row, "item_id");
  m.sucursal_id = text(row, "sucursal_id");
  m.tipo = text(row, "tipo");
  m.cantidad = number(row, "cantidad");
  m.motivo = ntext(row, "motivo");
  m.proveedor = ntext(row, "proveedor");
  m.proveedor_id = ntext(row, "proveedor_id");
  m.referencia = ntext(row, "referencia");
  m.created_at = text(row, "created_at");
  m.reverted_at = ntext(row, "reverted_at");
  m.reverts_id = ntext(row, "reverts_id");
  m.item_nombre = text(row, "item_nombre");
  m.item_codigo = ntext(row, "item_codigo");
  m.cliente_nombre = ntext(row, "cliente_nombre");
  m.created_by = ntext(row, "created_by");
  m.updated_by = ntext(row, "updated_by");
  // Null and 0 stay apart here, unlike in mapGafaCommon, where a missing value becomes 0.
  m.controla_cobro = nnumber(member(row, "controla_cobro"));
  // The payment figures are read only when the flag is exactly 1; otherwise they stay null even if
  // the row holds values, such as a cobrado of 50 beside a flag of 0.
  if (m.controla_cobro && *m.controla_cobro == 1) {
    m.cobrado = nnumber(member(row, "cobrado"));
    m.saldo = nnumber(member(row, "saldo"));
  }
  m.gafa_id = ntext(row, "gafa_id");
  return m;
}

Cliente mapCliente(const Json& row) {
  Cliente c;
  c.id = text(row, "id");
  // Names are trimmed after the default is applied, so null and blank names both end as "".
  c.nombre = trim(text(row, "nombre"));
  c.apellido = trim(text(row, "apellido"));
  c.telefono = ntext(row, "telefono");
  c.dni = ntext(row, "dni");
  c.fecha_nacimiento = ntext(row, "fecha_nacimiento");
  c.notas = ntext(row, "notas");
  c.activo = flag(row, "activo", 1);
  c.created_at = text(row, "created_at");
  c.created_by = ntext(row, "created_by");
  c.updated_by = ntext(row, "updated_by");
  return c;
}

Cobro mapCobro(const Json& row) {
  Cobro c;
  c.id = text(row, "id");
  c.gafa_id = text(row, "gafa_id");
  c.monto = number(row, "monto");
  const Json* medio = member(row, "medio");
  // The record always needs a medium, so a missing or unknown one becomes kMedioEfectivo. The two
  // roles below become null instead.
  c.medio = (medio && isMedio(*medio)) ? medio->get<std::string>() : kMedioEfectivo;
  c.created_at = text(row, "created_at");
  c.created_by = ntext(row, "created_by");
  c.created_by_nombre = ntext(row, "created_by_nombre");
  c.created_by_role = role(row, "created_by_role");
  c.anulado_at = ntext(row, "anulado_at");
  c.anulado_by = ntext(row, "anulado_by");
  c.anulado_by_nombre = ntext(row, "anulado_by_nombre");
  c.anulado_by_role = role(row, "anulado_by_role");
  return c;
}

GafaItem mapGafaItem(const Json& row) {
  GafaItem g;
  g.id = text(row, "id");
  g.gafa_id = text(row, "gafa_id");
  g.item_id = text(row, "item_id");
  g.cantidad = number(row, "cantidad");
  g.movement_id = text(row, "movement_id");
  g.precio_unitario = number(row, "precio_unitario");
  g.item_nombre = text(row, "item_nombre");
  g.item_codigo = ntext(row, "item_codigo");
  // Set only when the row holds a scalar text, so an absent column stays apart from an empty one.
  if (auto p = scalarText(member(row, "item_plantilla"))) g.item_plantilla = *p;
  return g;
}

Staff mapStaff(const Json& row) {
  Staff s;
  s.id = text(row, "id");
  s.nombre = text(row, "nombre");
  s.apellido = text(row, "apellido");
  s.dni = ntext(row, "dni");
  s.telefono = ntext(row, "telefono");
  const Json* r = member(row, "role");
  // Unlike role(), which gives null, a staff member must have a role, so an unknown or missing one
  // becomes kRoleVendedor.
  s.role = (r && isRole(*r)) ? r->get<std::string>() : kRoleVendedor;
  s.activo = flag(row, "activo", 1);
  s.eliminado = flag(row, "eliminado", 0);
  s.user_id = ntext(row, "user_id");
  const Json* hash = member(row, "pin_hash");
  const Json* has = member(row, "has_pin");
  // Just the presence of a hash is recorded; its text is not copied into the record.
  const bool hashStored = hash && hash->is_string() && !hash->get_ref<const std::string&>().empty();
  // Accepts true or a number equal to 1. The text "1" does not count, since no coercion is done
  // here.
  const bool saysHas = has && ((has->is_boolean() && has->get<bool>()) ||
                               (has->is_number() && has->get<double>() == 1));
  s.has_pin = hashStored || saysHas;
  s.created_at = text(row, "created_at");
  return s;
}

AuditEvent mapAuditEvent(const Json& row) {
  AuditEvent a;
  a.id = text(row, "id");
  a.actor_id = ntext(row, "actor_id");
  a.actor_nombre = trimmedText(member(row, "actor_nombre"));
  a.action = text(row, "action");
  a.entity_type = text(row, "entity_type");
  a.entity_id = ntext(row, "entity_id");
  a.at = text(row, "at");
  const Json* medio = member(row, "cobro_medio");
  // The plain key is consulted only when the cobro_ one is missing or null. A cobro_medio that is
  // present but unknown leaves the medium null without trying medio.
  if (missing(medio)) medio = member(row, "medio");
  if (medio && isMedio(*medio)) a.medio = medio->get<std::string>();
  const Json* monto = member(row, "cobro_monto");
  if (missing(monto)) monto = member(row, "monto");
  if (!missing(monto) && !isEmptyText(monto)) {
    // An unreadable amount is shown as no amount rather than as S/ 0.00.
    const double n = toNumber(monto, NAN);
    if (std::isfinite(n)) a.monto = n;
  }
  a.subject_nombre = trimmedText(member(row, "subject_nombre"));
  a.subject_codigo = trimmedText(member(row, "subject_codigo"));
  const auto cobroGafa = scalarText(member(row, "cobro_gafa_id"));
  // An empty sale id counts as absent, and the event's own entity is used if it is a sale.
  // entity_type and entity_id must therefore be read before this point.
  if (cobroGafa && !cobroGafa->empty())
    a.gafa_id = cobroGafa;
  else if (a.entity_type == "gafa")
    a.gafa_id = a.entity_id;
  a.cliente_id = ntext(row, "cliente_id");
  const Json* item = member(row, "item_id");
  // Only a missing or null item_id falls back to the entity; an empty text is kept, unlike for the
  // sale id above.
  if (!missing(item))
    a.item_id = scalarText(item);
  else if (a.entity_type == "item")
    a.item_id = a.entity_id;
  return a;
}

// Missing permission and PIN flags read as 0, so they are off unless stored; activo is the one
// flag that defaults to 1.
Optica mapOptica(const Json& row) {
  Optica o;
  o.id = text(row, "id");
  o.nombre = text(row, "nombre");
  o.email = text(row, "email");
  o.telefono = text(row, "telefono");
  o.ruc = text(row, "ruc");
  o.created_at = text(row, "created_at");
  o.activo = flag(row, "activo", 1);
  o.allow_undo = flag(row, "allow_undo", 0);
  o.allow_anular_cobro = flag(row, "allow_anular_cobro", 0);
  o.allow_precio_compra = flag(row, "allow_precio_compra", 0);
  o.require_pin = flag(row, "require_pin", 0);
  return o;
}

// Takes the lists by value and moves them in, so a caller that passes temporaries or moved vectors
// pays for no copy.
Gafa mapGafaRow(const Json& row, std::vector<GafaItem> lines, std::vector<Cobro> cobros) {
  Gafa g;
  g.id = text(row, "id");
  g.cliente_id = text(row, "cliente_id");
  g.sucursal_id = text(row, "sucursal_id");
  g.created_at = text(row, "created_at");
  mapGafaCommon(row, g);
  g.items = std::move(lines);
  g.cobros = std::move(cobros);
  // The name column alone decides whether there is a patient: when it is null or absent, the other
  // patient columns are ignored and cliente stays unset.
  if (!missing(member(row, "cliente_nombre"))) {
    Json c = Json::object();
    // Renames the prefixed columns so that mapCliente applies its usual rules. Absent columns are
    // not copied, so a row without cliente_activo still gets the default 1.
    auto copy = [&](const char* from, const char* to) {
      if (const Json* v = member(row, from)) c[to] = *v;
    };
    copy("cliente_id", "id");
    copy("cliente_nombre", "nombre");
    copy("cliente_apellido", "apellido");
    copy("cliente_telefono", "telefono");
    copy("cliente_dni", "dni");
    copy("cliente_fecha_nacimiento", "fecha_nacimiento");
    copy("cliente_notas", "notas");
    copy("cliente_activo", "activo");
    copy("cliente_created_at", "created_at");
    g.cliente = mapCliente(c);  // created_by / updated_by stay null
  }
  return g;
}

// Maps each list by its own mapper, keeping the order of the rows, then hands over to the overload
// above.
Gafa mapGafaRow(const Json& row, const Json& lineRows, const Json& cobroRows) {
  std::vector<GafaItem> lines;
  std::vector<Cobro> cobros;
  if (lineRows.is_array())
    for (const Json& r : lineRows) lines.push_back(mapGafaItem(r));
  if (cobroRows.is_array())
    for (const Json& r : cobroRows) cobros.push_back(mapCobro(r));
  return mapGafaRow(row, std::move(lines), std::move(cobros));
}

Gafa mapGafaPayload(const Json& object) {
  Gafa g;
  g.id = text(object, "id");
  g.cliente_id = text(object, "cliente_id");
  g.sucursal_id = text(object, "sucursal_id");
  g.created_at = text(object, "created_at");
  mapGafaCommon(object, g);
  const Json* items = member(object, "items");
  if (items && items->is_array())
    for (const Json& r : *items) g.items.push_back(mapGafaItem(r));
  const Json* cobros = member(object, "cobros");
  if (cobros && cobros->is_array())
    for (const Json& r : *cobros) g.cobros.push_back(mapCobro(r));
  const Json* cliente = member(object, "cliente");
  // A cliente that is neither missing nor null is mapped even when it is no object, which gives a
  // patient of defaults.
  if (!missing(cliente)) g.cliente = mapCliente(*cliente);
  return g;
}

HistorialEntry mapHistorialEntry(const Json& object) {
  static const Json kEmpty = Json::object();
  HistorialEntry h;
  const Json* kind = member(object, "kind");
  // Only the exact text "cliente" is recognised; a missing, misspelt or non-text kind becomes
  // "gafa".
  h.kind = (kind && kind->is_string() && kind->get_ref<const std::string&>() == "cliente")
               ? "cliente"
               : "gafa";
  const Json* cliente = member(object, "cliente");
  // The patient is not optional here, so a missing one is mapped from an empty object and gets the
  // defaults; the sale below stays unset instead.
  h.cliente = mapCliente(cliente ? *cliente : kEmpty);
  const Json* gafa = member(object, "gafa");
  if (!missing(gafa)) h.gafa = mapGafaPayload(*gafa);
  return h;
}

// The parameter is a copy, so the caller's item keeps its price.
Item withoutPurchasePrice(Item item) {
  item.precio_compra.reset();
  return item;
}

}  // namespace zelmora::domain

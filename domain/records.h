// The records every service operation returns, one struct per record, named as the
// record, with fields in the record's order and the database's column names.
//
// Two kinds of "maybe" are kept apart because the JSON form must keep them apart:
//   Nullable<T>  (= std::optional<T>)  always present in JSON; nullopt is written as null.
//   Omittable<T> (a distinct type)     the key is left out of JSON when not set.
// Flags are int 0/1; numbers are double (written as JSON integers when whole, so a
// quantity reads 3, not 3.0). `toJson` gives an ordered object in field order.
// Rows become records through services/record_rows.h (the reads' statements) and
// domain/mappers.h (JSON rows: the remote service, write-side selects); nothing here
// does I/O. The answers write records as text through domain/record_text.h.
// Thread-safety: plain values.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zelmora::domain {

using Json = nlohmann::ordered_json;

template <typename T>
using Nullable = std::optional<T>;

// A field that may be absent altogether. Same interface as std::optional, distinct type
// so that toJson can leave the key out instead of writing null.
template <typename T>
class Omittable : public std::optional<T> {
 public:
  using std::optional<T>::optional;
  Omittable() = default;
  // Assigning a value (or std::nullopt) sets (or clears) the field.
  template <typename U>
  Omittable& operator=(U&& value) {
    std::optional<T>::operator=(std::forward<U>(value));
    return *this;
  }
};

// A number as JSON: an integer when whole (and in range), else a double; -0 is 0.
Json jsonNumber(double x);

// ---- Prescription and lens details ----
struct RxEye {
  double esfera = 0;
  double cilindro = 0;
  double eje = 0;
  double adicion = 0;
};
struct Rx {
  RxEye od;
  RxEye oi;
};
struct Lunas {
  Omittable<std::string> tipo_foco;
  Omittable<std::string> material;
  Omittable<double> precio;
};
inline Rx defaultRx() { return Rx{}; }
inline Lunas emptyLunas() { return Lunas{}; }

// ---- Catalog ----
struct Category {
  std::string id;
  std::string nombre;
  std::string codigo;
  std::string plantilla;
  int activo = 1;
  std::string created_at;
};

struct Proveedor {
  std::string id;
  std::string nombre;
  Nullable<std::string> telefono;
  Nullable<std::string> notas;
  int activo = 1;
  std::string created_at;
};

struct Marca {
  std::string id;
  std::string nombre;
  int activo = 1;
  std::string created_at;
};

struct Sucursal {
  std::string id;
  std::string nombre;
  std::string created_at;
  int activo = 1;
  // Printed on the branch's notes; null until the owner types them.
  Nullable<std::string> direccion;
  Nullable<std::string> telefono;
};

// An item's attributes: a JSON object, or the stored text of one, kept as it came from
// the database when it is already written exactly as the library's writer writes it
// (domain::isWrittenJsonObject). An answer of a thousand items then copies each text
// instead of parsing it into a value and writing that back out. Both forms give the
// same value and the same JSON text; `value()` parses a kept text when a caller needs
// the object itself.
class ItemAttrs {
 public:
  ItemAttrs() = default;
  ItemAttrs(Json value) : value_(std::move(value)) {}  // NOLINT: an object is attributes

  // `text` must pass isWrittenJsonObject.
  static ItemAttrs ofWrittenText(std::string text) {
    ItemAttrs a;
    a.text_ = std::move(text);
    return a;
  }

  // The attributes as a value (a copy; parsed when only the text is kept).
  Json value() const;
  // The attributes as JSON text, as the library's writer writes them.
  std::string text() const { return text_.empty() ? value_.dump() : text_; }
  // The kept text, when this holds the text form; else nullptr and `json()` is the value.
  const std::string* writtenText() const { return text_.empty() ? nullptr : &text_; }
  const Json& json() const { return value_; }

  friend bool operator==(const ItemAttrs& a, const Json& b) { return a.value() == b; }

 private:
  Json value_ = Json::object();
  std::string text_;  // empty: the value form
};

struct Item {
  std::string id;
  std::string category_id;
  std::string category_nombre;
  std::string plantilla;
  Nullable<std::string> codigo;
  std::string nombre;
  double precio = 0;
  Omittable<double> precio_compra;
  double stock_minimo = 0;
  ItemAttrs attrs;
  int activo = 1;
  std::string created_at;
  std::string updated_at;
  Omittable<double> stock_actual;
  Nullable<std::string> created_by;
  Nullable<std::string> updated_by;
  // The stored `attrs` text could not be read: `attrs` is empty here, the stored text
  // is left as it is until a save brings new attributes. Sent as `attrs_ilegibles: 1`.
  bool attrs_ilegibles = false;
};

// ---- Stock ledger ----
struct Movement {
  std::string id;
  std::string item_id;
  std::string sucursal_id;
  std::string tipo;
  double cantidad = 0;
  Nullable<std::string> motivo;
  Nullable<std::string> proveedor;
  Nullable<std::string> proveedor_id;
  Nullable<std::string> referencia;
  std::string created_at;
  Nullable<std::string> reverted_at;
  Nullable<std::string> reverts_id;
  std::string item_nombre;
  Nullable<std::string> item_codigo;
  Nullable<std::string> cliente_nombre;
  Nullable<std::string> created_by;
  Nullable<std::string> updated_by;
  Nullable<double> controla_cobro;
  Nullable<double> cobrado;
  Nullable<double> saldo;
  // The sale whose line took this unit out (a sale's stock-out only): such a movement is
  // undone with its sale, never alone, and the ledger links to that sale.
  Nullable<std::string> gafa_id;
};

// ---- Patients and sales ----
struct Cliente {
  std::string id;
  std::string nombre;
  std::string apellido;
  Nullable<std::string> telefono;
  Nullable<std::string> dni;
  Nullable<std::string> fecha_nacimiento;
  Nullable<std::string> notas;
  int activo = 1;
  std::string created_at;
  Nullable<std::string> created_by;
  Nullable<std::string> updated_by;
};

struct GafaItem {
  std::string id;
  std::string gafa_id;
  std::string item_id;
  double cantidad = 0;
  std::string movement_id;
  double precio_unitario = 0;
  std::string item_nombre;
  Nullable<std::string> item_codigo;
  Omittable<std::string> item_plantilla;
};

struct Cobro {
  std::string id;
  std::string gafa_id;
  double monto = 0;
  std::string medio = "efectivo";
  std::string created_at;
  Nullable<std::string> created_by;
  Nullable<std::string> created_by_nombre;
  Nullable<std::string> created_by_role;
  Nullable<std::string> anulado_at;
  Nullable<std::string> anulado_by;
  Nullable<std::string> anulado_by_nombre;
  Nullable<std::string> anulado_by_role;
};

struct Gafa {
  std::string id;
  std::string cliente_id;
  std::string sucursal_id;
  Rx rx;
  Lunas lunas;
  Nullable<std::string> notas;
  std::string created_at;
  std::vector<GafaItem> items;
  std::vector<Cobro> cobros;
  int controla_cobro = 0;
  // The sale's running number in its óptica ("N° 000123"); null only on rows written
  // by hand outside the program.
  Nullable<double> numero;
  Omittable<Cliente> cliente;
  Nullable<std::string> created_by;
  Nullable<std::string> updated_by;
  Nullable<std::string> created_by_nombre;
  Nullable<std::string> updated_by_nombre;
  Nullable<std::string> created_by_role;
  Nullable<std::string> updated_by_role;
  Nullable<std::string> rx_updated_at;
  Nullable<std::string> rx_updated_by;
  Nullable<std::string> rx_updated_by_nombre;
  Nullable<std::string> rx_updated_by_role;
  Nullable<std::string> lunas_updated_at;
  Nullable<std::string> lunas_updated_by;
  Nullable<std::string> lunas_updated_by_nombre;
  Nullable<std::string> lunas_updated_by_role;
  Omittable<std::vector<std::string>> editores;
};

struct HistorialEntry {
  std::string kind = "gafa";  // "cliente" | "gafa"
  Cliente cliente;
  Nullable<Gafa> gafa;
};

struct Encargo {
  std::string id;
  std::string sucursal_id;
  std::string ticket;
  Nullable<std::string> notas;
  std::string status = "enviado";
  std::string created_at;
  std::string updated_at;
  // The sale the order was made for; null for an order made on its own, for orders
  // older than the link and once that sale is undone.
  Nullable<std::string> gafa_id;
  // The laboratory (a supplier) and its current name; null when none was chosen.
  Nullable<std::string> proveedor_id;
  Nullable<std::string> proveedor_nombre;
  // The day the laboratory promised it (YYYY-MM-DD, a local day); null when not given.
  Nullable<std::string> fecha_prometida;
  // What the laboratory charges, in soles: absent when not stored, and absent whenever
  // the caller may not see purchase prices (the same rule).
  Omittable<double> costo;
  // The patient of the linked sale (null without one): whom to tell the order is ready.
  Nullable<std::string> cliente_nombre;
  Nullable<std::string> cliente_apellido;
  Nullable<std::string> cliente_telefono;
};

// ---- Staff and audit ----
struct Staff {
  std::string id;
  std::string nombre;
  std::string apellido;
  Nullable<std::string> dni;
  Nullable<std::string> telefono;
  std::string role = "vendedor";
  int activo = 1;
  int eliminado = 0;
  Nullable<std::string> user_id;
  bool has_pin = false;
  std::string created_at;
};

struct AuditEvent {
  std::string id;
  Nullable<std::string> actor_id;
  Nullable<std::string> actor_nombre;
  std::string action;
  std::string entity_type;
  Nullable<std::string> entity_id;
  std::string at;
  Nullable<std::string> medio;
  Nullable<double> monto;
  Nullable<std::string> subject_nombre;
  Nullable<std::string> subject_codigo;
  Nullable<std::string> gafa_id;
  Nullable<std::string> cliente_id;
  Nullable<std::string> item_id;
};

// ---- Alerts, shop, session ----
struct Alerta {
  std::string id;    // "stock-" | "venc-" | "vence-" + item id
  std::string tipo;  // "stock_bajo" | "contacto_vencido" | "contacto_vence"
  Item item;
  std::string mensaje;
};

struct Optica {
  std::string id;
  std::string nombre;
  std::string email;
  std::string telefono;
  // The óptica's tax number (11 digits), printed on its notes; "" until typed.
  std::string ruc;
  std::string created_at;
  int activo = 1;
  int allow_undo = 0;
  int allow_anular_cobro = 0;
  int allow_precio_compra = 0;
  int require_pin = 0;
};

struct MeUser {
  std::string id;
  std::string email;
  std::string nombre;
};
struct MeClient {
  std::string id;
  std::string nombre;
};
struct Me {
  MeUser user;
  MeClient client;
  std::vector<Optica> opticas;
  std::string activeOpticaId;
  bool needsPinSetup = false;
  bool elevated = false;
  std::vector<std::string> capabilities;
};
// The entry of `opticas` whose id is `activeOpticaId`, else the first; none when empty.
const Optica* activeOptica(const Me& me);

struct SetupResult {
  Optica optica;
  Sucursal sucursal;
};

Json toJson(const RxEye& x);
Json toJson(const Rx& x);
Json toJson(const Lunas& x);
Json toJson(const Category& x);
Json toJson(const Proveedor& x);
Json toJson(const Marca& x);
Json toJson(const Sucursal& x);
Json toJson(const Item& x);
Json toJson(const Movement& x);
Json toJson(const Cliente& x);
Json toJson(const GafaItem& x);
Json toJson(const Cobro& x);
Json toJson(const Gafa& x);
Json toJson(const HistorialEntry& x);
Json toJson(const Encargo& x);
Json toJson(const Staff& x);
Json toJson(const AuditEvent& x);
Json toJson(const Alerta& x);
Json toJson(const Optica& x);
Json toJson(const MeUser& x);
Json toJson(const MeClient& x);
Json toJson(const Me& x);
Json toJson(const SetupResult& x);

// A record or null.
template <typename T>
Json toJson(const std::optional<T>& x) {
  return x ? toJson(*x) : Json(nullptr);
}

// A list of records as a JSON array, in list order.
template <typename T>
Json toJson(const std::vector<T>& list) {
  Json out = Json::array();
  for (const T& x : list) out.push_back(toJson(x));
  return out;
}

}  // namespace zelmora::domain

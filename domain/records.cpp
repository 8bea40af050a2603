/*
 * Builds the JSON form of each record by assigning its keys one at a time to an ordered object.
 * The order of the assignments is therefore the order of the keys in the output, and appendJson in
 * record_text.h has to follow any change made here. Nested records go through their own toJson,
 * lists and maybe-records through the templates in records.h. Each double passes through
 * jsonNumber, directly or by way of nullable and putIfSet, which also settle whether an unset
 * field becomes null or has no key. Nothing is shared between calls.
 */
#include "domain/records.h"

#include "domain/json_text.h"

#include <cmath>

namespace zelmora::domain {
namespace {

// Omittable derives from std::optional, so this also accepts an omittable field and would write
// null for it; such fields must go through putIfSet.
Json nullable(const Nullable<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
Json nullable(const Nullable<double>& v) { return v ? jsonNumber(*v) : Json(nullptr); }

// Tests whether the field is set, not what it holds: a set "" or 0 still gets its key.
template <typename T>
void putIfSet(Json& out, const char* key, const Omittable<T>& v) {
  if (v) out[key] = *v;
}
// Chosen over the template for doubles because a plain function wins on an equal match. Without it
// a price of 150 would be stored as a double and dumped as 150.0.
void putIfSet(Json& out, const char* key, const Omittable<double>& v) {
  if (v) out[key] = jsonNumber(*v);
}

}  // namespace

// Parses a kept text again on each call, so a caller that needs the object several times should
// hold on to the result.
Json ItemAttrs::value() const {
  // The value form is returned as it stands, even when it is not an object; toJson(Item) checks
  // that itself.
  if (text_.empty()) return value_;
  Json parsed = parseJsonText(text_);
  return parsed.is_object() ? parsed : Json::object();
}

Json jsonNumber(double x) {
  // Whole numbers within the exactly representable range are written as integers.
  if (std::isfinite(x) && x == std::floor(x) && std::fabs(x) <= 9007199254740992.0)
    return Json(static_cast<std::int64_t>(x));
  if (!std::isfinite(x)) return Json(nullptr);  // JSON has no NaN/Infinity
  // Reached by finite numbers with a fraction, or whole ones beyond 2^53.
  return Json(x);
}

// All four keys are written even at their default, so a value left unset reads 0.
Json toJson(const RxEye& x) {
  Json o = Json::object();
  o["esfera"] = jsonNumber(x.esfera);
  o["cilindro"] = jsonNumber(x.cilindro);
  o["eje"] = jsonNumber(x.eje);
  o["adicion"] = jsonNumber(x.adicion);
  return o;
}

Json toJson(const Rx& x) {
  Json o = Json::object();
  o["od"] = toJson(x.od);
  o["oi"] = toJson(x.oi);
  return o;
}

Json toJson(const Lunas& x) {
  Json o = Json::object();
  putIfSet(o, "tipo_foco", x.tipo_foco);
  putIfSet(o, "material", x.material);
  putIfSet(o, "precio", x.precio);
  return o;
}

// Texts are stored unchecked. Invalid UTF-8 only shows when the object is dumped, where the
// library throws unless told to replace it.
Json toJson(const Category& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  o["codigo"] = x.codigo;
  o["plantilla"] = x.plantilla;
  o["activo"] = x.activo;
  o["created_at"] = x.created_at;
  return o;
}

// An unset telefono is null while an empty one is "", so the two stay apart.
Json toJson(const Proveedor& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  o["telefono"] = nullable(x.telefono);
  o["notas"] = nullable(x.notas);
  o["activo"] = x.activo;
  o["created_at"] = x.created_at;
  return o;
}

Json toJson(const Marca& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  o["activo"] = x.activo;
  o["created_at"] = x.created_at;
  return o;
}

// created_at comes before activo here, the reverse of Category, Proveedor and Marca.
Json toJson(const Sucursal& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  o["created_at"] = x.created_at;
  o["activo"] = x.activo;
  o["direccion"] = nullable(x.direccion);
  o["telefono"] = nullable(x.telefono);
  return o;
}

Json toJson(const Item& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["category_id"] = x.category_id;
  o["category_nombre"] = x.category_nombre;
  o["plantilla"] = x.plantilla;
  o["codigo"] = nullable(x.codigo);
  o["nombre"] = x.nombre;
  o["precio"] = jsonNumber(x.precio);
  putIfSet(o, "precio_compra", x.precio_compra);
  o["stock_minimo"] = jsonNumber(x.stock_minimo);
  // value() returns a copy, so it can be moved into the object below without touching the record.
  Json attrs = x.attrs.value();
  // An array or other non-object held in the value form is replaced by {}, so readers can rely on
  // an object.
  o["attrs"] = attrs.is_object() ? std::move(attrs) : Json::object();
  o["activo"] = x.activo;
  o["created_at"] = x.created_at;
  o["updated_at"] = x.updated_at;
  putIfSet(o, "stock_actual", x.stock_actual);
  o["created_by"] = nullable(x.created_by);
  o["updated_by"] = nullable(x.updated_by);
  // The key appears only when the flag is set, and then as the number 1, not true.
  if (x.attrs_ilegibles) o["attrs_ilegibles"] = 1;
  return o;
}

Json toJson(const Movement& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["item_id"] = x.item_id;
  o["sucursal_id"] = x.sucursal_id;
  o["tipo"] = x.tipo;
  o["cantidad"] = jsonNumber(x.cantidad);
  o["motivo"] = nullable(x.motivo);
  o["proveedor"] = nullable(x.proveedor);
  o["proveedor_id"] = nullable(x.proveedor_id);
  o["referencia"] = nullable(x.referencia);
  o["created_at"] = x.created_at;
  o["reverted_at"] = nullable(x.reverted_at);
  o["reverts_id"] = nullable(x.reverts_id);
  o["item_nombre"] = x.item_nombre;
  o["item_codigo"] = nullable(x.item_codigo);
  o["cliente_nombre"] = nullable(x.cliente_nombre);
  o["created_by"] = nullable(x.created_by);
  o["updated_by"] = nullable(x.updated_by);
  // A nullable number here, unlike the plain int of Gafa: unset gives null, and 1.0 gives 1.
  o["controla_cobro"] = nullable(x.controla_cobro);
  o["cobrado"] = nullable(x.cobrado);
  o["saldo"] = nullable(x.saldo);
  o["gafa_id"] = nullable(x.gafa_id);
  return o;
}

// Also used for the cliente inside Gafa and HistorialEntry, so a key changed here changes in those
// too.
Json toJson(const Cliente& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  o["apellido"] = x.apellido;
  o["telefono"] = nullable(x.telefono);
  o["dni"] = nullable(x.dni);
  o["fecha_nacimiento"] = nullable(x.fecha_nacimiento);
  o["notas"] = nullable(x.notas);
  o["activo"] = x.activo;
  o["created_at"] = x.created_at;
  o["created_by"] = nullable(x.created_by);
  o["updated_by"] = nullable(x.updated_by);
  return o;
}

Json toJson(const GafaItem& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["gafa_id"] = x.gafa_id;
  o["item_id"] = x.item_id;
  o["cantidad"] = jsonNumber(x.cantidad);
  o["movement_id"] = x.movement_id;
  o["precio_unitario"] = jsonNumber(x.precio_unitario);
  o["item_nombre"] = x.item_nombre;
  o["item_codigo"] = nullable(x.item_codigo);
  // Left out when unset, whereas item_codigo just above becomes null.
  putIfSet(o, "item_plantilla", x.item_plantilla);
  return o;
}

Json toJson(const Cobro& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["gafa_id"] = x.gafa_id;
  o["monto"] = jsonNumber(x.monto);
  o["medio"] = x.medio;
  o["created_at"] = x.created_at;
  o["created_by"] = nullable(x.created_by);
  o["created_by_nombre"] = nullable(x.created_by_nombre);
  o["created_by_role"] = nullable(x.created_by_role);
  // The anulado keys are written even when unset, so a reader must test their values and not their
  // presence.
  o["anulado_at"] = nullable(x.anulado_at);
  o["anulado_by"] = nullable(x.anulado_by);
  o["anulado_by_nombre"] = nullable(x.anulado_by_nombre);
  o["anulado_by_role"] = nullable(x.anulado_by_role);
  return o;
}

Json toJson(const Gafa& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["cliente_id"] = x.cliente_id;
  o["sucursal_id"] = x.sucursal_id;
  o["rx"] = toJson(x.rx);
  o["lunas"] = toJson(x.lunas);
  o["notas"] = nullable(x.notas);
  o["created_at"] = x.created_at;
  // An empty list gives [] and not null, because the list template starts from an array.
  o["items"] = toJson(x.items);
  o["cobros"] = toJson(x.cobros);
  o["controla_cobro"] = x.controla_cobro;
  o["numero"] = nullable(x.numero);
  // The test is what keeps the key out. Passing the unset field itself to toJson would pick the
  // maybe-record overload and write null.
  if (x.cliente) o["cliente"] = toJson(*x.cliente);
  o["created_by"] = nullable(x.created_by);
  o["updated_by"] = nullable(x.updated_by);
  o["created_by_nombre"] = nullable(x.created_by_nombre);
  o["updated_by_nombre"] = nullable(x.updated_by_nombre);
  o["created_by_role"] = nullable(x.created_by_role);
  o["updated_by_role"] = nullable(x.updated_by_role);
  o["rx_updated_at"] = nullable(x.rx_updated_at);
  o["rx_updated_by"] = nullable(x.rx_updated_by);
  o["rx_updated_by_nombre"] = nullable(x.rx_updated_by_nombre);
  o["rx_updated_by_role"] = nullable(x.rx_updated_by_role);
  o["lunas_updated_at"] = nullable(x.lunas_updated_at);
  o["lunas_updated_by"] = nullable(x.lunas_updated_by);
  o["lunas_updated_by_nombre"] = nullable(x.lunas_updated_by_nombre);
  o["lunas_updated_by_role"] = nullable(x.lunas_updated_by_role);
  // The library turns the list of strings into an array by itself. A list that is set but empty is
  // written as [].
  if (x.editores) o["editores"] = *x.editores;
  return o;
}

Json toJson(const HistorialEntry& x) {
  Json o = Json::object();
  o["kind"] = x.kind;
  o["cliente"] = toJson(x.cliente);
  // Always present, with null when there is no gafa, unlike the cliente key of Gafa. kind is not
  // checked against it.
  o["gafa"] = x.gafa ? toJson(*x.gafa) : Json(nullptr);
  return o;
}

Json toJson(const Encargo& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["sucursal_id"] = x.sucursal_id;
  o["ticket"] = x.ticket;
  o["notas"] = nullable(x.notas);
  o["status"] = x.status;
  o["created_at"] = x.created_at;
  o["updated_at"] = x.updated_at;
  o["gafa_id"] = nullable(x.gafa_id);
  o["proveedor_id"] = nullable(x.proveedor_id);
  o["proveedor_nombre"] = nullable(x.proveedor_nombre);
  o["fecha_prometida"] = nullable(x.fecha_prometida);
  // When set, the key stands between fecha_prometida and cliente_nombre; 85.5 is written as 85.5
  // and 90.0 as 90.
  putIfSet(o, "costo", x.costo);
  o["cliente_nombre"] = nullable(x.cliente_nombre);
  o["cliente_apellido"] = nullable(x.cliente_apellido);
  o["cliente_telefono"] = nullable(x.cliente_telefono);
  return o;
}

Json toJson(const Staff& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  o["apellido"] = x.apellido;
  o["dni"] = nullable(x.dni);
  o["telefono"] = nullable(x.telefono);
  o["role"] = x.role;
  o["activo"] = x.activo;
  o["eliminado"] = x.eliminado;
  o["user_id"] = nullable(x.user_id);
  // A bool, so true or false, while activo and eliminado above are written as 0 or 1.
  o["has_pin"] = x.has_pin;
  o["created_at"] = x.created_at;
  return o;
}

Json toJson(const AuditEvent& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["actor_id"] = nullable(x.actor_id);
  o["actor_nombre"] = nullable(x.actor_nombre);
  o["action"] = x.action;
  o["entity_type"] = x.entity_type;
  o["entity_id"] = nullable(x.entity_id);
  o["at"] = x.at;
  o["medio"] = nullable(x.medio);
  // The double overload of nullable applies here: 40.0 is written as 40, unset as null.
  o["monto"] = nullable(x.monto);
  o["subject_nombre"] = nullable(x.subject_nombre);
  o["subject_codigo"] = nullable(x.subject_codigo);
  o["gafa_id"] = nullable(x.gafa_id);
  o["cliente_id"] = nullable(x.cliente_id);
  o["item_id"] = nullable(x.item_id);
  return o;
}

Json toJson(const Alerta& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["tipo"] = x.tipo;
  // The whole item is nested, with the same keys left out as when it is written alone.
  o["item"] = toJson(x.item);
  o["mensaje"] = x.mensaje;
  return o;
}

// No field here is nullable or omittable, so the object has the same eleven keys each time and an
// unset text is "".
Json toJson(const Optica& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  o["email"] = x.email;
  o["telefono"] = x.telefono;
  o["ruc"] = x.ruc;
  o["created_at"] = x.created_at;
  o["activo"] = x.activo;
  o["allow_undo"] = x.allow_undo;
  o["allow_anular_cobro"] = x.allow_anular_cobro;
  o["allow_precio_compra"] = x.allow_precio_compra;
  o["require_pin"] = x.require_pin;
  return o;
}

Json toJson(const MeUser& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["email"] = x.email;
  o["nombre"] = x.nombre;
  return o;
}

Json toJson(const MeClient& x) {
  Json o = Json::object();
  o["id"] = x.id;
  o["nombre"] = x.nombre;
  return o;
}

Json toJson(const Me& x) {
  Json o = Json::object();
  o["user"] = toJson(x.user);
  o["client"] = toJson(x.client);
  o["opticas"] = toJson(x.opticas);
  // Written as it is, even if no entry of opticas has that id; the fallback to the first one is
  // made only in activeOptica.
  o["activeOpticaId"] = x.activeOpticaId;
  o["needsPinSetup"] = x.needsPinSetup;
  o["elevated"] = x.elevated;
  o["capabilities"] = x.capabilities;
  return o;
}

Json toJson(const SetupResult& x) {
  Json o = Json::object();
  o["optica"] = toJson(x.optica);
  o["sucursal"] = toJson(x.sucursal);
  return o;
}

// The pointer leads into me.opticas, so it is valid only while me lives and that list is not
// changed. Don't call it on a temporary.
const Optica* activeOptica(const Me& me) {
  for (const Optica& o : me.opticas)
    if (o.id == me.activeOpticaId) return &o;
  // Reached when no id matches, for example when activeOpticaId is still unset. The empty test
  // must come first, as front() on an empty vector is undefined.
  return me.opticas.empty() ? nullptr : &me.opticas.front();
}

}  // namespace zelmora::domain

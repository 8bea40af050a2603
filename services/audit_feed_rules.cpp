// The feed's reading rules. The label table lists every (entity type, action) pair that
// the shop's vocabulary knows (services/audit_events.h); every home writes them through
// the same services, so an event reads the same wherever it was recorded.

#include "services/audit_feed_rules.h"

#include <cstdio>
#include <utility>

#include "domain/money.h"
#include "domain/vocabulary.h"

namespace zelmora::services {
namespace {

// Turns an audit event in its JSON form into what the feed shows: a title, a detail line, a link
// and a yes or no for each filter kind. Event fields are read as text through textField, which
// makes a missing or mistyped one empty, so the rules need few checks of their own. Titles look
// their wording up in the label table, and filters first reduce the asked kind to a known one. The
// only state is constant tables, so calls need no order.
struct LabelRow {
  const char* entityType;
  const char* action;
  const char* label;
};

// Each pair appears once, so the order of rows carries no meaning. The texts are spelled out here,
// not taken from the constants, so a new action needs its own row; without one the feed shows the
// raw action text.
const LabelRow kLabels[] = {
    {"cobro", "create", "Cobró"},
    {"cobro", "anular", "Anuló un cobro"},
    {"gafa", "create", "Registró una venta"},
    {"gafa", "update", "Actualizó una venta"},
    {"gafa", "undo", "Deshizo una venta"},
    {"cliente", "create", "Creó un paciente"},
    {"cliente", "update", "Actualizó un paciente"},
    {"item", "create", "Creó un artículo"},
    {"item", "update", "Actualizó un artículo"},
    {"item", "precio", "Cambió el precio de un artículo"},
    {"item", "delete", "Desactivó un artículo"},
    {"movement", "create", "Registró un movimiento"},
    {"movement", "count", "Corrigió el stock en un conteo"},
    {"movement", "undo", "Deshizo un movimiento"},
    {"encargo", "create", "Envió un encargo al laboratorio"},
    {"encargo", "recibido", "Recibió un encargo del laboratorio"},
    {"encargo", "listo", "Marcó listo un encargo"},
    {"encargo", "entregado", "Entregó un encargo"},
    {"categoria", "create", "Creó una categoría"},
    {"categoria", "update", "Actualizó una categoría"},
    {"categoria", "delete", "Eliminó una categoría"},
    {"marca", "create", "Creó una marca"},
    {"marca", "update", "Actualizó una marca"},
    {"marca", "delete", "Eliminó una marca"},
    {"proveedor", "create", "Creó un proveedor"},
    {"proveedor", "update", "Actualizó un proveedor"},
    {"proveedor", "delete", "Eliminó un proveedor"},
    {"setting", "update", "Cambió la configuración"},
    {"sucursal", "create", "Creó una sucursal"},
    {"sucursal", "update", "Renombró una sucursal"},
    {"sucursal", "delete", "Desactivó una sucursal"},
    {"sucursal", "contacto", "Cambió la dirección o el teléfono de una sucursal"},
    {"encargo", "detalles", "Cambió el laboratorio, la fecha o el costo de un encargo"},
    {"encargo", "step_back", "Regresó un encargo al paso anterior"},
    {"staff", "create", "Agregó personal"},
    {"staff", "update", "Actualizó personal"},
    {"staff", "delete", "Desactivó personal"},
    {"staff", "elevation_start", "Desbloqueó la cuenta"},
    {"staff", "elevation_end", "Bloqueó la cuenta"},
    {"staff", "pin_failed", "PIN incorrecto"},
    {"caja", "create", "Cerró la caja"},
    {"caja", "reabrir", "Reabrió un cierre de caja"},
};

// What a setting's event names after its label (the entity id is the setting's key).
const std::pair<const char*, const char*> kSettingNames[] = {
    {"optica_nombre", "Nombre de la óptica"},
    {"optica_email", "Correo de la óptica"},
    {"optica_telefono", "Teléfono de la óptica"},
    {"allow_undo", "Permitir deshacer"},
    {"allow_anular_cobro", "Permitir anular cobros"},
    {"allow_precio_compra", "Mostrar precio de compra"},
    {"require_pin", "Pedir PIN"},
};

constexpr const char* kSeparator = " · ";

// Looks the key up with find, which adds nothing to the event. Null, a number and an absent key
// all come back as "", so callers can't tell them apart and needn't.
std::string textField(const Json& event, const char* key) {
  if (!event.is_object()) return "";
  auto it = event.find(key);
  if (it == event.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

// Strips ASCII whitespace only. For "  Ana " b is 2 and e is 4, so substr(2, 3) gives "Ana"; text
// that is all blanks has no b and becomes "".
std::string trim(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Built on the first call and kept until the program ends, so the reference stays valid. An id
// added here also needs its own branch in auditMatchesKind.
const std::vector<AuditKind>& auditKinds() {
  static const std::vector<AuditKind> kinds = {
      {"", "Todos"},       {"venta", "Ventas"},     {"cobro", "Cobros"},
      {"paciente", "Pacientes"}, {"stock", "Stock"}, {"personal", "Personal"},
      {"sesion", "Sesión"},
  };
  return kinds;
}

std::string normalizeAuditKind(const Json& kind) {
  if (!kind.is_string()) return "";
  const std::string value = kind.get<std::string>();
  for (const AuditKind& k : auditKinds()) {
    // Compares the characters, not the pointers, because value is a std::string. The empty id
    // matches the first entry, so "" comes back by the same path as a known kind.
    if (value == k.id) return value;
  }
  return "";
}

// The underscore is part of the test: "pin_failed" matches, a plain "pin" does not.
bool isPinAction(std::string_view action) { return startsWith(action, "pin_"); }
bool isLockAction(std::string_view action) { return startsWith(action, "elevation_"); }

std::string auditLabel(std::string_view entityType, std::string_view action) {
  for (const LabelRow& row : kLabels) {
    if (entityType == row.entityType && action == row.action) return row.label;
  }
  // An unlisted pair such as ("gafa", "delete") reads as "delete", so an event with an unknown
  // action still gets a line.
  return std::string(action);
}

std::string auditTitle(const Json& event) {
  std::string actor = trim(textField(event, "actor_nombre"));
  // Reached for an event without an actor as well as for a name made of blanks.
  if (actor.empty()) actor = "—";
  return actor + kSeparator +
         auditLabel(textField(event, "entity_type"), textField(event, "action"));
}

std::string auditDetail(const Json& event) {
  std::vector<std::string> parts;
  if (textField(event, "entity_type") == "cobro") {
    const std::string medio = textField(event, "medio");
    auto monto = event.find("monto");
    // Both halves must hold or the whole part is left out: a payment event whose amount is null
    // shows neither medium nor money. The find above runs only after entity_type was read as
    // "cobro", which means the event is an object.
    if (domain::isMedio(std::string_view(medio)) && monto != event.end() && monto->is_number()) {
      parts.push_back(domain::medioLabel(medio) + " " +
                      domain::formatMoney(monto->get<double>()));
    }
  }
  // A setting event is told apart by its key: "require_pin" adds "Pedir PIN". A key outside the
  // table adds nothing.
  if (textField(event, "entity_type") == "setting") {
    const std::string key = textField(event, "entity_id");
    for (const auto& [k, name] : kSettingNames) {
      if (key == k) parts.push_back(name);
    }
  }
  const std::string subject = trim(textField(event, "subject_nombre"));
  if (!subject.empty()) parts.push_back(subject);
  const std::string code = trim(textField(event, "subject_codigo"));
  if (!code.empty()) parts.push_back(code);
  std::string out;
  for (const std::string& p : parts) {
    // An empty out marks the first part. This holds because no empty part is ever pushed, so
    // separators fall only between parts.
    if (!out.empty()) out += kSeparator;
    out += p;
  }
  return out;
}

std::optional<std::string> auditLink(const Json& event) {
  const std::string type = textField(event, "entity_type");
  const std::string entityId = textField(event, "entity_id");
  // An empty id gives no link instead of a path with nothing after the equals sign. The id is
  // encoded as it stands, so "a b" under the cliente prefix gives "/clientes?cliente=a%20b".
  auto withId = [](const char* prefix, const std::string& id) -> std::optional<std::string> {
    if (id.empty()) return std::nullopt;
    return std::string(prefix) + encodeUriComponent(id);
  };
  if (type == "gafa") return withId("/ventas?gafa=", entityId);
  // A payment links to its sale; once the sale was undone the payment row is gone and
  // the event carries no sale id, so it has no link.
  if (type == "cobro") return withId("/ventas?gafa=", textField(event, "gafa_id"));
  if (type == "cliente") return withId("/clientes?cliente=", entityId);
  if (type == "movement") return withId("/movimientos?movimiento=", entityId);
  if (type == "item") return withId("/catalogo?item=", entityId);
  if (type == "staff") return withId("/cuenta/personal?staff=", entityId);
  if (type == "encargo") return withId("/encargos?encargo=", entityId);
  // The catalog's lists open on their tab; the settings and branches on their page.
  if (type == "categoria") return std::string("/catalogo?tab=categorias");
  // These fixed paths don't use the entity id, so the link exists even when the event has none.
  if (type == "marca") return std::string("/catalogo?tab=marcas");
  if (type == "proveedor") return std::string("/catalogo?tab=proveedores");
  if (type == "setting") return std::string("/cuenta");
  if (type == "sucursal") return std::string("/cuenta/sucursales");
  if (type == "caja") return withId("/caja?cierre=", entityId);
  return std::nullopt;
}

bool auditMatchesKind(const Json& event, const Json& kind) {
  const std::string action = textField(event, "action");
  // Must come before the kind is looked at, since a PIN event on staff would otherwise pass under
  // "personal".
  if (isPinAction(action)) return false;
  const std::string type = textField(event, "entity_type");
  const std::string k = normalizeAuditKind(kind);
  // Unknown kinds end here too, after normalizing. Types that no branch below names, such as
  // setting and sucursal, are shown only by this default kind.
  if (k.empty()) return !isLockAction(action);
  if (k == "venta") return type == "gafa" || type == "encargo";
  if (k == "cobro") return type == "cobro" || type == "caja";
  if (k == "paciente") return type == "cliente";
  if (k == "stock") {
    return type == "item" || type == "movement" || type == "categoria" || type == "marca" || type == "proveedor";
  }
  if (k == "personal") return type == "staff" && !isLockAction(action);
  // Only "sesion" can reach this point, because normalizeAuditKind returns nothing outside the
  // table. The entity type is not checked here.
  return isLockAction(action);  // sesion
}

std::string encodeUriComponent(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: as a signed char, a byte from 0x80 up would be negative and c >> 4
  // would index before kHex. The two bytes of "ñ", C3 and B1, become "%C3%B1".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                            c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
                            c == ')';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace zelmora::services

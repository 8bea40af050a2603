/*
 * Turns the domain records into JSON text by appending straight to a string the caller owns,
 * without building a Json tree first. Each record writer puts its opening brace and first key in
 * one literal, then alternates a key with a value, and calls another record's writer where one
 * record holds another. Texts and numbers all end up in the two leaf writers, which decide
 * escaping and number format. The order of the statements is the order of the keys in the output.
 * Nothing is cleared or checked for balance, so each writer has to close exactly what it opened.
 */
#include "domain/record_text.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "domain/json_text.h"

namespace zelmora::domain {
namespace {

// The comma goes before each element except the first, so an empty list comes out as [] and no
// trailing comma can appear.
void stringList(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    appendJsonString(out, list[i]);
  }
  out += ']';
}

// Used for keys that stay in the record even without a value: the reader finds null there. Fields
// that must vanish instead are tested by the record writer before it calls key().
void nullableString(std::string& out, const Nullable<std::string>& v) {
  if (v) {
    appendJsonString(out, *v);
  } else {
    out += "null";
  }
}

// null has two sources here: no value at all, and a present NaN or infinity, which
// appendJsonNumber also writes as null.
void nullableNumber(std::string& out, const Nullable<double>& v) {
  if (v) {
    appendJsonNumber(out, *v);
  } else {
    out += "null";
  }
}

// Also writes the 1/0 flags such as activo, which therefore reach the reader as numbers and not as
// true/false.
void integer(std::string& out, std::int64_t n) { out += std::to_string(n); }

void boolean(std::string& out, bool b) { out += b ? "true" : "false"; }

// `,"key":` — every key of the records is plain ASCII and needs no escaping.
void key(std::string& out, std::string_view k) {
  // The comma is unconditional, so this may only follow a member already written in the same
  // object. That is why record writers carry their first key inside the opening literal; calling
  // this right after '{' would give "{,".
  out += ",\"";
  out += k;
  out += "\":";
}

// All four values go through appendJsonNumber, so a whole value such as 90 is written as 90 and a
// fractional one such as -1.25 keeps its decimals.
void appendJson(std::string& out, const RxEye& x) {
  out += "{\"esfera\":";
  appendJsonNumber(out, x.esfera);
  key(out, "cilindro");
  appendJsonNumber(out, x.cilindro);
  key(out, "eje");
  appendJsonNumber(out, x.eje);
  key(out, "adicion");
  appendJsonNumber(out, x.adicion);
  out += '}';
}

// A whole JSON value of an unknown shape (stored attributes), as the library writes it.
void appendValue(std::string& out, const Json& v) {
  // -1 means no line breaks or indentation, false keeps non-ASCII characters as raw UTF-8, and the
  // replace handler substitutes U+FFFD for bad bytes where the default handler would throw. The
  // same settings are used for broken text in appendJsonString, so both treat it alike.
  out += v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

// Tries three routes from cheapest to dearest: plain ASCII copied whole, valid UTF-8 escaped here,
// and broken UTF-8 passed to the library. The result includes the surrounding quotes in each case,
// and empty text gives "".
void appendJsonString(std::string& out, std::string_view text) {
  // Most texts (ids, times, plain names) need nothing: copied in one piece.
  bool plainAscii = true;
  for (const char ch : text) {
    // char may be signed; without the cast, bytes from 0x80 up would be negative and would pass
    // for control characters below 0x20.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
      plainAscii = false;
      break;
    }
  }
  if (plainAscii) {
    out += '"';
    out.append(text.data(), text.size());
    out += '"';
    return;
  }
  // Scan first: the common text (valid UTF-8) is written here; a text with broken UTF-8
  // is left to the library, whose replacement of bad bytes this writer does not repeat.
  for (std::size_t i = 0; i < text.size();) {
    // A length of 0 marks a sequence that is not valid UTF-8; any other length jumps to the start
    // of the next character.
    const std::size_t n = utf8SequenceLength(text, i);
    if (n == 0) {
      // Nothing has been appended to out yet at this point, so the library's text, quotes
      // included, stands as the whole value. This is why validation runs to the end before the
      // opening quote is written.
      out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
    i += n;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes from 0x80 up also stay in the run. Only ASCII bytes are ever cut out, and these never
    // occur inside a multibyte UTF-8 sequence, so no character is split.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // Flushes the run before the byte to escape and restarts it just after. For the three bytes
    // a"b, i = 1 copies "a" and sets plain to 2, the switch adds the escaped quote, and the append
    // after the loop copies "b".
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        const char esc[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(esc, sizeof esc);
      }
    }
  }
  // Copies what follows the last escape. If the text ended in an escaped byte, plain equals the
  // size and this adds nothing.
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

void appendJsonNumber(std::string& out, double x) {
  // The rule of jsonNumber: whole numbers within the exactly representable range as
  // integers (-0 is 0), no NaN/Infinity in JSON.
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  // The limit is 2^53, which also keeps the cast well inside the int64 range. So 3.0 is written as
  // 3, while 1e20, though whole, goes on to the floating-point branch and comes out as 1e+20.
  if (x == std::floor(x) && std::fabs(x) <= 9007199254740992.0) {
    integer(out, static_cast<std::int64_t>(x));
    return;
  }
  // This is the routine the library's own dump uses for doubles, so numbers here and inside dumped
  // attributes have the same digits. It returns the end of the text and writes no terminating
  // zero, so the length must come from the pointer difference. 64 characters is ample, as a double
  // needs about 24 at most.
  std::array<char, 64> buf{};
  char* end = nlohmann::detail::to_chars(buf.data(), buf.data() + buf.size(), x);
  out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
}

void appendJson(std::string& out, const Rx& x) {
  out += "{\"od\":";
  appendJson(out, x.od);
  key(out, "oi");
  appendJson(out, x.oi);
  out += '}';
}

// All three members may be missing, so no key is sure to come first and key() with its fixed comma
// cannot be used. With only material and precio set, the output has just those two keys and one
// comma; with none set it is {}.
void appendJson(std::string& out, const Lunas& x) {
  out += '{';
  bool first = true;
  // Captures first by reference, so the first call, whichever member makes it, skips the comma and
  // later calls add it.
  auto open = [&](std::string_view k) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += k;
    out += "\":";
  };
  if (x.tipo_foco) {
    open("tipo_foco");
    appendJsonString(out, *x.tipo_foco);
  }
  if (x.material) {
    open("material");
    appendJsonString(out, *x.material);
  }
  if (x.precio) {
    open("precio");
    appendJsonNumber(out, *x.precio);
  }
  out += '}';
}

// Mixes two ways of showing a missing value: codigo, created_by and updated_by are written as
// null, while precio_compra and stock_actual lose their key altogether. A reader can tell the two
// apart, so moving a field from one way to the other changes the output format.
void appendJson(std::string& out, const Item& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "category_id");
  appendJsonString(out, x.category_id);
  key(out, "category_nombre");
  appendJsonString(out, x.category_nombre);
  key(out, "plantilla");
  appendJsonString(out, x.plantilla);
  key(out, "codigo");
  nullableString(out, x.codigo);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "precio");
  appendJsonNumber(out, x.precio);
  if (x.precio_compra) {
    key(out, "precio_compra");
    appendJsonNumber(out, *x.precio_compra);
  }
  key(out, "stock_minimo");
  appendJsonNumber(out, x.stock_minimo);
  key(out, "attrs");
  // Attributes that already exist as JSON text are inserted byte for byte, with no parsing or
  // escaping. That text must be one complete JSON value, or the whole record becomes unreadable.
  if (const std::string* written = x.attrs.writtenText()) {
    out += *written;
  } else if (x.attrs.json().is_object() && !x.attrs.json().empty()) {
    appendValue(out, x.attrs.json());
  } else {
    out += "{}";
  }
  key(out, "activo");
  integer(out, x.activo);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "updated_at");
  appendJsonString(out, x.updated_at);
  if (x.stock_actual) {
    key(out, "stock_actual");
    appendJsonNumber(out, *x.stock_actual);
  }
  key(out, "created_by");
  nullableString(out, x.created_by);
  key(out, "updated_by");
  nullableString(out, x.updated_by);
  // Present only when the flag is set, and then always with the value 1; there is no 0 form, so
  // the absence of the key means "not set".
  if (x.attrs_ilegibles) out += ",\"attrs_ilegibles\":1";
  out += '}';
}

// Every key is written for every movement, with null where there is no value. Here controla_cobro
// is a nullable number, unlike in Gafa, where it is always an integer.
void appendJson(std::string& out, const Movement& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "item_id");
  appendJsonString(out, x.item_id);
  key(out, "sucursal_id");
  appendJsonString(out, x.sucursal_id);
  key(out, "tipo");
  appendJsonString(out, x.tipo);
  key(out, "cantidad");
  appendJsonNumber(out, x.cantidad);
  key(out, "motivo");
  nullableString(out, x.motivo);
  key(out, "proveedor");
  nullableString(out, x.proveedor);
  key(out, "proveedor_id");
  nullableString(out, x.proveedor_id);
  key(out, "referencia");
  nullableString(out, x.referencia);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "reverted_at");
  nullableString(out, x.reverted_at);
  key(out, "reverts_id");
  nullableString(out, x.reverts_id);
  key(out, "item_nombre");
  appendJsonString(out, x.item_nombre);
  key(out, "item_codigo");
  nullableString(out, x.item_codigo);
  key(out, "cliente_nombre");
  nullableString(out, x.cliente_nombre);
  key(out, "created_by");
  nullableString(out, x.created_by);
  key(out, "updated_by");
  nullableString(out, x.updated_by);
  key(out, "controla_cobro");
  nullableNumber(out, x.controla_cobro);
  key(out, "cobrado");
  nullableNumber(out, x.cobrado);
  key(out, "saldo");
  nullableNumber(out, x.saldo);
  key(out, "gafa_id");
  nullableString(out, x.gafa_id);
  out += '}';
}

// The optional personal data are written as null when missing, so the set of keys is the same for
// each client.
void appendJson(std::string& out, const Cliente& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "apellido");
  appendJsonString(out, x.apellido);
  key(out, "telefono");
  nullableString(out, x.telefono);
  key(out, "dni");
  nullableString(out, x.dni);
  key(out, "fecha_nacimiento");
  nullableString(out, x.fecha_nacimiento);
  key(out, "notas");
  nullableString(out, x.notas);
  key(out, "activo");
  integer(out, x.activo);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "created_by");
  nullableString(out, x.created_by);
  key(out, "updated_by");
  nullableString(out, x.updated_by);
  out += '}';
}

// item_plantilla is the one key that can be absent; it is dropped instead of being written as
// null.
void appendJson(std::string& out, const GafaItem& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "gafa_id");
  appendJsonString(out, x.gafa_id);
  key(out, "item_id");
  appendJsonString(out, x.item_id);
  key(out, "cantidad");
  appendJsonNumber(out, x.cantidad);
  key(out, "movement_id");
  appendJsonString(out, x.movement_id);
  key(out, "precio_unitario");
  appendJsonNumber(out, x.precio_unitario);
  key(out, "item_nombre");
  appendJsonString(out, x.item_nombre);
  key(out, "item_codigo");
  nullableString(out, x.item_codigo);
  if (x.item_plantilla) {
    key(out, "item_plantilla");
    appendJsonString(out, *x.item_plantilla);
  }
  out += '}';
}

// The four anulado_ keys are always written, each null when it has no value, so a reader can test
// them without checking that they exist.
void appendJson(std::string& out, const Cobro& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "gafa_id");
  appendJsonString(out, x.gafa_id);
  key(out, "monto");
  appendJsonNumber(out, x.monto);
  key(out, "medio");
  appendJsonString(out, x.medio);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "created_by");
  nullableString(out, x.created_by);
  key(out, "created_by_nombre");
  nullableString(out, x.created_by_nombre);
  key(out, "created_by_role");
  nullableString(out, x.created_by_role);
  key(out, "anulado_at");
  nullableString(out, x.anulado_at);
  key(out, "anulado_by");
  nullableString(out, x.anulado_by);
  key(out, "anulado_by_nombre");
  nullableString(out, x.anulado_by_nombre);
  key(out, "anulado_by_role");
  nullableString(out, x.anulado_by_role);
  out += '}';
}

// Brings together most of the nested writers: rx, lunas, items, cobros and, when loaded into the
// record, the client. The author and edit fields are always written, null if empty; only cliente
// and editores can be missing as keys.
void appendJson(std::string& out, const Gafa& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "cliente_id");
  appendJsonString(out, x.cliente_id);
  key(out, "sucursal_id");
  appendJsonString(out, x.sucursal_id);
  key(out, "rx");
  appendJson(out, x.rx);
  key(out, "lunas");
  appendJson(out, x.lunas);
  key(out, "notas");
  nullableString(out, x.notas);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "items");
  appendJson(out, x.items);
  key(out, "cobros");
  appendJson(out, x.cobros);
  key(out, "controla_cobro");
  integer(out, x.controla_cobro);
  key(out, "numero");
  nullableNumber(out, x.numero);
  // The key is left out when there is no client, so a reader must tell "not included" from null.
  if (x.cliente) {
    key(out, "cliente");
    appendJson(out, *x.cliente);
  }
  key(out, "created_by");
  nullableString(out, x.created_by);
  key(out, "updated_by");
  nullableString(out, x.updated_by);
  key(out, "created_by_nombre");
  nullableString(out, x.created_by_nombre);
  key(out, "updated_by_nombre");
  nullableString(out, x.updated_by_nombre);
  key(out, "created_by_role");
  nullableString(out, x.created_by_role);
  key(out, "updated_by_role");
  nullableString(out, x.updated_by_role);
  key(out, "rx_updated_at");
  nullableString(out, x.rx_updated_at);
  key(out, "rx_updated_by");
  nullableString(out, x.rx_updated_by);
  key(out, "rx_updated_by_nombre");
  nullableString(out, x.rx_updated_by_nombre);
  key(out, "rx_updated_by_role");
  nullableString(out, x.rx_updated_by_role);
  key(out, "lunas_updated_at");
  nullableString(out, x.lunas_updated_at);
  key(out, "lunas_updated_by");
  nullableString(out, x.lunas_updated_by);
  key(out, "lunas_updated_by_nombre");
  nullableString(out, x.lunas_updated_by_nombre);
  key(out, "lunas_updated_by_role");
  nullableString(out, x.lunas_updated_by_role);
  // An absent list drops the key, whereas a present but empty one is written as [].
  if (x.editores) {
    key(out, "editores");
    stringList(out, *x.editores);
  }
  out += '}';
}

// The client is always there, and the gafa key is always written too, as null for an entry without
// one. This differs from cliente inside Gafa, which disappears when absent.
void appendJson(std::string& out, const HistorialEntry& x) {
  out += "{\"kind\":";
  appendJsonString(out, x.kind);
  key(out, "cliente");
  appendJson(out, x.cliente);
  key(out, "gafa");
  if (x.gafa) {
    appendJson(out, *x.gafa);
  } else {
    out += "null";
  }
  out += '}';
}

void appendJson(std::string& out, const Category& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "codigo");
  appendJsonString(out, x.codigo);
  key(out, "plantilla");
  appendJsonString(out, x.plantilla);
  key(out, "activo");
  integer(out, x.activo);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  out += '}';
}

void appendJson(std::string& out, const Proveedor& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "telefono");
  nullableString(out, x.telefono);
  key(out, "notas");
  nullableString(out, x.notas);
  key(out, "activo");
  integer(out, x.activo);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  out += '}';
}

void appendJson(std::string& out, const Marca& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "activo");
  integer(out, x.activo);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  out += '}';
}

void appendJson(std::string& out, const Sucursal& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "activo");
  integer(out, x.activo);
  key(out, "direccion");
  nullableString(out, x.direccion);
  key(out, "telefono");
  nullableString(out, x.telefono);
  out += '}';
}

// costo is omitted when it has no value, while the other optional fields, including the supplier
// and client ones, are written as null.
void appendJson(std::string& out, const Encargo& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "sucursal_id");
  appendJsonString(out, x.sucursal_id);
  key(out, "ticket");
  appendJsonString(out, x.ticket);
  key(out, "notas");
  nullableString(out, x.notas);
  key(out, "status");
  appendJsonString(out, x.status);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "updated_at");
  appendJsonString(out, x.updated_at);
  key(out, "gafa_id");
  nullableString(out, x.gafa_id);
  key(out, "proveedor_id");
  nullableString(out, x.proveedor_id);
  key(out, "proveedor_nombre");
  nullableString(out, x.proveedor_nombre);
  key(out, "fecha_prometida");
  nullableString(out, x.fecha_prometida);
  if (x.costo) {
    key(out, "costo");
    appendJsonNumber(out, *x.costo);
  }
  key(out, "cliente_nombre");
  nullableString(out, x.cliente_nombre);
  key(out, "cliente_apellido");
  nullableString(out, x.cliente_apellido);
  key(out, "cliente_telefono");
  nullableString(out, x.cliente_telefono);
  out += '}';
}

// The flags have two formats that readers depend on being kept apart: activo and eliminado are
// numbers, has_pin is true or false.
void appendJson(std::string& out, const Staff& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "apellido");
  appendJsonString(out, x.apellido);
  key(out, "dni");
  nullableString(out, x.dni);
  key(out, "telefono");
  nullableString(out, x.telefono);
  key(out, "role");
  appendJsonString(out, x.role);
  key(out, "activo");
  integer(out, x.activo);
  key(out, "eliminado");
  integer(out, x.eliminado);
  key(out, "user_id");
  nullableString(out, x.user_id);
  key(out, "has_pin");
  boolean(out, x.has_pin);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  out += '}';
}

// What the event refers to is spread over nullable keys, all of them written each time; monto also
// becomes null if its value is not finite.
void appendJson(std::string& out, const AuditEvent& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "actor_id");
  nullableString(out, x.actor_id);
  key(out, "actor_nombre");
  nullableString(out, x.actor_nombre);
  key(out, "action");
  appendJsonString(out, x.action);
  key(out, "entity_type");
  appendJsonString(out, x.entity_type);
  key(out, "entity_id");
  nullableString(out, x.entity_id);
  key(out, "at");
  appendJsonString(out, x.at);
  key(out, "medio");
  nullableString(out, x.medio);
  key(out, "monto");
  nullableNumber(out, x.monto);
  key(out, "subject_nombre");
  nullableString(out, x.subject_nombre);
  key(out, "subject_codigo");
  nullableString(out, x.subject_codigo);
  key(out, "gafa_id");
  nullableString(out, x.gafa_id);
  key(out, "cliente_id");
  nullableString(out, x.cliente_id);
  key(out, "item_id");
  nullableString(out, x.item_id);
  out += '}';
}

// Embeds the whole item through its own writer, so the rules for omitted item keys apply inside
// the alert as well.
void appendJson(std::string& out, const Alerta& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "tipo");
  appendJsonString(out, x.tipo);
  key(out, "item");
  appendJson(out, x.item);
  key(out, "mensaje");
  appendJsonString(out, x.mensaje);
  out += '}';
}

// The allow_ and require_pin settings are written as integers, like activo, and not as true or
// false.
void appendJson(std::string& out, const Optica& x) {
  out += "{\"id\":";
  appendJsonString(out, x.id);
  key(out, "nombre");
  appendJsonString(out, x.nombre);
  key(out, "email");
  appendJsonString(out, x.email);
  key(out, "telefono");
  appendJsonString(out, x.telefono);
  key(out, "ruc");
  appendJsonString(out, x.ruc);
  key(out, "created_at");
  appendJsonString(out, x.created_at);
  key(out, "activo");
  integer(out, x.activo);
  key(out, "allow_undo");
  integer(out, x.allow_undo);
  key(out, "allow_anular_cobro");
  integer(out, x.allow_anular_cobro);
  key(out, "allow_precio_compra");
  integer(out, x.allow_precio_compra);
  key(out, "require_pin");
  integer(out, x.require_pin);
  out += '}';
}

void appendJson(std::string& out, const Me& x) {
  out += "{\"user\":{\"id\":";
  appendJsonString(out, x.user.id);
  key(out, "email");
  appendJsonString(out, x.user.email);
  key(out, "nombre");
  appendJsonString(out, x.user.nombre);
  // Closes user and opens client in one literal, with the comma and the first key included, since
  // key() could not open a nested object.
  out += "},\"client\":{\"id\":";
  appendJsonString(out, x.client.id);
  key(out, "nombre");
  appendJsonString(out, x.client.nombre);
  // Closes only client; the outer object stays open, and the next key() supplies the comma.
  out += '}';
  key(out, "opticas");
  appendJson(out, x.opticas);
  key(out, "activeOpticaId");
  appendJsonString(out, x.activeOpticaId);
  key(out, "needsPinSetup");
  boolean(out, x.needsPinSetup);
  key(out, "elevated");
  boolean(out, x.elevated);
  key(out, "capabilities");
  stringList(out, x.capabilities);
  out += '}';
}

void appendJson(std::string& out, const SetupResult& x) {
  out += "{\"optica\":";
  appendJson(out, x.optica);
  key(out, "sucursal");
  appendJson(out, x.sucursal);
  out += '}';
}

}  // namespace zelmora::domain

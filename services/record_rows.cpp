/*
 * Builds domain records from database rows, one row per call. A few column rules decide what NULL,
 * unexpected stored kinds and non-finite numbers turn into, and the record readers apply them at
 * fixed positions. A reader therefore depends on the column order of its statement: if a SELECT
 * gains or moves a column, the positions here must change with it. Columns with a fixed
 * vocabulary, such as roles and payment media, are checked and replaced by a default or by none.
 * No state is kept between calls.
 */
#include "services/record_rows.h"

#include <cmath>

#include "domain/json_text.h"
#include "domain/mappers.h"
#include "domain/roles.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"

namespace zelmora::services::record_rows {

using Kind = storage::Row::Kind;

namespace {

// A text column trimmed; empty, or not stored as text, reads as none.
std::optional<std::string> trimmedText(const storage::Row& row, int col) {
  if (row.kind(col) != Kind::Text) return std::nullopt;
  std::string t = domain::trim(std::string(row.text(col)));
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace

// An empty text is a value and comes back as "", not as none. Only NULL, other kinds such as
// blobs, and non-finite reals give none.
std::optional<std::string> optionalText(const storage::Row& row, int col) {
  switch (row.kind(col)) {
    case Kind::Text:
      return std::string(row.text(col));
    case Kind::Integer:
      return std::to_string(row.integer(col));
    case Kind::Real: {
      const double d = row.real(col);
      if (!std::isfinite(d)) return std::nullopt;
      // Written as JSON writes numbers; std::to_string would turn 2.5 into "2.500000".
      return domain::jsonNumber(d).dump();
    }
    default:
      return std::nullopt;
  }
}

// NULL and an empty text look the same to the caller; use optionalText where the difference
// counts.
std::string text(const storage::Row& row, int col) { return optionalText(row, col).value_or(""); }

double number(const storage::Row& row, int col) {
  const Kind kind = row.kind(col);
  if (kind == Kind::Integer || kind == Kind::Real) {
    // Integers are read as doubles too, and an infinity or NaN becomes 0 so that later sums stay
    // finite.
    const double d = row.real(col);
    return std::isfinite(d) ? d : 0;
  }
  return domain::toNumber(row.value(col), 0);  // NULL, text and blobs: the JSON rule itself
}

std::optional<double> optionalNumber(const storage::Row& row, int col) {
  const Kind kind = row.kind(col);
  if (kind == Kind::Null) return std::nullopt;
  // Only a truly empty text counts as none; any other text goes on to number(), so an unreadable
  // one ends as a number and not as none.
  if (kind == Kind::Text && row.text(col).empty()) return std::nullopt;
  return number(row, col);
}

int flag(const storage::Row& row, int col, int def) {
  const Kind kind = row.kind(col);
  if (kind == Kind::Null) return def;
  const double n =
      kind == Kind::Integer ? static_cast<double>(row.integer(col)) : domain::toNumber(row.value(col), def);
  // Converting a double outside int's range is undefined in C++, so the value is clamped first:
  // 3e9 becomes 2147483647. For a NaN, fmin returns its other argument, so the cast gets a finite
  // number. Fractions are cut, so 0.5 gives 0.
  return static_cast<int>(std::fmax(-2147483648.0, std::fmin(2147483647.0, n)));
}

domain::Item readItem(const storage::Row& row, ItemRow layout) {
  const bool list = layout == ItemRow::kList;
  domain::Item i;
  i.id = text(row, 0);
  i.category_id = text(row, 1);
  i.category_nombre = text(row, 2);
  i.plantilla = text(row, 3);
  i.codigo = optionalText(row, 4);
  i.nombre = text(row, 5);
  i.precio = number(row, 6);
  // Assigned only when there is a value, so a missing purchase price stays apart from a price of
  // 0.
  if (auto pc = optionalNumber(row, 7)) i.precio_compra = *pc;
  i.stock_minimo = number(row, 8);
  if (row.kind(9) == Kind::Text) {
    const std::string_view stored = row.text(9);
    // A stored object opens with '{' and so is never blank: only other texts go through
    // the blank rule, which builds a trimmed copy.
    const bool blank = stored.empty() || (stored.front() != '{' && domain::trim(stored).empty());
    if (stored == "{}" || blank) {
      // No attributes: the empty object the record starts with.
    } else if (domain::isWrittenJsonObject(stored)) {
      // Already in the form the answer writes: kept as text, not parsed.
      i.attrs = domain::ItemAttrs::ofWrittenText(std::string(stored));
    } else {
      domain::Json parsed = domain::parseJsonText(stored);
      // The failure is reported as a discarded value, not by an exception, so it has to be tested
      // before the type is.
      if (parsed.is_discarded()) {
        // The stored text stays as it is until a save brings new attributes.
        i.attrs_ilegibles = true;
      } else if (parsed.is_object()) {
        // Valid JSON of another type, such as [1], is ignored: the attributes stay empty and are
        // not marked unreadable.
        i.attrs = std::move(parsed);
      }
    }
  } else {
    // Not text (an engine that hands JSON columns over parsed, or an odd stored kind):
    // the mapper's own rules.
    const domain::Json stored = row.value(9);
    // The check comes first so that an unreadable value leaves the attributes empty and only sets
    // the mark.
    i.attrs_ilegibles = domain::attrsUnreadable(stored);
    if (!i.attrs_ilegibles) i.attrs = domain::parseAttrs(stored);
  }
  i.activo = flag(row, 10, 1);
  i.created_at = text(row, 11);
  i.updated_at = text(row, 12);
  // Columns 0 to 12 are the same in both layouts; the last three are not. A list row has
  // created_by, updated_by, stock at 13, 14, 15, and a row by id has stock, created_by,
  // updated_by.
  const int stockCol = list ? 15 : 13;
  // A NULL stock leaves the field untouched, so it does not pass for a stock of 0.
  if (!row.isNull(stockCol)) i.stock_actual = number(row, stockCol);
  i.created_by = optionalText(row, list ? 13 : 14);
  i.updated_by = optionalText(row, list ? 14 : 15);
  return i;
}

domain::Gafa readGafaHead(const storage::Row& row) {
  // A role outside the vocabulary gives none here, whereas readStaff falls back to a default: a
  // sale should not show a role its seller may not have.
  auto role = [&row](int col) -> std::optional<std::string> {
    if (row.kind(col) == Kind::Text && domain::isRole(row.text(col))) return std::string(row.text(col));
    return std::nullopt;
  };
  domain::Gafa g;
  g.id = text(row, 0);
  g.cliente_id = text(row, 1);
  g.sucursal_id = text(row, 2);
  g.rx = domain::parseRx(row.value(3));
  g.lunas = domain::parseLunas(row.value(4));
  g.notas = optionalText(row, 5);
  g.created_at = text(row, 6);
  g.rx_updated_at = optionalText(row, 7);
  g.lunas_updated_at = optionalText(row, 8);
  // Only exactly 1 turns collection control on; NULL, 0 or a stray 2 all give 0.
  g.controla_cobro = number(row, 9) == 1 ? 1 : 0;
  g.created_by = optionalText(row, 10);
  g.created_by_nombre = optionalText(row, 11);
  g.created_by_role = role(12);
  // The sale's number is the last column, after the patient's columns 13 to 20.
  g.numero = optionalNumber(row, 21);
  // The patient, when the row has one (a sale's patient name is never NULL in the shop).
  if (!row.isNull(13)) {
    domain::Cliente c;
    // The row carries no separate patient id, so the sale's own cliente_id is used.
    c.id = g.cliente_id;
    c.nombre = domain::trim(text(row, 13));
    c.apellido = domain::trim(text(row, 14));
    c.telefono = optionalText(row, 15);
    c.dni = optionalText(row, 16);
    c.fecha_nacimiento = optionalText(row, 17);
    c.notas = optionalText(row, 18);
    c.activo = flag(row, 19, 1);
    c.created_at = text(row, 20);
    g.cliente = std::move(c);
  }
  return g;
}

domain::Movement readMovement(const storage::Row& row) {
  domain::Movement m;
  m.id = text(row, 0);
  m.item_id = text(row, 1);
  m.sucursal_id = text(row, 2);
  m.tipo = text(row, 3);
  m.cantidad = number(row, 4);
  m.motivo = optionalText(row, 5);
  m.proveedor = optionalText(row, 6);
  m.proveedor_id = optionalText(row, 7);
  m.referencia = optionalText(row, 8);
  m.created_at = text(row, 9);
  m.reverted_at = optionalText(row, 10);
  m.reverts_id = optionalText(row, 11);
  m.item_nombre = text(row, 12);
  m.item_codigo = optionalText(row, 13);
  m.cliente_nombre = optionalText(row, 14);
  m.created_by = optionalText(row, 15);
  m.updated_by = optionalText(row, 16);
  m.controla_cobro = optionalNumber(row, 17);
  // The paid total and balance are filled in only when collection control is exactly 1. A movement
  // without a sale, or a sale without control, leaves both unset whatever columns 18 and 19 hold.
  if (m.controla_cobro && *m.controla_cobro == 1) {
    m.cobrado = optionalNumber(row, 18);
    m.saldo = optionalNumber(row, 19);
  }
  m.gafa_id = optionalText(row, 20);
  return m;
}

domain::GafaItem readGafaItem(const storage::Row& row) {
  domain::GafaItem g;
  g.id = text(row, 0);
  g.gafa_id = text(row, 1);
  g.item_id = text(row, 2);
  g.cantidad = number(row, 3);
  g.movement_id = text(row, 4);
  g.precio_unitario = number(row, 5);
  g.item_nombre = text(row, 6);
  g.item_codigo = optionalText(row, 7);
  // Assigned only when the column has a value; otherwise the record keeps the field as it was
  // created.
  if (auto p = optionalText(row, 8)) g.item_plantilla = *p;
  return g;
}

// A cancelled payment is read like any other, with anulado_at set. Nothing is filtered here, so
// code that adds up payments must look at that field.
domain::Cobro readCobro(const storage::Row& row) {
  domain::Cobro c;
  c.id = text(row, 0);
  c.gafa_id = text(row, 1);
  c.monto = number(row, 2);
  // A stored medium outside the five reads as cash.
  c.medio = row.kind(3) == storage::Row::Kind::Text && domain::isMedio(row.text(3))
                ? std::string(row.text(3))
                : std::string(domain::kMedioEfectivo);
  c.created_at = text(row, 4);
  c.created_by = optionalText(row, 5);
  c.anulado_at = optionalText(row, 6);
  c.anulado_by = optionalText(row, 7);
  return c;
}

domain::Cliente readCliente(const storage::Row& row) {
  domain::Cliente c;
  c.id = text(row, 0);
  // Names are trimmed as in readGafaHead, so a patient reads the same from either statement.
  c.nombre = domain::trim(text(row, 1));
  c.apellido = domain::trim(text(row, 2));
  c.telefono = optionalText(row, 3);
  c.dni = optionalText(row, 4);
  c.fecha_nacimiento = optionalText(row, 5);
  c.notas = optionalText(row, 6);
  c.activo = flag(row, 7, 1);
  c.created_at = text(row, 8);
  c.created_by = optionalText(row, 9);
  c.updated_by = optionalText(row, 10);
  return c;
}

domain::Category readCategory(const storage::Row& row) {
  domain::Category c;
  c.id = text(row, 0);
  c.nombre = text(row, 1);
  c.codigo = text(row, 2);
  c.plantilla = text(row, 3);
  // As in the other readers with this column, a NULL counts as active.
  c.activo = flag(row, 4, 1);
  c.created_at = text(row, 5);
  return c;
}

domain::Proveedor readProveedor(const storage::Row& row) {
  domain::Proveedor p;
  p.id = text(row, 0);
  p.nombre = text(row, 1);
  p.telefono = optionalText(row, 2);
  p.notas = optionalText(row, 3);
  p.activo = flag(row, 4, 1);
  p.created_at = text(row, 5);
  return p;
}

domain::Marca readMarca(const storage::Row& row) {
  domain::Marca m;
  m.id = text(row, 0);
  m.nombre = text(row, 1);
  m.activo = flag(row, 2, 1);
  m.created_at = text(row, 3);
  return m;
}

// Here created_at comes before activo, the reverse of the other catalog tables.
domain::Sucursal readSucursal(const storage::Row& row) {
  domain::Sucursal s;
  s.id = text(row, 0);
  s.nombre = text(row, 1);
  s.created_at = text(row, 2);
  s.activo = flag(row, 3, 1);
  // The address and phone are read only from a row that has both; the four-column statement leaves
  // them unset.
  if (row.size() > 5) {
    s.direccion = optionalText(row, 4);
    s.telefono = optionalText(row, 5);
  }
  return s;
}

domain::Encargo readEncargo(const storage::Row& row) {
  domain::Encargo e;
  e.id = text(row, 0);
  e.sucursal_id = text(row, 1);
  e.ticket = text(row, 2);
  e.notas = optionalText(row, 3);
  e.status = text(row, 4);
  e.created_at = text(row, 5);
  e.updated_at = text(row, 6);
  e.gafa_id = optionalText(row, 7);
  // One size test covers seven columns, so a statement that selects any of 8 to 14 must select
  // them all, in this order.
  if (row.size() > 8) {
    e.proveedor_id = optionalText(row, 8);
    e.proveedor_nombre = optionalText(row, 9);
    e.fecha_prometida = optionalText(row, 10);
    if (auto costo = optionalNumber(row, 11)) e.costo = *costo;
    e.cliente_nombre = optionalText(row, 12);
    e.cliente_apellido = optionalText(row, 13);
    e.cliente_telefono = optionalText(row, 14);
  }
  return e;
}

domain::Staff readStaff(const storage::Row& row) {
  domain::Staff s;
  s.id = text(row, 0);
  s.nombre = text(row, 1);
  s.apellido = text(row, 2);
  s.dni = optionalText(row, 3);
  s.telefono = optionalText(row, 4);
  s.role = row.kind(5) == Kind::Text && domain::isRole(row.text(5)) ? std::string(row.text(5))
                                                                    : std::string(domain::kRoleVendedor);
  s.activo = flag(row, 6, 1);
  // The two defaults are opposite on purpose of meaning: a NULL activo reads as active, a NULL
  // eliminado as not deleted.
  s.eliminado = flag(row, 7, 0);
  s.user_id = optionalText(row, 8);
  // Only a number 1 says "has a PIN" (the statement computes it; the hash never leaves).
  const Kind has = row.kind(9);
  // The kind is tested first, so a text "1" does not count as having a PIN.
  s.has_pin = (has == Kind::Integer || has == Kind::Real) && row.real(9) == 1;
  s.created_at = text(row, 10);
  return s;
}

domain::AuditEvent readAuditEvent(const storage::Row& row) {
  domain::AuditEvent a;
  a.id = text(row, 0);
  a.actor_id = optionalText(row, 1);
  a.actor_nombre = trimmedText(row, 2);
  a.action = text(row, 3);
  a.entity_type = text(row, 4);
  a.entity_id = optionalText(row, 5);
  a.at = text(row, 6);
  // An unknown medium is left unset, where readCobro would read it as cash: many events are not
  // payments at all.
  if (row.kind(8) == Kind::Text && domain::isMedio(row.text(8))) a.medio = std::string(row.text(8));
  // An unreadable amount is shown as no amount rather than as S/ 0.00.
  const Kind montoKind = row.kind(7);
  if (montoKind != Kind::Null && !(montoKind == Kind::Text && row.text(7).empty())) {
    // NAN as the fallback marks text that is no number, which the finite test below then drops.
    // "12.5" gives 12.5, while "abc" gives no amount instead of 0.
    const double n = montoKind == Kind::Integer || montoKind == Kind::Real ? row.real(7)
                                                                          : domain::toNumber(row.value(7), NAN);
    if (std::isfinite(n)) a.monto = n;
  }
  a.subject_nombre = trimmedText(row, 11);
  a.subject_codigo = trimmedText(row, 12);
  // A payment event names its sale in column 9, and that comes first. Without it, an event about a
  // sale uses its own entity id, and any other event gets no sale.
  const std::optional<std::string> cobroGafa = optionalText(row, 9);
  if (cobroGafa && !cobroGafa->empty()) {
    a.gafa_id = cobroGafa;
  } else if (a.entity_type == "gafa") {
    a.gafa_id = a.entity_id;
  }
  a.cliente_id = optionalText(row, 10);
  // The same idea for the item: the joined column first, then the entity id when the event is
  // about an item. Only NULL leads to the fallback.
  if (!row.isNull(13)) {
    a.item_id = optionalText(row, 13);
  } else if (a.entity_type == "item") {
    a.item_id = a.entity_id;
  }
  return a;
}

}  // namespace zelmora::services::record_rows

// Records read straight from a statement's rows (storage::Row), without a JSON row in
// between. Each reader takes its columns by position, in the order of the statement it
// is paired with (named beside each reader), and applies the same reading rules as the
// JSON row mappers of domain/mappers.h: a text column reads integers as decimal text and
// finite reals as their JSON number text; a number column reads text as toNumber does;
// NULL is "none" for nullable fields, "" or 0 for the others. The readers' tests check
// them against the mappers on the same rows, so the two cannot drift apart.
// Thread-safety: pure functions over the row they are given.
#pragma once

#include <optional>
#include <string>

#include "domain/records.h"
#include "storage/database.h"

namespace zelmora::services::record_rows {

// The column rules, for readers of other records.
std::optional<std::string> optionalText(const storage::Row& row, int col);
std::string text(const storage::Row& row, int col);
double number(const storage::Row& row, int col);
std::optional<double> optionalNumber(const storage::Row& row, int col);  // NULL or "": none
// A 0/1 flag: NULL reads as `def`, anything else as a number, clamped to int.
int flag(const storage::Row& row, int col, int def);

// A row of the movement list statement (services/movements.cpp, listMovementsSql):
// the movement's columns, item_nombre, item_codigo, cliente_nombre, created_by,
// updated_by, controla_cobro, cobrado, saldo.
domain::Movement readMovement(const storage::Row& row);

// The two column orders of an item row (services/stock_sql.h): a list row is
// kItemColumns then stock_actual; a row by id (kItemWithStockById) has stock_actual
// after updated_at, then created_by, updated_by.
enum class ItemRow { kList, kById };
// Stored attributes that do not read as JSON give an empty `attrs` and `attrs_ilegibles`.
domain::Item readItem(const storage::Row& row, ItemRow layout);

// A sale row of `kGafaSelect` (services/gafa_assembly.h) without its lines and payments:
// the sale's columns, the seller's name and role, and the patient's columns.
domain::Gafa readGafaHead(const storage::Row& row);

// A row of the sale lines statement (services/gafa_assembly.h, kLinesOfSales):
// id, gafa_id, item_id, cantidad, movement_id, precio_unitario, item_nombre,
// item_codigo, item_plantilla.
domain::GafaItem readGafaItem(const storage::Row& row);

// A row of the payments statement (services/gafa_assembly.h, kCobrosOfSales):
// id, gafa_id, monto, medio, created_at, created_by, anulado_at, anulado_by.
domain::Cobro readCobro(const storage::Row& row);

// A row of the patient statements (services/clientes.cpp, kClienteColumns): id, nombre,
// apellido, telefono, dni, fecha_nacimiento, notas, activo, created_at, created_by,
// updated_by.
domain::Cliente readCliente(const storage::Row& row);

// The catalog's small records, each in its table's column order:
// categories: id, nombre, codigo, plantilla, activo, created_at;
// proveedores: id, nombre, telefono, notas, activo, created_at;
// marcas: id, nombre, activo, created_at;
// sucursales: id, nombre, created_at, activo.
domain::Category readCategory(const storage::Row& row);
domain::Proveedor readProveedor(const storage::Row& row);
domain::Marca readMarca(const storage::Row& row);
domain::Sucursal readSucursal(const storage::Row& row);

// A lab order (services/encargos.cpp): id, sucursal_id, ticket, notas, status,
// created_at, updated_at, gafa_id, and when selected: proveedor_id, proveedor_nombre,
// fecha_prometida, costo, cliente_nombre, cliente_apellido, cliente_telefono.
domain::Encargo readEncargo(const storage::Row& row);

// A staff member (services/staff.cpp, kStaffColumns): id, nombre, apellido, dni,
// telefono, role, activo, eliminado, user_id, has_pin (1 when a PIN is set), created_at.
// A role outside the three reads as `vendedor`.
domain::Staff readStaff(const storage::Row& row);

// An event of the activity feed (services/audit.cpp, kFeedColumns): id, actor_id,
// actor_nombre, action, entity_type, entity_id, at, cobro_monto, cobro_medio,
// cobro_gafa_id, cliente_id, subject_nombre, subject_codigo, item_id.
domain::AuditEvent readAuditEvent(const storage::Row& row);

}  // namespace zelmora::services::record_rows

// Sale assembly: every read of a sale goes through here.
//
// A list of sales of any length is read in exactly three statements: the sale rows
// joined to their patients (the caller's query, built on `kGafaSelect`), then the lines
// of all those sales, then the payments of all those sales. Lines and payments are
// fetched with the sale ids bound as one JSON array parameter, so the number of
// statements never grows with the number of sales returned.
//
// Needs: a migrated shop database. Owns nothing.
// Guarantees: the sales come back in the order of the rows given; each carries its
//   lines ordered by item name and its payments ordered by `created_at` (empty lists
//   when it has none). A sale whose patient row is missing is not found (inner join).
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/records.h"
#include "storage/database.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {

inline constexpr const char* kVentaNoEncontrada = "Venta no encontrada";

using Json = nlohmann::ordered_json;

// `SELECT <sale columns>, <patient columns as cliente_*> FROM gafas g JOIN clientes c`,
// with the seller (`created_by`, his full name and role) when the sale records one.
// Callers append their own WHERE / ORDER BY / LIMIT (fixed text, bound values).
inline constexpr std::string_view kGafaSelect =
    "SELECT g.id, g.cliente_id, g.sucursal_id, g.rx, g.lunas, g.notas, g.created_at, "
    "g.rx_updated_at, g.lunas_updated_at, g.controla_cobro, g.created_by, "
    "NULLIF(TRIM(seller.nombre || ' ' || COALESCE(seller.apellido, '')), '') "
    "AS created_by_nombre, seller.role AS created_by_role, "
    "c.nombre AS cliente_nombre, c.apellido AS cliente_apellido, "
    "c.telefono AS cliente_telefono, c.dni AS cliente_dni, "
    "c.fecha_nacimiento AS cliente_fecha_nacimiento, c.notas AS cliente_notas, "
    "c.activo AS cliente_activo, c.created_at AS cliente_created_at, g.numero "
    "FROM gafas g JOIN clientes c ON c.id = g.cliente_id "
    "LEFT JOIN staff seller ON seller.id = g.created_by";

// Lines of a set of sales ($1: JSON array of sale ids), each with its item's name, code
// and category plantilla, by item name. Items are left-joined: a line whose item row
// went missing still belongs to its sale (empty name) rather than shrinking the sale.
template <storage::Engine E>
inline constexpr auto kLinesOfSales =
    storage::SqlText("SELECT gi.id, gi.gafa_id, gi.item_id, gi.cantidad, gi.movement_id, gi.precio_unitario, "
                     "i.nombre AS item_nombre, i.codigo AS item_codigo, cat.plantilla AS item_plantilla "
                     "FROM gafa_items gi "
                     "LEFT JOIN items i ON i.id = gi.item_id "
                     "LEFT JOIN categories cat ON cat.id = i.category_id "
                     "WHERE gi.gafa_id IN ") +
    storage::dialect::jsonListValues<E>("$1") + " ORDER BY i.nombre, gi.id";

// Payments of a set of sales ($1: JSON array of sale ids), in time order.
template <storage::Engine E>
inline constexpr auto kCobrosOfSales =
    storage::SqlText("SELECT id, gafa_id, monto, medio, created_at, created_by, anulado_at, anulado_by "
                     "FROM cobros WHERE gafa_id IN ") +
    storage::dialect::jsonListValues<E>("$1") + " ORDER BY created_at, id";

// The sale rows of loadGafa ($1 sale id) and of loadGafasForCliente ($1 patient id).
std::string gafaByIdSql();
std::string gafasForClienteSql();

// The sales a statement built on `kGafaSelect` selects, read straight from its rows
// (services/record_rows.h), without their lines and payments yet.
std::vector<domain::Gafa> readGafaHeads(storage::SqlHandle& db, std::string_view sql, const Json& params);

// Completes sales read by readGafaHeads with their lines and payments (two more
// statements, none when the list is empty). Returns them in the order given.
std::vector<domain::Gafa> assembleGafas(storage::SqlHandle& db, std::vector<domain::Gafa> sales);

// One sale, or none.
std::optional<domain::Gafa> loadGafa(storage::SqlHandle& db, const std::string& gafaId);

// One sale; none raises ServiceError "Venta no encontrada".
domain::Gafa requireGafa(storage::SqlHandle& db, const std::string& gafaId);

// All sales of a patient, every branch, newest first.
std::vector<domain::Gafa> loadGafasForCliente(storage::SqlHandle& db, const std::string& clienteId);

}  // namespace zelmora::services

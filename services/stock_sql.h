// The stock rule in SQL. Stock is never stored: a branch's stock of an item is the sum
// of `cantidad` over that item's movements at that branch that are in force, i.e.
// neither undone (`reverted_at` set) nor undo entries themselves (`reverts_id` set);
// 0 when there is none.
//
// Two equivalent forms, one aggregate per query:
//   - lists: a LEFT JOIN of `items i` with the per-item sums of one branch, grouped by
//     `item_id` (`kStockByItemJoin*`); an item missing from the sums has no movement
//     in force there (stock 0, and not "stocked");
//   - one item: a correlated sub-select on `items i` (`kStockOfItemSubselect`).
// The branch is always a bound parameter, never part of the text; each fragment says
// which `$N` it uses, and the statements that embed it bind the branch there.
//
// Owns nothing; fixed text only. Thread-safety: constants.
#pragma once

#include <string_view>

#include "storage/sql_text.h"

namespace zelmora::services::stock_sql {

using storage::SqlText;

// The condition of a movement in force, over the unqualified `movements` columns. Every
// statement below (and every other that sums stock) embeds this one text; inside a
// sub-select the unqualified names resolve to that sub-select's `movements`.
inline constexpr SqlText kInForce = "reverted_at IS NULL AND reverts_id IS NULL";

// Item columns in a stable order, over `items i`; with the category's name and plantilla
// (an inner join on `categories c`) they make everything an Item record needs but the stock.
inline constexpr std::string_view kItemColumns =
    "i.id, i.category_id, c.nombre AS category_nombre, c.plantilla AS plantilla, i.codigo, "
    "i.nombre, i.precio, i.precio_compra, i.stock_minimo, i.attrs, i.activo, i.created_at, "
    "i.updated_at, i.created_by, i.updated_by";

// Lists: `LEFT JOIN (...) s ON s.item_id = i.id`, branch in $1.
// Gives `s.stock` (NULL when the item has no movement in force at the branch).
inline constexpr auto kStockByItemJoinText =
    SqlText("LEFT JOIN (SELECT item_id, SUM(cantidad) AS stock FROM movements "
            "WHERE sucursal_id = $1 AND ") +
    kInForce + " GROUP BY item_id) s ON s.item_id = i.id";
inline constexpr std::string_view kStockByItemJoin = kStockByItemJoinText;

// The same join, also giving `s.last_at`: the latest `created_at` among the item's
// `ingreso` and `salida_venta` in force at the branch (NULL when none). Only the
// `recent_stock` order needs it, so the plain join does not pay for it.
inline constexpr auto kStockAndLastMoveByItemJoinText =
    SqlText("LEFT JOIN (SELECT item_id, SUM(cantidad) AS stock, "
            "MAX(CASE WHEN tipo IN ('ingreso', 'salida_venta') THEN created_at END) AS last_at "
            "FROM movements WHERE sucursal_id = $1 AND ") +
    kInForce + " GROUP BY item_id) s ON s.item_id = i.id";
inline constexpr std::string_view kStockAndLastMoveByItemJoin = kStockAndLastMoveByItemJoinText;

// The stock column of a list row, to go with either join.
inline constexpr std::string_view kStockColumn = "COALESCE(s.stock, 0) AS stock_actual";

// One item: the stock of `i.id` at the branch in $2, as a column expression.
inline constexpr auto kStockOfItemSubselectText =
    SqlText("(SELECT COALESCE(SUM(m.cantidad), 0) FROM movements m "
            "WHERE m.item_id = i.id AND m.sucursal_id = $2 AND ") +
    kInForce + ") AS stock_actual";
inline constexpr std::string_view kStockOfItemSubselect = kStockOfItemSubselectText;

// One item by id, with its category and its stock: $1 item id, $2 branch.
// An item whose category row is missing is not found (inner join). Active or not.
inline constexpr auto kItemWithStockByIdText =
    SqlText("SELECT i.id, i.category_id, c.nombre AS category_nombre, c.plantilla AS plantilla, "
            "i.codigo, i.nombre, i.precio, i.precio_compra, i.stock_minimo, i.attrs, i.activo, "
            "i.created_at, i.updated_at, ") +
    kStockOfItemSubselectText +
    ", i.created_by, i.updated_by "
    "FROM items i JOIN categories c ON c.id = i.category_id WHERE i.id = $1";
inline constexpr std::string_view kItemWithStockById = kItemWithStockByIdText;

// The bare stock figure: $1 item id, $2 branch; one row with `stock`.
inline constexpr auto kStockOfItemText =
    SqlText("SELECT COALESCE(SUM(cantidad), 0) AS stock FROM movements "
            "WHERE item_id = $1 AND sucursal_id = $2 AND ") +
    kInForce;
inline constexpr std::string_view kStockOfItem = kStockOfItemText;

// Every item's stock at every branch in one pass over the ledger (the stock export):
// rows of `item_id`, `sucursal_id`, `stock`.
inline constexpr auto kStockByItemAndBranchText =
    SqlText("SELECT item_id, sucursal_id, SUM(cantidad) AS stock FROM movements WHERE ") +
    kInForce + " AND sucursal_id IS NOT NULL GROUP BY item_id, sucursal_id";
inline constexpr std::string_view kStockByItemAndBranch = kStockByItemAndBranchText;

}  // namespace zelmora::services::stock_sql

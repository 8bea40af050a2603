// A sale's amounts in SQL: the same rules as domain/sale_amounts.h (saleTotal, salePaid,
// saleBalance, isCobroActive), for the statements that filter or list sales by what is
// owed without reading each sale back (movement rows, the pending-sales search, the
// patients export). Both forms run the shared table of cases domain/testdata/sale.json
// (services/sale_sql_test.cpp), so they cannot drift apart.
//
// A payment is in force (counts toward what is paid) while `anulado_at` is null or the
// empty text: annulment always writes a timestamp, so an empty text is "not annulled".
//
// Every fragment reads the sale through the alias `g` (a `gafas` row of the enclosing
// statement); the sub-selects name their own tables, so an enclosing alias of the same
// name is shadowed, never captured.
// Owns nothing; fixed text only. Thread-safety: constants.
#pragma once

#include <string_view>

#include "storage/sql_text.h"

namespace zelmora::services::sale_sql {

using storage::SqlText;

// The condition of a payment in force, over the unqualified `cobros` columns.
inline constexpr SqlText kCobroInForce = "(anulado_at IS NULL OR anulado_at = '')";

// Sum of precio_unitario × cantidad over the sale's lines (a line whose factor is not a
// number is stored as NULL and adds nothing).
inline constexpr SqlText kLinesSum =
    "COALESCE((SELECT SUM(gi.precio_unitario * gi.cantidad) FROM gafa_items gi "
    "WHERE gi.gafa_id = g.id), 0)";

// The lens price, 0 when there is none; unreadable lens JSON counts as no price
// (json_extract would fail the whole statement).
inline constexpr SqlText kLunasPrecio =
    "COALESCE(CASE WHEN json_valid(g.lunas) THEN json_extract(g.lunas, '$.precio') END, 0)";

// Sum of `monto` over the sale's payments in force, unrounded.
inline constexpr auto kPaidSum =
    SqlText("COALESCE((SELECT SUM(co.monto) FROM cobros co WHERE co.gafa_id = g.id AND ") +
    kCobroInForce + "), 0)";

// saleTotal, salePaid and saleBalance, each rounded to cents.
inline constexpr auto kSaleTotalText = SqlText("ROUND(") + kLinesSum + " + " + kLunasPrecio + ", 2)";
inline constexpr auto kSalePaidText = SqlText("ROUND(") + kPaidSum + ", 2)";
inline constexpr auto kSaleBalanceText =
    SqlText("ROUND(") + kLinesSum + " + " + kLunasPrecio + " - " + kPaidSum + ", 2)";

inline constexpr std::string_view kSaleTotal = kSaleTotalText;
inline constexpr std::string_view kSalePaid = kSalePaidText;
inline constexpr std::string_view kSaleBalance = kSaleBalanceText;

}  // namespace zelmora::services::sale_sql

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

#include "storage/sql_dialect.h"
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

// Sum of `monto` over the sale's payments in force, unrounded.
inline constexpr auto kPaidSum =
    SqlText("COALESCE((SELECT SUM(co.monto) FROM cobros co WHERE co.gafa_id = g.id AND ") +
    kCobroInForce + "), 0)";

// The lens price, 0 when there is none; unreadable lens JSON counts as no price
// (reading it would fail the whole statement).
template <storage::Engine E>
inline constexpr auto kLunasPrecio =
    SqlText("COALESCE(CASE WHEN ") + storage::dialect::jsonValid<E>("g.lunas") + " THEN " +
    storage::dialect::jsonNumber<E>("g.lunas", "precio") + " END, 0)";

// saleTotal, salePaid and saleBalance, each rounded to cents.
template <storage::Engine E>
inline constexpr auto kSaleTotalText = storage::dialect::round2<E>(kLinesSum + " + " + kLunasPrecio<E>);
template <storage::Engine E>
inline constexpr auto kSalePaidText = storage::dialect::round2<E>(kPaidSum);
template <storage::Engine E>
inline constexpr auto kSaleBalanceText =
    storage::dialect::round2<E>(kLinesSum + " + " + kLunasPrecio<E> + " - " + kPaidSum);

inline std::string_view saleTotal(storage::Engine e) {
  return e == storage::Engine::Sqlite ? kSaleTotalText<storage::Engine::Sqlite>.view()
                                      : kSaleTotalText<storage::Engine::Postgres>.view();
}
inline std::string_view salePaid(storage::Engine e) {
  return e == storage::Engine::Sqlite ? kSalePaidText<storage::Engine::Sqlite>.view()
                                      : kSalePaidText<storage::Engine::Postgres>.view();
}
inline std::string_view saleBalance(storage::Engine e) {
  return e == storage::Engine::Sqlite ? kSaleBalanceText<storage::Engine::Sqlite>.view()
                                      : kSaleBalanceText<storage::Engine::Postgres>.view();
}

// The shop file's spellings (the tests of these sums read them).
inline constexpr std::string_view kSaleTotal = kSaleTotalText<storage::Engine::Sqlite>;
inline constexpr std::string_view kSalePaid = kSalePaidText<storage::Engine::Sqlite>;
inline constexpr std::string_view kSaleBalance = kSaleBalanceText<storage::Engine::Sqlite>;

}  // namespace zelmora::services::sale_sql

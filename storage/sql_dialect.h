// The few SQL constructs that SQLite and PostgreSQL spell differently, as named
// fragments, so that each statement of the shop is written once and built for each
// engine at compile time (or, for texts assembled from fixed pieces at run time, by the
// handle's engine). Everything else is the same text on both engines.
//
//   template <Engine E>
//   inline constexpr auto kFind = SqlText("SELECT id FROM items WHERE ") + like<E>("nombre", "$1");
//   db.select(forEngine(db, kFind<Engine::Sqlite>, kFind<Engine::Postgres>), params);
//
// Case folding of searches, decided once: `like` folds letter case on both engines.
// SQLite's LIKE folds ASCII letters only; on PostgreSQL it is ILIKE, which folds every
// letter (so "Ñ" finds "ñ" there and not in a shop's file) and is what the trigram index
// serves. Neither engine has an escape character: `%` and `_` keep their meaning and a
// backslash is an ordinary character (PostgreSQL's default escape is turned off).
// JSON: texts stored as JSON are read with `->>`/`->` of jsonb on PostgreSQL; a text
// that is not JSON is caught by `jsonValid` (a function of the shop schema there) before
// anything reads it, as on SQLite.
// Insertion order: SQLite's rowid; on PostgreSQL an identity column `seq` of the tables
// that need it (audit_events, staff).
// Thread-safety: constants and pure functions.
#pragma once

#include <string>
#include <string_view>

#include "storage/sql_handle.h"
#include "storage/sql_text.h"

namespace zelmora::storage::dialect {

template <std::size_t N>
constexpr SqlText<N> sql(const char (&text)[N]) {
  return SqlText<N>(text);
}
template <std::size_t N>
constexpr const SqlText<N>& sql(const SqlText<N>& text) {
  return text;
}

// `expr` matches the LIKE pattern `pattern`, letter case folded (see above).
template <Engine E, typename X, typename P>
constexpr auto like(const X& expr, const P& pattern) {
  if constexpr (E == Engine::Sqlite) {
    return sql(expr) + " LIKE " + sql(pattern);
  } else {
    return sql(expr) + " ILIKE " + sql(pattern) + " ESCAPE ''";
  }
}
inline std::string like(Engine e, std::string_view expr, std::string_view pattern) {
  std::string out(expr);
  out += e == Engine::Sqlite ? " LIKE " : " ILIKE ";
  out += pattern;
  if (e == Engine::Postgres) out += " ESCAPE ''";
  return out;
}

// `expr` with the accent folding of searches (domain/text.h foldAccents): á é í ó ú ü ñ
// and their capitals as the plain letter of the same case, everything else as it is. A
// search compares `folded(column)` with the folded query text, so "chavez" finds
// "Chávez" alike on both engines. SQLite has no translate(): one replace() per letter.
#define ZELMORA_FOLD_SQLITE_OPEN                                                                   \
  "replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(replace(" \
  "replace(replace("
#define ZELMORA_FOLD_SQLITE_CLOSE                                                                  \
  ", 'á', 'a'), 'Á', 'A'), 'é', 'e'), 'É', 'E'), 'í', 'i'), 'Í', 'I'), 'ó', 'o'), 'Ó', 'O'), "      \
  "'ú', 'u'), 'Ú', 'U'), 'ü', 'u'), 'Ü', 'U'), 'ñ', 'n'), 'Ñ', 'N')"
#define ZELMORA_FOLD_POSTGRES_OPEN "translate("
#define ZELMORA_FOLD_POSTGRES_CLOSE ", 'áÁéÉíÍóÓúÚüÜñÑ', 'aAeEiIoOuUuUnN')"
template <Engine E, typename X>
constexpr auto folded(const X& expr) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText(ZELMORA_FOLD_SQLITE_OPEN) + sql(expr) + ZELMORA_FOLD_SQLITE_CLOSE;
  } else {
    return SqlText(ZELMORA_FOLD_POSTGRES_OPEN) + sql(expr) + ZELMORA_FOLD_POSTGRES_CLOSE;
  }
}
inline std::string folded(Engine e, std::string_view expr) {
  std::string out = e == Engine::Sqlite ? ZELMORA_FOLD_SQLITE_OPEN : ZELMORA_FOLD_POSTGRES_OPEN;
  out += expr;
  out += e == Engine::Sqlite ? ZELMORA_FOLD_SQLITE_CLOSE : ZELMORA_FOLD_POSTGRES_CLOSE;
  return out;
}
#undef ZELMORA_FOLD_SQLITE_OPEN
#undef ZELMORA_FOLD_SQLITE_CLOSE
#undef ZELMORA_FOLD_POSTGRES_OPEN
#undef ZELMORA_FOLD_POSTGRES_CLOSE

// True when the text `expr` holds valid JSON.
template <Engine E, typename X>
constexpr auto jsonValid(const X& expr) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("json_valid(") + sql(expr) + ")";
  } else {
    return SqlText("zelmora_json_valid(") + sql(expr) + ")";
  }
}

// The member `key` of the JSON object in `expr`, as text (a string member's text).
// REQUIRES: `key` is a plain name; `expr` holds valid JSON.
template <Engine E, typename X, std::size_t K>
constexpr auto jsonText(const X& expr, const char (&key)[K]) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("json_extract(") + sql(expr) + ", '$." + sql(key) + "')";
  } else {
    return SqlText("((") + sql(expr) + ")::jsonb ->> '" + sql(key) + "')";
  }
}

// The member `key` as a number for arithmetic: SQLite's json_extract (its arithmetic
// reads a numeric text as the number); on PostgreSQL NULL unless the member is a number.
template <Engine E, typename X, std::size_t K>
constexpr auto jsonNumber(const X& expr, const char (&key)[K]) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("json_extract(") + sql(expr) + ", '$." + sql(key) + "')";
  } else {
    return SqlText("(CASE WHEN jsonb_typeof((") + sql(expr) + ")::jsonb -> '" + sql(key) +
           "') = 'number' THEN ((" + sql(expr) + ")::jsonb ->> '" + sql(key) + "')::double precision END)";
  }
}

// `expr` with its member `key` set to the text `param`, as JSON text.
template <Engine E, typename X, std::size_t K, typename P>
constexpr auto jsonSetText(const X& expr, const char (&key)[K], const P& param) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("json_set(") + sql(expr) + ", '$." + sql(key) + "', " + sql(param) + ")";
  } else {
    return SqlText("jsonb_set((") + sql(expr) + ")::jsonb, '{" + sql(key) + "}', to_jsonb((" + sql(param) +
           ")::text))::text";
  }
}

// The elements of the JSON list of texts `param`, as a subquery for `IN`.
template <Engine E, typename P>
constexpr auto jsonListValues(const P& param) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("(SELECT value FROM json_each(") + sql(param) + "))";
  } else {
    return SqlText("(SELECT jsonb_array_elements_text((") + sql(param) + ")::jsonb))";
  }
}
inline std::string jsonListValues(Engine e, std::string_view param) {
  const std::string p(param);
  return e == Engine::Sqlite ? "(SELECT value FROM json_each(" + p + "))"
                             : "(SELECT jsonb_array_elements_text((" + p + ")::jsonb))";
}

// `expr` rounded to cents (PostgreSQL rounds numeric only; the handle reads it back as a
// number).
template <Engine E, typename X>
constexpr auto round2(const X& expr) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("ROUND(") + sql(expr) + ", 2)";
  } else {
    return SqlText("round((") + sql(expr) + ")::numeric, 2)";
  }
}

// The larger of two values (SQLite's scalar MAX).
template <Engine E, typename A, typename B>
constexpr auto greatest(const A& a, const B& b) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("MAX(") + sql(a) + ", " + sql(b) + ")";
  } else {
    return SqlText("GREATEST(") + sql(a) + ", " + sql(b) + ")";
  }
}

// `expr` with ASCII letters lowered and every other character as it is (SQLite's lower();
// PostgreSQL's lower() would fold every letter), for rules of equality "ignoring ASCII
// case" that must hold alike on both engines.
template <Engine E, typename X>
constexpr auto asciiLower(const X& expr) {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("lower(") + sql(expr) + ")";
  } else {
    return SqlText("translate(") + sql(expr) + ", 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')";
  }
}

// The order in which rows of `table`/alias were inserted (audit_events, staff).
inline std::string_view insertionOrder(Engine e) { return e == Engine::Sqlite ? "rowid" : "seq"; }
template <Engine E>
constexpr auto insertionOrder() {
  if constexpr (E == Engine::Sqlite) {
    return SqlText("rowid");
  } else {
    return SqlText("seq");
  }
}

}  // namespace zelmora::storage::dialect

namespace zelmora::storage::dialect {

// A join whose order the planner must keep: SQLite takes CROSS JOIN as that hint, and
// PostgreSQL refuses CROSS JOIN with ON (its planner takes no such hint: plain JOIN).
inline std::string_view orderedJoin(Engine e) { return e == Engine::Sqlite ? "CROSS JOIN" : "JOIN"; }

// A key of a row of `alias` valid within one statement: SQLite's integer rowid (read
// from indexes alone), the table's own id elsewhere.
inline std::string rowKey(Engine e, std::string_view alias) {
  return std::string(alias) + (e == Engine::Sqlite ? ".rowid" : ".id");
}

}  // namespace zelmora::storage::dialect

// Readers of the page's arguments shared by the catalog and inventory operations.
// They never throw except where stated, and never look at SQL: they only turn the JSON
// the page sent into plain values before any statement runs.
// Thread-safety: pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zelmora::services::catalog_input {

using Json = nlohmann::ordered_json;

inline constexpr const char* kLimiteInvalido = "Límite inválido";
inline constexpr const char* kAtributosInvalidos = "Atributos inválidos";
inline constexpr const char* kBusquedaDemasiadoLarga = "Búsqueda demasiado larga";
// Longer than anything typed into a search box (a name, a document, a code), far below
// what the database accepts as a pattern.
inline constexpr std::size_t kMaxSearchBytes = 400;

// The member `key` when it is a string; none for a missing key, null or another kind.
std::optional<std::string> text(const Json& obj, std::string_view key);
// The string itself, or none when `value` is not a string.
std::optional<std::string> text(const Json& value);
// The string itself, or "" when `value` is missing (nullptr) or not a string.
// These three are the one rule for reading a text out of an input or a row.
std::string textOrEmpty(const Json* value);
// The same text trimmed: how every name and note of a write is read.
std::string trimmedText(const Json& value);
std::string trimmedText(const Json& obj, std::string_view key);
// True when `obj` is an object that has `key` (any value, null included).
bool has(const Json& obj, std::string_view key);
// A row limit: a whole number >= 0 (text is not accepted); null or missing gives
// `fallback`; anything else InvalidFieldError "Límite inválido".
// Every list operation reads its limit this way (a huge number means "all" and is
// capped, so the database never sees a value it cannot take).
std::int64_t limit(const Json& obj, std::string_view key, std::int64_t fallback);
// The same rule for a limit given on its own (a positional argument).
std::int64_t limitValue(const Json& value, std::int64_t fallback);
// A search text as given (already trimmed by the caller); longer than kMaxSearchBytes:
// InvalidFieldError "Búsqueda demasiado larga".
std::string searchText(std::string text);
// An item attribute object: null or missing gives {}; an object is kept as it is;
// anything else InvalidFieldError "Atributos inválidos".
Json attrs(const Json* value);
// A flag as the page means it: 0/false/"0"/"" read as 0, null or missing as `fallback`,
// anything else 1.
int flag(const Json* value, int fallback);

}  // namespace zelmora::services::catalog_input

/*
 * Reads loosely typed JSON arguments into plain values, with one policy per kind of value. Text of
 * the wrong type becomes nothing or an empty string, while a bad limit, bad attributes or an
 * overlong search throw InvalidFieldError. The overloads that take an object and a key look the
 * member up first and then apply the same rules to it.
 */
#include "services/catalog_input.h"

#include <cmath>

#include "domain/errors.h"
#include "domain/text.h"
#include "domain/validation.h"

namespace zelmora::services::catalog_input {

std::optional<std::string> text(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

std::string textOrEmpty(const Json* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::string trimmedText(const Json& value) { return domain::trim(textOrEmpty(&value)); }

std::string trimmedText(const Json& obj, std::string_view key) {
  return domain::trim(textOrEmpty(domain::member(obj, key)));
}

std::optional<std::string> text(const Json& obj, std::string_view key) {
  const Json* v = domain::member(obj, key);
  return v == nullptr ? std::nullopt : text(*v);
}

bool has(const Json& obj, std::string_view key) { return domain::member(obj, key) != nullptr; }

std::int64_t limit(const Json& obj, std::string_view key, std::int64_t fallback) {
  const Json* v = domain::member(obj, key);
  return v == nullptr ? fallback : limitValue(*v, fallback);
}

std::string searchText(std::string text) {
  // The size is in bytes, so an accented letter in UTF-8 counts as two.
  if (text.size() > kMaxSearchBytes) throw domain::InvalidFieldError(kBusquedaDemasiadoLarga);
  return text;
}

std::int64_t limitValue(const Json& value, std::int64_t fallback) {
  const Json* v = &value;
  if (v->is_null()) return fallback;
  if (!v->is_number()) throw domain::InvalidFieldError(kLimiteInvalido);
  const double n = v->get<double>();
  // Refuses negatives and fractions: 20 and 20.0 pass, 2.5 does not.
  if (!std::isfinite(n) || n < 0 || n != std::floor(n)) throw domain::InvalidFieldError(kLimiteInvalido);
  // LIMIT takes a 64-bit integer; anything this large means "all" anyway.
  return n > 1e15 ? static_cast<std::int64_t>(1e15) : static_cast<std::int64_t>(n);
}

Json attrs(const Json* value) {
  if (value == nullptr || value->is_null()) return Json::object();
  if (!value->is_object()) throw domain::InvalidFieldError(kAtributosInvalidos);
  return *value;
}

// Never throws: null or absent gives the fallback, 0, "" and "0" give 0, and other numbers and
// strings give 1.
int flag(const Json* value, int fallback) {
  if (value == nullptr || value->is_null()) return fallback;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number()) return value->get<double>() == 0 ? 0 : 1;
  if (value->is_string()) {
    const std::string s = value->get<std::string>();
    return (s.empty() || s == "0") ? 0 : 1;
  }
  // Arrays and objects end up here and count as set, even when empty.
  return 1;
}

}  // namespace zelmora::services::catalog_input

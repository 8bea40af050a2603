// Field validators and number coercion for user input, with the shop's exact messages.
//
// Every validator accepts ANY JSON value (null, lists, objects, huge numbers, text that
// is not a number, bytes that are not UTF-8) and either returns the cleaned value or
// throws InvalidFieldError with its message; nothing else ever escapes. Text
// validators trim first; "none" means null, absent (a discarded Json, or the pointer
// overloads' nullptr) or blank after trimming. Validators change nothing.
// Thread-safety: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/errors.h"
#include "domain/records.h"

namespace zelmora::domain {

inline constexpr const char* kTelefonoInvalido = "Teléfono inválido";
inline constexpr const char* kDniInvalido = "DNI o carnet de extranjería inválido";
inline constexpr const char* kFechaInvalida = "Fecha inválida";
inline constexpr const char* kMedioInvalido = "Medio de cobro inválido";
inline constexpr const char* kMontoInvalido = "Monto inválido";
inline constexpr const char* kVentaPagada = "Esta venta ya está pagada";
inline constexpr const char* kSaldoEsPrefix = "El saldo es ";
inline constexpr const char* kPrecioLunasInvalido = "Precio de lunas inválido";
inline constexpr const char* kInvalidoSuffix = " inválido";

// The member `key` of an object, or nullptr when `obj` is not an object or lacks it.
const Json* member(const Json& obj, std::string_view key);

// A number stays; null, "" and blanks give 0; text that reads in full as a decimal
// number (blanks around allowed) gives it; true 1, false 0; missing (nullptr), other
// text, other kinds, or a non-finite result give `fallback`.
double toNumber(const Json* value, double fallback = 0);
double toNumber(const Json& value, double fallback = 0);
// Same conversion; where toNumber would fall back, throws "{label} inválido".
double requireNumber(const Json* value, std::string_view label);
double requireNumber(const Json& value, std::string_view label);

// Digits only, 6 to 15 (after removing ( ) - blanks and one leading +); none -> nullopt.
std::optional<std::string> normalizePhone(const Json& value);
// 8 or 9 digits, or 6-12 of A-Z0-9 with a letter and a digit (upper-cased); none -> nullopt.
std::optional<std::string> normalizeDni(const Json& value);
// A real calendar day written YYYY-MM-DD; none -> nullopt.
std::optional<std::string> normalizeDate(const Json& value);
// The trimmed value when it equals one of the options exactly; none -> nullopt.
std::optional<std::string> pickOption(const Json& value, const std::vector<std::string>& options,
                                      std::string_view label);
// One of the five payment media, else "Medio de cobro inválido".
std::string validateMedio(const Json& value);
// The amount rounded to cents; "Monto inválido", "Esta venta ya está pagada" or
// "El saldo es S/ 40.00".
double validateMonto(const Json& value, double saldo);

struct CobroInput {
  std::string medio;
  double monto = 0;
};
// `medio` first, then `monto`; a non-object input counts as empty.
CobroInput validateCobroInput(const Json& input, double saldo);
// Only the given fields; a non-object input gives the empty Lunas.
Lunas validateLunasInput(const Json& input);
// Missing (null/discarded) input is the default Rx; otherwise all eight numbers through
// requireNumber ("Esfera OD", "Cilindro OD", "Eje OD", "Adición OD", then OI).
Rx validateRx(const Json& input);

// Runs the action; an InvalidFieldError escaping it is thrown again as ApiError 400 with
// the same message; every other error passes unchanged.
template <typename F>
auto asApiError(F&& action) -> decltype(std::forward<F>(action)()) {
  try {
    return std::forward<F>(action)();
  } catch (const InvalidFieldError& e) {
    throw ApiError(400, e.what());
  }
}

}  // namespace zelmora::domain

// Validators read untrusted JSON from the page or the remote service. They must hold
// for every value: nothing here dumps a user string (nlohmann throws on bytes that are
// not UTF-8 when dumping), and every branch ends in a value or InvalidFieldError.
#include "domain/validation.h"

#include <cmath>
#include <cstdlib>

#include "domain/money.h"
#include "domain/number_text.h"
#include "domain/text.h"
#include "domain/vocabulary.h"

namespace zelmora::domain {
namespace {

// toNumber without the fallback: none where toNumber would fall back.
std::optional<double> readNumber(const Json* v) {
  // A key that member() did not find arrives here as nullptr and gives none, while an explicit
  // null further down counts as 0. Callers rely on that difference: requireNumber refuses a
  // missing field but accepts a null one.
  if (v == nullptr || v->is_discarded()) return std::nullopt;
  double out;
  switch (v->type()) {
    case Json::value_t::null:
      return 0.0;
    case Json::value_t::boolean:
      return v->get<bool>() ? 1.0 : 0.0;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      out = v->get<double>();
      break;
    case Json::value_t::string: {
      // Blank text is 0, like null, so "  " gives 0 while "abc" gives none.
      const std::string t = trim(v->get_ref<const std::string&>());
      if (t.empty()) return 0.0;
      const auto parsed = parseDecimalText(t);
      if (!parsed) return std::nullopt;
      out = *parsed;
      break;
    }
    default:
      return std::nullopt;
  }
  // Keeps NaN and infinity from the callers, whose range checks would not all stop them: NaN < 0
  // is false, so a NaN price would pass the test in validateLunasInput.
  if (!std::isfinite(out)) return std::nullopt;
  return out;
}

// Callers test `none` first and `invalid` second; `value` has meaning only when both are false.
struct Text {
  bool none = true;      // null, absent or blank
  bool invalid = false;  // a kind that is not text (list, object, bool)
  std::string value;     // trimmed
};

// The input of a text validator. Numbers count as their decimal text (a phone typed
// into a numeric field); lists, objects and booleans are never valid text.
Text inputText(const Json& v) {
  Text t;
  if (v.is_discarded() || v.is_null()) return t;
  if (v.is_string()) {
    t.value = trim(v.get_ref<const std::string&>());
  } else if (v.is_number_integer() || v.is_number_unsigned()) {
    // Only integers are dumped, so dump() cannot meet a user string here. A floating-point number
    // takes the branch below and counts as invalid.
    t.value = v.dump();
  } else {
    // `none` starts out true and must be cleared here, or a list would pass as "nothing given"
    // instead of being refused.
    t.none = false;
    t.invalid = true;
    return t;
  }
  t.none = t.value.empty();
  return t;
}

// Plain comparisons hold for every byte, including the negative char values that UTF-8 text can
// produce, which std::isdigit does not accept.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpperAlpha(char c) { return c >= 'A' && c <= 'Z'; }

std::string invalido(std::string_view label) { return std::string(label) + kInvalidoSuffix; }

}  // namespace

// The result points into `obj`, so it is valid only while that object lives and is not changed.
const Json* member(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

double toNumber(const Json* value, double fallback) { return readNumber(value).value_or(fallback); }
double toNumber(const Json& value, double fallback) { return toNumber(&value, fallback); }

double requireNumber(const Json* value, std::string_view label) {
  const auto n = readNumber(value);
  if (!n) throw InvalidFieldError(invalido(label));
  return *n;
}
double requireNumber(const Json& value, std::string_view label) {
  return requireNumber(&value, label);
}

std::optional<std::string> normalizePhone(const Json& value) {
  const Text t = inputText(value);
  if (t.none) return std::nullopt;
  if (t.invalid) throw InvalidFieldError(kTelefonoInvalido);
  // Separators go before the "+" is looked for, so "(+51) 999-888-777" becomes "+51999888777" and
  // then "51999888777", 11 digits. A second "+" stays in and fails the digit check.
  std::string s;
  for (char c : removeWhitespace(t.value))
    if (c != '(' && c != ')' && c != '-') s += c;
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.size() < 6 || s.size() > 15) throw InvalidFieldError(kTelefonoInvalido);
  for (char c : s)
    if (!isDigit(c)) throw InvalidFieldError(kTelefonoInvalido);
  return s;
}

std::optional<std::string> normalizeDni(const Json& value) {
  const Text t = inputText(value);
  if (t.none) return std::nullopt;
  if (t.invalid) throw InvalidFieldError(kDniInvalido);
  std::string s;
  for (char c : removeWhitespace(t.value))
    s += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  // One pass gathers what both accepted forms need. "ab-1234" fails on the hyphen, "ab12345"
  // passes as "AB12345", and "1234567" fails because seven digits fit neither form.
  bool allDigits = !s.empty(), anyDigit = false, anyLetter = false, alnum = true;
  for (char c : s) {
    const bool d = isDigit(c), l = isUpperAlpha(c);
    allDigits = allDigits && d;
    anyDigit = anyDigit || d;
    anyLetter = anyLetter || l;
    alnum = alnum && (d || l);
  }
  if (allDigits && (s.size() == 8 || s.size() == 9)) return s;
  if (alnum && anyDigit && anyLetter && s.size() >= 6 && s.size() <= 12) return s;
  throw InvalidFieldError(kDniInvalido);
}

std::optional<std::string> normalizeDate(const Json& value) {
  const Text t = inputText(value);
  if (t.none) return std::nullopt;
  const std::string& s = t.value;
  auto fail = [] { return InvalidFieldError(kFechaInvalida); };
  // The length test comes before s[4] and s[7] are read, so short text never gets indexed.
  if (t.invalid || s.size() != 10 || s[4] != '-' || s[7] != '-') throw fail();
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!isDigit(s[i])) throw fail();
  const int y = std::atoi(s.substr(0, 4).c_str());
  const int m = std::atoi(s.substr(5, 2).c_str());
  const int d = std::atoi(s.substr(8, 2).c_str());
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be in range before it indexes `days`.
  if (m < 1 || m > 12) throw fail();
  // 2024-02-29 and 2000-02-29 pass; 1900-02-29 fails, since 1900 divides by 100 but not by 400.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int maxDay = (m == 2 && leap) ? 29 : days[m - 1];
  if (d < 1 || d > maxDay) throw fail();
  return s;
}

std::optional<std::string> pickOption(const Json& value, const std::vector<std::string>& options,
                                      std::string_view label) {
  const Text t = inputText(value);
  if (t.none) return std::nullopt;
  if (!t.invalid)
    for (const std::string& o : options)
      if (o == t.value) return o;
  throw InvalidFieldError(invalido(label));
}

std::string validateMedio(const Json& value) {
  if (!isMedio(value)) throw InvalidFieldError(kMedioInvalido);
  // get would throw nlohmann's own error on a value that is not a string, so this line depends on
  // isMedio accepting strings only.
  return value.get<std::string>();
}

double validateMonto(const Json& value, double saldo) {
  const auto n = readNumber(&value);
  if (!n) throw InvalidFieldError(kMontoInvalido);
  // Rounding comes before both checks, so 0.004 becomes 0 and is refused, and 40.004 still settles
  // a balance of 40. Null and blank read as 0 and end here too.
  const double monto = roundMoney(*n);
  if (!(monto > 0)) throw InvalidFieldError(kMontoInvalido);
  const double balance = roundMoney(saldo);
  if (balance < monto) {
    // An amount of 50 against a balance of 0 reports the sale as paid; against 40 it quotes the
    // balance.
    if (balance <= 0) throw InvalidFieldError(kVentaPagada);
    throw InvalidFieldError(std::string(kSaldoEsPrefix) + formatMoney(balance));
  }
  return monto;
}

CobroInput validateCobroInput(const Json& input, double saldo) {
  static const Json kNull;
  const Json* medio = member(input, "medio");
  const Json* monto = member(input, "monto");
  CobroInput out;
  out.medio = validateMedio(medio ? *medio : kNull);
  out.monto = validateMonto(monto ? *monto : kNull, saldo);
  return out;
}

Lunas validateLunasInput(const Json& input) {
  Lunas out;
  if (!input.is_object()) return out;
  if (const Json* v = member(input, "tipo_foco")) {
    // Sales stored before the name took its accent still save, under the new name.
    static const Json kFormer = "Multifocal estandar";
    static const Json kNow = "Multifocal estándar";
    const Json& given = *v == kFormer ? kNow : *v;
    // A null or blank choice gives no value, so the field keeps its default.
    if (auto x = pickOption(given, lensTiposFoco(), "Tipo de foco")) out.tipo_foco = *x;
  }
  if (const Json* v = member(input, "material")) {
    if (auto x = pickOption(*v, lensMateriales(), "Material de lunas")) out.material = *x;
  }
  if (const Json* v = member(input, "precio")) {
    // null and blank text mean "no price given", as the empty text does.
    const bool given =
        !v->is_null() && !(v->is_string() && trim(v->get_ref<const std::string&>()).empty());
    // Without this test readNumber would turn null or blank into 0 and store a price nobody gave.
    // An explicit 0 is accepted.
    if (given) {
      const auto n = readNumber(v);
      if (!n || *n < 0) throw InvalidFieldError(kPrecioLunasInvalido);
      out.precio = *n;
    }
  }
  return out;
}

Rx validateRx(const Json& input) {
  Rx rx;
  if (input.is_discarded() || input.is_null()) return rx;
  // A missing eye, or one that is not an object, makes every field nullptr, so requireNumber
  // throws at the first: an empty object gives "Esfera OD inválido". A field present as null reads
  // as 0.
  auto readEye = [&](const char* key, const char* eyeLabel, RxEye& eye) {
    const Json* e = member(input, key);
    auto field = [&](const char* name) { return e ? member(*e, name) : nullptr; };
    const std::string suffix = std::string(" ") + eyeLabel;
    eye.esfera = requireNumber(field("esfera"), "Esfera" + suffix);
    eye.cilindro = requireNumber(field("cilindro"), "Cilindro" + suffix);
    eye.eje = requireNumber(field("eje"), "Eje" + suffix);
    eye.adicion = requireNumber(field("adicion"), "Adición" + suffix);
  };
  readEye("od", "OD", rx.od);
  readEye("oi", "OI", rx.oi);
  return rx;
}

}  // namespace zelmora::domain

// Validators and mappers face whatever the page or the remote service sends. Random JSON
// values (nulls, lists, objects, huge and non-finite numbers, text that is not a number,
// bytes that are not UTF-8) must give a value or the validator's own message: no other
// exception, no crash. Seeded, so a failure reproduces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/item_display.h"
#include "domain/mappers.h"
#include "domain/money.h"
#include "domain/roles.h"
#include "domain/text.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::domain {
namespace {

using ::zelmora::matchers::RaisesApiError;
using ::zelmora::matchers::Raises;

// One mt19937 feeds every draw, so the sequence depends on the seed and on the order of calls.
// Adding or removing a draw anywhere shifts every value after it.
class RandomJson {
 public:
  explicit RandomJson(unsigned seed) : rng_(seed) {}

  // Cases 0 to 6 are scalars and the rest are containers. From depth 3 on, pick(7) can reach only
  // the scalars, which is what ends the recursion. Below that depth, 7 gives an array and both 8
  // and 9 fall to the default, so objects come up twice as often as arrays.
  Json value(int depth = 0) {
    switch (pick(depth < 3 ? 10 : 7)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 0;
      case 2:
        return number();
      case 3:
        return text();
      case 4:
        return nastyText();
      case 5:
        // The generator yields 32-bit values, so this integer lies between 0 and 4294967295 and is
        // never negative; negative numbers come from number().
        return static_cast<std::int64_t>(rng_());
      case 6:
        // Above the int64 range and not exact as a double, where it becomes 2^64.
        return std::numeric_limits<std::uint64_t>::max();
      case 7: {
        Json a = Json::array();
        for (int i = pick(4); i > 0; --i) a.push_back(value(depth + 1));
        return a;
      }
      default: {
        Json o = Json::object();
        // A repeated key overwrites the earlier one, so four rounds may leave fewer than four
        // members.
        for (int i = pick(5); i > 0; --i) o[key()] = value(depth + 1);
        return o;
      }
    }
  }

  // An object whose keys are mostly the ones the code looks for.
  Json row(const std::vector<std::string>& keys) {
    Json o = Json::object();
    // Each key is present three times in four and otherwise absent, not null, so both cases get
    // exercised. Starting at depth 1 leaves room for two levels of containers inside a field.
    for (const auto& k : keys)
      if (pick(4) != 0) o[k] = value(1);
    return o;
  }

  // Gives 0 to n - 1, so n must be positive: zero would divide by zero. The remainder is taken
  // unsigned, which keeps the result from going negative.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

 private:
  double number() {
    // Edge values: 5e-324 is the smallest positive double, 0.004 is under half a hundredth, 2.675
    // is stored slightly below its decimal value, and at 1e16 a double can no longer hold
    // hundredths.
    static const double specials[] = {0.0,      -0.0,      1e308, -1e308, 5e-324, std::nan(""),
                                      INFINITY, -INFINITY, 0.004, 2.675,  -1,     1e16};
    // The 12 is the length of specials and must change with it; the same goes for the 22 in text()
    // and the 12 in key().
    if (pick(2) == 0) return specials[pick(12)];
    return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
  }
  std::string text() {
    static const char* samples[] = {
        "",         " ",         "abc",           "12",         " 12.5 ",          "1e400",
        "-",        "NaN",       "Infinity",      "0x10",       "+51 987 654 321", "2024-02-29",
        "efectivo", "Monofocal", "Resinas",       "{\"od\":1}", "[1,2]",           "{not json",
        "null",     "ñandú",     "(01) 234-5678", "AB12CD34"};
    return samples[pick(22)];
  }
  // Zero to eleven bytes of any value, including NUL and bytes above 0x7f, so the result is often
  // not valid UTF-8.
  std::string nastyText() {
    std::string s;
    for (int i = pick(12); i > 0; --i) s += static_cast<char>(rng_() & 0xff);
    return s;
  }
  std::string key() {
    static const char* keys[] = {"od",     "oi",        "esfera",   "eje", "medio", "monto",
                                 "precio", "tipo_foco", "material", "x",   "attrs", "rx"};
    return keys[pick(12)];
  }

  std::mt19937 rng_;
};

// Runs the call; only InvalidFieldError is allowed out.
template <typename F>
void onlyFieldErrors(const Json& input, F&& call) {
  try {
    call();
  } catch (const InvalidFieldError&) {
  } catch (const std::exception& e) {
    // The replace handler matters: a strict dump throws on invalid UTF-8, and that exception would
    // leave this handler and hide the real failure. Non-finite numbers print as null here, so a
    // null in the report may have been a NaN.
    ADD_FAILURE() << "input " << input.dump(-1, ' ', false, Json::error_handler_t::replace)
                  << " threw " << e.what();
  }
}

TEST(Robustness, ValidatorsGiveOnlyTheirMessagesForAnyJson) {
  RandomJson gen(20261215);
  const auto& focos = lensTiposFoco();
  for (int i = 0; i < 4000; ++i) {
    const Json v = gen.value();
    // Drawn from a second random value so that the balance varies independently of v. This call is
    // outside onlyFieldErrors, so any exception from it fails the test.
    const double saldo = toNumber(gen.value(), 0);
    onlyFieldErrors(v, [&] { toNumber(v); });
    onlyFieldErrors(v, [&] { requireNumber(v, "Precio"); });
    onlyFieldErrors(v, [&] { normalizePhone(v); });
    onlyFieldErrors(v, [&] { normalizeDni(v); });
    onlyFieldErrors(v, [&] { normalizeDate(v); });
    onlyFieldErrors(v, [&] { pickOption(v, focos, "Tipo de foco"); });
    onlyFieldErrors(v, [&] { validateMedio(v); });
    onlyFieldErrors(v, [&] { validateMonto(v, saldo); });
    onlyFieldErrors(v, [&] { validateCobroInput(v, saldo); });
    onlyFieldErrors(v, [&] { validateLunasInput(v); });
    onlyFieldErrors(v, [&] { validateRx(v); });
    // value() seldom builds an object with the right keys. A row has both fields in 9 of 16 draws
    // (3/4 x 3/4), which gets the checks past the missing-field cases.
    const Json cobro = gen.row({"medio", "monto"});
    onlyFieldErrors(cobro, [&] { validateCobroInput(cobro, saldo); });
    const Json lunas = gen.row({"tipo_foco", "material", "precio"});
    onlyFieldErrors(lunas, [&] { validateLunasInput(lunas); });
  }
}

// Looks at what the validators accept, where the previous test looks at how they refuse. An
// InvalidFieldError is a legitimate refusal and is skipped; any other exception fails the test.
TEST(Robustness, ValidatedValuesAreClean) {
  RandomJson gen(7);
  for (int i = 0; i < 4000; ++i) {
    const Json v = gen.value();
    try {
      // An empty result without an exception is also allowed, so the digits are checked only when
      // there is a phone.
      if (auto phone = normalizePhone(v)) {
        EXPECT_GE(phone->size(), 6u);
        EXPECT_EQ(phone->find_first_not_of("0123456789"), std::string::npos);
      }
    } catch (const InvalidFieldError&) {
    }
    try {
      const double monto = validateMonto(v, 1e6);
      // Comparing with roundMoney's result for the same amount proves it is already rounded: an
      // amount that rounding would still change fails.
      EXPECT_TRUE(std::isfinite(monto) && monto > 0 && monto == roundMoney(monto));
    } catch (const InvalidFieldError&) {
    }
    try {
      const Lunas l = validateLunasInput(v);
      if (l.precio) {
        // Zero is allowed for a price, unlike for monto above.
        EXPECT_TRUE(std::isfinite(*l.precio) && *l.precio >= 0);
      }
    } catch (const InvalidFieldError&) {
    }
  }
}

TEST(Robustness, MappersNeverFailExceptOnUnreadableAttrs) {
  RandomJson gen(99);
  // One list serves all the mappers, so each also meets fields meant for the others, and values of
  // the wrong type under its own.
  const std::vector<std::string> keys = {"id",
                                         "nombre",
                                         "apellido",
                                         "activo",
                                         "precio",
                                         "precio_compra",
                                         "stock_actual",
                                         "attrs",
                                         "rx",
                                         "lunas",
                                         "controla_cobro",
                                         "cobrado",
                                         "saldo",
                                         "medio",
                                         "monto",
                                         "cobro_medio",
                                         "cobro_monto",
                                         "cobro_gafa_id",
                                         "entity_type",
                                         "entity_id",
                                         "item_id",
                                         "role",
                                         "has_pin",
                                         "pin_hash",
                                         "editores",
                                         "items",
                                         "cobros",
                                         "cliente",
                                         "cliente_nombre",
                                         "kind",
                                         "gafa",
                                         "created_by_role",
                                         "actor_nombre",
                                         "subject_codigo",
                                         "eliminado",
                                         "cantidad"};
  for (int i = 0; i < 3000; ++i) {
    // One row in five is any JSON value, so the mappers also meet input that is not an object.
    const Json row = gen.pick(5) == 0 ? gen.value() : gen.row(keys);
    try {
      // Mapped records must also turn back into JSON (the answer the screens get).
      toJson(mapCategory(row));
      toJson(mapProveedor(row));
      toJson(mapMarca(row));
      toJson(mapSucursal(row));
      toJson(mapEncargo(row));
      toJson(mapMovement(row));
      toJson(mapCliente(row));
      toJson(mapCobro(row));
      toJson(mapGafaItem(row));
      toJson(mapStaff(row));
      toJson(mapAuditEvent(row));
      toJson(mapOptica(row));
      toJson(mapGafaRow(row, Json::array(), Json::array()));
      toJson(mapGafaPayload(row));
      toJson(mapHistorialEntry(row));
    } catch (const std::exception& e) {
      ADD_FAILURE() << row.dump(-1, ' ', false, Json::error_handler_t::replace) << ": " << e.what();
    }
    try {
      // Kept in its own try because only mapItem may raise a ServiceError, and only with this
      // text; in the block above the same error counts as a failure.
      toJson(mapItem(row));
    } catch (const ServiceError& e) {
      EXPECT_STREQ(e.what(), kAttrsIlegibles);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "mapItem: " << e.what();
    }
  }
}

TEST(Robustness, TextHelpersTakeAnyBytes) {
  RandomJson gen(3);
  for (int i = 0; i < 2000; ++i) {
    std::string s;
    for (int n = gen.pick(30); n > 0; --n) s += static_cast<char>(gen.pick(256));
    const std::string code = slugify(s);
    EXPECT_LE(code.size(), 40u);
    EXPECT_EQ(code.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos);
    // These results are not checked: the calls pass as long as none of them throws.
    trim(s);
    formatPhone(s);
    splitFullName(s);
    cleanAttr(Json(s), s);
    parseNumberInput(s, 1);
  }
}

TEST(Ids, AreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = newId();
    // ASSERT stops the test here because the indexing below needs all 36 characters. In the
    // 8-4-4-4-12 layout, index 14 opens the third group (the version) and index 19 the fourth (the
    // variant).
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 2000u);
}

TEST(Roles, CheckAndStrangeRoles) {
  EXPECT_NO_THROW(assertCapability("dueno", "cuenta.staff"));
  EXPECT_THAT([&] { assertCapability("optometra", "pacientes.write"); }, Raises<ForbiddenError>("No tienes permiso"));
  EXPECT_THROW(assertCapability("", "ver_precio_venta", "Requiere PIN de dueño"), ForbiddenError);
  // Even the owner is refused a capability that is not in the list, because his set is that list
  // and not a blanket yes.
  EXPECT_THROW(assertCapability("dueno", "capacidad.inventada"), ForbiddenError);
  EXPECT_EQ(roleLabel("dueno"), "Administrador");
  EXPECT_EQ(roleLabel("optometra"), "Optómetra");
  EXPECT_FALSE(isRole(Json(nullptr)));
  for (const auto& cap : allCapabilities()) EXPECT_TRUE(hasCapability("dueno", cap)) << cap;
}

TEST(Vocabulary, LabelsAndLists) {
  EXPECT_EQ(medioLabel("tarjeta_debito"), "Tarjeta de débito");
  EXPECT_EQ(movementTipoLabel("salida_venta"), "Salida venta");
  EXPECT_EQ(attrLabel("linea"), "Línea");
  // An unknown key comes back as its own label.
  EXPECT_EQ(attrLabel("zz"), "zz");
  EXPECT_EQ(plantillas().front().label,
            std::string("Montura (marca, modelo, línea, material, color, calibre)"));
  EXPECT_EQ(defaultCategories().size(), 5u);
  // Default codes are what a new category of that name would get (except the contact lens).
  EXPECT_EQ(slugify(defaultCategories()[0].nombre), "montura");
  EXPECT_EQ(slugify(defaultCategories()[4].nombre), "funda");
  // asApiError passes a normal result through, turns InvalidFieldError into a 400 with the same
  // message, and lets ServiceError out unchanged.
  EXPECT_EQ(asApiError([] { return 5; }), 5);
  EXPECT_THAT([&] { asApiError([]() -> int { throw InvalidFieldError("Fecha inválida"); }); }, RaisesApiError(400, "Fecha inválida"));
  EXPECT_THROW(asApiError([] { throw ServiceError("otra"); }), ServiceError);
}

}  // namespace
}  // namespace zelmora::domain

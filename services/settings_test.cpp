// Shop settings, the local Optica record and the local Me record.
#include "services/settings.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "domain/roles.h"
#include "services/me.h"
#include "services/staff.h"
#include "services/testing/local_fixture.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;
using ::zelmora::matchers::Raises;

using testing::LocalFixture;

class Settings : public LocalFixture {};

// The getters fall back only when readSetting finds no text row. A stored empty text is still a
// value, so it replaces the default name instead of bringing it back.
TEST_F(Settings, TextsReadAsStoredOrTheirDefault) {
  EXPECT_EQ(getOpticaNombre(local, {}), "Mi Óptica");  // seeded by the schema
  db.execute("DELETE FROM app_settings WHERE key = 'optica_nombre'");
  EXPECT_EQ(getOpticaNombre(local, {}), "Mi Óptica");  // missing row
  EXPECT_EQ(getOpticaEmail(local, {}), "");
  EXPECT_EQ(getOpticaTelefono(local, {}), "");
  setOpticaNombre(local, {}, "");
  EXPECT_EQ(getOpticaNombre(local, {}), "");  // an empty stored name stays empty
  setOpticaEmail(local, {}, " no es un correo ");
  EXPECT_EQ(getOpticaEmail(local, {}), " no es un correo ");  // unchecked, as given
}

TEST_F(Settings, PhoneIsStoredAsDigits) {
  setOpticaTelefono(local, {}, "999-0000");
  EXPECT_EQ(getOpticaTelefono(local, {}), "9990000");
  EXPECT_EQ(localOptica(local)["telefono"], "9990000");
  // The JSON overload wraps the refusal in a Checked value, which setText opens after the owner
  // check and before its transaction. That is why the earlier number is still there on the next
  // read.
  EXPECT_THAT([&] { setOpticaTelefono(local, {}, "12-34"); }, Raises<domain::InvalidFieldError>("Teléfono inválido"));
  EXPECT_EQ(getOpticaTelefono(local, {}), "9990000");
  // Blanks alone hold no phone, so value_or turns the result into the empty text and the stored
  // number is cleared, not refused.
  setOpticaTelefono(local, {}, "   ");
  EXPECT_EQ(getOpticaTelefono(local, {}), "");
}

TEST_F(Settings, RucIsElevenDigitsWithItsCheckDigit) {
  // Without the spaces, the first ten digits weigh 10 + 3 + 35 + 27 + 14 = 89. 89 % 11 is 1, and
  // (11 - 1) % 10 gives 0, the last digit.
  setOpticaRuc(local, {}, "20 100 070 970");
  EXPECT_EQ(getOpticaRuc(local, {}), "20100070970");
  EXPECT_EQ(localOptica(local)["ruc"], "20100070970");
  // The order of the checks decides the message: JSON type, then characters, then length, then
  // check digit and prefix. The letter O is therefore refused as a non-digit although the text has
  // eleven characters, and a number is refused before any digit is read.
  const std::pair<Json, const char*> refused[] = {
      {"2010007097", "El RUC tiene 11 dígitos"},
      {"201000709700", "El RUC tiene 11 dígitos"},
      {"20100070971", "RUC no válido: revisa los dígitos"},  // check digit
      {"30100070979", "RUC no válido: revisa los dígitos"},  // no such kind of taxpayer
      {"2010007097O", "El RUC lleva solo números"},
      {Json(20100070970), "RUC inválido"},
  };
  for (const auto& [value, message] : refused) {
    EXPECT_THAT([&] { setOpticaRuc(local, {}, value); }, Raises<domain::InvalidFieldError>(message)) << value;
  }
  EXPECT_EQ(getOpticaRuc(local, {}), "20100070970");  // nothing refused was stored
  setOpticaRuc(local, {}, nullptr);
  EXPECT_EQ(getOpticaRuc(local, {}), "");
}

TEST_F(Settings, OnlyExactlyOneIsOn) {
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"true", false},
                                                {" 1", false}, {"", false}};
  for (const auto& [stored, on] : cases) {
    // The text is stored directly because the setters can write only "1" or "0".
    setSetting("allow_undo", stored);
    EXPECT_EQ(settingFlag(local, "allow_undo"), on) << stored;
    EXPECT_EQ(localOptica(local)["allow_undo"], on ? 1 : 0);
  }
  db.execute("DELETE FROM app_settings WHERE key = 'allow_undo'");
  EXPECT_FALSE(settingFlag(local, "allow_undo"));
}

TEST_F(Settings, SwitchSettersStoreOneOrZero) {
  setAllowUndo(local, {}, true);
  // A plain int converts to bool in preference to Json, so this call takes the bool overload and
  // does not pass through truthy.
  setAllowAnularCobro(local, {}, 1);
  setAllowPrecioCompra(local, {}, false);
  const Json o = localOptica(local);
  // The whole record is compared, so a field added to the Optica JSON must be added here too.
  EXPECT_EQ(o, (Json{{"id", "local-optica"}, {"nombre", "Mi Óptica"}, {"email", ""},
                     {"telefono", ""}, {"ruc", ""}, {"created_at", ""}, {"activo", 1}, {"allow_undo", 1},
                     {"allow_anular_cobro", 1}, {"allow_precio_compra", 0}, {"require_pin", 0}}));
  EXPECT_EQ(readSetting(local, "allow_undo"), "1");
  EXPECT_EQ(readSetting(local, "allow_precio_compra"), "0");
}

TEST_F(Settings, RequirePinChangesTheServiceCopyOnlyWhenStored) {
  const std::string vendedor = addStaff("vendedor", "2468");
  chooseCurrentStaff(vendedor);
  // The capability check throws before the transaction and before the assignment to requirePin, so
  // both the row and the copy stay off.
  EXPECT_THROW(setRequirePin(local, {}, true), domain::ApiError);
  EXPECT_FALSE(local.requirePin);
  EXPECT_FALSE(settingFlag(local, "require_pin"));
  chooseCurrentStaff("");
  setRequirePin(local, {}, true);
  EXPECT_TRUE(local.requirePin);
  EXPECT_TRUE(settingFlag(local, "require_pin"));
  // From now on the owner-only setters need an elevation.
  EXPECT_THAT([&] { setRequirePin(local, {}, false); }, RaisesApiError(403, "Requiere PIN de dueño"));
  // Only the copy in memory is changed, as if it were stale; the row still holds "1", and
  // loadRequirePin must bring that back.
  local.requirePin = false;
  loadRequirePin(local);
  EXPECT_TRUE(local.requirePin);
}

TEST_F(Settings, MeRecord) {
  Json me = domain::toJson(getMe(local, {}));
  EXPECT_EQ(me["user"], (Json{{"id", "local-user"}, {"email", "local"}, {"nombre", "Mi Óptica"}}));
  EXPECT_EQ(me["client"], (Json{{"id", "local-client"}, {"nombre", "Mi Óptica"}}));
  EXPECT_EQ(me["opticas"], Json::array({localOptica(local)}));
  EXPECT_EQ(me["activeOpticaId"], "local-optica");
  EXPECT_EQ(me["needsPinSetup"], false);
  EXPECT_EQ(me["elevated"], true);
  EXPECT_EQ(me["capabilities"].size(), domain::allCapabilities().size());

  setSetting("optica_email", "hola@optica.pe");
  // The same empty context that had every capability above has none once a PIN is required.
  setPinRequired(true);
  me = domain::toJson(getMe(local, {}));
  EXPECT_EQ(me["user"]["email"], "hola@optica.pe");
  EXPECT_EQ(me["needsPinSetup"], true);  // and the owner row now exists
  EXPECT_EQ(count("staff"), 1);
  EXPECT_EQ(me["elevated"], false);
  EXPECT_EQ(me["capabilities"], Json::array());
  EXPECT_EQ(me["opticas"][0]["require_pin"], 1);

  // The PIN has to exist before elevatedOwner can use it; the elevated context then gets the full
  // capabilities back while the switch stays on.
  setOwnPin(local, {}, "1357", nullptr);
  const CallContext elevated = elevatedOwner("local-dueno", "1357");
  me = domain::toJson(getMe(local, elevated));
  EXPECT_EQ(me["needsPinSetup"], false);
  EXPECT_EQ(me["elevated"], true);
  EXPECT_EQ(me["capabilities"].size(), domain::allCapabilities().size());
}

TEST_F(Settings, LogoutIsOwnerOnly) {
  EXPECT_TRUE(logout(local, {}).is_null());
  // Choosing a vendedor is enough for the refusal, even though this test never turns the PIN
  // switch on.
  chooseCurrentStaff(addStaff("vendedor"));
  EXPECT_THROW(logout(local, {}), domain::ApiError);
}

}  // namespace
}  // namespace zelmora::services

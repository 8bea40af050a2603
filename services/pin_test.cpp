#include "services/pin.h"

#include <gtest/gtest.h>

#include "storage/crypto.h"

namespace zelmora::services {
namespace {

TEST(PinFormat, OnlyFourAsciiDigits) {
  struct Case {
    nlohmann::ordered_json pin;
    bool ok;
  };
  const Case cases[] = {
      {"0000", true},  {"1234", true}, {"123", false}, {"12345", false}, {"12a4", false},
      {" 123", false}, {"", false},    {1234, false},  {nullptr, false}, {"١٢٣٤", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPinValue(c.pin), c.ok) << c.pin.dump();
}

TEST(PinHash, StoredFormAndFreshSalt) {
  const std::string a = hashPin("4821");
  const std::string b = hashPin("4821");
  EXPECT_EQ(a.size(), 69u);
  EXPECT_EQ(a.find(':'), 24u);
  EXPECT_NE(a, b);  // a fresh salt each time
  EXPECT_TRUE(verifyPin("4821", a));
  EXPECT_TRUE(verifyPin("4821", b));
  EXPECT_FALSE(verifyPin("4822", a));
  EXPECT_FALSE(verifyPin("", a));
}

TEST(PinHash, KnownDerivationVerifies) {
  // A hash built by hand from the documented parameters must verify: the stored format
  // is released and must stay readable.
  storage::Bytes salt(16, 7);
  const auto key = storage::pbkdf2HmacSha256("0042", salt, 100000, 32);
  const std::string stored = storage::base64Encode(salt) + ":" + storage::base64Encode(key);
  EXPECT_TRUE(verifyPin("0042", stored));
  EXPECT_FALSE(verifyPin("0043", stored));
}

TEST(PinHash, MalformedStoredTextNeverMatches) {
  const std::string good = hashPin("1111");
  const std::string saltPart = good.substr(0, 24);
  const std::string keyPart = good.substr(25);
  const std::string cases[] = {
      "",                              // no PIN
      good.substr(0, 24) + keyPart,    // no colon
      ":" + keyPart,                   // empty salt
      saltPart + ":",                  // empty key
      saltPart + ":" + "@@@@",         // key not Base64
      saltPart + ":" + keyPart.substr(0, 40),  // key of another length
  };
  for (const std::string& stored : cases) EXPECT_FALSE(verifyPin("1111", stored)) << stored;
}

}  // namespace
}  // namespace zelmora::services

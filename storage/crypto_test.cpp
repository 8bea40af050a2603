/*
 * Checks hashing and key derivation against fixed answers, and Base64 in both directions against
 * valid and malformed text. Digests and keys are compared as hex, so toHex is exercised along with
 * them. Random bytes have no expected value, so only their length and the difference between two
 * draws are tested.
 */
#include "storage/crypto.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

namespace zelmora::storage {
namespace {

TEST(Crypto, KnownDigestsAndKeys) {
  EXPECT_EQ(sha384Hex("abc"),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
            "8086072ba1e7cc2358baeca134c825a7");
  EXPECT_EQ(sha384("").size(), 48u);
  // RFC 7914 section 11: PBKDF2-HMAC-SHA256("passwd", "salt", 1, 64).
  const std::string salt = "salt";
  EXPECT_EQ(toHex(pbkdf2HmacSha256("passwd", Bytes(salt.begin(), salt.end()), 1, 64)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

// The table the in-page module runs too (wasm/test/engine.test.mjs): both builds must
// give the same migration checksums and PIN hashes.
TEST(Crypto, SharedCasesOfBothBuilds) {
  std::ifstream in(std::string(ZELMORA_STORAGE_TESTDATA) + "/crypto_cases.json");
  ASSERT_TRUE(in) << "storage/testdata/crypto_cases.json";
  const auto doc = nlohmann::json::parse(in);
  // Keeps a truncated table from passing just because the loop has little to run.
  ASSERT_GE(doc["cases"].size(), 8u);
  for (const auto& c : doc["cases"]) {
    // A case holds either a text to hash or a pbkdf2 object. The digest branch must skip the rest,
    // because c is const and the const operator[] needs the key to exist.
    if (c.contains("sha384")) {
      EXPECT_EQ(sha384Hex(c["sha384"].get<std::string>()), c["hex"]) << c.dump();
      continue;
    }
    const auto& p = c["pbkdf2"];
    const std::string saltHex = p["saltHex"];
    Bytes salt;
    // Two digits make one byte: "0aff" gives 0x0a, then 0xff. An empty text leaves the salt empty.
    for (std::size_t i = 0; i + 1 < saltHex.size(); i += 2)
      salt.push_back(static_cast<unsigned char>(std::stoi(saltHex.substr(i, 2), nullptr, 16)));
    EXPECT_EQ(toHex(pbkdf2HmacSha256(p["password"].get<std::string>(), salt, p["iterations"].get<int>(),
                                     p["keyLen"].get<std::size_t>())),
              c["hex"])
        << c.dump();
  }
}

TEST(Crypto, RandomBytesHaveTheAskedLengthAndDiffer) {
  EXPECT_EQ(randomBytes(16).size(), 16u);
  EXPECT_TRUE(randomBytes(0).empty());
  EXPECT_NE(randomBytes(16), randomBytes(16));
}

TEST(Base64, RoundTripsAndRejectsMalformedText) {
  struct Case {
    std::string plain, encoded;
  };
  // The lengths cover each padding form: "f" ends in two '=', "fo" in one, "foo" in none. The last
  // text gets an explicit length because it contains a zero byte.
  for (const auto& c : std::vector<Case>{{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
                                         {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
                                         {std::string("\xff\xfe\x00", 3), "//4A"}}) {
    EXPECT_EQ(base64Encode(std::string_view(c.plain)), c.encoded);
    auto decoded = base64Decode(c.encoded);
    ASSERT_TRUE(decoded) << c.encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.plain);
  }
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm9v\n", "Zm 9", "Zm=v", "****", "====", "Zg=a",
                          "Zm9v====", "Zm\x80v"}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
}

}  // namespace
}  // namespace zelmora::storage

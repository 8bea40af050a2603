// Bad input sent to the service over HTTP: refused with 400-class answers and the
// system's Spanish texts, never as "the database cannot be used" (503), and never
// stored cut short.
#include <gtest/gtest.h>

#include <random>

#include "hub/input_checks.h"
#include "hub/pgtest/hub_client.h"

namespace zelmora::hub {
namespace {

using pgtest::HubClient;
using pgtest::Reply;
using storage::Json;

class HubInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hubRun.available()) GTEST_SKIP() << "no PostgreSQL cluster";
    token = http.signIn("ana@sol.pe");
    const Json created = http.createOptica(token, "Óptica Sol");
    headers = HubClient::as(token, created["optica"]["id"], created["sucursal"]["id"]);
  }
  pgtest::RunningHub hubRun;
  HubClient http{hubRun.available() ? hubRun.server->port() : 0};
  std::string token;
  httplib::Headers headers;
};

TEST_F(HubInput, BadNumbersTextsAndCharactersAreRefusedWithTheirOwnText) {
  // stock_minimo is a count of units: fractions and numbers past exact doubles.
  for (const char* minimo : {"1.5", "1e308", "9223372036854775808", "-9223372036854775809"}) {
    const Json item = Json::parse(std::string(R"({"category_id":"cat-montura","nombre":"Aro","precio":10,"stock_minimo":)") +
                                  minimo + "}");
    const Reply r = http.send("POST", "/items", headers, item);
    EXPECT_EQ(r.status, 422) << minimo;
    EXPECT_EQ(r.body["error"], "Mínimo inválido") << minimo;
  }
  // A NUL in a query or in a body text: refused, not cut at the NUL.
  Reply r = http.send("GET", "/clientes?q=%00", headers);
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["error"], kTextBadCharacter);
  r = http.send("POST", "/clientes", headers, Json{{"nombre", std::string("Ana\0Paz", 7)}, {"apellido", "Rojas"}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["error"], kTextBadCharacter);
  EXPECT_EQ(http.send("GET", "/clientes?q=Ana", headers).body["data"].size(), 0u);
  // A text far longer than any field of the shop.
  r = http.send("POST", "/clientes", headers, Json{{"nombre", std::string(50000, 'a')}, {"apellido", "Rojas"}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["error"], kTextTooLong);
  // Within that bound, a name an index cannot hold (random letters do not compress):
  // the database's refusal of the data is the request's fault.
  std::mt19937 random(7);
  std::string noise;
  for (int i = 0; i < 9000; ++i) noise += static_cast<char>('a' + random() % 26);
  r = http.send("POST", "/items", headers, Json{{"category_id", "cat-montura"}, {"nombre", noise}, {"precio", 10}});
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["error"], kTextBadValue);
  // One- and two-letter searches, ñ included, answer like any other.
  for (const char* q : {"a", "ro", "%C3%B1"}) {
    EXPECT_EQ(http.send("GET", std::string("/clientes?q=") + q, headers).status, 200) << q;
    EXPECT_EQ(http.send("GET", std::string("/historial?q=") + q, headers).status, 200) << q;
  }
  // The service still serves the óptica afterwards.
  EXPECT_EQ(http.send("POST", "/clientes", headers, Json{{"nombre", "Ana"}, {"apellido", "Rojas"}}).status, 200);
}

}  // namespace
}  // namespace zelmora::hub

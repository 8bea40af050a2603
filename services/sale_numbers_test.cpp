// Sale numbers: one running number per óptica, drawn inside the sale's transaction.
// Two counters selling at once (two connections on the same shop: the same file, or the
// same óptica schema on PostgreSQL) must never draw the same number nor skip back to a
// number already given; an undone sale's number is never given again; the history
// finds a sale by the number printed on its note.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "services/clientes.h"
#include "services/gafas.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"

namespace zelmora::services {
namespace {

using testing::LocalFixture;

// Another program selling on the same shop: its own connection and service state.
struct OtherCounter {
  explicit OtherCounter(const testing::LocalHarness& shop)
      : db(shop.reopen()), store(storage::ClientStore::inMemory()), clock(testing::kStartMs),
        local(*db, *store, clock) {}
  std::unique_ptr<storage::SqlHandle> db;
  std::unique_ptr<storage::ClientStore> store;
  domain::FixedClock clock;
  Local local;
};

class SaleNumbersTest : public LocalFixture {
 protected:
  void SetUp() override {
    LocalFixture::SetUp();
    sucursal = addSucursal("Centro");
    frame = testing::addItem(*this, "cat-montura", "Ray-Ban 2140 Negro", 320, "M-RB-2140");
    testing::addStock(*this, frame, sucursal, 500);
    cliente = testing::addCliente(*this, "Lucía", "Quispe", "987654321");
  }
  Json sellOn(Local& l) {
    Json in = testing::saleInput(cliente, frame);
    in["sucursalId"] = sucursal;
    return toJson(createGafa(l, {}, in));
  }
  std::string sucursal, frame, cliente;
};

TEST_F(SaleNumbersTest, TwoCountersSellingAtOnceDrawDistinctNumbersWithoutGaps) {
  constexpr int kPerCounter = 25;
  OtherCounter a(*this), b(*this);
  std::mutex mu;
  std::vector<std::int64_t> drawn;
  std::vector<std::string> failures;
  auto sell = [&](Local& l) {
    for (int i = 0; i < kPerCounter; ++i) {
      try {
        const Json sale = sellOn(l);
        std::lock_guard<std::mutex> lock(mu);
        drawn.push_back(sale.at("numero").get<std::int64_t>());
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(mu);
        failures.emplace_back(e.what());
      }
    }
  };
  std::thread ta([&] { sell(a.local); });
  std::thread tb([&] { sell(b.local); });
  ta.join();
  tb.join();
  EXPECT_TRUE(failures.empty()) << failures.front();
  std::sort(drawn.begin(), drawn.end());
  std::vector<std::int64_t> expected(2 * kPerCounter);
  for (int i = 0; i < 2 * kPerCounter; ++i) expected[i] = i + 1;
  EXPECT_EQ(drawn, expected);
  // What was committed says the same, and the counter stands at the last number.
  const Json rows = db.select("SELECT count(DISTINCT numero) AS n, max(numero) AS top FROM gafas");
  EXPECT_EQ(rows[0]["n"], 2 * kPerCounter);
  EXPECT_EQ(rows[0]["top"], 2 * kPerCounter);
}

TEST_F(SaleNumbersTest, AnUndoneSalesNumberIsNeverGivenAgain) {
  setSetting("allow_undo", "1");
  EXPECT_EQ(sellOn(local)["numero"], 1);
  const Json second = sellOn(local);
  EXPECT_EQ(second["numero"], 2);
  undoGafa(local, {}, second["id"].get<std::string>());
  EXPECT_EQ(sellOn(local)["numero"], 3);
  EXPECT_EQ(getGafa(local, {}, second["id"].get<std::string>()), std::nullopt);
}

TEST_F(SaleNumbersTest, TheHistoryFindsASaleByTheNumberOnItsNote) {
  std::vector<std::string> ids;
  for (int i = 0; i < 130; ++i) ids.push_back(sellOn(local)["id"]);
  auto first = [&](const Json& q, const Json& options = Json::object()) -> std::string {
    const Json found = toJson(searchHistorial(local, {}, q, options));
    return found.empty() ? std::string("none") : found[0]["gafa"]["id"].get<std::string>();
  };
  for (const char* q : {"123", "000123", "N° 123", "n°000123", "#123", "Nº 123"}) {
    EXPECT_EQ(first(q), ids[122]) << q;
  }
  const Json found = toJson(searchHistorial(local, {}, "123", Json::object()));
  EXPECT_EQ(found[0]["gafa"]["numero"], 123);
  // Listed once, and the limit still holds.
  EXPECT_EQ(std::count_if(found.begin(), found.end(),
                          [&](const Json& e) { return e["gafa"]["id"] == ids[122]; }),
            1);
  EXPECT_EQ(toJson(searchHistorial(local, {}, "123", {{"limit", 1}})).size(), 1u);
  // Outside a period the number does not bring the sale in.
  EXPECT_EQ(first("123", {{"from", "2030-01-01T00:00:00.000Z"}, {"to", "2030-02-01T00:00:00.000Z"}}), "none");
  EXPECT_EQ(first("9999"), "none");
}

}  // namespace
}  // namespace zelmora::services

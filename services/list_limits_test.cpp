// Every list the page can ask for reads its limit and its search text the same way:
// huge numbers mean "all", anything that is not a whole number >= 0 is "Límite inválido",
// and a search text longer than any search box is refused before the database sees it
// (a 50,000-character pattern used to fail inside the engine with its own message).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "domain/errors.h"
#include "services/audit.h"
#include "services/catalog_input.h"
#include "services/catalog_items.h"
#include "services/clientes.h"
#include "services/movements.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"

namespace zelmora::services {
namespace {

using List = std::function<Json(Local&, const Json& limit, const Json& q)>;

// `call` hides how a service takes its arguments, and `name` goes into the failure message, since
// the loops run the same assertion for several lists.
struct NamedList {
  const char* name;
  List call;
};

// The services take the limit and search text in different places: in one filter object, as
// separate arguments, or `q` apart and the limit in an object. Each lambda adapts one of them and
// returns JSON, so results of different record types compare alike. An entry added here is covered
// by both loops below.
const NamedList kLists[] = {
    {"searchItems",
     [](Local& l, const Json& limit, const Json& q) {
       return toJson(searchItems(l, {}, Json{{"limit", limit}, {"q", q}}));
     }},
    {"listMovements",
     [](Local& l, const Json& limit, const Json& q) {
       return toJson(listMovements(l, {}, Json{{"limit", limit}, {"q", q}}));
     }},
    {"searchClientes",
     [](Local& l, const Json& limit, const Json& q) { return toJson(searchClientes(l, {}, q, limit)); }},
    {"searchHistorial",
     [](Local& l, const Json& limit, const Json& q) {
       return toJson(searchHistorial(l, {}, q, Json{{"limit", limit}}));
     }},
};

class ListLimits : public testing::LocalFixture {
 public:
  // The branch comes first because the stock row needs its id, and because `listMovements`
  // resolves the active branch before it reads the limit or the text.
  void SetUp() override {
    const std::string sucursal = addSucursal("Centro");
    const std::string frame = testing::addItem(*this, "cat-montura", "Ray-Ban 2140", 320);
    testing::addStock(*this, frame, sucursal, 2);
    testing::addCliente(*this, "Lucía", "Quispe");
  }
};

// Turns the outcome of a call into text that can be compared. The "other: " prefix keeps an engine
// error from passing as a service refusal, even if the wording were the same.
std::string refusal(const std::function<void()>& call) {
  try {
    call();
    return "ok";
  } catch (const domain::ServiceError& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
}

TEST_F(ListLimits, EveryListValidatesItsLimitTheSameWay) {
  // The JSON number kinds are covered separately: signed, unsigned and floating point. 2^64 - 1
  // does not fit a signed 64-bit integer, where a plain cast would turn it into -1, and 1e308 fits
  // no integer type.
  const struct {
    Json limit;
    const char* expected;
  } cases[] = {
      {Json(), "ok"},
      {0, "ok"},
      {7, "ok"},
      {Json(std::numeric_limits<std::int64_t>::max()), "ok"},  // 2^63 - 1: all rows
      {Json(std::numeric_limits<std::uint64_t>::max()), "ok"},
      {1e308, "ok"},
      {-1, "Límite inválido"},
      {1.5, "Límite inválido"},
      {"10", "Límite inválido"},
      {true, "Límite inválido"},
      {Json::array({5}), "Límite inválido"},
      {-1e308, "Límite inválido"},
  };
  for (const NamedList& list : kLists) {
    for (const auto& c : cases) {
      EXPECT_EQ(refusal([&] { list.call(local, c.limit, Json()); }), c.expected)
          << list.name << " limit " << c.limit.dump();
    }
    const Json all = list.call(local, Json(std::numeric_limits<std::int64_t>::max()), Json());
    // Being accepted is not enough: a huge floating-point limit must also return the same rows as
    // the largest signed integer.
    EXPECT_EQ(list.call(local, 1e308, Json()), all) << list.name;
  }
}

TEST_F(ListLimits, SearchTextsAreBounded) {
  // Exactly at the bound, one byte per letter, so the maximum itself must still be accepted.
  const std::string longest(catalog_input::kMaxSearchBytes, 'a');
  const std::string tooLong(50000, 'a');
  for (const NamedList& list : kLists) {
    EXPECT_EQ(refusal([&] { list.call(local, Json(), longest); }), "ok") << list.name;
    EXPECT_EQ(refusal([&] { list.call(local, Json(), tooLong); }), "Búsqueda demasiado larga")
        << list.name;
    // '%' is a LIKE wildcard, and a long run of them must be refused by length just like plain
    // letters.
    EXPECT_EQ(refusal([&] { list.call(local, Json(), std::string(20000, '%')); }),
              "Búsqueda demasiado larga")
        << list.name;
  }
  // `listAudit` is not in `kLists`, so only its search text is checked here, not its limit.
  EXPECT_EQ(refusal([&] {
              listAudit(local, {}, Json{{"q", tooLong}});
            }),
            "Búsqueda demasiado larga");
  EXPECT_EQ(refusal([&] { listAudit(local, {}, Json{{"q", longest}}); }), "ok");
}

}  // namespace
}  // namespace zelmora::services

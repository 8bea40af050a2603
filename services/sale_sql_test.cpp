// The SQL form of a sale's amounts runs the same table of cases as the C++ and page
// helpers (domain/testdata/sale.json): each case's sale is stored in a real shop
// database and its total, paid amount, balance, pending flag and the state of its
// payments are read back through the fragments of services/sale_sql.h.
#include "services/sale_sql.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "domain/testing/case_tables.h"
#include "services/testing/local_fixture.h"

namespace zelmora::services {
namespace {

// The table's special numbers ({"$num": "NaN"}, ...) as doubles; other values unchanged.
Json decoded(const Json& v) {
  if (v.is_object() && v.contains("$num")) {
    const std::string n = v["$num"].get<std::string>();
    if (n == "NaN") return std::numeric_limits<double>::quiet_NaN();
    return n == "-Infinity" ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
  }
  return v;
}

const Json& fieldOr(const Json& o, const char* key, const Json& fallback) {
  return o.is_object() && o.contains(key) ? o[key] : fallback;
}

struct Stored {
  Json total, paid, balance, pending;
  int paymentsInForce = 0;
};

class SaleSqlCases : public ::testing::Test, public testing::LocalHarness {
 protected:
  // Sales without their patient or branch rows: foreign keys off for this connection.
  void SetUp() override {
    db.execute(db.engine() == storage::Engine::Sqlite ? "PRAGMA foreign_keys = OFF"
                                                      : "SET session_replication_role = replica");
  }

  // Stores `sale` (a partial Gafa as the table writes it) and reads its amounts back.
  Stored store(const Json& sale) {
    const std::string id = "g" + std::to_string(++n_);
    Json lunas = decoded(fieldOr(sale, "lunas", Json::object()));
    if (lunas.is_object() && lunas.contains("precio")) lunas["precio"] = decoded(lunas["precio"]);
    const Json controla = fieldOr(sale, "controla_cobro", Json(1));
    db.execute(
        "INSERT INTO gafas (id, cliente_id, sucursal_id, created_at, lunas, controla_cobro) "
        "VALUES ($1, 'c', 's', '2026-03-01T10:00:00.000Z', $2, $3)",
        Json::array({id, lunas.dump(), controla}));
    int k = 0;
    for (const Json& line : fieldOr(sale, "items", Json::array())) {
      db.execute(
          "INSERT INTO gafa_items (id, gafa_id, item_id, cantidad, movement_id, precio_unitario) "
          "VALUES ($1, $2, 'i', $3, 'm', $4)",
          Json::array({id + "-l" + std::to_string(++k), id, decoded(line["cantidad"]),
                       decoded(line["precio_unitario"])}));
    }
    for (const Json& c : fieldOr(sale, "cobros", Json::array())) {
      db.execute(
          "INSERT INTO cobros (id, gafa_id, monto, medio, created_at, anulado_at) "
          "VALUES ($1, $2, $3, 'efectivo', '2026-03-01T10:00:00.000Z', $4)",
          Json::array({id + "-c" + std::to_string(++k), id, decoded(c["monto"]),
                       fieldOr(c, "anulado_at", Json())}));
    }
    const std::string sql =
        "SELECT " + std::string(sale_sql::saleTotal(db.engine())) + " AS total, " +
        std::string(sale_sql::salePaid(db.engine())) + " AS paid, " + std::string(sale_sql::saleBalance(db.engine())) +
        " AS balance, (g.controla_cobro = 1 AND " + std::string(sale_sql::saleTotal(db.engine())) + " > " +
        std::string(sale_sql::salePaid(db.engine())) + ") AS pending, "
        "(SELECT COUNT(*) FROM cobros co WHERE co.gafa_id = g.id AND " +
        std::string(sale_sql::kCobroInForce.view()) + ") AS in_force FROM gafas g WHERE g.id = $1";
    const Json row = db.select(sql, Json::array({id})).at(0);
    return Stored{row["total"], row["paid"], row["balance"], row["pending"],
                  row["in_force"].get<int>()};
  }

 private:
  int n_ = 0;
};

TEST_F(SaleSqlCases, AgreeWithTheSharedTable) {
  int ran = 0;
  const Json table = case_tables::load("sale.json");
  for (const Json& c : table["cases"]) {
    const std::string fn = c["fn"].get<std::string>();
    const Json& expect = c["expect"];
    SCOPED_TRACE(c.dump());
    if (fn == "isCobroActive") {
      const Stored s = store(Json{{"items", Json::array()}, {"cobros", Json::array({c["args"][0]})}});
      EXPECT_EQ(s.paymentsInForce == 1, expect.get<bool>());
    } else if (fn == "saleTotal") {
      EXPECT_DOUBLE_EQ(store(c["args"][0]).total.get<double>(), expect.get<double>());
    } else if (fn == "salePaid") {
      EXPECT_DOUBLE_EQ(store(c["args"][0]).paid.get<double>(), expect.get<double>());
    } else if (fn == "saleBalance") {
      EXPECT_DOUBLE_EQ(store(c["args"][0]).balance.get<double>(), expect.get<double>());
    } else if (fn == "isSalePending") {
      EXPECT_EQ(store(c["args"][0]).pending.get<int>() == 1, expect.get<bool>());
    } else {
      continue;
    }
    ++ran;
  }
  EXPECT_GE(ran, 12) << "the table lost its amount cases";
}

// A payment annulled with a time does not count; one whose annulment text is empty does.
TEST_F(SaleSqlCases, EmptyAnnulmentTextIsInForce) {
  const Stored s = store(Json::parse(R"({"items": [{"precio_unitario": 100, "cantidad": 1}],
      "lunas": {"precio": 20}, "cobros": [{"monto": 30, "anulado_at": ""},
      {"monto": 50, "anulado_at": "2026-03-02T10:00:00.000Z"}, {"monto": 10, "anulado_at": null}]})"));
  EXPECT_EQ(s.paymentsInForce, 2);
  EXPECT_DOUBLE_EQ(s.paid.get<double>(), 40);
  EXPECT_DOUBLE_EQ(s.balance.get<double>(), 80);
}

// Lens JSON the database cannot read counts as no lens price instead of failing.
TEST_F(SaleSqlCases, UnreadableLensJsonIsNoPrice) {
  const std::string id = "bad";
  db.execute(
      "INSERT INTO gafas (id, cliente_id, sucursal_id, created_at, lunas, controla_cobro) "
      "VALUES ($1, 'c', 's', 'x', '{not json', 1)",
      Json::array({id}));
  const Json row = db.select("SELECT " + std::string(sale_sql::saleTotal(db.engine())) +
                                 " AS total FROM gafas g WHERE g.id = $1",
                             Json::array({id}))
                       .at(0);
  EXPECT_DOUBLE_EQ(row["total"].get<double>(), 0);
}

}  // namespace
}  // namespace zelmora::services

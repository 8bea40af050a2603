// The stock rule's statements read the partial stock index alone. SQLite uses a partial
// index only when the statement's WHERE implies the index's, and reads it alone only when
// it holds every column the statement touches; a change to either side silently brings
// back a table lookup per movement, which no result-based test would notice.
#include "services/stock_sql.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/testing/local_fixture.h"

namespace zelmora::services {
namespace {

using testing::LocalHarness;

std::string planOf(storage::SqlHandle& db, const std::string& sql) {
  std::string plan;
  for (const auto& row : db.select("EXPLAIN QUERY PLAN " + sql, Json::array({"i", "s"}))) {
    plan += row["detail"].get<std::string>() + "\n";
  }
  return plan;
}

TEST(StockSql, EveryStockStatementReadsOnlyTheStockIndex) {
  LocalHarness h;
  const std::string list = "SELECT i.id, " + std::string(stock_sql::kStockColumn) + " FROM items i ";
  const std::vector<std::pair<std::string, std::string>> statements = {
      {"list join", list + std::string(stock_sql::kStockByItemJoin)},
      {"list join with last move", list + std::string(stock_sql::kStockAndLastMoveByItemJoin)},
      {"item sub-select", "SELECT i.id, " + std::string(stock_sql::kStockOfItemSubselect) + " FROM items i"},
      {"item by id", std::string(stock_sql::kItemWithStockById)},
      {"bare stock", std::string(stock_sql::kStockOfItem)},
  };
  for (const auto& [name, sql] : statements) {
    const std::string plan = planOf(h.db, sql);
    // A search by branch (and item), not a scan of the whole index.
    EXPECT_NE(plan.find("USING COVERING INDEX idx_movements_stock (sucursal_id=?"), std::string::npos)
        << name << "\n" << plan;
  }
}

}  // namespace
}  // namespace zelmora::services

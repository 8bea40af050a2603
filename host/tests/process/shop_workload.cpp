/*
 * Drives a running program over its calls with a mix of sales, stock entries and payments, then
 * judges the shop's database by direct SQL. Seeding comes first, because its ids are what the
 * random writes draw from. Several counters can share one acknowledged set, whose mutex guards
 * both the choice of an earlier sale and the recording of a success. The final check compares that
 * set with the tables, beside rules that hold for the file alone.
 */
#include "host/tests/process/shop_workload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "storage/database.h"

namespace zelmora::host::testing {

// Setup goes through `data`, so an error answer fails the current test at the step that caused it.
ShopIds seedShop(const ServeProcess& serve, int frames, int clientes) {
  ShopIds ids;
  serve.data("boot.decide");
  serve.data("completeSetup", Json::array({Json{{"opticaNombre", "Óptica Prueba"},
                                                {"sucursalNombre", "Central"},
                                                {"withDemo", false}}}));
  for (int i = 0; i < frames; ++i) {
    const Json item =
        serve.data("createItem", Json::array({Json{{"category_id", "cat-montura"},
                                                   {"codigo", "M-" + std::to_string(i)},
                                                   {"nombre", "Montura " + std::to_string(i)},
                                                   {"precio", 150 + i},
                                                   {"stock_minimo", 0},
                                                   {"attrs", Json::object()},
                                                   {"activo", 1}}}));
    const std::string id = item.value("id", "");
    // Enough stock that no sale of a run is refused for want of a frame.
    serve.data("postMovement",
               Json::array({Json{{"itemId", id}, {"tipo", "ingreso"}, {"cantidad", 100000}}}));
    ids.frames.push_back(id);
  }
  for (int i = 0; i < clientes; ++i) {
    const Json c =
        serve.data("createCliente", Json::array({"Paciente" + std::to_string(i), "Prueba"}));
    ids.clientes.push_back(c.value("id", ""));
  }
  return ids;
}

// Of ten equally likely kinds, 0 to 4 make a sale, 5 and 6 a stock entry, and 7 to 9 a payment on
// an earlier sale.
WriteOutcome Counter::writeOnce() {
  WriteOutcome out;
  const auto started = std::chrono::steady_clock::now();
  // The distribution includes both ends, hence size() - 1; the list must not be empty, or that
  // subtraction wraps around.
  auto pickOf = [&](const std::vector<std::string>& v) {
    return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng_)];
  };
  const int kind = std::uniform_int_distribution<int>(0, 9)(rng_);
  std::string payOn;
  // The lock covers only the pick and is released before the HTTP call, so counters do not wait
  // for each other's requests.
  if (kind >= 7) {
    std::lock_guard<std::mutex> lock(acked_.mu);
    if (!acked_.gafaList.empty()) payOn = pickOf(acked_.gafaList);
  }
  Json answer;
  // With no sale acknowledged yet, kinds 7 to 9 leave payOn empty and fall through to the stock
  // entry below.
  if (!payOn.empty()) {
    answer =
        serve_.call("createCobro", Json::array({payOn, Json{{"monto", 1}, {"medio", "efectivo"}}}));
  } else if (kind >= 5) {
    answer = serve_.call(
        "postMovement",
        Json::array({Json{{"itemId", pickOf(ids_.frames)}, {"tipo", "ingreso"}, {"cantidad", 1}}}));
  } else {
    Json input = {
        {"clienteId", pickOf(ids_.clientes)},
        {"items", Json::array({Json{{"itemId", pickOf(ids_.frames)}, {"cantidad", 1}}})},
        {"lunas", Json{{"tipo_foco", "Monofocal"}, {"material", "Resinas"}, {"precio", 80}}},
        {"cobro", Json{{"monto", 50}, {"medio", "efectivo"}}}};
    answer = serve_.call("createGafa", Json::array({input}));
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Without an answer the write may or may not have been committed, so it is not recorded as
  // acknowledged.
  if (answer.is_null()) {
    out.transportFailed = true;
    return out;
  }
  out.error = errorMessage(answer);
  if (!out.error.empty()) return out;
  out.acknowledged = true;
  const Json& data = answer["data"];
  std::lock_guard<std::mutex> lock(acked_.mu);
  // The answer's shape tells the other two writes apart: a stock entry returns its id as a plain
  // string, a sale an object with an id.
  if (!payOn.empty()) {
    ++acked_.cobrosPerGafa[payOn];
  } else if (data.is_string()) {
    acked_.movements.insert(data.get<std::string>());
  } else {
    const std::string id = data.value("id", "");
    acked_.gafas.insert(id);
    acked_.gafaList.push_back(id);
    ++acked_.cobrosPerGafa[id];  // the first payment came with the sale
  }
  return out;
}

namespace {

// Takes the first column of the first row; -1 for no rows differs from every count, so callers see
// it as a mismatch.
std::int64_t scalar(storage::Database& db, const char* sql, const Json& params = Json::array()) {
  const Json rows = db.select(sql, params);
  return rows.empty() ? -1 : rows[0].begin()->get<std::int64_t>();
}

}  // namespace

std::vector<std::string> checkShop(const std::filesystem::path& dataDir, Acknowledged& acked) {
  std::vector<std::string> problems;
  auto db = storage::Database::openFileReadOnly(dataDir / "optica.db");
  const Json integrity = db->select("PRAGMA integrity_check");
  if (integrity.size() != 1 || integrity[0].begin()->get<std::string>() != "ok")
    problems.push_back("integrity: " + integrity.dump());
  const Json fk = db->select("PRAGMA foreign_key_check");
  if (!fk.empty()) problems.push_back("foreign keys: " + fk.dump().substr(0, 300));
  // Each query counts offending rows, so 0 means the rule holds. The stock rule counts sale lines,
  // not their quantities, which fits because `writeOnce` sells one unit per line: entries of
  // 100000 and 3 lines require movements summing to 99997.
  struct Rule {
    const char* what;
    const char* sql;
  } rules[] = {
      {"sales without a line",
       "SELECT count(*) FROM gafas g WHERE NOT EXISTS (SELECT 1 FROM gafa_items gi WHERE "
       "gi.gafa_id = g.id)"},
      {"lines without their stock-out",
       "SELECT count(*) FROM gafa_items gi LEFT JOIN movements m ON m.id = gi.movement_id"
       " WHERE m.id IS NULL OR m.tipo <> 'salida_venta'"},
      {"payments without their sale",
       "SELECT count(*) FROM cobros c LEFT JOIN gafas g ON g.id = c.gafa_id WHERE g.id IS NULL"},
      {"sale stock-outs without a line",
       "SELECT count(*) FROM movements m WHERE m.tipo = 'salida_venta'"
       " AND NOT EXISTS (SELECT 1 FROM gafa_items gi WHERE gi.movement_id = m.id)"},
      {"sales without their first payment",
       "SELECT count(*) FROM gafas g WHERE NOT EXISTS (SELECT 1 FROM cobros c WHERE c.gafa_id = "
       "g.id)"},
      {"items whose stock is not entries minus sales",
       "SELECT count(*) FROM items i WHERE"
       " (SELECT COALESCE(SUM(cantidad), 0) FROM movements WHERE item_id = i.id) <>"
       " (SELECT COALESCE(SUM(cantidad), 0) FROM movements WHERE item_id = i.id AND tipo = "
       "'ingreso')"
       " - (SELECT count(*) FROM gafa_items WHERE item_id = i.id)"},
  };
  for (const Rule& r : rules) {
    const std::int64_t n = scalar(*db, r.sql);
    if (n != 0) problems.push_back(std::string(r.what) + ": " + std::to_string(n));
  }
  // Held until the end, so a counter still recording would wait for all these queries.
  std::lock_guard<std::mutex> lock(acked.mu);
  std::size_t missing = 0;
  for (const auto& id : acked.gafas)
    if (scalar(*db, "SELECT count(*) FROM gafas WHERE id = $1", Json::array({id})) != 1) ++missing;
  for (const auto& id : acked.movements)
    if (scalar(*db, "SELECT count(*) FROM movements WHERE id = $1", Json::array({id})) != 1)
      ++missing;
  // More payments than recorded are accepted, since one can be committed although its answer was
  // lost; fewer means an acknowledged one is gone. The count includes the payment made with the
  // sale.
  for (const auto& [gafa, n] : acked.cobrosPerGafa)
    if (scalar(*db, "SELECT count(*) FROM cobros WHERE gafa_id = $1", Json::array({gafa})) < n)
      ++missing;
  if (missing != 0) problems.push_back("acknowledged writes missing: " + std::to_string(missing));
  return problems;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The position is truncated, then capped at the last element: of 10 values, p = 50 gives index
  // 5, and p = 100 gives 10, capped to 9.
  const std::size_t i = std::min(
      values.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(values.size())));
  return values[i];
}

}  // namespace zelmora::host::testing

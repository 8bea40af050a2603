/*
 * Seeds catalog items, stock movements and patients by direct inserts, and builds the input of a
 * sale. The ids returned by addItem and addCliente feed the other helpers, so items and patients
 * are made first. The inserted rows take their times from the harness clock, while saleInput
 * touches no database at all.
 */
#include "services/testing/sales_seed.h"

#include "domain/dates.h"
#include "domain/ids.h"
#include "services/stock_sql.h"
#include "services/testing/local_fixture.h"

namespace zelmora::services::testing {

// `tipo` follows from the category: 'cat-montura' gives 'montura', and an id outside the three
// listed gives 'accesorio'. An empty code is stored as NULL.
std::string addItem(LocalHarness& h, const std::string& categoryId, const std::string& nombre,
                    double precio, const std::string& codigo) {
  const std::string id = domain::newId();
  const std::string now = domain::nowIso(h.clock);
  h.db.execute(
      "INSERT INTO items (id, tipo, codigo, nombre, precio, stock_minimo, attrs, activo, "
      "created_at, updated_at, category_id) "
      "VALUES ($1, CASE $6 WHEN 'cat-montura' THEN 'montura' WHEN 'cat-lente' THEN 'lente_stock' "
      "WHEN 'cat-contacto' THEN 'contacto' ELSE 'accesorio' END, $2, $3, $4, 0, '{}', 1, $5, $5, $6)",
      Json::array({id, codigo.empty() ? Json() : Json(codigo), nombre, precio, now, categoryId}));
  return id;
}

// Each call adds another movement rather than setting a level.
void addStock(LocalHarness& h, const std::string& itemId, const std::string& sucursalId,
              int cantidad) {
  h.db.execute(
      "INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id) "
      "VALUES ($1, $2, 'ingreso', $3, $4, $5)",
      Json::array({domain::newId(), itemId, cantidad, domain::nowIso(h.clock), sucursalId}));
}

double stockOf(LocalHarness& h, const std::string& itemId, const std::string& sucursalId) {
  // Reads through the shared stock query instead of repeating its rule here; at(0) throws if it
  // returns no row.
  return h.db.select(stock_sql::kStockOfItem, Json::array({itemId, sucursalId}))
      .at(0)
      .at("stock")
      .get<double>();
}

// Names are stored exactly as passed, so the caller must trim them. An empty phone or document
// number becomes NULL.
std::string addCliente(LocalHarness& h, const std::string& nombre, const std::string& apellido,
                       const std::string& telefono, const std::string& dni) {
  const std::string id = domain::newId();
  h.db.execute(
      "INSERT INTO clientes (id, nombre, apellido, telefono, dni, activo, created_at) "
      "VALUES ($1, $2, $3, $4, $5, 1, $6)",
      Json::array({id, nombre, apellido, telefono.empty() ? Json() : Json(telefono),
                   dni.empty() ? Json() : Json(dni), domain::nowIso(h.clock)}));
  return id;
}

Json saleInput(const std::string& clienteId, const std::string& itemId, double lunasPrecio) {
  Json input = {{"clienteId", clienteId},
                {"items", Json::array({{{"itemId", itemId}, {"cantidad", 1}}})}};
  // A negative price, the default, leaves the lenses out. Zero still adds them, at no charge.
  if (lunasPrecio >= 0) {
    input["lunas"] = {{"tipo_foco", "Monofocal"}, {"material", "Resinas"}, {"precio", lunasPrecio}};
  }
  return input;
}

}  // namespace zelmora::services::testing

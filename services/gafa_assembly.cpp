// Sale assembly: three statements for any number of sales (see gafa_assembly.h).
#include "services/gafa_assembly.h"

#include <map>
#include <utility>

#include "domain/errors.h"
#include "services/record_rows.h"

namespace zelmora::services {
// Returns sales in the order of the statement, without lines or payments. The statement must yield
// the columns readGafaHead expects, which is why the callers build on kGafaSelect.
std::vector<domain::Gafa> readGafaHeads(storage::SqlHandle& db, std::string_view sql, const Json& params) {
  std::vector<domain::Gafa> out;
  db.forEachRow(sql, params, [&out](const storage::Row& row) { out.push_back(record_rows::readGafaHead(row)); });
  return out;
}

// Fills in lines and payments with two statements, however many sales there are, and keeps the
// order of the sales it was given.
std::vector<domain::Gafa> assembleGafas(storage::SqlHandle& db, std::vector<domain::Gafa> sales) {
  if (sales.empty()) return sales;

  // The whole list is bound as a single parameter, hence the array inside an array in the calls
  // below.
  Json ids = Json::array();
  for (const domain::Gafa& sale : sales) ids.push_back(sale.id);

  // Lines and payments are read straight from their rows into records.
  std::map<std::string, std::vector<domain::GafaItem>> linesBySale;
  db.forEachRow(storage::forEngine(db, kLinesOfSales<storage::Engine::Sqlite>, kLinesOfSales<storage::Engine::Postgres>), Json::array({ids}), [&linesBySale](const storage::Row& row) {
    domain::GafaItem line = record_rows::readGafaItem(row);
    linesBySale[line.gafa_id].push_back(std::move(line));
  });
  std::map<std::string, std::vector<domain::Cobro>> cobrosBySale;
  db.forEachRow(storage::forEngine(db, kCobrosOfSales<storage::Engine::Sqlite>, kCobrosOfSales<storage::Engine::Postgres>), Json::array({ids}), [&cobrosBySale](const storage::Row& row) {
    domain::Cobro cobro = record_rows::readCobro(row);
    cobrosBySale[cobro.gafa_id].push_back(std::move(cobro));
  });

  // Sales without lines or payments are left as they came. The lists are moved out of the maps, so
  // each id may appear only once per call; a repeated sale would find them already taken.
  for (domain::Gafa& sale : sales) {
    if (auto it = linesBySale.find(sale.id); it != linesBySale.end()) sale.items = std::move(it->second);
    if (auto it = cobrosBySale.find(sale.id); it != cobrosBySale.end()) sale.cobros = std::move(it->second);
  }
  return sales;
}

std::string gafaByIdSql() { return std::string(kGafaSelect) + " WHERE g.id = $1"; }

// Newest sales first, with the id deciding between equal timestamps.
std::string gafasForClienteSql() {
  return std::string(kGafaSelect) + " WHERE g.cliente_id = $1 ORDER BY g.created_at DESC, g.id";
}

// An unknown id gives no heads, assembleGafas then returns without querying, and the result is
// nullopt.
std::optional<domain::Gafa> loadGafa(storage::SqlHandle& db, const std::string& gafaId) {
  static const std::string sql = gafaByIdSql();
  std::vector<domain::Gafa> found = assembleGafas(db, readGafaHeads(db, sql, Json::array({gafaId})));
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

// For callers that cannot go on without the sale: a missing one becomes a ServiceError instead of
// an empty result.
domain::Gafa requireGafa(storage::SqlHandle& db, const std::string& gafaId) {
  std::optional<domain::Gafa> gafa = loadGafa(db, gafaId);
  if (!gafa) throw domain::ServiceError(kVentaNoEncontrada);
  return std::move(*gafa);
}

std::vector<domain::Gafa> loadGafasForCliente(storage::SqlHandle& db,
                                              const std::string& clienteId) {
  // The statement text never changes, so it is built once, on the first call.
  static const std::string sql = gafasForClienteSql();
  return assembleGafas(db, readGafaHeads(db, sql, Json::array({clienteId})));
}

}  // namespace zelmora::services

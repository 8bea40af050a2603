// Sale assembly: three statements for any number of sales (see gafa_assembly.h).
#include "services/gafa_assembly.h"

#include <map>
#include <utility>

#include "domain/errors.h"
#include "domain/mappers.h"
#include "services/record_rows.h"

namespace zelmora::services {
std::vector<domain::Gafa> assembleGafas(storage::SqlHandle& db, const Json& saleRows) {
  std::vector<domain::Gafa> out;
  if (!saleRows.is_array() || saleRows.empty()) return out;

  Json ids = Json::array();
  for (const Json& row : saleRows) ids.push_back(row.at("id"));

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

  out.reserve(saleRows.size());
  for (const Json& row : saleRows) {
    const std::string id = row.at("id").get<std::string>();
    std::vector<domain::GafaItem> lines;
    std::vector<domain::Cobro> cobros;
    if (auto it = linesBySale.find(id); it != linesBySale.end()) lines = std::move(it->second);
    if (auto it = cobrosBySale.find(id); it != cobrosBySale.end()) cobros = std::move(it->second);
    out.push_back(domain::mapGafaRow(row, lines, cobros));
  }
  return out;
}

std::string gafaByIdSql() { return std::string(kGafaSelect) + " WHERE g.id = $1"; }

std::string gafasForClienteSql() {
  return std::string(kGafaSelect) + " WHERE g.cliente_id = $1 ORDER BY g.created_at DESC, g.id";
}

std::optional<domain::Gafa> loadGafa(storage::SqlHandle& db, const std::string& gafaId) {
  static const std::string sql = gafaByIdSql();
  std::vector<domain::Gafa> found = assembleGafas(db, db.select(sql, Json::array({gafaId})));
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

domain::Gafa requireGafa(storage::SqlHandle& db, const std::string& gafaId) {
  std::optional<domain::Gafa> gafa = loadGafa(db, gafaId);
  if (!gafa) throw domain::ServiceError(kVentaNoEncontrada);
  return std::move(*gafa);
}

std::vector<domain::Gafa> loadGafasForCliente(storage::SqlHandle& db,
                                              const std::string& clienteId) {
  static const std::string sql = gafasForClienteSql();
  return assembleGafas(db, db.select(sql, Json::array({clienteId})));
}

}  // namespace zelmora::services

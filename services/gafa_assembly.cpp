// Sale assembly: three statements for any number of sales (see gafa_assembly.h).
#include "services/gafa_assembly.h"

#include <map>
#include <utility>

#include "domain/errors.h"
#include "domain/mappers.h"

namespace zelmora::services {
namespace {

// Lines of a set of sales, each with its item's name, code and category plantilla.
// Items are left-joined: a line whose item row went missing still belongs to the sale
// (the mapper gives it an empty name) rather than silently shrinking the sale.
constexpr std::string_view kLinesOfSales =
    "SELECT gi.id, gi.gafa_id, gi.item_id, gi.cantidad, gi.movement_id, gi.precio_unitario, "
    "i.nombre AS item_nombre, i.codigo AS item_codigo, cat.plantilla AS item_plantilla "
    "FROM gafa_items gi "
    "LEFT JOIN items i ON i.id = gi.item_id "
    "LEFT JOIN categories cat ON cat.id = i.category_id "
    "WHERE gi.gafa_id IN (SELECT value FROM json_each($1)) "
    "ORDER BY i.nombre, gi.id";

constexpr std::string_view kCobrosOfSales =
    "SELECT id, gafa_id, monto, medio, created_at, created_by, anulado_at, anulado_by "
    "FROM cobros WHERE gafa_id IN (SELECT value FROM json_each($1)) "
    "ORDER BY created_at, id";

}  // namespace

std::vector<domain::Gafa> assembleGafas(storage::Database& db, const Json& saleRows) {
  std::vector<domain::Gafa> out;
  if (!saleRows.is_array() || saleRows.empty()) return out;

  Json ids = Json::array();
  for (const Json& row : saleRows) ids.push_back(row.at("id"));

  std::map<std::string, std::vector<domain::GafaItem>> linesBySale;
  for (const Json& row : db.select(kLinesOfSales, Json::array({ids}))) {
    linesBySale[row.at("gafa_id").get<std::string>()].push_back(domain::mapGafaItem(row));
  }
  std::map<std::string, std::vector<domain::Cobro>> cobrosBySale;
  for (const Json& row : db.select(kCobrosOfSales, Json::array({ids}))) {
    cobrosBySale[row.at("gafa_id").get<std::string>()].push_back(domain::mapCobro(row));
  }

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

std::optional<domain::Gafa> loadGafa(storage::Database& db, const std::string& gafaId) {
  static const std::string sql = std::string(kGafaSelect) + " WHERE g.id = $1";
  std::vector<domain::Gafa> found = assembleGafas(db, db.select(sql, Json::array({gafaId})));
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

domain::Gafa requireGafa(storage::Database& db, const std::string& gafaId) {
  std::optional<domain::Gafa> gafa = loadGafa(db, gafaId);
  if (!gafa) throw domain::ServiceError(kVentaNoEncontrada);
  return std::move(*gafa);
}

std::vector<domain::Gafa> loadGafasForCliente(storage::Database& db,
                                              const std::string& clienteId) {
  static const std::string sql =
      std::string(kGafaSelect) + " WHERE g.cliente_id = $1 ORDER BY g.created_at DESC, g.id";
  return assembleGafas(db, db.select(sql, Json::array({clienteId})));
}

}  // namespace zelmora::services

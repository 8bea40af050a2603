// Ópticas, their schemas and memberships.
#include "hub/tenancy.h"

#include <algorithm>

#include "domain/clock.h"
#include "domain/records.h"
#include "hub/credentials.h"
#include "services/settings.h"
#include "services/setup.h"
#include "services/sucursales.h"
#include "storage/client_store.h"
#include "storage/postgres_migrations.h"

namespace zelmora::hub {
namespace {

using storage::Json;

// The clock of the shop's own timestamps (the branch's created_at, the demo's dates).
const domain::Clock& shopClock() {
  static const domain::SystemClock clock;
  return clock;
}

// The `Optica` record as the shop itself builds it from its settings (the schema `db`
// works in), under the service's id for it and the time it was listed.
Json opticaRecord(storage::PostgresDatabase& db, const std::string& id, const std::string& createdAt) {
  auto store = storage::ClientStore::inMemory();
  services::Local local(db, *store, shopClock());
  domain::Optica optica = services::localOpticaRecord(local);
  optica.id = id;
  optica.created_at = createdAt;
  return domain::toJson(optica);
}

}  // namespace

Json listOpticas(storage::PostgresDatabase& db, const Account& account) {
  const Json rows = db.select(
      "SELECT o.id, o.schema_name,"
      " to_char(o.created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS created_at"
      " FROM memberships m JOIN opticas o ON o.id = m.optica_id"
      " WHERE m.account_id = $1 AND o.activo = 1 ORDER BY o.created_at, o.id",
      Json::array({account.id}));
  Json list = Json::array();
  for (const auto& row : rows) {
    db.useSchema(row["schema_name"].get<std::string>());
    list.push_back(opticaRecord(db, row["id"], row["created_at"]));
  }
  db.useSchema(storage::kHubSchema);
  return list;
}

OpticaAccess enterOptica(storage::PostgresDatabase& db, const Account& account, const std::string& opticaId) {
  if (opticaId.empty()) throw HubError(400, kTextChooseOptica);
  const Json rows = db.select(
      "SELECT o.schema_name, m.role FROM memberships m JOIN opticas o ON o.id = m.optica_id"
      " WHERE m.account_id = $1 AND m.optica_id = $2 AND o.activo = 1",
      Json::array({account.id, opticaId}));
  // An óptica of someone else and one that does not exist answer alike: the answer
  // must not tell which ids exist.
  if (rows.empty()) throw HubError(403, kTextNoOptica);
  OpticaAccess access{opticaId, rows[0]["schema_name"], rows[0]["role"]};
  db.useSchema(access.schema);
  return access;
}

void checkSucursal(storage::PostgresDatabase& db, const std::string& sucursalId) {
  if (db.select("SELECT 1 AS found FROM sucursales WHERE id = $1", Json::array({sucursalId})).empty()) {
    throw HubError(403, kTextNoSucursal);
  }
}

Json createOptica(storage::PostgresDatabase& db, const Account& account, const Json& input) {
  services::SetupRequest request = services::opticaRequestFromJson(input);
  if (request.opticaNombre.empty() || request.sucursalNombre.empty()) throw HubError(400, kTextSetupNames);

  const std::string id = newUuid();
  std::string schema = "optica_" + id;
  schema.erase(std::remove(schema.begin(), schema.end(), '-'), schema.end());

  storage::migrateSchema(db, schema, storage::postgresShopMigrations());
  // The shop's own first set-up (the wizard's: name, default categories, first branch,
  // the demo shop when asked), all in one transaction with the owner's e-mail, before
  // the óptica is listed: a failure leaves an unlisted schema, never a listed half-made
  // óptica.
  db.useSchema(schema);
  auto store = storage::ClientStore::inMemory();
  services::Local local(db, *store, shopClock());
  domain::Sucursal sucursal;
  db.transaction([&] {
    sucursal = services::completeSetup(local, services::CallContext{}, request);
    services::writeSetting(local, services::kKeyOpticaEmail, account.email);
  });
  db.useSchema(storage::kHubSchema);
  std::string createdAt;
  db.transaction([&] {
    createdAt = db.select(
        "INSERT INTO opticas (id, schema_name) VALUES ($1, $2)"
        " RETURNING to_char(created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') AS created_at",
        Json::array({id, schema}))[0]["created_at"];
    db.execute("INSERT INTO memberships (account_id, optica_id, role) VALUES ($1, $2, 'dueno')",
               Json::array({account.id, id}));
  });
  db.useSchema(schema);
  Json optica = opticaRecord(db, id, createdAt);
  db.useSchema(storage::kHubSchema);
  return Json{{"optica", optica}, {"sucursal", domain::toJson(sucursal)}};
}

Json listSucursales(storage::PostgresDatabase& db) {
  auto store = storage::ClientStore::inMemory();
  services::Local local(db, *store, shopClock());
  Json list = Json::array();
  for (const domain::Sucursal& s : services::listSucursales(local, services::CallContext{})) {
    list.push_back(domain::toJson(s));
  }
  return list;
}

}  // namespace zelmora::hub

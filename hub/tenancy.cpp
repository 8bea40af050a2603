// Ópticas, their schemas and memberships.
#include "hub/tenancy.h"

#include <algorithm>

#include "domain/clock.h"
#include "hub/credentials.h"
#include "services/demo_seed.h"
#include "storage/client_store.h"
#include "storage/postgres_migrations.h"

namespace zelmora::hub {
namespace {

using storage::Json;

std::string trimmed(const Json& value) {
  if (!value.is_string()) return {};
  const std::string& text = value.get_ref<const std::string&>();
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string nowText(storage::PostgresDatabase& db) {
  return db.select("SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS') AS now")[0]["now"];
}

int flag(const Json& settings, const char* key) {
  return settings.contains(key) && settings[key] == "1" ? 1 : 0;
}

// The `Optica` record from the óptica's own settings (the schema `db` works in).
Json opticaRecord(storage::PostgresDatabase& db, const std::string& id, const std::string& createdAt) {
  Json settings = Json::object();
  for (const auto& row : db.select("SELECT key, value FROM app_settings")) settings[row["key"].get<std::string>()] = row["value"];
  auto text = [&](const char* key, const char* fallback) {
    return settings.contains(key) ? settings[key].get<std::string>() : std::string(fallback);
  };
  return Json{{"id", id},
              {"nombre", text("optica_nombre", "Mi Óptica")},
              {"email", text("optica_email", "")},
              {"telefono", text("optica_telefono", "")},
              {"ruc", text("optica_ruc", "")},
              {"created_at", createdAt},
              {"activo", 1},
              {"allow_undo", flag(settings, "allow_undo")},
              {"allow_anular_cobro", flag(settings, "allow_anular_cobro")},
              {"allow_precio_compra", flag(settings, "allow_precio_compra")},
              {"require_pin", flag(settings, "require_pin")}};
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
  const std::string nombre = trimmed(input.is_object() && input.contains("nombre") ? input["nombre"] : Json());
  const std::string sucursalNombre =
      trimmed(input.is_object() && input.contains("sucursalNombre") ? input["sucursalNombre"] : Json());
  if (nombre.empty() || sucursalNombre.empty()) throw HubError(400, kTextSetupNames);

  const std::string id = newUuid();
  std::string schema = "optica_" + id;
  schema.erase(std::remove(schema.begin(), schema.end(), '-'), schema.end());

  storage::migrateSchema(db, schema, storage::postgresShopMigrations());
  Json sucursal;
  db.transaction([&] {
    const std::string now = nowText(db);
    db.execute("UPDATE app_settings SET value = $1 WHERE key = 'optica_nombre'", Json::array({nombre}));
    db.execute(
        "INSERT INTO app_settings (key, value) VALUES ('optica_email', $1)"
        " ON CONFLICT (key) DO UPDATE SET value = excluded.value",
        Json::array({account.email}));
    // The same fields as every branch record (a new branch has no address or phone yet).
    sucursal = Json{{"id", newUuid()}, {"nombre", sucursalNombre}, {"created_at", now}, {"activo", 1},
                    {"direccion", nullptr}, {"telefono", nullptr}};
    db.execute("INSERT INTO sucursales (id, nombre, created_at, activo) VALUES ($1, $2, $3, 1)",
               Json::array({sucursal["id"], sucursalNombre, now}));
  });
  // The wizard's demo shop, by the program's own seed, before the óptica is listed: a
  // failure leaves an unlisted schema, never a listed half-seeded óptica.
  const Json withDemo = input.is_object() && input.contains("withDemo") ? input["withDemo"] : Json();
  if (withDemo == Json(true) || withDemo == Json(1)) {
    static const domain::SystemClock clock;
    auto store = storage::ClientStore::inMemory();
    services::Local local(db, *store, clock);
    services::seedDemo(local, sucursal["id"].get<std::string>());
  }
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
  return Json{{"optica", optica}, {"sucursal", sucursal}};
}

Json listSucursales(storage::PostgresDatabase& db) {
  return db.select(
      "SELECT id, nombre, created_at, activo, direccion, telefono FROM sucursales WHERE activo = 1 ORDER BY nombre, id");
}

}  // namespace zelmora::hub

/*
 * Brings a database that has no migration bookkeeping up to the tables and columns expected at
 * kLegacyVersion, then records the migrations up to that version as applied. Tables are created
 * only when missing, and columns are added through tryRun, where a refusal is the normal result
 * for a column already present. Three data updates hang on their ALTER having succeeded, so they
 * touch only databases where the column is new. Steps run with db.execute stop the upgrade when
 * they fail; those run with tryRun do not.
 */
#include "wasm/legacy_upgrade.h"

#include <string>
#include <vector>

#include "storage/crypto.h"
#include "storage/migrations.h"

namespace zelmora::wasm {
namespace {

using storage::Database;
using storage::Json;

// Runs `sql`; false when the engine refused it (a column that is already there).
bool tryRun(Database& db, const char* sql) {
  // Every DatabaseError counts as a refusal, a missing table as much as a duplicate column. A step
  // whose failure must stop the upgrade belongs in db.execute instead.
  try {
    db.execute(sql);
    return true;
  } catch (const storage::DatabaseError&) {
    return false;
  }
}

// 1. Tables created when missing (gafas and gafa_items already with the columns that
// later came by ALTER).
constexpr const char* kCreateCatalogAndSales = R"sql(
CREATE TABLE IF NOT EXISTS categories (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  codigo TEXT NOT NULL UNIQUE,
  plantilla TEXT NOT NULL DEFAULT 'generico',
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS proveedores (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  telefono TEXT,
  notas TEXT,
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_proveedores_nombre ON proveedores (nombre);
CREATE TABLE IF NOT EXISTS clientes (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  telefono TEXT,
  notas TEXT,
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_clientes_nombre ON clientes (nombre);
CREATE TABLE IF NOT EXISTS gafas (
  id TEXT PRIMARY KEY NOT NULL,
  cliente_id TEXT NOT NULL REFERENCES clientes(id),
  sucursal_id TEXT NOT NULL REFERENCES sucursales(id),
  rx TEXT NOT NULL DEFAULT '{}',
  lunas TEXT NOT NULL DEFAULT '{}',
  notas TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS gafa_items (
  id TEXT PRIMARY KEY NOT NULL,
  gafa_id TEXT NOT NULL REFERENCES gafas(id),
  item_id TEXT NOT NULL REFERENCES items(id),
  cantidad INTEGER NOT NULL,
  movement_id TEXT NOT NULL REFERENCES movements(id),
  precio_unitario REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_gafas_cliente ON gafas (cliente_id);
CREATE INDEX IF NOT EXISTS idx_gafas_sucursal ON gafas (sucursal_id);
CREATE INDEX IF NOT EXISTS idx_gafas_created ON gafas (created_at);
CREATE INDEX IF NOT EXISTS idx_gafa_items_gafa ON gafa_items (gafa_id);
CREATE TABLE IF NOT EXISTS marcas (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_marcas_nombre ON marcas (nombre);
)sql";

// Splits at the first space of the trimmed name: for "uno dos tres" instr gives 4, so nombre
// becomes "uno" and apellido "dos tres". Both right-hand sides read the row as it was before the
// UPDATE, so shortening nombre does not disturb apellido. A name without a space is left whole,
// with apellido at its default ''.
constexpr const char* kSplitApellido = R"sql(
UPDATE clientes
SET apellido = trim(substr(trim(nombre), instr(trim(nombre), ' ') + 1)),
    nombre = substr(trim(nombre), 1, instr(trim(nombre), ' ') - 1)
WHERE instr(trim(nombre), ' ') > 0;
)sql";

// 3. Payments.
constexpr const char* kCreateCobros = R"sql(
CREATE TABLE IF NOT EXISTS cobros (
  id TEXT PRIMARY KEY NOT NULL,
  gafa_id TEXT NOT NULL REFERENCES gafas(id) ON DELETE CASCADE,
  monto REAL NOT NULL,
  medio TEXT NOT NULL CHECK (medio IN ('efectivo', 'yape', 'plin', 'tarjeta_debito', 'tarjeta_credito')),
  created_at TEXT NOT NULL,
  created_by TEXT,
  anulado_at TEXT,
  anulado_by TEXT
);
CREATE INDEX IF NOT EXISTS idx_cobros_gafa ON cobros (gafa_id);
)sql";

// 4. Staff, elevation, audit, role overrides (staff already with its later columns).
constexpr const char* kCreateStaff = R"sql(
CREATE TABLE IF NOT EXISTS staff (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  apellido TEXT NOT NULL DEFAULT '',
  dni TEXT,
  telefono TEXT,
  role TEXT NOT NULL,
  pin_hash TEXT NOT NULL DEFAULT '',
  activo INTEGER NOT NULL DEFAULT 1,
  eliminado INTEGER NOT NULL DEFAULT 0,
  failed_pin_count INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS elevation_sessions (
  token TEXT PRIMARY KEY NOT NULL,
  staff_id TEXT NOT NULL,
  expires_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS audit_events (
  id TEXT PRIMARY KEY NOT NULL,
  actor_id TEXT,
  action TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT,
  at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS optica_capability_overrides (
  role TEXT NOT NULL,
  capability TEXT NOT NULL,
  allowed INTEGER NOT NULL,
  PRIMARY KEY (role, capability)
);
)sql";

// Takes the item's present price. COALESCE turns a missing item or a null price into 0, since the
// column is NOT NULL.
constexpr const char* kFillPrecioUnitario = R"sql(
UPDATE gafa_items
SET precio_unitario = COALESCE((SELECT i.precio FROM items i WHERE i.id = gafa_items.item_id), 0);
)sql";

// 8. The default categories and the category of items without one (must not fail).
constexpr const char* kDefaultCategories = R"sql(
INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at)
SELECT 'cat-montura', 'Montura', 'montura', 'montura', 1, datetime('now')
WHERE NOT EXISTS (SELECT 1 FROM categories WHERE id = 'cat-montura');
INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at)
SELECT 'cat-lente', 'Lente', 'lente', 'lente_stock', 1, datetime('now')
WHERE NOT EXISTS (SELECT 1 FROM categories WHERE id = 'cat-lente');
INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at)
SELECT 'cat-contacto', 'Lente de contacto', 'contacto', 'contacto', 1, datetime('now')
WHERE NOT EXISTS (SELECT 1 FROM categories WHERE id = 'cat-contacto');
INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at)
SELECT 'cat-accesorio', 'Accesorio', 'accesorio', 'generico', 1, datetime('now')
WHERE NOT EXISTS (SELECT 1 FROM categories WHERE id = 'cat-accesorio');
INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at)
SELECT 'cat-funda', 'Funda', 'funda', 'generico', 1, datetime('now')
WHERE NOT EXISTS (SELECT 1 FROM categories WHERE id = 'cat-funda');
UPDATE items SET category_id = CASE tipo
    WHEN 'montura' THEN 'cat-montura'
    WHEN 'lente_stock' THEN 'cat-lente'
    WHEN 'contacto' THEN 'cat-contacto'
    WHEN 'accesorio' THEN 'cat-accesorio'
  END
WHERE category_id IS NULL;
)sql";

// 9. Brands typed into items that have no brand record yet.
constexpr const char* kExtractMarcas = R"sql(
INSERT INTO marcas (id, nombre, activo, created_at)
SELECT lower(hex(randomblob(16))), grupo.nombre, 1, datetime('now')
FROM (
  SELECT min(marca) AS nombre
  FROM (
    SELECT CASE WHEN json_valid(attrs) THEN
             CASE WHEN json_type(attrs, '$.marca') = 'text'
                  THEN trim(json_extract(attrs, '$.marca')) END
           END AS marca
    FROM items
  )
  WHERE marca <> ''
  GROUP BY lower(marca)
) AS grupo
WHERE NOT EXISTS (SELECT 1 FROM marcas m WHERE lower(m.nombre) = lower(grupo.nombre))
ORDER BY grupo.nombre;
)sql";

// The same bookkeeping table the migration runner creates.
constexpr const char* kCreateBookkeeping = R"sql(
CREATE TABLE IF NOT EXISTS _schema_migrations (
  version BIGINT PRIMARY KEY,
  description TEXT NOT NULL,
  installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  success BOOLEAN NOT NULL,
  checksum BLOB NOT NULL,
  execution_time BIGINT NOT NULL
)
)sql";

// The order matters: tables come before the ALTERs and updates that use them, and category_id
// before kDefaultCategories fills it. The items table is not created here, so a database without
// one gets past the tolerated ALTERs but stops at kDefaultCategories, whose UPDATE needs it.
// openInPageDatabase runs this on its in-memory copy, so a throw part way leaves the stored
// snapshot as it was.
void runEarlierRoutine(Database& db) {
  db.execute(kCreateCatalogAndSales);
  tryRun(db, "ALTER TABLE items ADD COLUMN category_id TEXT");
  tryRun(db, "ALTER TABLE movements ADD COLUMN proveedor_id TEXT");
  tryRun(db, "ALTER TABLE clientes ADD COLUMN dni TEXT");
  tryRun(db, "ALTER TABLE clientes ADD COLUMN fecha_nacimiento TEXT");
  // The split runs only when the column has just been added. On a database that already had
  // apellido it would overwrite real surnames: nombre "uno dos" with apellido "tres" would end as
  // "uno" and "dos".
  if (tryRun(db, "ALTER TABLE clientes ADD COLUMN apellido TEXT NOT NULL DEFAULT ''")) tryRun(db, kSplitApellido);
  // A gafas table created above has lunas already and refuses this; the ALTER serves an older
  // table. SQLite accepts a new NOT NULL column only with a non-null default, hence the '{}'.
  tryRun(db, "ALTER TABLE gafas ADD COLUMN lunas TEXT NOT NULL DEFAULT '{}'");
  tryRun(db, "ALTER TABLE items ADD COLUMN precio_compra REAL");
  // One ALTER per table and column, eight in all, so a column that is already there does not keep
  // the others from being added.
  for (const char* table : {"items", "movements", "clientes", "gafas"}) {
    for (const char* column : {"created_by", "updated_by"}) {
      const std::string sql = std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " TEXT";
      tryRun(db, sql.c_str());
    }
  }
  for (const char* column : {"rx_updated_at", "rx_updated_by", "lunas_updated_at", "lunas_updated_by"}) {
    const std::string sql = std::string("ALTER TABLE gafas ADD COLUMN ") + column + " TEXT";
    tryRun(db, sql.c_str());
  }
  // Sales made before payments were tracked carry no balance.
  if (tryRun(db, "ALTER TABLE gafas ADD COLUMN controla_cobro INTEGER NOT NULL DEFAULT 1"))
    tryRun(db, "UPDATE gafas SET controla_cobro = 0");
  // Follows the creation of gafas, which cobros refers to; deleting a gafas row takes its cobros
  // along when foreign keys are enforced.
  db.execute(kCreateCobros);
  db.execute(kCreateStaff);
  // These four repeat columns that kCreateStaff gives a new table, for a staff table that existed
  // before without them.
  tryRun(db, "ALTER TABLE staff ADD COLUMN eliminado INTEGER NOT NULL DEFAULT 0");
  tryRun(db, "ALTER TABLE staff ADD COLUMN apellido TEXT NOT NULL DEFAULT ''");
  tryRun(db, "ALTER TABLE staff ADD COLUMN dni TEXT");
  tryRun(db, "ALTER TABLE staff ADD COLUMN telefono TEXT");
  // OR IGNORE skips a row that would break a uniqueness constraint, so with key unique in
  // app_settings a value already saved is kept and '0' goes in only for a missing key.
  for (const char* key : {"allow_undo", "allow_anular_cobro", "allow_precio_compra", "require_pin"}) {
    const std::string sql = std::string("INSERT OR IGNORE INTO app_settings (key, value) VALUES ('") + key + "', '0')";
    tryRun(db, sql.c_str());
  }
  // Filled only when the column is new; otherwise prices already recorded on the sale lines would
  // be replaced by the items' present ones.
  if (tryRun(db, "ALTER TABLE gafa_items ADD COLUMN precio_unitario REAL NOT NULL DEFAULT 0"))
    tryRun(db, kFillPrecioUnitario);
  // Only items with no category are assigned one, so existing choices stay. The CASE has no ELSE:
  // a tipo outside its four values leaves category_id null.
  db.execute(kDefaultCategories);
  // Spellings that differ only in ASCII case or outer spaces become one brand: "acme" and " ACME "
  // give a single record named "ACME", the smaller in byte order. Attributes that are not valid
  // JSON, or whose marca is not text or is blank, add nothing.
  tryRun(db, kExtractMarcas);
}

}  // namespace

// The bookkeeping is written last and in one transaction, so the table never exists with only part
// of its rows. Since hasBookkeeping looks for that table, a failure before the commit leaves the
// database still recognised as one to upgrade.
void upgradeLegacyDatabase(Database& db) {
  runEarlierRoutine(db);
  db.transaction([&] {
    db.execute(kCreateBookkeeping);
    for (const auto& m : storage::shopMigrations()) {
      // Stopping at the first later version relies on the list being in ascending order. Later
      // migrations stay unrecorded and are left to applyMigrations.
      if (m.version > kLegacyVersion) break;
      // The checksum is the SHA-384 of the migration's SQL, bound as binary for the BLOB column,
      // so it follows the text of the list as it stands now. The execution time is 0 because the
      // SQL itself was not run here.
      db.execute(
          "INSERT INTO _schema_migrations (version, description, success, checksum, execution_time)"
          " VALUES ($1, $2, TRUE, $3, 0)",
          Json::array({m.version, m.description, Json::binary(storage::sha384(m.sql))}));
    }
  });
}

}  // namespace zelmora::wasm

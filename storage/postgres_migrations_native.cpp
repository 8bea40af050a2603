// The released PostgreSQL migrations and their runner.
//
// RELEASED: NEVER EDIT, ADD A NEW ONE (see migrations_shop.cpp: every byte is
// checksummed).
//
// Shop schema, translation rules from the SQLite tables: TEXT stays TEXT (timestamps
// too: the services compare and format them as text, "YYYY-MM-DD HH:MM:SS" in UTC);
// INTEGER stays INTEGER (flags 0/1 included, so rows keep their shapes); REAL becomes
// DOUBLE PRECISION; foreign keys as in SQLite, tables in dependency order.
// Text search: SQLite's FTS5 tables (the trigram indexes and the pair indexes of one-
// and two-character texts, all named *_fts) have no PostgreSQL twin; the search
// documents (busqueda_clientes, busqueda_gafas) stay, kept in step by triggers as
// there, and carry pg_trgm GIN indexes, which serve LIKE '%texto%' directly. The
// searches then filter the documents with LIKE where SQLite uses MATCH.
#include "storage/postgres_migrations.h"

#include "storage/migration_steps.h"

namespace zelmora::storage {
namespace {

constexpr const char* kShopV1 = R"sql(
CREATE TABLE IF NOT EXISTS app_settings (
  key TEXT PRIMARY KEY NOT NULL,
  value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS sucursales (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  created_at TEXT NOT NULL,
  activo INTEGER NOT NULL DEFAULT 1
);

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

CREATE TABLE IF NOT EXISTS marcas (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_marcas_nombre ON marcas (nombre);

CREATE TABLE IF NOT EXISTS items (
  id TEXT PRIMARY KEY NOT NULL,
  tipo TEXT NOT NULL CHECK (tipo IN ('montura', 'lente_stock', 'contacto', 'accesorio')),
  codigo TEXT,
  nombre TEXT NOT NULL,
  precio DOUBLE PRECISION DEFAULT 0,
  stock_minimo INTEGER DEFAULT 0,
  attrs TEXT NOT NULL DEFAULT '{}',
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  category_id TEXT REFERENCES categories(id),
  precio_compra DOUBLE PRECISION,
  created_by TEXT,
  updated_by TEXT
);
CREATE INDEX IF NOT EXISTS idx_items_tipo ON items (tipo);
CREATE INDEX IF NOT EXISTS idx_items_codigo ON items (codigo);
CREATE INDEX IF NOT EXISTS idx_items_nombre ON items (nombre);

CREATE TABLE IF NOT EXISTS movements (
  id TEXT PRIMARY KEY NOT NULL,
  item_id TEXT NOT NULL REFERENCES items(id),
  tipo TEXT NOT NULL CHECK (tipo IN ('ingreso', 'salida_venta', 'salida_otra', 'ajuste', 'merma')),
  cantidad INTEGER NOT NULL,
  motivo TEXT,
  proveedor TEXT,
  referencia TEXT,
  created_at TEXT NOT NULL,
  reverted_at TEXT,
  reverts_id TEXT REFERENCES movements(id),
  sucursal_id TEXT REFERENCES sucursales(id),
  proveedor_id TEXT REFERENCES proveedores(id),
  created_by TEXT,
  updated_by TEXT
);
CREATE INDEX IF NOT EXISTS idx_movements_item ON movements (item_id);
CREATE INDEX IF NOT EXISTS idx_movements_created ON movements (created_at);
CREATE INDEX IF NOT EXISTS idx_movements_stock ON movements (sucursal_id, item_id, tipo, created_at, cantidad) WHERE reverted_at IS NULL AND reverts_id IS NULL;

CREATE TABLE IF NOT EXISTS clientes (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  telefono TEXT,
  notas TEXT,
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  dni TEXT,
  fecha_nacimiento TEXT,
  apellido TEXT NOT NULL DEFAULT '',
  created_by TEXT,
  updated_by TEXT
);
CREATE INDEX IF NOT EXISTS idx_clientes_nombre ON clientes (nombre);
CREATE INDEX IF NOT EXISTS idx_clientes_orden ON clientes (apellido, nombre, id) WHERE activo = 1;

CREATE TABLE IF NOT EXISTS gafas (
  id TEXT PRIMARY KEY NOT NULL,
  cliente_id TEXT NOT NULL REFERENCES clientes(id),
  sucursal_id TEXT NOT NULL REFERENCES sucursales(id),
  rx TEXT NOT NULL DEFAULT '{}',
  notas TEXT,
  created_at TEXT NOT NULL,
  lunas TEXT NOT NULL DEFAULT '{}',
  created_by TEXT,
  updated_by TEXT,
  rx_updated_at TEXT,
  rx_updated_by TEXT,
  lunas_updated_at TEXT,
  lunas_updated_by TEXT,
  controla_cobro INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IF NOT EXISTS idx_gafas_cliente ON gafas (cliente_id);
CREATE INDEX IF NOT EXISTS idx_gafas_sucursal ON gafas (sucursal_id);
CREATE INDEX IF NOT EXISTS idx_gafas_created ON gafas (created_at);

CREATE TABLE IF NOT EXISTS gafa_items (
  id TEXT PRIMARY KEY NOT NULL,
  gafa_id TEXT NOT NULL REFERENCES gafas(id),
  item_id TEXT NOT NULL REFERENCES items(id),
  cantidad INTEGER NOT NULL,
  movement_id TEXT NOT NULL REFERENCES movements(id),
  precio_unitario DOUBLE PRECISION NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_gafa_items_gafa ON gafa_items (gafa_id);
CREATE INDEX IF NOT EXISTS idx_gafa_items_movement ON gafa_items (movement_id);
CREATE INDEX IF NOT EXISTS idx_gafa_items_item ON gafa_items (item_id);

CREATE TABLE IF NOT EXISTS encargos (
  id TEXT PRIMARY KEY NOT NULL,
  ticket TEXT NOT NULL,
  notas TEXT,
  status TEXT NOT NULL CHECK (status IN ('enviado', 'recibido', 'listo', 'entregado')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  sucursal_id TEXT REFERENCES sucursales(id),
  gafa_id TEXT REFERENCES gafas(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS idx_encargos_status ON encargos (status);
CREATE INDEX IF NOT EXISTS idx_encargos_gafa ON encargos (gafa_id);

CREATE TABLE IF NOT EXISTS cobros (
  id TEXT PRIMARY KEY NOT NULL,
  gafa_id TEXT NOT NULL REFERENCES gafas(id) ON DELETE CASCADE,
  monto DOUBLE PRECISION NOT NULL,
  medio TEXT NOT NULL CHECK (medio IN ('efectivo', 'yape', 'plin', 'tarjeta_debito', 'tarjeta_credito')),
  created_at TEXT NOT NULL,
  created_by TEXT,
  anulado_at TEXT,
  anulado_by TEXT
);
CREATE INDEX IF NOT EXISTS idx_cobros_gafa ON cobros (gafa_id);

CREATE TABLE IF NOT EXISTS staff (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  role TEXT NOT NULL,
  pin_hash TEXT NOT NULL DEFAULT '',
  activo INTEGER NOT NULL DEFAULT 1,
  failed_pin_count INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  created_at TEXT NOT NULL,
  eliminado INTEGER NOT NULL DEFAULT 0,
  apellido TEXT NOT NULL DEFAULT '',
  dni TEXT,
  telefono TEXT
);

CREATE TABLE IF NOT EXISTS elevation_sessions (
  token TEXT PRIMARY KEY NOT NULL,
  staff_id TEXT NOT NULL REFERENCES staff(id),
  expires_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS audit_events (
  id TEXT PRIMARY KEY NOT NULL,
  actor_id TEXT REFERENCES staff(id),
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

INSERT INTO app_settings (key, value) VALUES
  ('optica_nombre', 'Mi Óptica'),
  ('allow_undo', '0'),
  ('require_pin', '0'),
  ('allow_anular_cobro', '0'),
  ('allow_precio_compra', '0')
ON CONFLICT (key) DO NOTHING;

INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at) VALUES
  ('cat-montura', 'Montura', 'montura', 'montura', 1, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')),
  ('cat-lente', 'Lente', 'lente', 'lente_stock', 1, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')),
  ('cat-contacto', 'Lente de contacto', 'contacto', 'contacto', 1, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')),
  ('cat-accesorio', 'Accesorio', 'accesorio', 'generico', 1, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')),
  ('cat-funda', 'Funda', 'funda', 'generico', 1, to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'))
ON CONFLICT (id) DO NOTHING;

CREATE TABLE IF NOT EXISTS busqueda_clientes (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  cliente_id TEXT NOT NULL UNIQUE,
  texto TEXT NOT NULL,
  telefono TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_busqueda_clientes_texto ON busqueda_clientes USING gin (texto gin_trgm_ops);
CREATE INDEX IF NOT EXISTS idx_busqueda_clientes_telefono_trgm ON busqueda_clientes USING gin (telefono gin_trgm_ops);
CREATE INDEX IF NOT EXISTS idx_busqueda_clientes_telefono ON busqueda_clientes (telefono, cliente_id);

CREATE TABLE IF NOT EXISTS busqueda_gafas (
  id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  gafa_id TEXT NOT NULL UNIQUE,
  rx TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_busqueda_gafas_rx ON busqueda_gafas USING gin (rx gin_trgm_ops);

CREATE OR REPLACE FUNCTION busqueda_clientes_sync() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    DELETE FROM busqueda_clientes WHERE cliente_id = OLD.id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    DELETE FROM busqueda_clientes WHERE cliente_id = NEW.id;
    INSERT INTO busqueda_clientes (cliente_id, texto, telefono) VALUES (NEW.id,
      NEW.nombre || ' ' || NEW.apellido || chr(10) || NEW.apellido || ' ' || NEW.nombre || chr(10) || COALESCE(NEW.dni, ''),
      COALESCE(NEW.telefono, ''));
  END IF;
  RETURN NULL;
END
$body$;
CREATE OR REPLACE TRIGGER clientes_busqueda_ai AFTER INSERT ON clientes
  FOR EACH ROW EXECUTE FUNCTION busqueda_clientes_sync();
CREATE OR REPLACE TRIGGER clientes_busqueda_au AFTER UPDATE OF id, nombre, apellido, dni, telefono ON clientes
  FOR EACH ROW EXECUTE FUNCTION busqueda_clientes_sync();
CREATE OR REPLACE TRIGGER clientes_busqueda_ad AFTER DELETE ON clientes
  FOR EACH ROW EXECUTE FUNCTION busqueda_clientes_sync();

CREATE OR REPLACE FUNCTION busqueda_gafas_sync() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    DELETE FROM busqueda_gafas WHERE gafa_id = OLD.id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    DELETE FROM busqueda_gafas WHERE gafa_id = NEW.id;
    INSERT INTO busqueda_gafas (gafa_id, rx) VALUES (NEW.id, COALESCE(NEW.rx, ''));
  END IF;
  RETURN NULL;
END
$body$;
CREATE OR REPLACE TRIGGER gafas_busqueda_ai AFTER INSERT ON gafas
  FOR EACH ROW EXECUTE FUNCTION busqueda_gafas_sync();
CREATE OR REPLACE TRIGGER gafas_busqueda_au AFTER UPDATE OF id, rx ON gafas
  FOR EACH ROW EXECUTE FUNCTION busqueda_gafas_sync();
CREATE OR REPLACE TRIGGER gafas_busqueda_ad AFTER DELETE ON gafas
  FOR EACH ROW EXECUTE FUNCTION busqueda_gafas_sync();
)sql";

// The service's own tables. Times here are timestamptz (the service compares them with
// now(); nothing of the shop reads them). E-mails are stored folded to lower case.
// Session tokens and idempotency answers are looked up by hash / key only.
// What the shop's statements read from SQLite without a table of their own: the order
// rows were inserted in (SQLite's rowid; an identity column here, filled in table order
// for rows that already exist) and a JSON check that answers false instead of failing
// (sql_dialect.h).
constexpr const char* kShopV2 = R"sql(
ALTER TABLE audit_events ADD COLUMN seq BIGINT GENERATED ALWAYS AS IDENTITY;
ALTER TABLE staff ADD COLUMN seq BIGINT GENERATED ALWAYS AS IDENTITY;
CREATE INDEX idx_audit_events_at_seq ON audit_events (at, seq);
CREATE FUNCTION zelmora_json_valid(doc TEXT) RETURNS BOOLEAN
  LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
  IF doc IS NULL THEN RETURN NULL; END IF;
  PERFORM doc::jsonb;
  RETURN TRUE;
EXCEPTION WHEN others THEN
  RETURN FALSE;
END;
$$;
)sql";

// The branch of each audit event, as the shop file records it (shop migration 27).
constexpr const char* kShopV3 = R"sql(
ALTER TABLE audit_events ADD COLUMN sucursal_id TEXT;
)sql";

// Patients found without accents (shop migration 28): the documents hold their text with
// the accent folding of searches, and the documents that had an accent are rewritten.
constexpr const char* kShopV4 = R"sql(
CREATE OR REPLACE FUNCTION busqueda_clientes_sync() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    DELETE FROM busqueda_clientes WHERE cliente_id = OLD.id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    DELETE FROM busqueda_clientes WHERE cliente_id = NEW.id;
    INSERT INTO busqueda_clientes (cliente_id, texto, telefono) VALUES (NEW.id,
      translate(NEW.nombre || ' ' || NEW.apellido || chr(10) || NEW.apellido || ' ' || NEW.nombre || chr(10) || COALESCE(NEW.dni, ''),
                'áÁéÉíÍóÓúÚüÜñÑ', 'aAeEiIoOuUuUnN'),
      COALESCE(NEW.telefono, ''));
  END IF;
  RETURN NULL;
END
$body$;
UPDATE busqueda_clientes SET texto = translate(texto, 'áÁéÉíÍóÓúÚüÜñÑ', 'aAeEiIoOuUuUnN')
  WHERE texto <> translate(texto, 'áÁéÉíÍóÓúÚüÜñÑ', 'aAeEiIoOuUuUnN');
)sql";

// Numbered sale notes and the branch's details printed on them (the SQLite shop's 29:
// the same counter row, locked by the sale's UPDATE until its transaction ends, so two
// counters selling at once take distinct numbers).
constexpr const char* kShopV5 = R"sql(
ALTER TABLE gafas ADD COLUMN numero INTEGER;
UPDATE gafas SET numero = r.n
  FROM (SELECT id, row_number() OVER (ORDER BY created_at, id) AS n FROM gafas) AS r
  WHERE r.id = gafas.id;
CREATE UNIQUE INDEX IF NOT EXISTS idx_gafas_numero ON gafas (numero);
CREATE TABLE IF NOT EXISTS numeracion (
  serie TEXT PRIMARY KEY NOT NULL,
  ultimo INTEGER NOT NULL
);
INSERT INTO numeracion (serie, ultimo)
  SELECT 'venta', COALESCE(max(numero), 0) FROM gafas
  WHERE NOT EXISTS (SELECT 1 FROM numeracion WHERE serie = 'venta');
ALTER TABLE sucursales ADD COLUMN direccion TEXT;
ALTER TABLE sucursales ADD COLUMN telefono TEXT;
)sql";

// The cash close of a branch's day (the SQLite shop's 30, the same text).
constexpr const char* kShopV6 = R"sql(
CREATE TABLE IF NOT EXISTS cierres_caja (
  id TEXT PRIMARY KEY NOT NULL,
  sucursal_id TEXT NOT NULL REFERENCES sucursales(id),
  dia TEXT NOT NULL,
  desde TEXT NOT NULL,
  hasta TEXT NOT NULL,
  cerrado_at TEXT NOT NULL,
  cerrado_by TEXT,
  esperado_efectivo DOUBLE PRECISION NOT NULL,
  contado_efectivo DOUBLE PRECISION NOT NULL,
  nota TEXT NOT NULL DEFAULT '',
  resumen TEXT NOT NULL,
  reabierto_at TEXT,
  reabierto_by TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS idx_cierres_caja_dia ON cierres_caja (sucursal_id, dia)
  WHERE reabierto_at IS NULL;
CREATE INDEX IF NOT EXISTS idx_cierres_caja_cerrado ON cierres_caja (cerrado_at);
CREATE INDEX IF NOT EXISTS idx_cobros_created ON cobros (created_at);
)sql";

// Lab orders' laboratory (a supplier), promised day (YYYY-MM-DD, a local day, compared
// as text) and cost: optional, so older orders stay as they were.
constexpr const char* kShopV7 = R"sql(
ALTER TABLE encargos ADD COLUMN proveedor_id TEXT REFERENCES proveedores(id);
ALTER TABLE encargos ADD COLUMN fecha_prometida TEXT;
ALTER TABLE encargos ADD COLUMN costo DOUBLE PRECISION;
CREATE INDEX IF NOT EXISTS idx_encargos_prometida ON encargos (fecha_prometida);
)sql";

// Sales found without accents (shop migration 32): the history compares every text of a
// sale folded, and the prescriptions' documents hold their text folded like the
// patients' since 4 (the patients' names, documents and the items are compared on their
// own rows here).
constexpr const char* kShopV8 = R"sql(
CREATE OR REPLACE FUNCTION busqueda_gafas_sync() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    DELETE FROM busqueda_gafas WHERE gafa_id = OLD.id;
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') THEN
    DELETE FROM busqueda_gafas WHERE gafa_id = NEW.id;
    INSERT INTO busqueda_gafas (gafa_id, rx) VALUES (NEW.id,
      translate(COALESCE(NEW.rx, ''), 'áÁéÉíÍóÓúÚüÜñÑ', 'aAeEiIoOuUuUnN'));
  END IF;
  RETURN NULL;
END
$body$;
UPDATE busqueda_gafas SET rx = translate(rx, 'áÁéÉíÍóÓúÚüÜñÑ', 'aAeEiIoOuUuUnN')
  WHERE rx <> translate(rx, 'áÁéÉíÍóÓúÚüÜñÑ', 'aAeEiIoOuUuUnN');
)sql";

constexpr const char* kHubV1 = R"sql(
CREATE EXTENSION IF NOT EXISTS pg_trgm WITH SCHEMA public;

CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY NOT NULL,
  email TEXT NOT NULL UNIQUE,
  nombre TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL,
  failed_logins INTEGER NOT NULL DEFAULT 0,
  locked_until TIMESTAMPTZ,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS sessions (
  token_hash BYTEA PRIMARY KEY NOT NULL,
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  expires_at TIMESTAMPTZ NOT NULL,
  revoked_at TIMESTAMPTZ
);
CREATE INDEX IF NOT EXISTS idx_sessions_account ON sessions (account_id);

CREATE TABLE IF NOT EXISTS opticas (
  id TEXT PRIMARY KEY NOT NULL,
  schema_name TEXT NOT NULL UNIQUE,
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now()
);

CREATE TABLE IF NOT EXISTS memberships (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  optica_id TEXT NOT NULL REFERENCES opticas(id) ON DELETE CASCADE,
  role TEXT NOT NULL DEFAULT 'dueno',
  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  PRIMARY KEY (account_id, optica_id)
);
CREATE INDEX IF NOT EXISTS idx_memberships_optica ON memberships (optica_id);

CREATE TABLE IF NOT EXISTS idempotency_keys (
  account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  request_hash BYTEA NOT NULL,
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  PRIMARY KEY (account_id, key)
);
CREATE INDEX IF NOT EXISTS idx_idempotency_created ON idempotency_keys (created_at);
)sql";

// State a request needs after the one that made it lives here, not in a process, so
// that any process behind a proxy answers alike: the owner's elevation grants (only a
// hash of the token; each bound to the session that made it, ended with it), and the
// sign-in throttle's failure counts per client address and per e-mail.
constexpr const char* kHubV2 = R"sql(
CREATE TABLE IF NOT EXISTS elevation_grants (
  token_hash BYTEA PRIMARY KEY NOT NULL,
  optica_id TEXT NOT NULL REFERENCES opticas(id) ON DELETE CASCADE,
  session_hash BYTEA NOT NULL REFERENCES sessions(token_hash) ON DELETE CASCADE,
  staff_id TEXT NOT NULL,
  expires_at_ms BIGINT NOT NULL,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS idx_elevation_grants_session ON elevation_grants (session_hash);
CREATE INDEX IF NOT EXISTS idx_elevation_grants_expiry ON elevation_grants (expires_at_ms);

CREATE TABLE IF NOT EXISTS login_throttle (
  bucket BYTEA PRIMARY KEY NOT NULL,
  failures INTEGER NOT NULL DEFAULT 0,
  window_start TIMESTAMPTZ NOT NULL DEFAULT now(),
  blocked_until TIMESTAMPTZ
);
CREATE INDEX IF NOT EXISTS idx_login_throttle_window ON login_throttle (window_start);
)sql";

// Members of an óptica (each counter signs in as its own account), disabled accounts,
// invitations by e-mail, and the schema renames an óptica's restore needs (the names are
// quoted by the server, %I, never spliced by the program).
constexpr const char* kHubV3 = R"sql(
ALTER TABLE accounts ADD COLUMN IF NOT EXISTS disabled_at TIMESTAMPTZ;
ALTER TABLE memberships ADD CONSTRAINT memberships_role_known CHECK (role IN ('dueno', 'vendedor'));
CREATE INDEX IF NOT EXISTS idx_sessions_expires ON sessions (expires_at);

CREATE TABLE IF NOT EXISTS invitations (
  token_hash BYTEA PRIMARY KEY NOT NULL,
  optica_id TEXT NOT NULL REFERENCES opticas(id) ON DELETE CASCADE,
  email TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('dueno', 'vendedor')),
  invited_by TEXT REFERENCES accounts(id) ON DELETE SET NULL,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  expires_at TIMESTAMPTZ NOT NULL,
  accepted_at TIMESTAMPTZ
);
CREATE INDEX IF NOT EXISTS idx_invitations_optica ON invitations (optica_id);

CREATE OR REPLACE FUNCTION zelmora_rename_schema(old_name TEXT, new_name TEXT) RETURNS VOID
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE format('ALTER SCHEMA %I RENAME TO %I', old_name, new_name);
END;
$$;

CREATE OR REPLACE FUNCTION zelmora_drop_schema(name TEXT) RETURNS VOID
LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE format('DROP SCHEMA IF EXISTS %I CASCADE', name);
END;
$$;
)sql";

// Several processes of the service start at once and each runs the migrations: two
// CREATE ... IF NOT EXISTS of one catalog object at the same moment make one of them
// fail on the catalog's unique index. Each creation therefore runs in its own
// transaction (a DO block) behind a transaction-scoped advisory lock, so the second
// runner waits and then finds the object made. Transaction-scoped: a pooler may hand
// the server connection to anyone once the statement ends.
constexpr MigrationBookkeeping kPostgresBookkeeping = {
    R"sql(
DO $create$
BEGIN
  PERFORM pg_advisory_xact_lock(hashtext('zelmora-migraciones'), hashtext(current_schema()));
  CREATE TABLE IF NOT EXISTS _schema_migrations (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BYTEA NOT NULL,
    execution_time BIGINT NOT NULL
  );
END
$create$
)sql",
    "SELECT 1 AS found FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = '_schema_migrations'",
    "LOCK TABLE _schema_migrations IN SHARE ROW EXCLUSIVE MODE",
};

bool plainIdentifier(const std::string& name) {
  if (name.empty() || name.size() > 63) return false;
  if (!((name[0] >= 'a' && name[0] <= 'z') || name[0] == '_')) return false;
  for (char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

const std::vector<Migration>& postgresShopMigrations() {
  static const std::vector<Migration> list = {
      {1, "shop tables of one optica", kShopV1},
      {2, "insertion order and json check", kShopV2},
      {3, "branch of audit events", kShopV3},
      {4, "patient search without accents", kShopV4},
      {5, "sale numbers and branch details", kShopV5},
      {6, "cash close", kShopV6},
      {7, "lab order laboratory promised date and cost", kShopV7},
      {8, "sales search without accents", kShopV8},
  };
  return list;
}

const std::vector<Migration>& hubMigrations() {
  static const std::vector<Migration> list = {
      {1, "accounts sessions opticas memberships idempotency", kHubV1},
      {2, "elevation grants and sign-in throttle", kHubV2},
      {3, "members invitations disabled accounts schema renames", kHubV3},
  };
  return list;
}

MigrationOutcome applyMigrations(PostgresDatabase& db, const std::vector<Migration>& list) {
  // Each entry's transaction must see what another runner committed while it waited
  // for the bookkeeping table's lock. A SERIALIZABLE transaction keeps the snapshot of
  // its first statement (taken before that wait) and would apply the entry a second
  // time; so the runner's transactions run at READ COMMITTED, one runner per schema at
  // a time behind the writer lock of this schema.
  struct WriterLock {
    PostgresDatabase& db;
    std::string before;
    ~WriterLock() { db.serializeWritesOf(before); }
  } restore{db, db.writesSerializedBy()};
  db.serializeWritesOf("zelmora-migraciones:" + db.schema());
  return applyMigrationsWith(db, list, kPostgresBookkeeping);
}

MigrationStatus inspectMigrations(PostgresDatabase& db, const std::vector<Migration>& list) {
  return inspectMigrationsWith(db, list, kPostgresBookkeeping);
}

MigrationOutcome migrateSchema(PostgresDatabase& db, const std::string& schema,
                               const std::vector<Migration>& list) {
  // A schema name cannot be a bound parameter; only names of our own making, checked
  // to be plain identifiers, ever reach this text.
  if (!plainIdentifier(schema)) throw DatabaseError("nombre de esquema no válido: " + schema);
  db.execute("DO $create$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('zelmora-esquemas'));"
             " CREATE SCHEMA IF NOT EXISTS \"" + schema + "\"; END $create$");
  db.useSchema(schema);
  return applyMigrations(db, list);
}

}  // namespace zelmora::storage

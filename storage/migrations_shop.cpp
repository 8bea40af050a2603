// The released migrations of the shop database.
//
// RELEASED: NEVER EDIT, ADD A NEW ONE. Every byte of each text (spaces and line ends
// included) is checksummed into `_schema_migrations` when it runs; a database that
// recorded a text refuses to open with a different one. Fix a mistake with a new
// migration at the end of the list.
//
// Conventions inside the texts: tables and indexes are created only when absent (a
// database touched by an older tool may already have them); seed rows are inserted
// only when absent; rows written here use datetime('now') (UTC, "YYYY-MM-DD HH:MM:SS").
// The texts hold no parameters: a `$` appears only inside JSON paths in quotes.
#include "storage/migrations.h"

#include <string>

#include "storage/sql_dialect.h"

namespace zelmora::storage {
namespace {

// 1: the first tables: catalog and stock articles, the stock ledger, lab orders.
constexpr const char* kV1 = R"sql(
CREATE TABLE IF NOT EXISTS items (
  id TEXT PRIMARY KEY NOT NULL,
  tipo TEXT NOT NULL CHECK (tipo IN ('montura', 'lente_stock', 'contacto', 'accesorio')),
  codigo TEXT,
  nombre TEXT NOT NULL,
  precio REAL DEFAULT 0,
  stock_minimo INTEGER DEFAULT 0,
  attrs TEXT NOT NULL DEFAULT '{}',
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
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
  reverts_id TEXT REFERENCES movements(id)
);
CREATE INDEX IF NOT EXISTS idx_movements_item ON movements (item_id);
CREATE INDEX IF NOT EXISTS idx_movements_created ON movements (created_at);

CREATE TABLE IF NOT EXISTS encargos (
  id TEXT PRIMARY KEY NOT NULL,
  ticket TEXT NOT NULL,
  notas TEXT,
  status TEXT NOT NULL CHECK (status IN ('enviado', 'recibido', 'listo', 'entregado')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_encargos_status ON encargos (status);
)sql";

// 2: branches. Stock becomes per branch. A shop that already has stock movements or
// lab orders gets the main branch, and those rows are assigned to it: without a branch
// they would drop out of every per-branch figure and list. A new shop gets its first
// branch from the set-up instead.
constexpr const char* kV2 = R"sql(
ALTER TABLE movements ADD COLUMN sucursal_id TEXT REFERENCES sucursales(id);
ALTER TABLE encargos ADD COLUMN sucursal_id TEXT REFERENCES sucursales(id);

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

INSERT INTO sucursales (id, nombre, created_at, activo)
SELECT '00000000-0000-4000-8000-000000000001', 'Principal', datetime('now'), 1
WHERE (EXISTS (SELECT 1 FROM movements) OR EXISTS (SELECT 1 FROM encargos))
  AND NOT EXISTS (SELECT 1 FROM sucursales);

UPDATE movements SET sucursal_id = '00000000-0000-4000-8000-000000000001'
WHERE sucursal_id IS NULL
  AND EXISTS (SELECT 1 FROM sucursales WHERE id = '00000000-0000-4000-8000-000000000001');

UPDATE encargos SET sucursal_id = '00000000-0000-4000-8000-000000000001'
WHERE sucursal_id IS NULL
  AND EXISTS (SELECT 1 FROM sucursales WHERE id = '00000000-0000-4000-8000-000000000001');

INSERT OR IGNORE INTO app_settings (key, value) VALUES ('optica_nombre', 'Mi Óptica');
)sql";

// 3: categories with attribute templates, and suppliers. Existing items get the
// default category of their kind.
constexpr const char* kV3 = R"sql(
ALTER TABLE items ADD COLUMN category_id TEXT REFERENCES categories(id);
ALTER TABLE movements ADD COLUMN proveedor_id TEXT REFERENCES proveedores(id);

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

// 4: patients and their sales of glasses with the sale lines.
constexpr const char* kV4 = R"sql(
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
  notas TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_gafas_cliente ON gafas (cliente_id);
CREATE INDEX IF NOT EXISTS idx_gafas_sucursal ON gafas (sucursal_id);
CREATE INDEX IF NOT EXISTS idx_gafas_created ON gafas (created_at);

CREATE TABLE IF NOT EXISTS gafa_items (
  id TEXT PRIMARY KEY NOT NULL,
  gafa_id TEXT NOT NULL REFERENCES gafas(id),
  item_id TEXT NOT NULL REFERENCES items(id),
  cantidad INTEGER NOT NULL,
  movement_id TEXT NOT NULL REFERENCES movements(id)
);
CREATE INDEX IF NOT EXISTS idx_gafa_items_gafa ON gafa_items (gafa_id);
)sql";

// 5: identity document and birth date of patients.
constexpr const char* kV5 = R"sql(
ALTER TABLE clientes ADD COLUMN dni TEXT;
ALTER TABLE clientes ADD COLUMN fecha_nacimiento TEXT;
)sql";

// 6: brands. The brands typed into items' `marca` attribute become brand records:
// one per spelling that differs only in letter case (lower() folds A-Z only) and
// surrounding spaces, named by the smallest trimmed spelling in binary order. Rows
// whose attrs are not valid JSON are skipped rather than failing the migration (one
// damaged row must not keep the shop from starting). Ids are 32 hex digits.
constexpr const char* kV6 = R"sql(
CREATE TABLE IF NOT EXISTS marcas (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  activo INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_marcas_nombre ON marcas (nombre);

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

// 7: sale lines keep the unit price of the sale; existing lines take the item's
// current price (0 when the item or its price is missing).
constexpr const char* kV7 = R"sql(
ALTER TABLE gafa_items ADD COLUMN precio_unitario REAL NOT NULL DEFAULT 0;
UPDATE gafa_items
SET precio_unitario = COALESCE((SELECT i.precio FROM items i WHERE i.id = gafa_items.item_id), 0);
)sql";

// 8: surnames apart from given names: "Ana María Pérez" -> nombre "Ana",
// apellido "María Pérez". Names without a space stay as they are.
constexpr const char* kV8 = R"sql(
ALTER TABLE clientes ADD COLUMN apellido TEXT NOT NULL DEFAULT '';
UPDATE clientes
SET apellido = trim(substr(trim(nombre), instr(trim(nombre), ' ') + 1)),
    nombre = substr(trim(nombre), 1, instr(trim(nombre), ' ') - 1)
WHERE instr(trim(nombre), ' ') > 0;
)sql";

// 9: lens details of a sale, as JSON.
constexpr const char* kV9 = R"sql(
ALTER TABLE gafas ADD COLUMN lunas TEXT NOT NULL DEFAULT '{}';
)sql";

// 10: staff with roles and PINs, owner elevation, the audit trail, and authorship of
// rows; purchase prices of items.
constexpr const char* kV10 = R"sql(
ALTER TABLE items ADD COLUMN precio_compra REAL;
ALTER TABLE items ADD COLUMN created_by TEXT;
ALTER TABLE items ADD COLUMN updated_by TEXT;
ALTER TABLE movements ADD COLUMN created_by TEXT;
ALTER TABLE movements ADD COLUMN updated_by TEXT;
ALTER TABLE clientes ADD COLUMN created_by TEXT;
ALTER TABLE clientes ADD COLUMN updated_by TEXT;
ALTER TABLE gafas ADD COLUMN created_by TEXT;
ALTER TABLE gafas ADD COLUMN updated_by TEXT;

CREATE TABLE IF NOT EXISTS staff (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  role TEXT NOT NULL,
  pin_hash TEXT NOT NULL DEFAULT '',
  activo INTEGER NOT NULL DEFAULT 1,
  failed_pin_count INTEGER NOT NULL DEFAULT 0,
  locked_until TEXT,
  created_at TEXT NOT NULL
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
)sql";

// 11: the undo switch, off.
constexpr const char* kV11 = R"sql(
INSERT OR IGNORE INTO app_settings (key, value) VALUES ('allow_undo', '0');
)sql";

// 12: staff are deleted logically.
constexpr const char* kV12 = R"sql(
ALTER TABLE staff ADD COLUMN eliminado INTEGER NOT NULL DEFAULT 0;
)sql";

// 13: the PIN switch, off.
constexpr const char* kV13 = R"sql(
INSERT OR IGNORE INTO app_settings (key, value) VALUES ('require_pin', '0');
)sql";

// 14: who last changed a sale's prescription and lens details, and when.
constexpr const char* kV14 = R"sql(
ALTER TABLE gafas ADD COLUMN rx_updated_at TEXT;
ALTER TABLE gafas ADD COLUMN rx_updated_by TEXT;
ALTER TABLE gafas ADD COLUMN lunas_updated_at TEXT;
ALTER TABLE gafas ADD COLUMN lunas_updated_by TEXT;
)sql";

// 15: payments against a sale. Sales made before payments were tracked carry no
// balance (controla_cobro 0); new sales default to 1. A sale's payments go with it.
constexpr const char* kV15 = R"sql(
ALTER TABLE gafas ADD COLUMN controla_cobro INTEGER NOT NULL DEFAULT 1;
UPDATE gafas SET controla_cobro = 0;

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

// 16: staff surnames, identity document and phone.
constexpr const char* kV16 = R"sql(
ALTER TABLE staff ADD COLUMN apellido TEXT NOT NULL DEFAULT '';
ALTER TABLE staff ADD COLUMN dni TEXT;
ALTER TABLE staff ADD COLUMN telefono TEXT;
)sql";

// 17: the switches for annulling payments and showing purchase prices, off.
constexpr const char* kV17 = R"sql(
INSERT OR IGNORE INTO app_settings (key, value) VALUES ('allow_anular_cobro', '0');
INSERT OR IGNORE INTO app_settings (key, value) VALUES ('allow_precio_compra', '0');
)sql";

// 18: indexes for the stock sums and the sale-line join. Without them the stock of a
// branch is a grouped sum that reads every movement through idx_movements_item with a
// table lookup per row (about 1 s per item search on a shop of 200,000 movements). The
// partial covering index holds only the movements in force, under the same condition as
// the stock rule (services/stock_sql.h; SQLite uses a partial index only when the query's
// WHERE implies the index's), with every column the sums read, so they read the index
// alone and searches stay flat as the ledger grows. reverted_at and reverts_id are
// always NULL in it, but they are listed too: without them SQLite still fetches each
// row from the table to test the rule's own condition. listMovements joins sale lines
// on movement_id, which had no index.
constexpr const char* kV18 = R"sql(
CREATE INDEX IF NOT EXISTS idx_movements_stock ON movements (sucursal_id, item_id, tipo, created_at, cantidad, reverted_at, reverts_id) WHERE reverted_at IS NULL AND reverts_id IS NULL;
CREATE INDEX IF NOT EXISTS idx_gafa_items_movement ON gafa_items (movement_id);
)sql";

// 19: a lab order may name the sale it was made for. Orders made without a sale keep
// NULL. Undoing a sale deletes its row; the order stays (the lenses may already be at
// the laboratory) and only loses its link, hence ON DELETE SET NULL. The index serves
// that delete's check and the look-up of a sale's orders.
constexpr const char* kV19 = R"sql(
ALTER TABLE encargos ADD COLUMN gafa_id TEXT REFERENCES gafas(id) ON DELETE SET NULL;
CREATE INDEX IF NOT EXISTS idx_encargos_gafa ON encargos (gafa_id);
)sql";

// 20: the text-search index of patients and sales. Patient search and the sales history
// match substrings with LIKE ('%texto%': case folded for ASCII letters only, accents
// must match); without help that reads every patient and every sale. Each patient and
// each sale gets a search document (a row keyed by an INTEGER PRIMARY KEY, which VACUUM
// never renumbers, unlike the implicit rowid of the source tables) and a trigram index
// over it (FTS5, external content). The index only narrows the rows: the searches still
// apply the same LIKE conditions to the real columns, so a superset is all it must give
// — every field a search matches lies whole inside the document. Patients: given names
// and surnames both ways and the document in `texto`, the phone in `telefono` (the digit
// pattern goes there). Sales: the prescription JSON. Triggers keep both in step inside
// the transaction of every write, whoever writes; a change of a patient's or sale's id
// moves its document, a re-insert of the same id replaces it. A text without digits is
// also matched against the phones; their own small index is read then, not the
// documents. The patients' list order gets its index (the empty search), and sale lines
// one by item (a renamed item finds its sales).
constexpr const char* kV20 = R"sql(
CREATE TABLE IF NOT EXISTS busqueda_clientes (
  id INTEGER PRIMARY KEY,
  cliente_id TEXT NOT NULL UNIQUE,
  texto TEXT NOT NULL,
  telefono TEXT NOT NULL
);
CREATE VIRTUAL TABLE IF NOT EXISTS busqueda_clientes_fts USING fts5(texto, telefono, content = 'busqueda_clientes', content_rowid = 'id', tokenize = 'trigram');
CREATE TABLE IF NOT EXISTS busqueda_gafas (
  id INTEGER PRIMARY KEY,
  gafa_id TEXT NOT NULL UNIQUE,
  rx TEXT NOT NULL
);
CREATE VIRTUAL TABLE IF NOT EXISTS busqueda_gafas_fts USING fts5(rx, content = 'busqueda_gafas', content_rowid = 'id', tokenize = 'trigram');

DELETE FROM busqueda_clientes;
DELETE FROM busqueda_gafas;
INSERT INTO busqueda_clientes (cliente_id, texto, telefono)
  SELECT id, nombre || ' ' || apellido || char(10) || apellido || ' ' || nombre || char(10) || COALESCE(dni, ''), COALESCE(telefono, '')
  FROM clientes;
INSERT INTO busqueda_gafas (gafa_id, rx) SELECT id, COALESCE(rx, '') FROM gafas;
INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts) VALUES ('rebuild');
INSERT INTO busqueda_gafas_fts (busqueda_gafas_fts) VALUES ('rebuild');

CREATE TRIGGER IF NOT EXISTS busqueda_clientes_ai AFTER INSERT ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_fts (rowid, texto, telefono) VALUES (new.id, new.texto, new.telefono);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_ad AFTER DELETE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts, rowid, texto, telefono) VALUES ('delete', old.id, old.texto, old.telefono);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_au AFTER UPDATE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts, rowid, texto, telefono) VALUES ('delete', old.id, old.texto, old.telefono);
  INSERT INTO busqueda_clientes_fts (rowid, texto, telefono) VALUES (new.id, new.texto, new.telefono);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_gafas_ai AFTER INSERT ON busqueda_gafas BEGIN
  INSERT INTO busqueda_gafas_fts (rowid, rx) VALUES (new.id, new.rx);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_gafas_ad AFTER DELETE ON busqueda_gafas BEGIN
  INSERT INTO busqueda_gafas_fts (busqueda_gafas_fts, rowid, rx) VALUES ('delete', old.id, old.rx);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_gafas_au AFTER UPDATE ON busqueda_gafas BEGIN
  INSERT INTO busqueda_gafas_fts (busqueda_gafas_fts, rowid, rx) VALUES ('delete', old.id, old.rx);
  INSERT INTO busqueda_gafas_fts (rowid, rx) VALUES (new.id, new.rx);
END;

CREATE TRIGGER IF NOT EXISTS clientes_busqueda_ai AFTER INSERT ON clientes BEGIN
  DELETE FROM busqueda_clientes WHERE cliente_id = new.id;
  INSERT INTO busqueda_clientes (cliente_id, texto, telefono) VALUES (new.id,
    new.nombre || ' ' || new.apellido || char(10) || new.apellido || ' ' || new.nombre || char(10) || COALESCE(new.dni, ''),
    COALESCE(new.telefono, ''));
END;
CREATE TRIGGER IF NOT EXISTS clientes_busqueda_au AFTER UPDATE OF id, nombre, apellido, dni, telefono ON clientes BEGIN
  DELETE FROM busqueda_clientes WHERE cliente_id = old.id;
  DELETE FROM busqueda_clientes WHERE cliente_id = new.id;
  INSERT INTO busqueda_clientes (cliente_id, texto, telefono) VALUES (new.id,
    new.nombre || ' ' || new.apellido || char(10) || new.apellido || ' ' || new.nombre || char(10) || COALESCE(new.dni, ''),
    COALESCE(new.telefono, ''));
END;
CREATE TRIGGER IF NOT EXISTS clientes_busqueda_ad AFTER DELETE ON clientes BEGIN
  DELETE FROM busqueda_clientes WHERE cliente_id = old.id;
END;
CREATE TRIGGER IF NOT EXISTS gafas_busqueda_ai AFTER INSERT ON gafas BEGIN
  DELETE FROM busqueda_gafas WHERE gafa_id = new.id;
  INSERT INTO busqueda_gafas (gafa_id, rx) VALUES (new.id, COALESCE(new.rx, ''));
END;
CREATE TRIGGER IF NOT EXISTS gafas_busqueda_au AFTER UPDATE OF id, rx ON gafas BEGIN
  DELETE FROM busqueda_gafas WHERE gafa_id = old.id;
  DELETE FROM busqueda_gafas WHERE gafa_id = new.id;
  INSERT INTO busqueda_gafas (gafa_id, rx) VALUES (new.id, COALESCE(new.rx, ''));
END;
CREATE TRIGGER IF NOT EXISTS gafas_busqueda_ad AFTER DELETE ON gafas BEGIN
  DELETE FROM busqueda_gafas WHERE gafa_id = old.id;
END;

CREATE INDEX IF NOT EXISTS idx_busqueda_clientes_telefono ON busqueda_clientes (telefono, cliente_id);
CREATE INDEX IF NOT EXISTS idx_clientes_orden ON clientes (apellido, nombre, id) WHERE activo = 1;
CREATE INDEX IF NOT EXISTS idx_gafa_items_item ON gafa_items (item_id);
)sql";

// 21: the index of one- and two-character texts. The trigram index of 20 cannot look up
// a text shorter than three characters, so such searches read every search document and
// grow with the shop. Each document also gets its pairs of characters: at every position
// the character there and the next one (the last character alone), folded as LIKE folds
// (ASCII letters only, which is what lower() does) and written in hexadecimal, so every
// pair is one plain token whatever its characters. A two-character text is then one
// token, a one-character text the prefix of the tokens that start with it (the prefix
// indexes hold every pair's first character: 2 hex digits for ASCII, 4 for the accented
// letters; rarer characters are looked up through the terms themselves, slower but just
// as right). As with the trigrams the index only proposes rows; the LIKE conditions
// decide. Contentless, without positions or sizes: a few bytes per document. Triggers
// on the search documents keep it in step (a contentless index deletes by the old
// values, which the trigger recomputes from the old document).
constexpr const char* kV21 = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS busqueda_clientes_pares_fts USING fts5(texto, telefono, content = '', detail = column, columnsize = 0, prefix = '2,4', tokenize = 'ascii');
CREATE VIRTUAL TABLE IF NOT EXISTS busqueda_gafas_pares_fts USING fts5(rx, content = '', detail = none, columnsize = 0, prefix = '2,4', tokenize = 'ascii');

INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts) VALUES ('delete-all');
INSERT INTO busqueda_gafas_pares_fts (busqueda_gafas_pares_fts) VALUES ('delete-all');
INSERT INTO busqueda_clientes_pares_fts (rowid, texto, telefono)
  SELECT id, (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(texto)) SELECT group_concat(hex(lower(substr(texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(telefono)) SELECT group_concat(hex(lower(substr(telefono, i, 2))), ' ') FROM p)
  FROM busqueda_clientes;
INSERT INTO busqueda_gafas_pares_fts (rowid, rx)
  SELECT id, (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(rx) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(rx)) SELECT group_concat(hex(lower(substr(rx, i, 2))), ' ') FROM p)
  FROM busqueda_gafas;

CREATE TRIGGER IF NOT EXISTS busqueda_clientes_pares_ai AFTER INSERT ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_pares_fts (rowid, texto, telefono) VALUES (new.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.texto)) SELECT group_concat(hex(lower(substr(new.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.telefono)) SELECT group_concat(hex(lower(substr(new.telefono, i, 2))), ' ') FROM p));
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_pares_ad AFTER DELETE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts, rowid, texto, telefono) VALUES ('delete', old.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.texto)) SELECT group_concat(hex(lower(substr(old.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.telefono)) SELECT group_concat(hex(lower(substr(old.telefono, i, 2))), ' ') FROM p));
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_pares_au AFTER UPDATE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts, rowid, texto, telefono) VALUES ('delete', old.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.texto)) SELECT group_concat(hex(lower(substr(old.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.telefono)) SELECT group_concat(hex(lower(substr(old.telefono, i, 2))), ' ') FROM p));
  INSERT INTO busqueda_clientes_pares_fts (rowid, texto, telefono) VALUES (new.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.texto)) SELECT group_concat(hex(lower(substr(new.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.telefono)) SELECT group_concat(hex(lower(substr(new.telefono, i, 2))), ' ') FROM p));
END;
CREATE TRIGGER IF NOT EXISTS busqueda_gafas_pares_ai AFTER INSERT ON busqueda_gafas BEGIN
  INSERT INTO busqueda_gafas_pares_fts (rowid, rx) VALUES (new.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.rx) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.rx)) SELECT group_concat(hex(lower(substr(new.rx, i, 2))), ' ') FROM p));
END;
CREATE TRIGGER IF NOT EXISTS busqueda_gafas_pares_ad AFTER DELETE ON busqueda_gafas BEGIN
  INSERT INTO busqueda_gafas_pares_fts (busqueda_gafas_pares_fts, rowid, rx) VALUES ('delete', old.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.rx) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.rx)) SELECT group_concat(hex(lower(substr(old.rx, i, 2))), ' ') FROM p));
END;
CREATE TRIGGER IF NOT EXISTS busqueda_gafas_pares_au AFTER UPDATE ON busqueda_gafas BEGIN
  INSERT INTO busqueda_gafas_pares_fts (busqueda_gafas_pares_fts, rowid, rx) VALUES ('delete', old.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.rx) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.rx)) SELECT group_concat(hex(lower(substr(old.rx, i, 2))), ' ') FROM p));
  INSERT INTO busqueda_gafas_pares_fts (rowid, rx) VALUES (new.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.rx) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.rx)) SELECT group_concat(hex(lower(substr(new.rx, i, 2))), ' ') FROM p));
END;
)sql";

// 22: the sales history's own search index, kept in the history's order. The history
// lists sales newest first and stops at its limit; with the indexes of 20 and 21 it first
// gathers every sale a text proposes (through the patient, the prescription, the items)
// and sorts them, so a text shared by many sales costs all of them, and the plan that
// walks the dates instead lengthens as a text's sales thin out in a bigger shop. Here
// each sale has one document holding everything the history matches (the patient's
// "nombre apellido" and document, the prescription, the name and code of each item on
// its lines; the patient's phone apart, for the digit pattern), and its rowid is its
// place in the history's order: the 17 digits of `created_at`
// ("YYYY-MM-DDTHH:MM:SS.mmmZ"), newest smallest, times 64, plus a slot for the sales of
// one millisecond. The index then hands out a text's documents newest first and the
// search stops after its limit. A stamp of another shape, or a 65th sale in one
// millisecond, goes below zero, where every search reads it. As with the other indexes
// the documents only propose sales; the LIKE conditions on the real columns decide.
// A document is rewritten whenever what it holds changes, inside the writing
// transaction: the sale itself (prescription, patient, stamp), its lines, its patient's
// names, document or phone, an item's name or code, a patient or item inserted under an
// id sales already name. The other tables' triggers rewrite through the sale's own
// (`UPDATE gafas SET rx = rx`), so the sales of one change take their slots one by one.
// An update that sets those columns to what they were (a whole-row save of an item's
// price, a catalog import) rewrites nothing: an item sold thousands of times would
// otherwise rewrite thousands of documents at every edit.
constexpr const char* kV22 = R"sql(
CREATE VIRTUAL TABLE IF NOT EXISTS busqueda_ventas_fts USING fts5(gafa_id UNINDEXED, texto, telefono, tokenize = 'trigram');
DELETE FROM busqueda_ventas_fts;
INSERT INTO busqueda_ventas_fts (rowid, gafa_id, texto, telefono)
  SELECT CASE WHEN base IS NOT NULL AND n <= 64 THEN base + n - 1
              ELSE -row_number() OVER (PARTITION BY base IS NOT NULL AND n <= 64 ORDER BY id) END,
         id, texto, telefono
  FROM (SELECT id, base, row_number() OVER (PARTITION BY base ORDER BY id) AS n, texto, telefono
    FROM (SELECT g.id, CASE WHEN g.created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z' THEN (99999999999999999 - CAST(substr(g.created_at, 1, 4) || substr(g.created_at, 6, 2) || substr(g.created_at, 9, 2) || substr(g.created_at, 12, 2) || substr(g.created_at, 15, 2) || substr(g.created_at, 18, 2) || substr(g.created_at, 21, 3) AS INTEGER)) * 64 END AS base,
      COALESCE(c.nombre, '') || ' ' || COALESCE(c.apellido, '') || char(10) || COALESCE(c.dni, '') || char(10) || COALESCE(g.rx, '') ||
      COALESCE((SELECT group_concat(char(10) || COALESCE(i.nombre, '') || char(10) || COALESCE(i.codigo, ''), '') FROM gafa_items gi LEFT JOIN items i ON i.id = gi.item_id WHERE gi.gafa_id = g.id), '') AS texto,
      COALESCE(c.telefono, '') AS telefono
      FROM gafas g LEFT JOIN clientes c ON c.id = g.cliente_id));

CREATE TRIGGER IF NOT EXISTS gafas_ventas_ai AFTER INSERT ON gafas BEGIN
  INSERT INTO busqueda_ventas_fts (rowid, gafa_id, texto, telefono)
    SELECT COALESCE(
      (SELECT CASE WHEN last IS NULL THEN base WHEN last < base + 63 THEN last + 1 END FROM (SELECT k.base AS base,
         (SELECT v.rowid FROM busqueda_ventas_fts v WHERE v.rowid BETWEEN k.base AND k.base + 63 ORDER BY v.rowid DESC LIMIT 1) AS last)
       WHERE base IS NOT NULL),
      min(COALESCE((SELECT v.rowid FROM busqueda_ventas_fts v WHERE v.rowid < 0 ORDER BY v.rowid LIMIT 1), 0), 0) - 1),
      new.id,
      COALESCE(c.nombre, '') || ' ' || COALESCE(c.apellido, '') || char(10) || COALESCE(c.dni, '') || char(10) || COALESCE(new.rx, '') ||
      COALESCE((SELECT group_concat(char(10) || COALESCE(i.nombre, '') || char(10) || COALESCE(i.codigo, ''), '') FROM gafa_items gi LEFT JOIN items i ON i.id = gi.item_id WHERE gi.gafa_id = new.id), ''),
      COALESCE(c.telefono, '')
    FROM (SELECT CASE WHEN new.created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z' THEN (99999999999999999 - CAST(substr(new.created_at, 1, 4) || substr(new.created_at, 6, 2) || substr(new.created_at, 9, 2) || substr(new.created_at, 12, 2) || substr(new.created_at, 15, 2) || substr(new.created_at, 18, 2) || substr(new.created_at, 21, 3) AS INTEGER)) * 64 END AS base) k LEFT JOIN clientes c ON c.id = new.cliente_id;
END;
CREATE TRIGGER IF NOT EXISTS gafas_ventas_au AFTER UPDATE OF id, cliente_id, rx, created_at ON gafas BEGIN
  UPDATE busqueda_ventas_fts SET gafa_id = new.id,
    texto = (SELECT COALESCE(c.nombre, '') || ' ' || COALESCE(c.apellido, '') || char(10) || COALESCE(c.dni, '') || char(10) || COALESCE(new.rx, '') ||
      COALESCE((SELECT group_concat(char(10) || COALESCE(i.nombre, '') || char(10) || COALESCE(i.codigo, ''), '') FROM gafa_items gi LEFT JOIN items i ON i.id = gi.item_id WHERE gi.gafa_id = new.id), '')
      FROM (SELECT 1) LEFT JOIN clientes c ON c.id = new.cliente_id),
    telefono = (SELECT COALESCE(c.telefono, '') FROM (SELECT 1) LEFT JOIN clientes c ON c.id = new.cliente_id)
  WHERE new.created_at IS old.created_at AND rowid IN (
    SELECT v.rowid FROM (SELECT CASE WHEN old.created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z' THEN (99999999999999999 - CAST(substr(old.created_at, 1, 4) || substr(old.created_at, 6, 2) || substr(old.created_at, 9, 2) || substr(old.created_at, 12, 2) || substr(old.created_at, 15, 2) || substr(old.created_at, 18, 2) || substr(old.created_at, 21, 3) AS INTEGER)) * 64 END AS base) k CROSS JOIN busqueda_ventas_fts v
      WHERE v.rowid BETWEEN k.base AND k.base + 63 AND v.gafa_id = old.id
    UNION ALL SELECT v.rowid FROM busqueda_ventas_fts v WHERE v.rowid < 0 AND v.gafa_id = old.id);
  DELETE FROM busqueda_ventas_fts WHERE new.created_at IS NOT old.created_at AND rowid IN (
    SELECT v.rowid FROM (SELECT CASE WHEN old.created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z' THEN (99999999999999999 - CAST(substr(old.created_at, 1, 4) || substr(old.created_at, 6, 2) || substr(old.created_at, 9, 2) || substr(old.created_at, 12, 2) || substr(old.created_at, 15, 2) || substr(old.created_at, 18, 2) || substr(old.created_at, 21, 3) AS INTEGER)) * 64 END AS base) k CROSS JOIN busqueda_ventas_fts v
      WHERE v.rowid BETWEEN k.base AND k.base + 63 AND v.gafa_id = old.id
    UNION ALL SELECT v.rowid FROM busqueda_ventas_fts v WHERE v.rowid < 0 AND v.gafa_id = old.id);
  INSERT INTO busqueda_ventas_fts (rowid, gafa_id, texto, telefono)
    SELECT COALESCE(
      (SELECT CASE WHEN last IS NULL THEN base WHEN last < base + 63 THEN last + 1 END FROM (SELECT k.base AS base,
         (SELECT v.rowid FROM busqueda_ventas_fts v WHERE v.rowid BETWEEN k.base AND k.base + 63 ORDER BY v.rowid DESC LIMIT 1) AS last)
       WHERE base IS NOT NULL),
      min(COALESCE((SELECT v.rowid FROM busqueda_ventas_fts v WHERE v.rowid < 0 ORDER BY v.rowid LIMIT 1), 0), 0) - 1),
      new.id,
      COALESCE(c.nombre, '') || ' ' || COALESCE(c.apellido, '') || char(10) || COALESCE(c.dni, '') || char(10) || COALESCE(new.rx, '') ||
      COALESCE((SELECT group_concat(char(10) || COALESCE(i.nombre, '') || char(10) || COALESCE(i.codigo, ''), '') FROM gafa_items gi LEFT JOIN items i ON i.id = gi.item_id WHERE gi.gafa_id = new.id), ''),
      COALESCE(c.telefono, '')
    FROM (SELECT CASE WHEN new.created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z' THEN (99999999999999999 - CAST(substr(new.created_at, 1, 4) || substr(new.created_at, 6, 2) || substr(new.created_at, 9, 2) || substr(new.created_at, 12, 2) || substr(new.created_at, 15, 2) || substr(new.created_at, 18, 2) || substr(new.created_at, 21, 3) AS INTEGER)) * 64 END AS base) k LEFT JOIN clientes c ON c.id = new.cliente_id WHERE new.created_at IS NOT old.created_at;
END;
CREATE TRIGGER IF NOT EXISTS gafas_ventas_ad AFTER DELETE ON gafas BEGIN
  DELETE FROM busqueda_ventas_fts WHERE rowid IN (
    SELECT v.rowid FROM (SELECT CASE WHEN old.created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]Z' THEN (99999999999999999 - CAST(substr(old.created_at, 1, 4) || substr(old.created_at, 6, 2) || substr(old.created_at, 9, 2) || substr(old.created_at, 12, 2) || substr(old.created_at, 15, 2) || substr(old.created_at, 18, 2) || substr(old.created_at, 21, 3) AS INTEGER)) * 64 END AS base) k CROSS JOIN busqueda_ventas_fts v
      WHERE v.rowid BETWEEN k.base AND k.base + 63 AND v.gafa_id = old.id
    UNION ALL SELECT v.rowid FROM busqueda_ventas_fts v WHERE v.rowid < 0 AND v.gafa_id = old.id);
END;
CREATE TRIGGER IF NOT EXISTS gafa_items_ventas_ai AFTER INSERT ON gafa_items BEGIN
  UPDATE gafas SET rx = rx WHERE id = new.gafa_id;
END;
CREATE TRIGGER IF NOT EXISTS gafa_items_ventas_au AFTER UPDATE OF gafa_id, item_id ON gafa_items BEGIN
  UPDATE gafas SET rx = rx WHERE id IN (old.gafa_id, new.gafa_id);
END;
CREATE TRIGGER IF NOT EXISTS gafa_items_ventas_ad AFTER DELETE ON gafa_items BEGIN
  UPDATE gafas SET rx = rx WHERE id = old.gafa_id;
END;
CREATE TRIGGER IF NOT EXISTS clientes_ventas_ai AFTER INSERT ON clientes BEGIN
  UPDATE gafas SET rx = rx WHERE cliente_id = new.id;
END;
CREATE TRIGGER IF NOT EXISTS clientes_ventas_au AFTER UPDATE OF id, nombre, apellido, dni, telefono ON clientes
  WHEN old.id IS NOT new.id OR old.nombre IS NOT new.nombre OR old.apellido IS NOT new.apellido
    OR old.dni IS NOT new.dni OR old.telefono IS NOT new.telefono BEGIN
  UPDATE gafas SET rx = rx WHERE cliente_id IN (old.id, new.id);
END;
CREATE TRIGGER IF NOT EXISTS items_ventas_ai AFTER INSERT ON items BEGIN
  UPDATE gafas SET rx = rx WHERE id IN (SELECT gafa_id FROM gafa_items WHERE item_id = new.id);
END;
CREATE TRIGGER IF NOT EXISTS items_ventas_au AFTER UPDATE OF id, nombre, codigo ON items
  WHEN old.id IS NOT new.id OR old.nombre IS NOT new.nombre OR old.codigo IS NOT new.codigo BEGIN
  UPDATE gafas SET rx = rx WHERE id IN (SELECT gafa_id FROM gafa_items WHERE item_id IN (old.id, new.id));
END;
)sql";

// 23: the patients' search documents in the patients' list order. The patient search
// lists by surname, then name, then id, with a limit; through the indexes of 20 and 21 a
// text shared by many patients gathers all of them and sorts them. Here each document's
// id (the rowid the trigram and pair indexes hand out) follows that order: 2^40 apart
// when built, a new or renamed patient taking the middle of the gap between the
// documents of its neighbours in the order (found through idx_clientes_clave). When a gap
// has closed (about forty patients landing one after another in the same place, each
// right after the one before) every document is numbered again first, inside the same
// transaction: seconds on a large shop, and rare (ids are random, so even patients of one
// name land anywhere among their namesakes). The index then hands out a text's patients in list order, and the search stops at
// its limit. Only the ids change here: the documents and indexes are rebuilt with the
// same contents, and the triggers on the documents are recreated as they were.
constexpr const char* kV23 = R"sql(
CREATE INDEX IF NOT EXISTS idx_clientes_clave ON clientes (apellido, nombre, id);
DROP TRIGGER IF EXISTS clientes_busqueda_ai;
DROP TRIGGER IF EXISTS clientes_busqueda_au;
DROP TRIGGER IF EXISTS busqueda_clientes_ai;
DROP TRIGGER IF EXISTS busqueda_clientes_ad;
DROP TRIGGER IF EXISTS busqueda_clientes_au;
DROP TRIGGER IF EXISTS busqueda_clientes_pares_ai;
DROP TRIGGER IF EXISTS busqueda_clientes_pares_ad;
DROP TRIGGER IF EXISTS busqueda_clientes_pares_au;

DELETE FROM busqueda_clientes;
INSERT INTO busqueda_clientes (id, cliente_id, texto, telefono)
  SELECT row_number() OVER (ORDER BY apellido, nombre, id) * 1099511627776, id,
    nombre || ' ' || apellido || char(10) || apellido || ' ' || nombre || char(10) || COALESCE(dni, ''), COALESCE(telefono, '')
  FROM clientes;
INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts) VALUES ('rebuild');
INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts) VALUES ('delete-all');
INSERT INTO busqueda_clientes_pares_fts (rowid, texto, telefono)
  SELECT id, (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(texto)) SELECT group_concat(hex(lower(substr(texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(telefono)) SELECT group_concat(hex(lower(substr(telefono, i, 2))), ' ') FROM p)
  FROM busqueda_clientes;

CREATE TRIGGER IF NOT EXISTS busqueda_clientes_ai AFTER INSERT ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_fts (rowid, texto, telefono) VALUES (new.id, new.texto, new.telefono);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_ad AFTER DELETE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts, rowid, texto, telefono) VALUES ('delete', old.id, old.texto, old.telefono);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_au AFTER UPDATE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts, rowid, texto, telefono) VALUES ('delete', old.id, old.texto, old.telefono);
  INSERT INTO busqueda_clientes_fts (rowid, texto, telefono) VALUES (new.id, new.texto, new.telefono);
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_pares_ai AFTER INSERT ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_pares_fts (rowid, texto, telefono) VALUES (new.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.texto)) SELECT group_concat(hex(lower(substr(new.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.telefono)) SELECT group_concat(hex(lower(substr(new.telefono, i, 2))), ' ') FROM p));
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_pares_ad AFTER DELETE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts, rowid, texto, telefono) VALUES ('delete', old.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.texto)) SELECT group_concat(hex(lower(substr(old.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.telefono)) SELECT group_concat(hex(lower(substr(old.telefono, i, 2))), ' ') FROM p));
END;
CREATE TRIGGER IF NOT EXISTS busqueda_clientes_pares_au AFTER UPDATE ON busqueda_clientes BEGIN
  INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts, rowid, texto, telefono) VALUES ('delete', old.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.texto)) SELECT group_concat(hex(lower(substr(old.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(old.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(old.telefono)) SELECT group_concat(hex(lower(substr(old.telefono, i, 2))), ' ') FROM p));
  INSERT INTO busqueda_clientes_pares_fts (rowid, texto, telefono) VALUES (new.id,
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.texto) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.texto)) SELECT group_concat(hex(lower(substr(new.texto, i, 2))), ' ') FROM p),
    (WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(new.telefono) > 0 UNION ALL SELECT i + 1 FROM p WHERE i < length(new.telefono)) SELECT group_concat(hex(lower(substr(new.telefono, i, 2))), ' ') FROM p));
END;

CREATE TRIGGER IF NOT EXISTS clientes_busqueda_ai AFTER INSERT ON clientes BEGIN
  DELETE FROM busqueda_clientes WHERE cliente_id = new.id;
  UPDATE busqueda_clientes SET id = -4611686018427387904 - r.n
    FROM (SELECT b.id AS bid, row_number() OVER (ORDER BY c.apellido, c.nombre, c.id) AS n
          FROM busqueda_clientes b CROSS JOIN clientes c ON c.id = b.cliente_id
          WHERE (SELECT p IS NOT NULL AND n IS NOT NULL AND n - p < 2 FROM (SELECT
            (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) < (new.apellido, new.nombre, new.id) ORDER BY x.apellido DESC, x.nombre DESC, x.id DESC LIMIT 1) AS p,
            (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) > (new.apellido, new.nombre, new.id) ORDER BY x.apellido, x.nombre, x.id LIMIT 1) AS n))) AS r
    WHERE busqueda_clientes.id = r.bid;
  UPDATE busqueda_clientes SET id = (-4611686018427387904 - id) * 1099511627776 WHERE id < -4611686018427387904;
  INSERT INTO busqueda_clientes (id, cliente_id, texto, telefono)
    SELECT CASE WHEN p IS NULL AND n IS NULL THEN 1099511627776 WHEN p IS NULL THEN n - 1099511627776 WHEN n IS NULL THEN p + 1099511627776
                ELSE p + (n - p) / 2 END,
      new.id, new.nombre || ' ' || new.apellido || char(10) || new.apellido || ' ' || new.nombre || char(10) || COALESCE(new.dni, ''), COALESCE(new.telefono, '')
    FROM (SELECT
      (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) < (new.apellido, new.nombre, new.id) ORDER BY x.apellido DESC, x.nombre DESC, x.id DESC LIMIT 1) AS p,
      (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) > (new.apellido, new.nombre, new.id) ORDER BY x.apellido, x.nombre, x.id LIMIT 1) AS n);
END;
CREATE TRIGGER IF NOT EXISTS clientes_busqueda_au AFTER UPDATE OF id, nombre, apellido, dni, telefono ON clientes
  WHEN old.id IS NOT new.id OR old.nombre IS NOT new.nombre OR old.apellido IS NOT new.apellido
    OR old.dni IS NOT new.dni OR old.telefono IS NOT new.telefono BEGIN
  DELETE FROM busqueda_clientes WHERE cliente_id = old.id;
  DELETE FROM busqueda_clientes WHERE cliente_id = new.id;
  UPDATE busqueda_clientes SET id = -4611686018427387904 - r.n
    FROM (SELECT b.id AS bid, row_number() OVER (ORDER BY c.apellido, c.nombre, c.id) AS n
          FROM busqueda_clientes b CROSS JOIN clientes c ON c.id = b.cliente_id
          WHERE (SELECT p IS NOT NULL AND n IS NOT NULL AND n - p < 2 FROM (SELECT
            (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) < (new.apellido, new.nombre, new.id) ORDER BY x.apellido DESC, x.nombre DESC, x.id DESC LIMIT 1) AS p,
            (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) > (new.apellido, new.nombre, new.id) ORDER BY x.apellido, x.nombre, x.id LIMIT 1) AS n))) AS r
    WHERE busqueda_clientes.id = r.bid;
  UPDATE busqueda_clientes SET id = (-4611686018427387904 - id) * 1099511627776 WHERE id < -4611686018427387904;
  INSERT INTO busqueda_clientes (id, cliente_id, texto, telefono)
    SELECT CASE WHEN p IS NULL AND n IS NULL THEN 1099511627776 WHEN p IS NULL THEN n - 1099511627776 WHEN n IS NULL THEN p + 1099511627776
                ELSE p + (n - p) / 2 END,
      new.id, new.nombre || ' ' || new.apellido || char(10) || new.apellido || ' ' || new.nombre || char(10) || COALESCE(new.dni, ''), COALESCE(new.telefono, '')
    FROM (SELECT
      (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) < (new.apellido, new.nombre, new.id) ORDER BY x.apellido DESC, x.nombre DESC, x.id DESC LIMIT 1) AS p,
      (SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, x.id) > (new.apellido, new.nombre, new.id) ORDER BY x.apellido, x.nombre, x.id LIMIT 1) AS n);
END;
)sql";

// 24: the index of texts with digits. Document numbers and phones put digits in nearly
// every patient's document, so the trigrams of a text with digits are each in nearly
// every document, and looking them up costs the whole shop however few patients match.
// Here every piece of three to nine characters of each document number (the last line
// of the document) and of each phone is one token (folded as LIKE folds, in hexadecimal
// like the pairs of 21): the token of a text (its first nine characters when longer)
// lists just the patients whose number or phone holds it, in list order (the documents'
// ids), so the search reads as many as it returns. Names rarely hold digits: a text
// with digits can only be in the names of the patients whose names hold one, listed in
// order by their own small partial index. Contentless, kept in step by triggers on the
// documents as the pair index is (a delete recomputes the old tokens from the old
// document).
// The pieces of three to nine characters of the text `d` (an SQL expression), each one
// token, folded as LIKE folds, in hexadecimal.
std::string digitPieces(const std::string& d) {
  return "(WITH RECURSIVE p(i) AS (SELECT 1 WHERE length(" + d + ") >= 3 UNION ALL SELECT i + 1 FROM p WHERE i < length(" +
         d + ") - 2), l(n) AS (SELECT 3 UNION ALL SELECT n + 1 FROM l WHERE n < 9) SELECT group_concat(hex(lower(substr(" +
         d + ", i, n))), ' ') FROM p, l WHERE i + n - 1 <= length(" + d + "))";
}

// The digit index's two columns for a document's row (`row`: "", "new." or "old."):
// the pieces of its document number (the document's last line) and of its phone.
std::string digitTokens(const std::string& row) {
  const std::string t = row + "texto";
  return digitPieces("substr(" + t + ", length(rtrim(" + t + ", replace(" + t + ", char(10), ''))) + 1)") + ",\n    " +
         digitPieces(row + "telefono");
}

// The word index's tokens for a document's row: each space with the three characters on
// each side (none of them a space or a line break), folded, in hexadecimal.
std::string junctionTokens(const std::string& row) {
  const std::string x = "(" + row + "texto || char(10) || " + row + "telefono)";
  return "(WITH RECURSIVE p(i) AS (SELECT 4 WHERE length(" + x + ") >= 7 UNION ALL SELECT i + 1 FROM p WHERE i < length(" +
         x + ") - 3) SELECT group_concat(hex(lower(substr(" + x + ", i - 3, 7))), ' ') FROM p WHERE substr(" + x +
         ", i, 1) = ' ' AND NOT substr(" + x + ", i - 3, 3) GLOB ('*[ ' || char(10) || ']*') AND NOT substr(" + x +
         ", i + 1, 3) GLOB ('*[ ' || char(10) || ']*'))";
}

// A contentless index over the patient documents, kept in step by triggers: `table` with
// `columns`, whose values for a row are `tokens(row)`.
std::string documentIndexTriggers(const std::string& table, const std::string& columns, const std::string& name,
                                  std::string (*tokens)(const std::string&), const std::string& lead) {
  const std::string insertNew = "  INSERT INTO " + table + " (rowid, " + columns + ") VALUES (new.id,\n    " +
                                tokens("new.") + ");\n";
  const std::string deleteOld = "  INSERT INTO " + table + " (" + table + ", rowid, " + columns +
                                ") VALUES ('delete', old.id,\n    " + tokens("old.") + ");\n";
  return "INSERT INTO " + table + " (" + table + ") VALUES ('delete-all');\n" + "INSERT INTO " + table + " (rowid, " +
         columns + ")\n  SELECT id," + lead + tokens("") + "\n  FROM busqueda_clientes;\n\n" +
         "CREATE TRIGGER IF NOT EXISTS " + name + "_ai AFTER INSERT ON busqueda_clientes BEGIN\n" + insertNew +
         "END;\nCREATE TRIGGER IF NOT EXISTS " + name + "_ad AFTER DELETE ON busqueda_clientes BEGIN\n" + deleteOld +
         "END;\nCREATE TRIGGER IF NOT EXISTS " + name + "_au AFTER UPDATE ON busqueda_clientes BEGIN\n" + deleteOld +
         insertNew + "END;\n";
}

std::string v24() {
  return "\nCREATE VIRTUAL TABLE IF NOT EXISTS busqueda_clientes_digitos_fts USING fts5(dni, telefono, content = '', "
         "detail = column, columnsize = 0, tokenize = 'ascii');\n" +
         documentIndexTriggers("busqueda_clientes_digitos_fts", "dni, telefono", "busqueda_clientes_digitos", digitTokens,
                               "\n    ") +
         "\nCREATE INDEX IF NOT EXISTS idx_clientes_nombre_digitos ON clientes (apellido, nombre, id)\n"
         "  WHERE activo = 1 AND (nombre GLOB '*[0-9]*' OR apellido GLOB '*[0-9]*');\n";
}

// 25: a closed gap renumbers a neighbourhood, not the shop. Through 23's triggers a new
// or renamed patient landing where two neighbours' documents have consecutive ids
// numbered every document again inside the user's save (tens of seconds on a large
// shop). Here only the documents around the point move: the k nearest on each side (8,
// then 64, 512... until the ids between the two documents just outside leave at least
// 2^20 between every two, or, past the last size, all of them with room at both ends),
// spread evenly over that span with one free place at the point, which the new document
// then takes as before. The order is kept: the moved documents keep their order and stay
// between the same outside neighbours. The moves go through temporary ids (the final id
// less 2^62: below -2^61, where no document is, as document ids stay within +-2^61, and
// no two alike), each firing the index triggers of the documents as any change of id
// does. Rows moved per save: at most the window's, 2k.
// The patient's document text (an SQL expression over `new.`), as 23 wrote it.
constexpr const char* kClienteDocumentText =
    "new.nombre || ' ' || new.apellido || char(10) || new.apellido || ' ' || new.nombre || char(10) || "
    "COALESCE(new.dni, '')";

// The two triggers that keep the patients' documents in step, with `texto` the
// document's text expression (26's as released: kClienteDocumentText).
std::string clienteDocumentTriggers(const std::string& texto) {
  // The documents just before and just after the new one's place in the list order.
  const std::string before =
      "(SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, "
      "x.id) < (new.apellido, new.nombre, new.id) ORDER BY x.apellido DESC, x.nombre DESC, x.id DESC LIMIT 1)";
  const std::string after =
      "(SELECT b.id FROM clientes x CROSS JOIN busqueda_clientes b ON b.cliente_id = x.id WHERE (x.apellido, x.nombre, "
      "x.id) > (new.apellido, new.nombre, new.id) ORDER BY x.apellido, x.nombre, x.id LIMIT 1)";
  // The windows tried, smallest first: the k documents on each side of the point.
  std::string windows;
  for (const int k : {8, 64, 512, 4096, 32768, 262144}) {
    const std::string offset = std::to_string(k - 1);
    windows += std::string(windows.empty() ? "                    SELECT " : "                    UNION ALL SELECT ") +
               std::to_string(k) +
               " AS k, p, COALESCE((SELECT id FROM busqueda_clientes WHERE id < p ORDER BY id DESC LIMIT 1 OFFSET " +
               offset + "), (SELECT min(id) FROM busqueda_clientes) - 1099511627776) AS lo,\n" +
               "                        COALESCE((SELECT id FROM busqueda_clientes WHERE id > n ORDER BY id LIMIT 1 "
               "OFFSET " +
               offset +
               "), (SELECT max(id) FROM busqueda_clientes) + 1099511627776) AS hi FROM pn WHERE p IS NOT NULL AND n IS "
               "NOT NULL AND n - p < 2\n";
  }
  // Both triggers end the same way: make room at the point if there is none, then place
  // the new document in the middle of its gap.
  const std::string place =
      "  UPDATE busqueda_clientes SET id = r.target - 4611686018427387904\n"
      "    FROM (SELECT b.id AS bid, w.lo + (row_number() OVER (ORDER BY b.id) + (b.id > w.p)) * w.step AS target\n"
      "          FROM (WITH pn(p, n) AS MATERIALIZED (SELECT " + before + ",\n"
      "                    " + after + "),\n"
      "                  cand(k, p, lo, hi) AS (\n" + windows +
      "                    UNION ALL SELECT 0, p, (SELECT min(id) FROM busqueda_clientes) - 1099511627776, (SELECT "
      "max(id) FROM busqueda_clientes) + 1099511627776 FROM pn WHERE p IS NOT NULL AND n IS NOT NULL AND n - p < 2)\n"
      "                SELECT p, lo, hi, (hi - lo) / ((SELECT count(*) FROM busqueda_clientes WHERE id > lo AND id < "
      "hi) + 2) AS step FROM cand WHERE k = 0 OR (hi - lo) / ((SELECT count(*) FROM busqueda_clientes WHERE id > lo "
      "AND id < hi) + 2) >= 1048576 LIMIT 1) AS w\n"
      "          CROSS JOIN busqueda_clientes b WHERE b.id > w.lo AND b.id < w.hi) AS r\n"
      "    WHERE busqueda_clientes.id = r.bid;\n"
      "  UPDATE busqueda_clientes SET id = id + 4611686018427387904 WHERE id < -2305843009213693952;\n"
      "  INSERT INTO busqueda_clientes (id, cliente_id, texto, telefono)\n"
      "    SELECT CASE WHEN p IS NULL AND n IS NULL THEN 1099511627776 WHEN p IS NULL THEN n - 1099511627776 WHEN n IS "
      "NULL THEN p + 1099511627776\n"
      "                ELSE p + (n - p) / 2 END,\n"
      "      new.id, " + texto + ", COALESCE(new.telefono, '')\n"
      "    FROM (SELECT\n"
      "      " + before + " AS p,\n"
      "      " + after + " AS n);\n";
  return "\nDROP TRIGGER IF EXISTS clientes_busqueda_ai;\n"
         "DROP TRIGGER IF EXISTS clientes_busqueda_au;\n"
         "CREATE TRIGGER IF NOT EXISTS clientes_busqueda_ai AFTER INSERT ON clientes BEGIN\n"
         "  DELETE FROM busqueda_clientes WHERE cliente_id = new.id;\n" +
         place +
         "END;\n"
         "CREATE TRIGGER IF NOT EXISTS clientes_busqueda_au AFTER UPDATE OF id, nombre, apellido, dni, telefono ON "
         "clientes\n"
         "  WHEN old.id IS NOT new.id OR old.nombre IS NOT new.nombre OR old.apellido IS NOT new.apellido\n"
         "    OR old.dni IS NOT new.dni OR old.telefono IS NOT new.telefono BEGIN\n"
         "  DELETE FROM busqueda_clientes WHERE cliente_id = old.id;\n"
         "  DELETE FROM busqueda_clientes WHERE cliente_id = new.id;\n" +
         place + "END;\n";
}

std::string v25() { return clienteDocumentTriggers(kClienteDocumentText); }

// 26: the index of texts of words. A text of two words ("Quispe Ramos", "Lucía Quispe")
// is looked up in the trigram index as a phrase of its trigrams, each common to many
// patients all over the list order, so the walk to the text's first patient skips more
// documents the larger the shop. Its space with the three characters on each side is
// rare: every such piece of seven characters of each document (the centre a space, no
// space or line break among the six others; folded as LIKE folds, in hexadecimal) is one
// token here, so the token of a text's first such piece lists about just the patients the
// text can match, in list order. The phone is part of the document here, as the text is
// also matched against it. Contentless, kept in step by triggers on the documents as the
// pair index is.
std::string v26() {
  return "\nCREATE VIRTUAL TABLE IF NOT EXISTS busqueda_clientes_espacios_fts USING fts5(texto, content = '', detail = "
         "none, columnsize = 0, tokenize = 'ascii');\n" +
         documentIndexTriggers("busqueda_clientes_espacios_fts", "texto", "busqueda_clientes_espacios", junctionTokens,
                               " ");
}

// 27: the branch of each audit event. Every change now records its event, and a shop
// with several branches reads its day per branch. Null for older events (they were
// written before the branch was recorded) and for changes of the whole óptica (settings,
// staff).
constexpr const char* kV27 = R"sql(
ALTER TABLE audit_events ADD COLUMN sucursal_id TEXT;
)sql";

// 28: patients found without accents. A counter types "chavez" for "Chávez" and "nunez"
// for "Núñez": the documents hold their text with the accent folding of searches (á é í
// ó ú ü ñ as the plain letter, storage/sql_dialect.h `folded`), and the search folds the
// typed text the same way. Only the documents change (the patients' rows keep their
// accents); the documents that had an accent are rewritten once here, each through the
// documents' index triggers, so every index (trigrams, pairs, digits, words) follows.
std::string v28() {
  const std::string folded = dialect::folded(Engine::Sqlite, "texto");
  return clienteDocumentTriggers(dialect::folded(Engine::Sqlite, kClienteDocumentText)) +
         "UPDATE busqueda_clientes SET texto = " + folded + " WHERE texto <> " + folded + ";\n";
}

// 29: numbered sale notes and the branch's details printed on them. Each sale takes
// the next number of the óptica's one counter (`numeracion`, serie 'venta') inside the
// sale's own transaction: the counter row is written, so two counters selling at once
// wait on it and never draw the same number; it only grows, so an undone sale's number
// is never handed out again. Existing sales are numbered in their creation order and
// the counter starts after them. The unique index is the last guard against a repeat
// and serves the search of a sale by its number.
constexpr const char* kV29 = R"sql(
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

// 30: the cash close of a branch's day ("Cerrar caja"). A close keeps its own figures
// (`resumen`, JSON text of the payments by medium, by member and the annulled ones) as
// they were when the member counted the drawer, so a later annulment or undo never
// changes a printed close. It covers the branch's payments taken from `desde`
// (inclusive: the cut of the branch's previous close, else the start of its day) up to
// `hasta` (exclusive: the moment of closing, or the end of the day when a past day is
// closed); a payment taken after a close goes to the next one. The owner reopens a close
// by stamping `reabierto_at`, never by deleting it: one close in force per branch and day.
constexpr const char* kV30 = R"sql(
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

// 31: lab orders a shop can follow: the laboratory (a supplier), the day it promised the
// job and what it charges. All three are optional, so the orders of before stay as they
// were. The promised day is a local calendar day (YYYY-MM-DD, compared as text); its
// index serves the list of late orders, oldest promise first. The cost is shown under
// the purchase-price rule, which the services apply when reading it.
constexpr const char* kV31 = R"sql(
ALTER TABLE encargos ADD COLUMN proveedor_id TEXT REFERENCES proveedores(id);
ALTER TABLE encargos ADD COLUMN fecha_prometida TEXT;
ALTER TABLE encargos ADD COLUMN costo REAL;
CREATE INDEX IF NOT EXISTS idx_encargos_prometida ON encargos (fecha_prometida);
)sql";

// 32: sales found without accents. The history compares every text of a sale (the
// patient's names and document, the prescription, the name and code of each item on its
// lines) with its accents folded, as the patients' search does since 28, so "lucia" finds
// Lucía's sales and "oftalmica" a lens sold as "Oftálmica". The sale documents of 22 and
// the prescriptions' documents of 20 hold their text folded: their triggers are those of
// 22 and 20 with the text wrapped in the folding (storage/sql_dialect.h `folded`), and the
// documents that had an accent are rewritten once, each through its indexes' triggers
// (trigrams, pairs). The sales' rows keep their accents.
std::string v32() {
  // The sale document's text as 22's triggers write it, three times (the insert, and the
  // update's two roads).
  const std::string saleText =
      "COALESCE(c.nombre, '') || ' ' || COALESCE(c.apellido, '') || char(10) || COALESCE(c.dni, '') || char(10) || "
      "COALESCE(new.rx, '') ||\n      COALESCE((SELECT group_concat(char(10) || COALESCE(i.nombre, '') || char(10) || "
      "COALESCE(i.codigo, ''), '') FROM gafa_items gi LEFT JOIN items i ON i.id = gi.item_id WHERE gi.gafa_id = "
      "new.id), '')";
  const std::string v22(kV22);
  const std::size_t begin = v22.find("CREATE TRIGGER IF NOT EXISTS gafas_ventas_ai");
  const std::size_t end = v22.find("CREATE TRIGGER IF NOT EXISTS gafas_ventas_ad");
  std::string triggers = v22.substr(begin, end - begin);
  const std::string foldedText = dialect::folded(Engine::Sqlite, saleText);
  for (std::size_t at = triggers.find(saleText); at != std::string::npos;
       at = triggers.find(saleText, at + foldedText.size())) {
    triggers.replace(at, saleText.size(), foldedText);
  }
  const std::string rx = dialect::folded(Engine::Sqlite, "COALESCE(new.rx, '')");
  const std::string texto = dialect::folded(Engine::Sqlite, "texto");
  const std::string rxDoc = dialect::folded(Engine::Sqlite, "rx");
  return "\nDROP TRIGGER IF EXISTS gafas_ventas_ai;\n"
         "DROP TRIGGER IF EXISTS gafas_ventas_au;\n" +
         triggers +
         "UPDATE busqueda_ventas_fts SET texto = " + texto + " WHERE texto <> " + texto + ";\n\n"
         "DROP TRIGGER IF EXISTS gafas_busqueda_ai;\n"
         "DROP TRIGGER IF EXISTS gafas_busqueda_au;\n"
         "CREATE TRIGGER IF NOT EXISTS gafas_busqueda_ai AFTER INSERT ON gafas BEGIN\n"
         "  DELETE FROM busqueda_gafas WHERE gafa_id = new.id;\n"
         "  INSERT INTO busqueda_gafas (gafa_id, rx) VALUES (new.id, " + rx + ");\n"
         "END;\n"
         "CREATE TRIGGER IF NOT EXISTS gafas_busqueda_au AFTER UPDATE OF id, rx ON gafas BEGIN\n"
         "  DELETE FROM busqueda_gafas WHERE gafa_id = old.id;\n"
         "  DELETE FROM busqueda_gafas WHERE gafa_id = new.id;\n"
         "  INSERT INTO busqueda_gafas (gafa_id, rx) VALUES (new.id, " + rx + ");\n"
         "END;\n"
         "UPDATE busqueda_gafas SET rx = " + rxDoc + " WHERE rx <> " + rxDoc + ";\n";
}

}  // namespace

const std::vector<Migration>& shopMigrations() {
  static const std::vector<Migration> list = {
      {1, "create initial schema", kV1},
      {2, "sucursales and per-branch stock", kV2},
      {3, "categories and proveedores", kV3},
      {4, "clientes and gafas historial", kV4},
      {5, "cliente dni and birth date", kV5},
      {6, "marcas catalog", kV6},
      {7, "gafa item price snapshot", kV7},
      {8, "cliente apellido", kV8},
      {9, "gafa lunas json", kV9},
      {10, "rbac staff pin audit", kV10},
      {11, "allow undo toggle", kV11},
      {12, "staff logical delete", kV12},
      {13, "require pin toggle", kV13},
      {14, "gafa edit stamps", kV14},
      {15, "cobros and payment control", kV15},
      {16, "staff apellido dni telefono", kV16},
      {17, "cobro and precio compra toggles", kV17},
      {18, "stock and sale line indexes", kV18},
      {19, "encargo sale link", kV19},
      {20, "text search index for patients and sales", kV20},
      {21, "pair index for short search texts", kV21},
      {22, "sales search index in history order", kV22},
      {23, "patient search documents in list order", kV23},
      {24, "digit index for patient search", v24()},
      {25, "patient documents renumbered by neighbourhood", v25()},
      {26, "word boundary index for patient search", v26()},
      {27, "branch of audit events", kV27},
      {28, "patient search without accents", v28()},
      {29, "sale numbers and branch details", kV29},
      {30, "cash close", kV30},
      {31, "lab order laboratory promised date and cost", kV31},
      {32, "sales search without accents", v32()},
  };
  return list;
}

std::int64_t latestShopVersion() { return shopMigrations().back().version; }

}  // namespace zelmora::storage

# Writes, as Base64 on stdout, a snapshot the earlier in-page program could have
# stored: its starting schema for a new database (the first tables, the settings and
# branch tables, the branch columns added by ALTER, no bookkeeping table), holding one
# frame with a brand typed into its attributes, its stock entry and one branch.
import base64
import os
import sqlite3
import sys
import tempfile

SCHEMA = """
CREATE TABLE items (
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
CREATE INDEX idx_items_tipo ON items (tipo);
CREATE INDEX idx_items_codigo ON items (codigo);
CREATE INDEX idx_items_nombre ON items (nombre);
CREATE TABLE movements (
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
CREATE INDEX idx_movements_item ON movements (item_id);
CREATE INDEX idx_movements_created ON movements (created_at);
CREATE TABLE encargos (
  id TEXT PRIMARY KEY NOT NULL,
  ticket TEXT NOT NULL,
  notas TEXT,
  status TEXT NOT NULL CHECK (status IN ('enviado', 'recibido', 'listo', 'entregado')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX idx_encargos_status ON encargos (status);
CREATE TABLE app_settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);
CREATE TABLE sucursales (
  id TEXT PRIMARY KEY NOT NULL,
  nombre TEXT NOT NULL,
  created_at TEXT NOT NULL,
  activo INTEGER NOT NULL DEFAULT 1
);
ALTER TABLE movements ADD COLUMN sucursal_id TEXT;
ALTER TABLE encargos ADD COLUMN sucursal_id TEXT;
INSERT INTO sucursales VALUES ('suc-1', 'Centro', '2024-01-02 10:00:00', 1);
INSERT INTO app_settings VALUES ('optica_nombre', 'Óptica Antigua');
INSERT INTO items (id, tipo, codigo, nombre, precio, attrs, created_at, updated_at)
  VALUES ('item-1', 'montura', 'M-OLD', 'Montura antigua', 150, '{"marca": " Vintage "}', '2024-01-02 10:00:00', '2024-01-02 10:00:00');
INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id)
  VALUES ('mov-1', 'item-1', 'ingreso', 3, '2024-01-02 10:00:00', 'suc-1');
"""

fd, path = tempfile.mkstemp(suffix=".db")
os.close(fd)
try:
    con = sqlite3.connect(path)
    con.executescript(SCHEMA)
    con.commit()
    con.close()
    with open(path, "rb") as f:
        sys.stdout.write(base64.b64encode(f.read()).decode())
finally:
    os.remove(path)

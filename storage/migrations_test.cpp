// The released migrations: the state of a new file, and what each backfill does to an
// older shop's data. Old databases are made by running the first N migrations.
#include "storage/migrations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "storage/shop_database.h"
#include "storage/testing/shop_fixture.h"

namespace zelmora::storage {
namespace {

using testing::freshShopDatabase;
using testing::migrateUpTo;
using testing::openUnmigrated;
using testing::TempDir;

// The id that the upgrade gives to the branch it creates for a shop that had movements before
// branches existed. It is written out here, not read from the database, so a changed id in the
// migration fails the test.
constexpr const char* kPrincipal = "00000000-0000-4000-8000-000000000001";

std::set<std::string> columnsOf(Database& db, const std::string& table) {
  std::set<std::string> names;
  for (const auto& row : db.select("SELECT name FROM pragma_table_info($1)", Json::array({table}))) {
    names.insert(row["name"].get<std::string>());
  }
  return names;
}

// Returns a copy of the first value of the first row. The query must select a single column,
// because the value is taken from the row object by position and not by name. It must also give at
// least one row: at(0) throws on an empty result, so a query that may match nothing needs an
// aggregate such as count(*) or group_concat.
Json scalar(Database& db, const std::string& sql, const Json& params = Json::array()) {
  return db.select(sql, params).at(0).begin().value();
}

TEST(ShopMigrations, ListIsVersionsOneToTheLatestInOrder) {
  // Versions are reserved ahead for work in progress, so the list may skip one (the
  // runner allows gaps); 1 to 18 are released and contiguous, and order is strict.
  const auto& list = shopMigrations();
  // An ASSERT, not an EXPECT: the lines below index up to list[18], so with a shorter list the
  // test has to stop here.
  ASSERT_GE(list.size(), 19u);
  // Index and version are one apart in the contiguous part: list[0] is version 1 and list[17] is
  // version 18.
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(list[i].version, static_cast<std::int64_t>(i + 1));
  // Compares each entry with its predecessor. The strict less-than refuses a repeated version as
  // well as a wrong order, while still letting a number be skipped.
  for (std::size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].version, list[i].version);
  EXPECT_EQ(list.back().version, latestShopVersion());
  // The descriptions pin a few entries to their places, so that inserting or reordering a released
  // migration is noticed even when the numbers still run correctly. Because of the offset of one,
  // list[16] is version 17.
  EXPECT_EQ(list[0].description, "create initial schema");
  EXPECT_EQ(list[16].description, "cobro and precio compra toggles");
  EXPECT_EQ(list[17].description, "stock and sale line indexes");
  EXPECT_EQ(list[18].description, "encargo sale link");
}

// Runs the same entry point as the program on an empty directory, then compares the whole schema
// and the seed rows with literal lists. A migration that adds a table, column, index or setting
// has to extend the lists here too.
TEST(ShopMigrations, NewFileEndsAtTheLatestVersionWithExactlyTheSeedState) {
  TempDir dir;
  auto db = openShopDatabase(dir.path());

  // The checksum's length is selected under the alias len, since the loop only checks its size and
  // not its content. The order by version is what lets back() stand for the newest one further
  // down.
  Json versions = db->select("SELECT version, success, length(checksum) AS len, execution_time FROM _schema_migrations ORDER BY version");
  // One recorded row per migration in the list. It stops the test on a mismatch, because back() on
  // an empty array is not defined.
  ASSERT_EQ(versions.size(), shopMigrations().size());
  for (const auto& row : versions) {
    EXPECT_EQ(row["success"], 1);
    EXPECT_EQ(row["len"], 48);
    EXPECT_GE(row["execution_time"].get<std::int64_t>(), 0);
  }
  EXPECT_EQ(versions.back()["version"], latestShopVersion());

  // A new shop starts with no branch, staff, item or brand. The rows that the migrations do seed
  // are the categories and settings compared next.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sucursales"), 0);
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM staff"), 0);
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM items"), 0);
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM marcas"), 0);
  // Ordering by rowid gives the order of insertion, so the seed's order is checked as well as its
  // content. The id and codigo share a stem, but plantilla differs for some: the lens category
  // uses lente_stock, and the last two share generico.
  EXPECT_EQ(db->select("SELECT id, nombre, codigo, plantilla, activo FROM categories ORDER BY rowid"),
            Json::parse(R"([
      {"id":"cat-montura","nombre":"Montura","codigo":"montura","plantilla":"montura","activo":1},
      {"id":"cat-lente","nombre":"Lente","codigo":"lente","plantilla":"lente_stock","activo":1},
      {"id":"cat-contacto","nombre":"Lente de contacto","codigo":"contacto","plantilla":"contacto","activo":1},
      {"id":"cat-accesorio","nombre":"Accesorio","codigo":"accesorio","plantilla":"generico","activo":1},
      {"id":"cat-funda","nombre":"Funda","codigo":"funda","plantilla":"generico","activo":1}])"));
  // Setting values are stored as text, so a switch that is off is the string "0" and not a number.
  // The whole table is compared, so an unexpected extra key fails as well.
  EXPECT_EQ(db->select("SELECT key, value FROM app_settings ORDER BY key"), Json::parse(R"([
      {"key":"allow_anular_cobro","value":"0"},
      {"key":"allow_precio_compra","value":"0"},
      {"key":"allow_undo","value":"0"},
      {"key":"optica_nombre","value":"Mi \u00d3ptica"},
      {"key":"require_pin","value":"0"}])"));

  // The final columns of every table, whichever migration added them.
  const std::vector<std::pair<std::string, std::set<std::string>>> tables = {
      {"items", {"id", "tipo", "codigo", "nombre", "precio", "stock_minimo", "attrs", "activo", "created_at",
                 "updated_at", "category_id", "precio_compra", "created_by", "updated_by"}},
      {"movements", {"id", "item_id", "tipo", "cantidad", "motivo", "proveedor", "referencia", "created_at",
                     "reverted_at", "reverts_id", "sucursal_id", "proveedor_id", "created_by", "updated_by"}},
      {"encargos", {"id", "ticket", "notas", "status", "created_at", "updated_at", "sucursal_id", "gafa_id",
                    "proveedor_id", "fecha_prometida", "costo"}},
      {"app_settings", {"key", "value"}},
      {"sucursales", {"id", "nombre", "created_at", "activo", "direccion", "telefono"}},
      {"categories", {"id", "nombre", "codigo", "plantilla", "activo", "created_at"}},
      {"proveedores", {"id", "nombre", "telefono", "notas", "activo", "created_at"}},
      {"marcas", {"id", "nombre", "activo", "created_at"}},
      {"clientes", {"id", "nombre", "telefono", "notas", "activo", "created_at", "dni", "fecha_nacimiento",
                    "apellido", "created_by", "updated_by"}},
      {"gafas", {"id", "cliente_id", "sucursal_id", "rx", "notas", "created_at", "lunas", "created_by",
                 "updated_by", "rx_updated_at", "rx_updated_by", "lunas_updated_at", "lunas_updated_by",
                 "controla_cobro", "numero"}},
      {"numeracion", {"serie", "ultimo"}},
      {"gafa_items", {"id", "gafa_id", "item_id", "cantidad", "movement_id", "precio_unitario"}},
      {"cobros", {"id", "gafa_id", "monto", "medio", "created_at", "created_by", "anulado_at", "anulado_by"}},
      {"staff", {"id", "nombre", "role", "pin_hash", "activo", "failed_pin_count", "locked_until", "created_at",
                 "eliminado", "apellido", "dni", "telefono"}},
      {"elevation_sessions", {"token", "staff_id", "expires_at"}},
      {"audit_events", {"id", "actor_id", "action", "entity_type", "entity_id", "at", "sucursal_id"}},
      {"optica_capability_overrides", {"role", "capability", "allowed"}},
      {"_schema_migrations", {"version", "description", "installed_on", "success", "checksum", "execution_time"}},
      {"busqueda_clientes", {"id", "cliente_id", "texto", "telefono"}},
      {"busqueda_gafas", {"id", "gafa_id", "rx"}},
      {"cierres_caja", {"id", "sucursal_id", "dia", "desde", "hasta", "cerrado_at", "cerrado_by",
                        "esperado_efectivo", "contado_efectivo", "nota", "resumen", "reabierto_at",
                        "reabierto_by"}},
  };
  // Filled from the same list that checks the columns, so an ordinary table is named once and
  // enters both comparisons.
  std::set<std::string> expectedTables;
  for (const auto& [table, columns] : tables) {
    EXPECT_EQ(columnsOf(*db, table), columns) << table;
    expectedTables.insert(table);
  }
  // The trigram indexes over the search documents, with SQLite's own tables behind them.
  for (const std::string fts : {"busqueda_clientes_fts", "busqueda_gafas_fts"}) {
    // The empty suffix stands for the virtual table itself; the others are the tables FTS5 creates
    // for it. There is no _content here because these indexes read their text from another table.
    for (const char* suffix : {"", "_config", "_data", "_docsize", "_idx"}) expectedTables.insert(fts + suffix);
  }
  // The sales' documents in the history's order, with their own content.
  for (const char* suffix : {"", "_config", "_content", "_data", "_docsize", "_idx"}) {
    // Six names instead of five: this index stores its own text, so FTS5 adds a _content table.
    expectedTables.insert(std::string("busqueda_ventas_fts") + suffix);
  }
  // The pair indexes of the short texts, the digit and word indexes of the patients:
  // contentless, without sizes.
  for (const std::string fts : {"busqueda_clientes_pares_fts", "busqueda_gafas_pares_fts", "busqueda_clientes_digitos_fts",
                                "busqueda_clientes_espacios_fts"}) {
    // Neither _content nor _docsize is expected: FTS5 leaves out the first for a contentless table
    // and the second when column sizes are switched off.
    for (const char* suffix : {"", "_config", "_data", "_idx"}) expectedTables.insert(fts + suffix);
  }
  // SQLite's internal tables are filtered by their reserved prefix. The migration table begins
  // with an underscore, so it stays in the result and must be in the expected list.
  std::set<std::string> actualTables;
  for (const auto& row : db->select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")) {
    actualTables.insert(row["name"].get<std::string>());
  }
  // Comparing the two sets catches both a missing table and one that was left behind, for example
  // a temporary copy that a migration forgot to drop.
  EXPECT_EQ(actualTables, expectedTables);

  // The idx prefix keeps out the sqlite_autoindex entries that SQLite creates by itself for
  // primary keys and unique constraints.
  std::set<std::string> indexes;
  for (const auto& row : db->select("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx%'")) {
    indexes.insert(row["name"].get<std::string>());
  }
  EXPECT_EQ(indexes, (std::set<std::string>{"idx_items_tipo", "idx_items_codigo", "idx_items_nombre",
                                            "idx_movements_item", "idx_movements_created", "idx_encargos_status",
                                            "idx_proveedores_nombre", "idx_marcas_nombre", "idx_clientes_nombre",
                                            "idx_gafas_cliente", "idx_gafas_sucursal", "idx_gafas_created",
                                            "idx_gafa_items_gafa", "idx_cobros_gafa", "idx_movements_stock",
                                            "idx_gafa_items_movement", "idx_encargos_gafa",
                                            "idx_busqueda_clientes_telefono",
                                            "idx_clientes_orden", "idx_gafa_items_item", "idx_clientes_clave",
                                            "idx_clientes_nombre_digitos", "idx_gafas_numero",
                                            "idx_cierres_caja_dia", "idx_cierres_caja_cerrado",
                                            "idx_cobros_created", "idx_encargos_prometida"}));
}

// Each refused statement differs from an accepted one in a single value, so the exception can be
// put down to that value and not to a missing column or parent row.
TEST(ShopMigrations, ConstraintsRefuseValuesOutsideTheirLists) {
  TempDir dir;
  auto db = freshShopDatabase(dir);
  // Only the id and the tipo vary. The value 'lente' is a category code but not an item type; the
  // item type for lenses is 'lente_stock', so the second insert is refused.
  const char* item = "INSERT INTO items (id, tipo, nombre, created_at, updated_at) VALUES ($1, $2, 'x', 't', 't')";
  EXPECT_NO_THROW(db->execute(item, Json::array({"i1", "montura"})));
  EXPECT_THROW(db->execute(item, Json::array({"i2", "lente"})), DatabaseError);
  // The movements below refer to this branch, so it has to exist before them. Otherwise the
  // accepted insert would fail on its foreign key.
  db->execute("INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'S', 't')");
  const char* movement =
      "INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id) VALUES ($1, $2, $3, 1, 't', 's')";
  EXPECT_NO_THROW(db->execute(movement, Json::array({"m1", "i1", "merma"})));
  // The accepted name for a sale's movement is 'salida_venta', as other tests here use; the
  // shorter 'venta' is outside the list.
  EXPECT_THROW(db->execute(movement, Json::array({"m2", "i1", "venta"})), DatabaseError);
  // The type is valid this time, so it is the missing item that refuses the row. SQLite enforces
  // foreign keys only on connections that switch them on, so this also shows that the opened
  // database does so.
  EXPECT_THROW(db->execute(movement, Json::array({"m3", "no-existe", "ingreso"})), DatabaseError);
  EXPECT_THROW(db->execute("INSERT INTO encargos (id, ticket, status, created_at, updated_at) VALUES ('e', 't', 'perdido', 't', 't')"),
               DatabaseError);

  db->execute("INSERT INTO clientes (id, nombre, created_at) VALUES ('c', 'Ana', 't')");
  db->execute("INSERT INTO gafas (id, cliente_id, sucursal_id, created_at) VALUES ('g', 'c', 's', 't')");
  // The insert left controla_cobro out, so this reads the column's default: a sale written after
  // the upgrade is under payment control.
  EXPECT_EQ(scalar(*db, "SELECT controla_cobro FROM gafas WHERE id = 'g'"), 1);
  const char* cobro = "INSERT INTO cobros (id, gafa_id, monto, medio, created_at) VALUES ($1, 'g', 10, $2, 't')";
  EXPECT_NO_THROW(db->execute(cobro, Json::array({"k1", "yape"})));
  EXPECT_THROW(db->execute(cobro, Json::array({"k2", "cheque"})), DatabaseError);
  // A sale's payments go with it.
  db->execute("DELETE FROM gafas WHERE id = 'g'");
  // The payment k1 was stored and k2 refused, so exactly one row existed before the delete. A
  // count of zero therefore means that the deletion reached it.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM cobros"), 0);
}

// Follows the oldest kind of file through the whole chain. At version 1 neither movements nor
// orders know about branches, so the upgrade has to create one and link the existing rows to it.
TEST(ShopMigrations, VersionOneWithMovementsGainsPrincipalAndEveryMovementPointsToIt) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // The old rows must be written between the two migrateUpTo calls. If they were inserted after
  // the second, the backfills would have nothing to work on.
  migrateUpTo(*db, 1);
  db->execute("INSERT INTO items (id, tipo, nombre, created_at, updated_at) VALUES ('i', 'montura', 'M', 't', 't')");
  db->execute(
      "INSERT INTO movements (id, item_id, tipo, cantidad, created_at) VALUES ('m1', 'i', 'ingreso', 5, 't'),"
      " ('m2', 'i', 'salida_venta', -1, 't')");
  // An order without a branch, to show that the orders are linked too and not only the movements.
  db->execute("INSERT INTO encargos (id, ticket, status, created_at, updated_at) VALUES ('e', 'T1', 'enviado', 't', 't')");
  migrateUpTo(*db, latestShopVersion());

  Json branches = db->select("SELECT id, nombre, activo FROM sucursales");
  // Stops the test when there is not exactly one branch, since the checks below read branches[0].
  ASSERT_EQ(branches.size(), 1u);
  EXPECT_EQ(branches[0]["id"], kPrincipal);
  EXPECT_EQ(branches[0]["nombre"], "Principal");
  EXPECT_EQ(branches[0]["activo"], 1);
  // IS NOT treats NULL as an ordinary value, so a movement left without a branch is counted. With
  // <> the comparison would give NULL for such a row and the count would wrongly stay at zero.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM movements WHERE sucursal_id IS NOT $1", Json::array({kPrincipal})), 0);
  EXPECT_EQ(scalar(*db, "SELECT sucursal_id FROM encargos"), kPrincipal);
  // The category is derived from the item's type: 'montura' leads to cat-montura.
  EXPECT_EQ(scalar(*db, "SELECT category_id FROM items"), "cat-montura");
}

// Covers the two ways a document can come into being: built by the migrations for rows that were
// there, and maintained afterwards as rows are inserted, updated and deleted. The test writes only
// to the base tables; it never touches the documents directly.
TEST(ShopMigrations, SearchIndexIsBuiltForExistingPatientsAndSalesAndFollowsWrites) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // The patients and sales go in at version 18, before the search tables exist, so the first group
  // of checks sees only what the migrations built.
  migrateUpTo(*db, 18);
  db->execute(R"(
    INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'Centro', 't');
    INSERT INTO clientes (id, nombre, apellido, telefono, dni, created_at) VALUES
      ('c1', 'Lucía', 'Quispe Mamani', '987654321', '45871236', 't'),
      ('c2', 'Jorge', 'Alva', NULL, NULL, 't');
    INSERT INTO gafas (id, cliente_id, sucursal_id, rx, created_at) VALUES
      ('g1', 'c1', 's', '{"od":{"esfera":-1.5}}', 't'), ('g2', 'c2', 's', '{}', 't');)");
  migrateUpTo(*db, latestShopVersion());
  // Finds the ids behind the documents that match a LIKE pattern. Table and column names cannot be
  // bound as parameters, so they are concatenated, and only the pattern is bound.
  auto docs = [&](const std::string& fts, const std::string& column, const std::string& pattern) {
    // Drops the four characters of "_fts" to get the table that holds the documents:
    // busqueda_clientes_fts becomes busqueda_clientes. The index's rowid equals that table's id,
    // which is what the join relies on.
    const std::string table = fts.substr(0, fts.size() - 4);
    const std::string key = table == "busqueda_clientes" ? "cliente_id" : "gafa_id";
    Json out = Json::array();
    for (const Json& r : db->select("SELECT b." + key + " AS id FROM " + fts + " f JOIN " + table +
                                        " b ON b.id = f.rowid WHERE f." + column + " LIKE $1 ORDER BY 1",
                                    Json::array({pattern}))) {
      out.push_back(r["id"]);
    }
    return out;
  };
  // Built from the rows already there: names both ways (their accents folded, as the
  // search folds what is typed: migration 28), document, phone, prescription.
  EXPECT_EQ(docs("busqueda_clientes_fts", "texto", "%mamani lucia%"), Json::array({"c1"}));
  // The same words with the accent find nothing. This shows that the stored text itself is folded,
  // so a caller has to fold the typed text before it searches.
  EXPECT_EQ(docs("busqueda_clientes_fts", "texto", "%mamani lucía%"), Json::array());
  // A run from inside the document number 45871236, found in the same column as the names. The
  // phone is kept in a column of its own.
  EXPECT_EQ(docs("busqueda_clientes_fts", "texto", "%4587123%"), Json::array({"c1"}));
  EXPECT_EQ(docs("busqueda_clientes_fts", "telefono", "%654321%"), Json::array({"c1"}));
  EXPECT_EQ(docs("busqueda_gafas_fts", "rx", "%-1.5%"), Json::array({"g1"}));
  // Then kept in step by every write.
  db->execute("UPDATE clientes SET apellido = 'Alva Ccori', telefono = '956123478' WHERE id = 'c2'");
  db->execute("UPDATE gafas SET rx = '{\"oi\":{\"eje\":175}}' WHERE id = 'g2'");
  db->execute("INSERT INTO clientes (id, nombre, apellido, created_at) VALUES ('c3', 'Rosa', 'Huamán', 't')");
  // Removing the sale must also remove its prescription's document; the search for -1.5 below then
  // comes back empty.
  db->execute("DELETE FROM gafas WHERE id = 'g1'");
  EXPECT_EQ(docs("busqueda_clientes_fts", "texto", "%alva ccori%"), Json::array({"c2"}));
  EXPECT_EQ(docs("busqueda_clientes_fts", "telefono", "%956%"), Json::array({"c2"}));
  EXPECT_EQ(docs("busqueda_clientes_fts", "texto", "%huaman%"), Json::array({"c3"}));
  EXPECT_EQ(docs("busqueda_gafas_fts", "rx", "%eje\":175%"), Json::array({"g2"}));
  EXPECT_EQ(docs("busqueda_gafas_fts", "rx", "%-1.5%"), Json::array());
  // An FTS5 command written as an insert into the column named after the table. It checks the
  // index's internal consistency and raises an error if it is damaged, which ends the test as a
  // failure.
  db->execute("INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts) VALUES ('integrity-check')");
  db->execute("INSERT INTO busqueda_gafas_fts (busqueda_gafas_fts) VALUES ('integrity-check')");

  // The pair index of one- and two-character texts: built for the rows there before it,
  // then kept in step. Queries are the hexadecimal tokens of the folded pairs.
  auto pairs = [&](const std::string& table, const std::string& column, const std::string& query) {
    const std::string key = table == "busqueda_clientes" ? "cliente_id" : "gafa_id";
    Json out = Json::array();
    for (const Json& r : db->select("SELECT b." + key + " AS id FROM " + table + "_pares_fts f JOIN " + table +
                                        " b ON b.id = f.rowid WHERE f." + column + " MATCH $1 ORDER BY 1",
                                    Json::array({query}))) {
      out.push_back(r["id"]);
    }
    return out;
  };
  // A token is the text's UTF-8 bytes in hexadecimal: "ma" is 6D and 61, hence "6D61". One typed
  // character is searched as a prefix: "68" with a star matches each token that starts with an h.
  const struct {
    const char* table;
    const char* column;
    const char* query;
    Json ids;
  } cases[] = {
      {"busqueda_clientes", "texto", "\"6363\"", Json::array({"c2"})},            // "cc" of Ccori, folded
      {"busqueda_clientes", "texto", "\"C3A1\" *", Json::array()},              // no "á" left: Huamán is held folded
      {"busqueda_clientes", "texto", "\"6D61\"", Json::array({"c1", "c3"})},   // "ma" of Mamani and of Huamán, folded
      {"busqueda_clientes", "texto", "\"68\" *", Json::array({"c3"})},           // "h"
      {"busqueda_clientes", "telefono", "\"3738\"", Json::array({"c2"})},        // "78" ends 956123478
      {"busqueda_clientes", "telefono", "\"31\" *", Json::array({"c1", "c2"})},  // the last digit of 987654321 too
      {"busqueda_gafas", "busqueda_gafas_pares_fts", "\"3735\"", Json::array({"g2"})},  // "75", the new prescription
      {"busqueda_gafas", "busqueda_gafas_pares_fts", "\"2D\" *", Json::array()},        // "-": its sale was removed
  };
  // The failure message carries the table and the query, since every case runs through the same
  // line.
  for (const auto& c : cases) EXPECT_EQ(pairs(c.table, c.column, c.query), c.ids) << c.table << " " << c.query;
  db->execute("INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts) VALUES ('integrity-check')");
  db->execute("INSERT INTO busqueda_gafas_pares_fts (busqueda_gafas_pares_fts) VALUES ('integrity-check')");
}

// The sales' documents in the history's order: built for the sales already there
// (rowids newest first; one millisecond shared; a stamp of another shape below zero),
// then rewritten by every write that changes what a sale's document holds.
TEST(ShopMigrations, SalesDocumentsFollowTheHistoryOrderAndEveryWrite) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // Stops before the sales' documents exist, so that the sales inserted next are handled by the
  // migration that builds them and not by triggers.
  migrateUpTo(*db, 21);
  // g1 and g2 have the same timestamp down to the millisecond, and g4's has a space instead of the
  // T and no zone. Only g1 has a sale line, so a match on the item's code must lead to g1 alone.
  db->execute(R"(
    INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'Centro', 't');
    INSERT INTO items (id, tipo, codigo, nombre, created_at, updated_at) VALUES ('i1', 'montura', 'M-0001', 'Montura Roja', 't', 't');
    INSERT INTO clientes (id, nombre, apellido, telefono, dni, created_at) VALUES
      ('c1', 'Lucía', 'Quispe Mamani', '987654321', '45871236', 't'),
      ('c2', 'Jorge', 'Alva', NULL, NULL, 't');
    INSERT INTO gafas (id, cliente_id, sucursal_id, rx, created_at) VALUES
      ('g1', 'c1', 's', '{"od":{"esfera":-1.5}}', '2024-06-01T05:00:00.000Z'),
      ('g2', 'c2', 's', '{}', '2024-06-01T05:00:00.000Z'),
      ('g3', 'c2', 's', '{}', '2025-01-02T08:30:00.250Z'),
      ('g4', 'c1', 's', '{}', '2023-05-01 10:00:00');
    INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id) VALUES ('m1', 'i1', 'salida_venta', 1, 't', 's');
    INSERT INTO gafa_items (id, gafa_id, item_id, cantidad, movement_id, precio_unitario) VALUES ('l1', 'g1', 'i1', 1, 'm1', 100);)");
  migrateUpTo(*db, latestShopVersion());
  // Sale ids of the documents a query proposes, in rowid order.
  auto docs = [&](const std::string& query) {
    // The words in the query are quoted because a bare hyphen, as in m-0001, is not valid in the
    // FTS5 query syntax. The prefix "texto :" or "telefono :" limits the match to that column.
    Json out = Json::array();
    for (const Json& r : db->select("SELECT gafa_id FROM busqueda_ventas_fts WHERE busqueda_ventas_fts MATCH $1 "
                                    "ORDER BY rowid", Json::array({query}))) {
      out.push_back(r["gafa_id"]);
    }
    return out;
  };
  Json order = Json::array();
  for (const Json& r : db->select("SELECT gafa_id FROM busqueda_ventas_fts ORDER BY rowid")) order.push_back(r["gafa_id"]);
  // g4 comes first because its rowid is negative, then g3 from 2025 as the newest, then g1 and g2,
  // which share their instant and still get separate places.
  EXPECT_EQ(order, Json::array({"g4", "g3", "g1", "g2"}));
  EXPECT_EQ(docs("texto : \"m-0001\""), Json::array({"g1"}));  // the item's code, case folded
  // Names held with their accents folded (migration 32), as the history folds what is typed.
  EXPECT_EQ(docs("texto : \"lucia quispe\""), Json::array({"g4", "g1"}));
  EXPECT_EQ(docs("texto : \"lucía quispe\""), Json::array());
  // The phone belongs to the patient, so both of c1's sales carry it in their documents.
  EXPECT_EQ(docs("telefono : \"654\""), Json::array({"g4", "g1"}));
  // The negative rowid keeps a timestamp that cannot be read as the usual form out of the range of
  // the ordinary ones, so it cannot collide with them.
  EXPECT_LT(scalar(*db, "SELECT rowid FROM busqueda_ventas_fts WHERE gafa_id = 'g4'").get<std::int64_t>(), 0);

  // The writes run in one transaction and build on each other: g5 is inserted after the rename of
  // c2, so its document must take the new name from the patient's row, while g2's has to be
  // rewritten.
  db->transaction([&] {
    db->execute("UPDATE clientes SET nombre = 'Rosa', telefono = '956123478' WHERE id = 'c2'");
    // At this moment the item is on g1's line only. g5 gets its line afterwards and must pick up
    // the new code, and g1 loses it again when the line l1 is deleted.
    db->execute("UPDATE items SET codigo = 'X-777' WHERE id = 'i1'");
    db->execute(R"(INSERT INTO gafas (id, cliente_id, sucursal_id, rx, created_at) VALUES
                   ('g5', 'c2', 's', '{}', '2026-01-01T00:00:00.000Z'))");
    db->execute("INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id) VALUES ('m2', 'i1', 'salida_venta', 1, 't', 's')");
    db->execute("INSERT INTO gafa_items (id, gafa_id, item_id, cantidad, movement_id, precio_unitario) VALUES ('l2', 'g5', 'i1', 1, 'm2', 100)");
    db->execute("UPDATE gafas SET rx = '{\"oi\":{\"eje\":175}}' WHERE id = 'g2'");
    db->execute("DELETE FROM gafa_items WHERE id = 'l1'");
    // g3 belongs to the renamed patient, so its document is first rewritten and then removed. It
    // must not show up under the new name.
    db->execute("DELETE FROM gafas WHERE id = 'g3'");
  });
  // Where two sales match, g5 is expected before g2 because the results come in rowid order,
  // newest first. The last case shows that g1 keeps its prescription in the document after its
  // line was removed.
  const struct {
    const char* query;
    Json ids;
  } cases[] = {
      {"texto : \"rosa alva\"", Json::array({"g5", "g2"})},   // renamed patient: found at once...
      {"texto : \"jorge\"", Json::array()},                   // ...the old name no longer
      {"telefono : \"123478\"", Json::array({"g5", "g2"})},
      {"texto : \"x-777\"", Json::array({"g5"})},             // renamed item, on the new sale only:
      {"texto : \"m-0001\"", Json::array()},                  // g1's line was removed
      {"texto : \"eje\"", Json::array({"g2"})},
      {"texto : \"esfera\"", Json::array({"g1"})},
  };
  for (const auto& c : cases) EXPECT_EQ(docs(c.query), c.ids) << c.query;
  // A whole-row save that keeps the name and code (a price edit, a catalog import) or a
  // patient's save that keeps what the documents hold changes only its own row.
  for (const char* save : {"UPDATE items SET nombre = nombre, codigo = codigo, precio = 5 WHERE id = 'i1'",
                           "UPDATE clientes SET nombre = nombre, apellido = apellido, dni = dni, "
                           "telefono = telefono, notas = 'x' WHERE id = 'c2'"}) {
    // total_changes() also counts rows written by triggers. A difference of exactly 1 therefore
    // means that only the saved row changed and no document was rewritten. The value is read
    // before and after because it counts from the opening of the connection.
    const auto before = scalar(*db, "SELECT total_changes()").get<std::int64_t>();
    db->execute(save);
    EXPECT_EQ(scalar(*db, "SELECT total_changes()").get<std::int64_t>() - before, 1) << save;
  }
  EXPECT_EQ(docs("texto : \"x-777\""), Json::array({"g5"}));
  // One document per sale: g1, g2, g4 and g5 are left, since g3 was removed.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM busqueda_ventas_fts"), scalar(*db, "SELECT count(*) FROM gafas"));
  db->execute("INSERT INTO busqueda_ventas_fts (busqueda_ventas_fts) VALUES ('integrity-check')");
}

// A shop of the version before: its sales' documents and prescriptions' documents are
// rewritten with their accents folded, keeping their places in the history's order, and
// every later write folds what it writes; the rows keep their accents.
TEST(ShopMigrations, SalesDocumentsAreHeldWithoutAccentsFromThen) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // At version 29 the documents still hold the accents, so the text inserted next is stored in the
  // old form and must be rewritten by the later migrations.
  migrateUpTo(*db, 29);
  // The accented texts are divided between the sales: the patient's name and the prescription note
  // lead to g1, the item's name and code to g2. A match therefore shows which source was folded.
  db->execute(R"(
    INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'Centro', 't');
    INSERT INTO items (id, tipo, codigo, nombre, created_at, updated_at) VALUES
      ('i1', 'montura', 'AMB-Ñ1', 'Montura Ámbar Oftálmica', 't', 't');
    INSERT INTO clientes (id, nombre, apellido, telefono, dni, created_at) VALUES
      ('c1', 'Ñusta', 'Cárdenas', '987654321', NULL, 't'),
      ('c2', 'Jorge', 'Alva', NULL, NULL, 't');
    INSERT INTO gafas (id, cliente_id, sucursal_id, rx, created_at) VALUES
      ('g1', 'c1', 's', '{"nota":"Miopía"}', '2024-06-01T05:00:00.000Z'),
      ('g2', 'c2', 's', '{}', '2025-01-02T08:30:00.250Z');
    INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id) VALUES ('m1', 'i1', 'salida_venta', 1, 't', 's');
    INSERT INTO gafa_items (id, gafa_id, item_id, cantidad, movement_id, precio_unitario) VALUES ('l1', 'g2', 'i1', 1, 'm1', 100);)");
  // Returns rowid and sale id together. Comparing two results then proves that the rowids
  // themselves were kept, which an equal order of ids alone would not.
  auto orderOf = [&] {
    Json out = Json::array();
    for (const Json& r : db->select("SELECT rowid, gafa_id FROM busqueda_ventas_fts ORDER BY rowid")) out.push_back(r);
    return out;
  };
  // Has to be taken before the next line migrates, since the rewrite replaces the documents in
  // place.
  const Json before = orderOf();
  migrateUpTo(*db, latestShopVersion());
  EXPECT_EQ(orderOf(), before);
  auto docs = [&](const std::string& query) {
    Json out = Json::array();
    for (const Json& r : db->select("SELECT gafa_id FROM busqueda_ventas_fts WHERE busqueda_ventas_fts MATCH $1 "
                                    "ORDER BY rowid", Json::array({query}))) {
      out.push_back(r["gafa_id"]);
    }
    return out;
  };
  // The prescriptions have an index of their own beside the sales' documents, so their folding is
  // checked separately, with LIKE patterns instead of MATCH.
  auto rx = [&](const std::string& pattern) {
    Json out = Json::array();
    for (const Json& r : db->select("SELECT b.gafa_id FROM busqueda_gafas_fts f JOIN busqueda_gafas b ON b.id = f.rowid "
                                    "WHERE f.rx LIKE $1 ORDER BY 1", Json::array({pattern}))) {
      out.push_back(r["gafa_id"]);
    }
    return out;
  };
  // The accented query "cárdenas" must find nothing, as the index does not fold it for the caller.
  // "amb-n1" finds the code AMB-Ñ1, which needs both the accent and the case to be folded.
  const struct {
    const char* query;
    Json ids;
  } cases[] = {
      {"texto : \"nusta cardenas\"", Json::array({"g1"})},
      {"texto : \"cárdenas\"", Json::array()},
      {"texto : \"ambar oftalmica\"", Json::array({"g2"})},
      {"texto : \"amb-n1\"", Json::array({"g2"})},
      {"texto : \"miopia\"", Json::array({"g1"})},
  };
  for (const auto& c : cases) EXPECT_EQ(docs(c.query), c.ids) << c.query;
  EXPECT_EQ(rx("%miopia%"), Json::array({"g1"}));
  EXPECT_EQ(rx("%miopía%"), Json::array());

  // Every write from then on folds what it writes: a rename, a new sale, a prescription.
  db->transaction([&] {
    // This and the next statement change the same document, g2's, from two sides. The checks below
    // look for both the surname and the note, so neither write may undo the other.
    db->execute("UPDATE clientes SET apellido = 'Alva Huamán' WHERE id = 'c2'");
    db->execute("UPDATE gafas SET rx = '{\"nota\":\"Astigmatismo leve, úsese\"}' WHERE id = 'g2'");
    db->execute(R"(INSERT INTO gafas (id, cliente_id, sucursal_id, rx, created_at) VALUES
                   ('g3', 'c1', 's', '{"nota":"Presbicia"}', '2026-01-01T00:00:00.000Z'))");
  });
  EXPECT_EQ(docs("texto : \"alva huaman\""), Json::array({"g2"}));
  EXPECT_EQ(docs("texto : \"usese\""), Json::array({"g2"}));
  // Both are sales of the same patient; g3 is from 2026 and therefore stands before g1. The new
  // sale took its name from the patient's row, which still has the accent, and folded it.
  EXPECT_EQ(docs("texto : \"nusta\""), Json::array({"g3", "g1"}));
  EXPECT_EQ(rx("%usese%"), Json::array({"g2"}));
  // Folding applies to the documents only: the item's row, which the shop shows, keeps its
  // spelling.
  EXPECT_EQ(db->select("SELECT nombre FROM items WHERE id = 'i1'")[0]["nombre"], "Montura Ámbar Oftálmica");
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM busqueda_ventas_fts"), scalar(*db, "SELECT count(*) FROM gafas"));
  // All three indexes that the rewrite touches are checked: the sales' own, the prescriptions' and
  // the prescriptions' pairs.
  db->execute("INSERT INTO busqueda_ventas_fts (busqueda_ventas_fts) VALUES ('integrity-check')");
  db->execute("INSERT INTO busqueda_gafas_fts (busqueda_gafas_fts) VALUES ('integrity-check')");
  db->execute("INSERT INTO busqueda_gafas_pares_fts (busqueda_gafas_pares_fts) VALUES ('integrity-check')");
}

// The patients' documents are numbered in list order (surname, name, id) when built and
// stay so through inserts and renames, also when a gap closes (here: patients created one
// right after another in the same place, until every document is numbered again).
TEST(ShopMigrations, PatientDocumentsFollowTheListOrderThroughInsertsAndRenames) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  migrateUpTo(*db, 22);
  // The ids deliberately do not follow the names. By surname and then name the order is Alva Ana
  // (c4), Alva Jorge (c2), Quispe (c1) and Zela (c3), which is the string expected after the
  // migration.
  db->execute(R"(
    INSERT INTO clientes (id, nombre, apellido, created_at) VALUES
      ('c1', 'Lucía', 'Quispe Mamani', 't'), ('c2', 'Jorge', 'Alva', 't'), ('c3', 'Ana', 'Zela', 't'),
      ('c4', 'Ana', 'Alva', 't');)");
  migrateUpTo(*db, latestShopVersion());
  // Patients whose document's place differs from their place in the list (0 when in step).
  const std::string outOfOrder =
      "SELECT count(*) FROM (SELECT row_number() OVER (ORDER BY c.apellido, c.nombre, c.id) AS r, "
      "row_number() OVER (ORDER BY b.id) AS s FROM busqueda_clientes b JOIN clientes c ON c.id = b.cliente_id) "
      "WHERE r <> s";
  EXPECT_EQ(scalar(*db, "SELECT group_concat(cliente_id) FROM (SELECT cliente_id FROM busqueda_clientes ORDER BY id)"),
            "c4,c2,c1,c3");
  db->transaction([&] {
    for (int i = 0; i < 50; ++i) {  // each lands right after the one before: the gap closes
      char id[8];
      // The zero-padded number makes text order equal to creation order, m00 to m49. All fifty
      // have the same name and surname, so the id alone decides their places.
      std::snprintf(id, sizeof id, "m%02d", i);
      db->execute("INSERT INTO clientes (id, nombre, apellido, created_at) VALUES ($1, 'Rosa', 'Mamani', 't')",
                  Json::array({id}));
    }
    // Aguilar sorts before Alva, so this patient's document has to travel from the last place to
    // the first. The new patient Zúñiga then takes the end of the list.
    db->execute("UPDATE clientes SET apellido = 'Aguilar' WHERE id = 'c3'");
    db->execute("INSERT INTO clientes (id, nombre, apellido, created_at) VALUES ('c0', 'Zoila', 'Zúñiga', 't')");
  });
  EXPECT_EQ(scalar(*db, outOfOrder), 0);
  // Four patients from the start, fifty in the loop and one at the end. A document lost or doubled
  // during the renumbering would change the count.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM busqueda_clientes"), 55);
  EXPECT_EQ(scalar(*db, "SELECT cliente_id FROM busqueda_clientes ORDER BY id LIMIT 1"), "c3");
  db->execute("INSERT INTO busqueda_clientes_fts (busqueda_clientes_fts) VALUES ('integrity-check')");
  db->execute("INSERT INTO busqueda_clientes_pares_fts (busqueda_clientes_pares_fts) VALUES ('integrity-check')");
  // Goes through the index to the document and from there to the patient. It would miss or name
  // the wrong patient if a document changed its id without the index being told.
  EXPECT_EQ(scalar(*db, "SELECT group_concat(b.cliente_id) FROM busqueda_clientes_fts f JOIN busqueda_clientes b "
                        "ON b.id = f.rowid WHERE f.texto LIKE '%aguilar%'"),
            "c3");
}

// When a gap closes only the documents around the point move, however large the shop:
// patients created one right after another in the same place (each new one after the
// last, then each before the last), and patients renamed into that place, keep the list
// order, and no save moves more than a neighbourhood's documents (counted by a trigger of
// the test, not timed). Before, every closed gap moved every document.
TEST(ShopMigrations, AClosedGapMovesOnlyTheNeighbourhoodAndKeepsTheListOrder) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // The surnames repeat after 700 patients, so 'Apellido 0350' is shared by c00350 and c01050,
  // both called Ana. The patients added below are called Rosa with that surname and so all fall
  // between these two and 'Apellido 0351'.
  migrateUpTo(*db, 23);
  // 1,500 patients numbered by migration 23's rules, then the new triggers.
  db->execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
      "INSERT INTO clientes (id, nombre, apellido, telefono, dni, created_at) "
      "SELECT printf('c%05d', i), 'Ana', printf('Apellido %04d', i % 700), printf('9%08d', i), printf('4%07d', i), 't' FROM n");
  migrateUpTo(*db, latestShopVersion());
  // A temporary table belongs to this connection and not to the file, so the counting leaves the
  // shop's schema as the migrations made it.
  db->execute("CREATE TEMP TABLE moved (n INTEGER NOT NULL)");
  db->execute("INSERT INTO temp.moved VALUES (0)");
  // Counts each change of a document's id. Moves to an id at or below minus 2 to the power of 61
  // are left out, so a document that passes through that range on its way to its final id counts
  // once and not twice.
  db->execute(
      "CREATE TEMP TRIGGER count_moved AFTER UPDATE OF id ON main.busqueda_clientes "
      "WHEN new.id > -2305843009213693952 BEGIN UPDATE moved SET n = n + 1; END");
  const std::string outOfOrder =
      "SELECT count(*) FROM (SELECT row_number() OVER (ORDER BY c.apellido, c.nombre, c.id) AS r, "
      "row_number() OVER (ORDER BY b.id) AS s FROM busqueda_clientes b JOIN clientes c ON c.id = b.cliente_id) "
      "WHERE r <> s";
  // Two limits are watched: worst is the largest number of documents moved by a single save, total
  // the sum over all of them. A scheme with many moderate moves could pass the first and still
  // fail the second.
  std::int64_t worst = 0, total = 0;
  // Runs one statement and charges it with the growth of the counter. The counter is never reset;
  // the difference is what belongs to this save.
  auto save = [&](const std::string& sql, const Json& params) {
    const std::int64_t before = scalar(*db, "SELECT n FROM temp.moved").get<std::int64_t>();
    db->execute(sql, params);
    const std::int64_t moved = scalar(*db, "SELECT n FROM temp.moved").get<std::int64_t>() - before;
    worst = std::max(worst, moved);
    total += moved;
  };
  // Name and surname are fixed in the statement, so again only the id decides where among these
  // patients a new one lands.
  const std::string insert =
      "INSERT INTO clientes (id, nombre, apellido, telefono, dni, created_at) VALUES ($1, 'Rosa', 'Apellido 0350', $2, $3, 't')";
  db->transaction([&] {  // one transaction for the test's speed; each statement is one save
    // Gives the ids m1000 to m1199 and the phones 950000000 to 950000199. The last pair is looked
    // up again at the end through the digit index.
    for (int i = 0; i < 200; ++i) {  // each right after the one before
      char id[16], phone[16];
      std::snprintf(id, sizeof id, "m%04d", 1000 + i);
      std::snprintf(phone, sizeof phone, "95%07d", i);
      save(insert, Json::array({id, phone, nullptr}));
    }
    // The ids go down from m0999 to m0800, so each new patient lands before all the earlier Rosas
    // and closes the gap from the other side. These have a document number, X12345100 to
    // X12345299, and no phone.
    for (int i = 0; i < 200; ++i) {  // each right before the one before
      char id[16];
      std::snprintf(id, sizeof id, "m%04d", 999 - i);
      save(insert, Json::array({id, nullptr, "X12345" + std::to_string(100 + i)}));
    }
    // Patients c00001 to c00100 come from other surnames, so each one really moves. Their ids
    // start with c and therefore sort before those starting with m.
    for (int i = 0; i < 100; ++i) {  // renamed into the same place
      char id[16];
      std::snprintf(id, sizeof id, "c%05d", 1 + i);
      save("UPDATE clientes SET nombre = 'Rosa', apellido = 'Apellido 0350' WHERE id = $1", Json::array({id}));
    }
  });
  EXPECT_EQ(scalar(*db, outOfOrder), 0);
  // 1,500 patients at the start plus two runs of 200. The hundred renames add no document.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM busqueda_clientes"), 1900);
  // Guards the test itself: if the gaps were so wide that none closed, the two limits below would
  // hold without having tested anything.
  EXPECT_GT(total, 0) << "no gap closed: the test no longer reaches the renumbering";
  EXPECT_LE(worst, 130) << "a save moved more than a neighbourhood of documents";
  // The two runs of 200 and the 100 renames make 500 saves, so the limit is an average of fewer
  // than 20 moved documents for each save, or 10,000 in all.
  EXPECT_LT(total, 500 * 20) << "the saves moved too many documents in all";
  // The index name appears twice because the command is written into the column that has the same
  // name as the table.
  for (const char* fts : {"busqueda_clientes_fts", "busqueda_clientes_pares_fts", "busqueda_clientes_digitos_fts",
                          "busqueda_clientes_espacios_fts"}) {
    db->execute(std::string("INSERT INTO ") + fts + " (" + fts + ") VALUES ('integrity-check')");
  }
  // The indexes follow the moved documents: each finds its patients by their new ids.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM busqueda_clientes_fts f JOIN busqueda_clientes b ON b.id = f.rowid "
                        "JOIN clientes c ON c.id = b.cliente_id WHERE f.texto LIKE '%rosa apellido 0350%' "
                        "AND c.nombre = 'Rosa'"),
            500);
  // "950000199", the last phone of the first run (its token: the digits in hexadecimal).
  EXPECT_EQ(scalar(*db, "SELECT group_concat(b.cliente_id) FROM busqueda_clientes_digitos_fts f JOIN busqueda_clientes b "
                        "ON b.id = f.rowid WHERE f.busqueda_clientes_digitos_fts MATCH 'telefono : \"393530303030313939\"'"),
            "m1199");
  // 78 and 31 are "x" and "1". The numbers were stored with a capital X, so the match also shows
  // that the pairs are folded; only the second run of 200 has such numbers.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM busqueda_clientes_pares_fts f JOIN busqueda_clientes b ON b.id = f.rowid "
                        "WHERE f.busqueda_clientes_pares_fts MATCH 'texto : \"7831\"'"),  // "x1" of the carnets
            200);
  // "osa ape", the junction of "Rosa Apellido" (the word index: its seven characters in
  // hexadecimal).
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM busqueda_clientes_espacios_fts WHERE busqueda_clientes_espacios_fts "
                        "MATCH '\"6F736120617065\"'"),
            500);
}

// The digit index is built for the patients a shop already has: every piece of three to
// nine characters of each document number and phone, folded as LIKE folds, and nothing
// shorter; it follows renames and removals.
TEST(ShopMigrations, DigitIndexHoldsThePiecesOfNumbersAndPhonesAndFollowsWrites) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  migrateUpTo(*db, 23);
  // c2 has a document number with letters, c3 a phone of fifteen digits, longer than the longest
  // piece, and a digit in the name for the partial index checked at the end.
  db->execute(R"(
    INSERT INTO clientes (id, nombre, apellido, telefono, dni, created_at) VALUES
      ('c1', 'Lucía', 'Quispe Mamani', '987654321', '45871236', 't'),
      ('c2', 'Jorge', 'Alva', NULL, 'x00123ab', 't'),
      ('c3', 'Ana 2', 'Zela', '012345678901234', NULL, 't');)");
  migrateUpTo(*db, latestShopVersion());
  // Turns each byte into two capital hexadecimal digits, the form of the index's tokens: "458"
  // becomes "343538". The bytes are read as unsigned char, so one above 127 cannot give a negative
  // index into the table.
  auto hex = [](const std::string& s) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : s) out += std::string{kHex[ch >> 4], kHex[ch & 0xF]};
    return out;
  };
  // Returns the matching patients' ids joined by commas and in order. group_concat gives NULL when
  // nothing matches, which COALESCE turns into an empty string so that "not found" can be compared
  // like the other results.
  auto found = [&](const std::string& column, const std::string& piece) {
    return scalar(*db,
                  "SELECT COALESCE(group_concat(cliente_id), '') FROM (SELECT b.cliente_id FROM busqueda_clientes_digitos_fts f "
                  "JOIN busqueda_clientes b ON b.id = f.rowid WHERE f.busqueda_clientes_digitos_fts MATCH $1 ORDER BY b.cliente_id)",
                  Json::array({column + " : \"" + hex(piece) + "\""}));
  };
  // The next three take a piece from the start, one from the end and the whole of 45871236, so
  // pieces are shown to begin at different places and to have different lengths.
  EXPECT_EQ(found("dni", "458"), "c1");
  EXPECT_EQ(found("dni", "871236"), "c1");
  EXPECT_EQ(found("dni", "45871236"), "c1");
  EXPECT_EQ(found("dni", "45"), "");             // two characters: the pair index's
  EXPECT_EQ(found("dni", "x00123ab"), "c2");      // letters folded as LIKE folds them
  EXPECT_EQ(found("dni", "23a"), "c2");
  EXPECT_EQ(found("telefono", "654"), "c1");
  EXPECT_EQ(found("telefono", "123456789"), "c3");  // nine characters, the longest piece
  // These ten digits do stand in c3's phone, 012345678901234, but there is no token of ten
  // characters. A longer text cannot be looked up as one piece.
  EXPECT_EQ(found("telefono", "1234567890"), "");
  // "458" is in c1's document number. The column filter keeps it from being found as part of a
  // phone.
  EXPECT_EQ(found("telefono", "458"), "");        // a number's piece is not a phone's
  // The old pieces must leave the index and the new ones enter it; the checks below look for both,
  // in each of the two columns.
  db->execute("UPDATE clientes SET dni = '70707070', telefono = '951753852' WHERE id = 'c1'");
  db->execute("DELETE FROM clientes WHERE id = 'c3'");
  EXPECT_EQ(found("dni", "871236"), "");
  EXPECT_EQ(found("dni", "0707"), "c1");
  EXPECT_EQ(found("telefono", "654"), "");
  EXPECT_EQ(found("telefono", "753"), "c1");
  // These digits were in the phone of c3, who was deleted, and are not in c1's new one, so an
  // empty result shows that the removal reached the index.
  EXPECT_EQ(found("telefono", "345"), "");
  db->execute("INSERT INTO busqueda_clientes_digitos_fts (busqueda_clientes_digitos_fts) VALUES ('integrity-check')");
  // The partial index of names with digits holds just them.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM clientes INDEXED BY idx_clientes_nombre_digitos WHERE activo = 1 AND "
                        "(nombre GLOB '*[0-9]*' OR apellido GLOB '*[0-9]*')"),
            0);
  // Moves the patient into the partial index by changing the surname alone; a digit in either name
  // is enough.
  db->execute("UPDATE clientes SET apellido = 'Alva 3ro' WHERE id = 'c2'");
  EXPECT_EQ(scalar(*db, "SELECT group_concat(id) FROM clientes INDEXED BY idx_clientes_nombre_digitos WHERE activo = 1 AND "
                        "(nombre GLOB '*[0-9]*' OR apellido GLOB '*[0-9]*')"),
            "c2");
}

// The counterpart of the test that starts with movements: an item alone does not make the upgrade
// create a branch, so the shop still has none.
TEST(ShopMigrations, VersionOneWithoutMovementsGainsNoBranch) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  migrateUpTo(*db, 1);
  db->execute("INSERT INTO items (id, tipo, nombre, created_at, updated_at) VALUES ('i', 'lente_stock', 'L', 't', 't')");
  migrateUpTo(*db, latestShopVersion());
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM sucursales"), 0);
  // The category is filled in whether or not there is a branch: the type 'lente_stock' leads to
  // cat-lente.
  EXPECT_EQ(scalar(*db, "SELECT category_id FROM items"), "cat-lente");
}

TEST(ShopMigrations, BrandsAreGroupedByCaseAndBlanksAndNamedBySmallestSpelling) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // The brands are collected from the items' attrs by migration 6, so the items are written at
  // version 5.
  migrateUpTo(*db, 5);
  const char* insert =
      "INSERT INTO items (id, tipo, nombre, attrs, created_at, updated_at) VALUES ($1, 'montura', 'M', $2, 't', 't')";
  // The first three are one brand after trimming and folding. The last four must give no brand and
  // must not stop the migration: a blank name, attrs without a brand, text that is not JSON, and a
  // brand that is a number.
  const std::vector<std::pair<std::string, std::string>> items = {
      {"a", R"({"marca":"  rayo sol "})"}, {"b", R"({"marca":"Rayo Sol"})"}, {"c", R"({"marca":"RAYO SOL"})"},
      {"d", R"({"marca":"Óptimo"})"},      {"e", R"({"marca":"óptimo"})"},   {"f", R"({"marca":"   "})"},
      {"g", R"({"color":"negro"})"},       {"h", "no es json"},              {"i", R"({"marca":7})"},
  };
  for (const auto& [id, attrs] : items) db->execute(insert, Json::array({id, attrs}));
  // Goes one migration further and no more, so the result is this backfill's alone.
  migrateUpTo(*db, 6);

  Json brands = db->select("SELECT id, nombre, activo FROM marcas ORDER BY nombre");
  std::vector<std::string> names;
  for (const auto& b : brands) {
    names.push_back(b["nombre"].get<std::string>());
    const auto id = b["id"].get<std::string>();
    EXPECT_EQ(id.size(), 32u);
    // Together with the length check this says that the id is exactly 32 lower-case hexadecimal
    // digits: no character outside the set may be found.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    EXPECT_EQ(b["activo"], 1);
  }
  // lower() folds A-Z only: "Óptimo" and "óptimo" stay two brands.
  EXPECT_EQ(names, (std::vector<std::string>{"RAYO SOL", "Óptimo", "óptimo"}));
}

TEST(ShopMigrations, SaleLinesTakeTheItemPriceAndNamesAreSplitAtTheFirstSpace) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // At version 6 a sale line has no price and a patient has a single name field. The two backfills
  // that change this are both run by the step to version 8.
  migrateUpTo(*db, 6);
  db->execute("INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'S', 't')");
  // The second item has no price, to show what a line gets when there is nothing to copy.
  db->execute(
      "INSERT INTO items (id, tipo, nombre, precio, created_at, updated_at) VALUES"
      " ('i1', 'montura', 'M', 180.5, 't', 't'), ('i2', 'montura', 'N', NULL, 't', 't')");
  db->execute(
      "INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id) VALUES"
      " ('m1', 'i1', 'salida_venta', -1, 't', 's'), ('m2', 'i2', 'salida_venta', -1, 't', 's')");
  // The names cover blanks at both ends and a double blank inside, a single word, and more than
  // two words.
  db->execute(
      "INSERT INTO clientes (id, nombre, created_at) VALUES ('c1', '  Ana María  Pérez ', 't'),"
      " ('c2', 'Luis', 't'), ('c3', 'Rosa Quispe Mamani', 't')");
  db->execute("INSERT INTO gafas (id, cliente_id, sucursal_id, created_at) VALUES ('g', 'c1', 's', 't')");
  db->execute(
      "INSERT INTO gafa_items (id, gafa_id, item_id, cantidad, movement_id) VALUES"
      " ('l1', 'g', 'i1', 1, 'm1'), ('l2', 'g', 'i2', 1, 'm2')");
  migrateUpTo(*db, 8);

  // l1 takes 180.5 from its item. l2's item has no price, so the line gets 0.0 and not NULL.
  EXPECT_EQ(db->select("SELECT id, precio_unitario FROM gafa_items ORDER BY id"),
            Json::parse(R"([{"id":"l1","precio_unitario":180.5},{"id":"l2","precio_unitario":0.0}])"));
  // The outer blanks are dropped first; otherwise the first space would be the leading one and the
  // name would be empty. The double blank inside the surname stays as it was, and a single word
  // gives an empty surname, not NULL.
  EXPECT_EQ(db->select("SELECT id, nombre, apellido FROM clientes ORDER BY id"), Json::parse(R"([
      {"id":"c1","nombre":"Ana","apellido":"María  Pérez"},
      {"id":"c2","nombre":"Luis","apellido":""},
      {"id":"c3","nombre":"Rosa","apellido":"Quispe Mamani"}])"));
}

TEST(ShopMigrations, VersionThirteenGainsFourteenToSeventeenWithOldSalesOutOfPaymentControl) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  migrateUpTo(*db, 13);
  // Changes a setting from its seeded value, so that an upgrade which wrote the defaults again
  // would be noticed.
  db->execute("UPDATE app_settings SET value = '1' WHERE key = 'require_pin'");
  db->execute("INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'S', 't')");
  db->execute("INSERT INTO clientes (id, nombre, created_at) VALUES ('c', 'Ana', 't')");
  db->execute("INSERT INTO gafas (id, cliente_id, sucursal_id, created_at) VALUES ('vieja', 'c', 's', 't')");
  db->execute("INSERT INTO staff (id, nombre, role, created_at) VALUES ('st', 'Eva', 'vendedor', 't')");
  // Closes the connection before the same file is opened again, so what follows is read from what
  // was stored on disk.
  db.reset();

  db = openShopDatabase(dir.path());  // the next start of the program
  EXPECT_EQ(scalar(*db, "SELECT max(version) FROM _schema_migrations"), latestShopVersion());
  // Leaves controla_cobro out, like the old sale did, so the difference between the two below
  // comes from the migration and not from the inserts.
  db->execute("INSERT INTO gafas (id, cliente_id, sucursal_id, created_at) VALUES ('nueva', 'c', 's', 't')");
  // Both sales have the same created_at, so the descending id decides the order and puts 'vieja'
  // first. The old sale gets 0 and stays out of payment control; the new one gets the default of
  // 1.
  EXPECT_EQ(db->select("SELECT id, controla_cobro FROM gafas ORDER BY created_at, id DESC"),
            Json::parse(R"([{"id":"vieja","controla_cobro":0},{"id":"nueva","controla_cobro":1}])"));
  EXPECT_EQ(db->select("SELECT apellido, dni, telefono, eliminado FROM staff"),
            Json::parse(R"([{"apellido":"","dni":null,"telefono":null,"eliminado":0}])"));
  EXPECT_EQ(db->select("SELECT rx_updated_at, lunas_updated_by FROM gafas WHERE id = 'vieja'"),
            Json::parse(R"([{"rx_updated_at":null,"lunas_updated_by":null}])"));
  // The upgrade does not invent payments for the sales it finds.
  EXPECT_EQ(scalar(*db, "SELECT count(*) FROM cobros"), 0);
  // The setting that was changed keeps its "1", while the two that the upgrade adds start switched
  // off.
  EXPECT_EQ(db->select("SELECT key, value FROM app_settings WHERE key IN ('require_pin', 'allow_anular_cobro',"
                       " 'allow_precio_compra') ORDER BY key"),
            Json::parse(R"([{"key":"allow_anular_cobro","value":"0"},{"key":"allow_precio_compra","value":"0"},
                            {"key":"require_pin","value":"1"}])"));
}

TEST(ShopMigrations, VersionEighteenOrdersGainAnEmptySaleLinkThatAnUndoneSaleClears) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  // At version 18 an order has no column for a sale, so 'viejo' is written without one. The sale
  // 'g' exists already, but the upgrade must not guess a link between the two.
  migrateUpTo(*db, 18);
  db->execute("INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'S', 't')");
  db->execute("INSERT INTO clientes (id, nombre, created_at) VALUES ('c', 'Ana', 't')");
  db->execute("INSERT INTO gafas (id, cliente_id, sucursal_id, created_at) VALUES ('g', 'c', 's', 't')");
  db->execute(
      "INSERT INTO encargos (id, ticket, status, created_at, updated_at, sucursal_id)"
      " VALUES ('viejo', 'T-1', 'listo', 't', 't', 's')");
  db.reset();

  db = openShopDatabase(dir.path());  // the next start of the program
  EXPECT_EQ(db->select("SELECT id, ticket, status, gafa_id FROM encargos"),
            Json::parse(R"([{"id":"viejo","ticket":"T-1","status":"listo","gafa_id":null}])"));
  // An order with a link, written after the upgrade. It is the one that the deletion of the sale
  // has to change.
  db->execute(
      "INSERT INTO encargos (id, ticket, status, created_at, updated_at, sucursal_id, gafa_id)"
      " VALUES ('nuevo', 'T-2', 'enviado', 't', 't', 's', 'g')");
  // The other values are acceptable, so it is the sale that does not exist which refuses the row.
  EXPECT_THROW(db->execute("INSERT INTO encargos (id, ticket, status, created_at, updated_at, gafa_id)"
                           " VALUES ('x', 'T', 'enviado', 't', 't', 'no-existe')"),
               DatabaseError);
  // Undoing the sale deletes its row: the order stays, without its link.
  db->execute("DELETE FROM gafas WHERE id = 'g'");
  // Unlike a sale's payments, which are deleted with it, both orders are still there; the link of
  // 'nuevo' has become null.
  EXPECT_EQ(db->select("SELECT id, gafa_id FROM encargos ORDER BY id"),
            Json::parse(R"([{"id":"nuevo","gafa_id":null},{"id":"viejo","gafa_id":null}])"));
}

TEST(ShopMigrations, ExistingSalesAreNumberedInCreationOrderAndTheCounterFollows) {
  TempDir dir;
  auto db = openUnmigrated(dir);
  migrateUpTo(*db, 26);
  db->execute("INSERT INTO sucursales (id, nombre, created_at) VALUES ('s', 'S', 't')");
  db->execute("INSERT INTO clientes (id, nombre, created_at) VALUES ('c', 'Ana', 't')");
  // z and m were made in the same instant, and a, though first by id, is the latest. Sorting by id
  // alone, by date alone or by insertion could not be relied on to give the expected numbers.
  db->execute(R"(INSERT INTO gafas (id, cliente_id, sucursal_id, created_at) VALUES
    ('z', 'c', 's', '2026-01-02T10:00:00.000Z'), ('a', 'c', 's', '2026-03-01T10:00:00.000Z'),
    ('m', 'c', 's', '2026-01-02T10:00:00.000Z'))");
  migrateUpTo(*db, latestShopVersion());
  // The date decides first and the id breaks the tie, so m gets 1 and z gets 2 although z was
  // inserted earlier; a gets 3.
  EXPECT_EQ(db->select("SELECT id, numero FROM gafas ORDER BY numero"),
            Json::parse(R"([{"id":"m","numero":1},{"id":"z","numero":2},{"id":"a","numero":3}])"));
  // The counter holds the last number given, not the next one. Had it been left behind, the next
  // sale could be given a number that is already taken.
  EXPECT_EQ(scalar(*db, "SELECT ultimo FROM numeracion WHERE serie = 'venta'"), 3);
  // A number is given once.
  EXPECT_THROW(db->execute("UPDATE gafas SET numero = 1 WHERE id = 'a'"), DatabaseError);
}

}  // namespace
}  // namespace zelmora::storage

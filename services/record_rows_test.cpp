// The row readers give the same records as the JSON row mappers, on the same rows,
// including the odd kinds a shop file may hold (numbers in text columns, text in
// number columns, empty texts, NULLs, blobs).
#include "services/record_rows.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "domain/mappers.h"
#include "domain/record_text.h"
#include "storage/database.h"

namespace zelmora::services {
namespace {

using Json = storage::Json;

// Every kind of value, each put in every column of a statement with these column names.
const std::vector<const char*> kValues = {"NULL", "''", "'texto'", "' 12.5 '", "7", "-3",
                                          "2.5", "1e300", "0.1", "1", "'1'", "X'00'",
                                          "'yape'", "'dueno'"};

// Builds one literal SELECT for each entry of kValues, with that value in every column, and reads
// the row along both roads: select() plus the JSON mapper, and forEachRow() plus the row reader.
// fixedColumn is a zero-based index into columns. That column holds fixedValue in all fourteen
// statements while the others keep changing; the default -1 matches no index, so nothing is fixed.
void expectSameRecords(const std::vector<const char*>& columns,
                       const std::function<Json(const Json&)>& fromJsonRow,
                       const std::function<Json(const storage::Row&)>& fromRow,
                       int fixedColumn = -1, const char* fixedValue = "") {
  auto db = storage::Database::openInMemory();
  for (const char* v : kValues) {
    std::string sql = "SELECT ";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // The values are SQL literals that carry their own quotes, so pasting them in keeps their
      // kind: 7 is an integer, '1' a text, X'00' a blob. For columns id and nombre, value 7 and
      // column 1 fixed to NULL, the statement is "SELECT 7 AS id, NULL AS nombre". The cast keeps
      // the comparison with -1 signed.
      sql += std::string(c ? ", " : "") + (static_cast<int>(c) == fixedColumn ? fixedValue : v) +
             " AS " + columns[c];
    }
    // One EXPECT serves every value and column list, so the statement in the trace is what tells
    // which combination failed.
    SCOPED_TRACE(sql);
    // A SELECT of constants without FROM gives exactly one row, hence at(0).
    const Json expected = fromJsonRow(db->select(sql).at(0));
    // Starts as JSON null: if the callback never ran, the dump would be "null" and differ from a
    // mapped record.
    Json got;
    db->forEachRow(sql, Json::array(), [&](const storage::Row& row) { got = fromRow(row); });
    // The texts are compared, not the Json values, because Json's == takes 1 and 1.0 as equal
    // while their dumps differ.
    EXPECT_EQ(got.dump(), expected.dump());
  }
}

TEST(RecordRows, MovementMatchesTheMapper) {
  const std::vector<const char*> columns = {
      "id", "item_id", "sucursal_id", "tipo", "cantidad", "motivo", "proveedor",
      "proveedor_id", "referencia", "created_at", "reverted_at", "reverts_id", "item_nombre",
      "item_codigo", "cliente_nombre", "created_by", "updated_by", "controla_cobro", "cobrado",
      "saldo", "gafa_id"};
  auto json = [](const Json& r) { return domain::toJson(domain::mapMovement(r)); };
  auto row = [](const storage::Row& r) { return domain::toJson(record_rows::readMovement(r)); };
  expectSameRecords(columns, json, row);
  // Index 17 is controla_cobro. Fixed at 1, it lets cobrado and saldo go through the odd kinds on
  // a movement whose sale tracks payments.
  expectSameRecords(columns, json, row, 17, "1");  // a sale that tracks payments
}

TEST(RecordRows, SaleLineMatchesTheMapper) {
  expectSameRecords(
      {"id", "gafa_id", "item_id", "cantidad", "movement_id", "precio_unitario", "item_nombre",
       "item_codigo", "item_plantilla"},
      [](const Json& r) { return domain::toJson(domain::mapGafaItem(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readGafaItem(r)); });
}

TEST(RecordRows, PaymentMatchesTheMapper) {
  expectSameRecords(
      {"id", "gafa_id", "monto", "medio", "created_at", "created_by", "anulado_at", "anulado_by"},
      [](const Json& r) { return domain::toJson(domain::mapCobro(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readCobro(r)); });
}

TEST(RecordRows, PatientMatchesTheMapper) {
  expectSameRecords(
      {"id", "nombre", "apellido", "telefono", "dni", "fecha_nacimiento", "notas", "activo",
       "created_at", "created_by", "updated_by"},
      [](const Json& r) { return domain::toJson(domain::mapCliente(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readCliente(r)); });
}

TEST(RecordRows, ItemMatchesTheMapperInBothColumnOrders) {
  const std::vector<const char*> list = {
      "id", "category_id", "category_nombre", "plantilla", "codigo", "nombre", "precio",
      "precio_compra", "stock_minimo", "attrs", "activo", "created_at", "updated_at",
      "created_by", "updated_by", "stock_actual"};
  // Same names as the list above, but stock_actual moves from index 15 to 13, which pushes
  // created_by and updated_by to 14 and 15.
  const std::vector<const char*> byId = {
      "id", "category_id", "category_nombre", "plantilla", "codigo", "nombre", "precio",
      "precio_compra", "stock_minimo", "attrs", "activo", "created_at", "updated_at",
      "stock_actual", "created_by", "updated_by"};
  // The mapper finds its fields by column name, so one lambda serves both orders; the reader has
  // to be told the order through ItemRow.
  auto json = [](const Json& r) { return domain::toJson(domain::mapItem(r)); };
  auto listRow = [](const storage::Row& r) {
    return domain::toJson(record_rows::readItem(r, record_rows::ItemRow::kList));
  };
  auto byIdRow = [](const storage::Row& r) {
    return domain::toJson(record_rows::readItem(r, record_rows::ItemRow::kById));
  };
  expectSameRecords(list, json, listRow);
  expectSameRecords(byId, json, byIdRow);
  // Stored attributes: readable, unreadable, not an object, blank.
  for (const char* attrs : {"'{}'", "'{\"marca\":\"Sol\",\"n\":[1,2.5]}'", "'{roto'", "'[1]'", "'  '",
                            "'\"texto\"'", "' { } '"}) {
    // attrs is at index 9 in both orders, since they part only from index 13 on. Each text
    // therefore runs through both readers with the same index.
    expectSameRecords(list, json, listRow, 9, attrs);
    expectSameRecords(byId, json, byIdRow, 9, attrs);
  }
}

// A stored attribute text already in the writer's form is copied into the answer, not
// parsed: the answer's text and the record's value stay those of the parsed road.
TEST(RecordRows, ItemAttributesKeptAsTextAnswerAsParsed) {
  auto db = storage::Database::openInMemory();
  // The column has no declared type, so SQLite applies no conversion and keeps each text as it was
  // bound.
  db->execute("CREATE TABLE t (attrs)");
  const std::vector<std::string> texts = {
      R"({"marca":"Sol","modelo":"Ñandú \"2\"","n":[1,2.5,-0.25,1e+300,null,true,false]})",
      R"({"bc":8.6,"dia":14,"pwr":-1.0,"x":{"y":{"z":[]}}})",
      R"({"a": 1})",            // a space: written without it
      R"({"a":1,"a":2})",       // a repeated key: one is kept
      R"({"a":"\u00e9"})",      // an escape the writer does not use
      R"({"a":"\/"})",          // idem
      R"({"a":-0})",            // read as 0
      R"({"a":1E5,"b":1.50})",  // another form of the same numbers
      R"({"a":123456789012345678901234})",
      "{\"a\":\"\xff\"}",       // not UTF-8: unreadable
      "{\"a\":\"\x01\"}",       // a raw control byte: unreadable
      R"({"a":"tab\tnl\nq\"bs\\"})",
      R"({"a":1e400})",         // out of range
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The table must hold a single row: below, at(0) takes the first row, while the callback
    // leaves the last one in got.
    db->execute("DELETE FROM t");
    // Bound as a parameter, so quotes, backslashes and the raw bytes \xff and \x01 need no SQL
    // escaping.
    db->execute("INSERT INTO t VALUES ($1)", Json::array({text}));
    // Only attrs comes from the table; the rest are constants. The columns stand in the list
    // order, as the kList reader below requires.
    const std::string sql =
        "SELECT 'i' AS id, 'c' AS category_id, 'C' AS category_nombre, 'montura' AS plantilla, NULL AS codigo,"
        " 'n' AS nombre, 1 AS precio, NULL AS precio_compra, 0 AS stock_minimo, attrs, 1 AS activo,"
        " 't' AS created_at, 't' AS updated_at, NULL AS created_by, NULL AS updated_by, NULL AS stock_actual FROM t";
    const domain::Item expected = domain::mapItem(db->select(sql).at(0));
    std::optional<domain::Item> got;
    db->forEachRow(sql, Json::array(), [&](const storage::Row& row) {
      got = record_rows::readItem(row, record_rows::ItemRow::kList);
    });
    // Stops the test here if no row was read, because the lines below dereference got.
    ASSERT_TRUE(got);
    // Compares the text answer with the parsed one, written without indentation, with non-ASCII
    // letters left as they are and invalid UTF-8 replaced instead of throwing. For example, the
    // parsed road writes {"a":1E5,"b":1.50} as {"a":100000.0,"b":1.5}, so copying that text
    // unchanged would fail.
    EXPECT_EQ(domain::jsonText(*got), domain::toJson(expected).dump(-1, ' ', false, Json::error_handler_t::replace));
    // The same record through toJson: attributes kept as text must still give the parsed value,
    // not just the right answer text.
    EXPECT_EQ(domain::toJson(*got).dump(), domain::toJson(expected).dump());
    EXPECT_EQ(got->attrs_ilegibles, expected.attrs_ilegibles);
  }
}

TEST(RecordRows, SaleRowMatchesTheMapper) {
  const std::vector<const char*> columns = {
      "id", "cliente_id", "sucursal_id", "rx", "lunas", "notas", "created_at", "rx_updated_at",
      "lunas_updated_at", "controla_cobro", "created_by", "created_by_nombre", "created_by_role",
      "cliente_nombre", "cliente_apellido", "cliente_telefono", "cliente_dni",
      "cliente_fecha_nacimiento", "cliente_notas", "cliente_activo", "cliente_created_at"};
  // readGafaHead gets nothing but the sale's row, so the mapper is given two empty arrays to make
  // the records comparable.
  auto json = [](const Json& r) { return domain::toJson(domain::mapGafaRow(r, Json::array(), Json::array())); };
  auto row = [](const storage::Row& r) { return domain::toJson(record_rows::readGafaHead(r)); };
  expectSameRecords(columns, json, row);
  // Index 3 is rx: one text with a number and a numeric text (eje "90") side by side, then one
  // that is not JSON.
  for (const char* rx : {"'{\"od\":{\"esfera\":-1.25,\"eje\":\"90\"},\"oi\":{\"adicion\":0.1}}'", "'roto'"}) {
    expectSameRecords(columns, json, row, 3, rx);
  }
  // Index 4 is lunas: a padded word, a price held as text, and an empty material.
  for (const char* lunas : {"'{\"tipo_foco\":\" progresivo \",\"precio\":\"150.50\"}'", "'{\"material\":\"\"}'"}) {
    expectSameRecords(columns, json, row, 4, lunas);
  }
  // Index 12 is created_by_role. kValues already brings 'dueno', so only the other two roles are
  // added.
  expectSameRecords(columns, json, row, 12, "'optometra'");
  expectSameRecords(columns, json, row, 12, "'vendedor'");
  // Only cliente_nombre is NULL here; the other cliente_ columns still take each value of kValues.
  expectSameRecords(columns, json, row, 13, "NULL");  // no patient columns
}

TEST(RecordRows, ShopRecordsMatchTheirMappers) {
  expectSameRecords(
      {"id", "nombre", "codigo", "plantilla", "activo", "created_at"},
      [](const Json& r) { return domain::toJson(domain::mapCategory(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readCategory(r)); });
  expectSameRecords(
      {"id", "nombre", "telefono", "notas", "activo", "created_at"},
      [](const Json& r) { return domain::toJson(domain::mapProveedor(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readProveedor(r)); });
  expectSameRecords(
      {"id", "nombre", "activo", "created_at"},
      [](const Json& r) { return domain::toJson(domain::mapMarca(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readMarca(r)); });
  // The same four names as the marca record above, but with created_at before activo.
  expectSameRecords(
      {"id", "nombre", "created_at", "activo"},
      [](const Json& r) { return domain::toJson(domain::mapSucursal(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readSucursal(r)); });
  expectSameRecords(
      {"id", "sucursal_id", "ticket", "notas", "status", "created_at", "updated_at", "gafa_id", "proveedor_id",
       "proveedor_nombre", "fecha_prometida", "costo", "cliente_nombre", "cliente_apellido", "cliente_telefono"},
      [](const Json& r) { return domain::toJson(domain::mapEncargo(r)); },
      [](const storage::Row& r) { return domain::toJson(record_rows::readEncargo(r)); });
}

TEST(RecordRows, StaffMatchesTheMapper) {
  const std::vector<const char*> columns = {"id", "nombre", "apellido", "dni", "telefono", "role",
                                            "activo", "eliminado", "user_id", "has_pin", "created_at"};
  auto json = [](const Json& r) { return domain::toJson(domain::mapStaff(r)); };
  auto row = [](const storage::Row& r) { return domain::toJson(record_rows::readStaff(r)); };
  expectSameRecords(columns, json, row);
  // Index 5 is role, given here while the other columns run through kValues.
  for (const char* role : {"'dueno'", "'optometra'", "'vendedor'", "'jefe'"}) {
    expectSameRecords(columns, json, row, 5, role);
  }
  // Index 9 is has_pin, tried as integer, real, text and NULL, since the flag must come out the
  // same from each kind.
  for (const char* has : {"1", "0", "1.0", "'1'", "NULL"}) expectSameRecords(columns, json, row, 9, has);
}

TEST(RecordRows, FeedEventMatchesTheMapper) {
  const std::vector<const char*> columns = {
      "id", "actor_id", "actor_nombre", "action", "entity_type", "entity_id", "at", "cobro_monto",
      "cobro_medio", "cobro_gafa_id", "cliente_id", "subject_nombre", "subject_codigo", "item_id"};
  auto json = [](const Json& r) { return domain::toJson(domain::mapAuditEvent(r)); };
  auto row = [](const storage::Row& r) { return domain::toJson(record_rows::readAuditEvent(r)); };
  expectSameRecords(columns, json, row);
  // The subject's ids fall back on the event's own entity for sales and items.
  for (const char* type : {"'gafa'", "'item'", "'cobro'"}) {
    expectSameRecords(columns, json, row, 4, type);
  }
  // Index 7 is cobro_monto. SQLite reads 9e999 and -9e999 as infinities, which JSON numbers cannot
  // express, so both roads must settle on the same answer for them.
  for (const char* monto : {"'12.50'", "' '", "'abc'", "9e999", "-9e999", "40"}) {
    expectSameRecords(columns, json, row, 7, monto);
  }
  // Index 2 is actor_nombre: extra spaces around and inside a name, then a name of spaces only.
  for (const char* name : {"'  Ana  Pérez '", "'   '"}) expectSameRecords(columns, json, row, 2, name);
}

}  // namespace
}  // namespace zelmora::services

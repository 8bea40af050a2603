/*
 * Runs the import against a test database, from the CSV text to the stored rows. The cases cover a
 * large file with known bad rows, an update that must keep values the file omits, refusals that
 * must write nothing, and the reading of amounts through the row errors. Most of them go through
 * both the preview and the import, so the counts of one can be checked against the effects of the
 * other.
 */
#include "services/catalog_import.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/catalog_marcas.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"

namespace zelmora::services {
namespace {

using testing::addItem;

class CatalogImportTest : public testing::LocalFixture {
 protected:
  void SetUp() override {
    addSucursal("Centro");
    // The brand exists before each test, so "OAKLEY" in a file has to match it by folded name and
    // take this spelling.
    createMarca(local, nobody(), Json("Oakley"));
  }
  // Returns a null Json when no item has the code, which is how a test shows that a row was left
  // out.
  Json itemByCode(const std::string& codigo) {
    const Json rows = db.select("SELECT * FROM items WHERE codigo = $1", Json::array({codigo}));
    return rows.empty() ? Json() : rows[0];
  }
};

// A supplier's file of 5,000 rows where every 250th row has no price, every 400th names
// a category that does not exist and every 1000th repeats an earlier code.
TEST_F(CatalogImportTest, FiveThousandRowsPreviewThenOneTransactionWithTheBadRowsLeftOut) {
  // Starts with a UTF-8 byte order mark and uses semicolons, CRLF and accented headers, so finding
  // the "Código" column depends on the decoding, the separator detection and the slug together.
  std::string csv =
      "\xEF\xBB\xBF"
      "Código;Descripción;Categoría;Marca;Precio de venta;Costo;Color\r\n";
  int bad = 0;
  for (int i = 1; i <= 5000; ++i) {
    std::string code = "P-" + std::to_string(i);
    std::string precio = std::to_string(100 + i % 50) + ",90";
    std::string categoria = i % 3 == 0 ? "MONTURA" : i % 3 == 1 ? "Lente de contacto" : "accesorio";
    // The three faults overlap, at 1000 and 2000 for instance, so bad counts rows and not faults:
    // 20 without price plus 12 without category, less the 2 that have both, gives 30. The repeated
    // codes all fall on rows without price.
    const bool noPrice = i % 250 == 0, noCategory = i % 400 == 0, repeated = i % 1000 == 0;
    if (noPrice) precio = "";
    if (noCategory) categoria = "Relojes";
    if (repeated) code = "P-1";
    bad += (noPrice || noCategory || repeated) ? 1 : 0;
    // Row 1 spells the new brand "Zeiss" and row 5 is the first to write "zeiss", so the
    // capitalised form must win.
    const std::string marca = i % 2 == 0 ? "OAKLEY" : (i % 5 == 0 ? "zeiss" : "Zeiss");
    // The purchase price cell is left blank on purpose: the column is there but holds no value, so
    // the import passes without the right to purchase prices.
    csv += code + ";Artículo " + std::to_string(i) + ";" + categoria + ";" + marca + ";" + precio +
           ";;Negro\r\n";
  }
  const int before = count("items");
  std::vector<std::pair<int, int>> progress;
  const Json preview =
      planCatalogImportJson(local, csv, false, [&](int d, int t) { progress.emplace_back(d, t); });
  EXPECT_EQ(count("items"), before);  // the preview writes nothing
  EXPECT_EQ(preview["total"], 5000);
  EXPECT_EQ(preview["conErrores"], bad);
  EXPECT_EQ(preview["nuevos"], 5000 - bad);
  // "OAKLEY" is absent because it folds to the brand created in SetUp.
  EXPECT_EQ(preview["marcasNuevas"], Json::array({"Zeiss"}));
  EXPECT_TRUE(preview["erroresArchivo"].empty());
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), std::make_pair(5000, 5000));
  EXPECT_EQ(preview["filas"][249]["fila"], 251);  // the header is row 1
  EXPECT_EQ(preview["filas"][249]["errores"], Json::array({"Falta el precio"}));
  EXPECT_EQ(preview["filas"][399]["errores"], Json::array({"La categoría «Relojes» no existe"}));
  // Errors are listed in the order plan checks the fields, price before code. The code was first
  // used by the first data row, which is row 2 of the file.
  EXPECT_EQ(preview["filas"][999]["errores"],
            Json::array({"Falta el precio", "Código «P-1» repetido: también en la fila 2"}));

  const Json done = importCatalogCsv(local, nobody(), csv);
  EXPECT_EQ(done["creados"], 5000 - bad);
  EXPECT_EQ(done["omitidos"], bad);
  EXPECT_EQ(count("items"), before + 5000 - bad);
  EXPECT_EQ(db.select("SELECT count(*) AS n FROM marcas WHERE lower(nombre) = 'zeiss'")[0]["n"], 1);

  // Row 6 is divisible by 3 and even, hence the frame category and OAKLEY; its price is 100 + 6
  // with ",90" after it.
  const Json frame = itemByCode("P-6");  // MONTURA matched by name, OAKLEY by folded name
  EXPECT_EQ(frame["category_id"], "cat-montura");
  EXPECT_EQ(frame["tipo"], "montura");
  EXPECT_EQ(frame["precio"], 106.9);
  EXPECT_TRUE(frame["precio_compra"].is_null());
  const Json attrs = Json::parse(frame["attrs"].get<std::string>());
  EXPECT_EQ(attrs["marca"], "Oakley");
  EXPECT_EQ(attrs["color"], "Negro");
  // The file has no column for the model, yet the stored attributes hold the key with empty text.
  EXPECT_EQ(attrs["modelo"], "");
  EXPECT_EQ(itemByCode("P-1")["category_id"], "cat-contacto");  // by the category's name
  // "zeiss" is the brand first spelled "Zeiss" in the file.
  EXPECT_EQ(Json::parse(itemByCode("P-5")["attrs"].get<std::string>())["marca"], "Zeiss");
  EXPECT_EQ(itemByCode("P-250"), Json());
}

TEST_F(CatalogImportTest, AKnownCodeUpdatesItsItemAndKeepsWhatTheFileDoesNotSay) {
  const std::string id = addItem(*this, "cat-montura", "Montura vieja", 100, "M-1");
  db.execute(
      "UPDATE items SET attrs = $2, stock_minimo = 4 WHERE id = $1",
      Json::array({id, Json({{"marca", "Oakley"}, {"modelo", "OX-1"}, {"color", "Azul"}}).dump()}));
  // The price is quoted because it contains the separator of this file. There is no column for the
  // brand, the model or the minimum, so those must survive the update.
  const std::string csv =
      "codigo,nombre,categoria,precio,color\nM-1,Montura nueva,Montura,\"1,250.50\",Rojo\n";
  const Json preview = previewCatalogImport(local, nobody(), csv);
  EXPECT_EQ(preview["actualizados"], 1);
  EXPECT_EQ(preview["filas"][0]["estado"], "actualiza");
  importCatalogCsv(local, nobody(), csv);
  const Json item = row("items", id);
  EXPECT_EQ(item["nombre"], "Montura nueva");
  EXPECT_EQ(item["precio"], 1250.5);
  EXPECT_EQ(item["stock_minimo"], 4);
  const Json attrs = Json::parse(item["attrs"].get<std::string>());
  EXPECT_EQ(attrs["color"], "Rojo");
  EXPECT_EQ(attrs["modelo"], "OX-1");
  EXPECT_EQ(attrs["marca"], "Oakley");
}

TEST_F(CatalogImportTest, FileErrorsPurchasePricesAndRightsRefuseTheWholeImport) {
  const std::pair<std::string, std::string> files[] = {
      {"", kArchivoVacio},
      {"codigo;nombre;precio\nA;Uno;10\n", "Falta la columna «Categoría»"},
      {"nombre;categoria;precio\n;Montura;abc\n", kSinFilasValidas},
  };
  for (const auto& [csv, message] : files) {
    try {
      importCatalogCsv(local, nobody(), csv);
      ADD_FAILURE() << csv;
    } catch (const domain::ServiceError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  const std::string withCost = "nombre;categoria;precio;costo\nUno;Funda;10;4\n";
  // The preview reports the missing right as its only file error, whereas the import below throws.
  EXPECT_EQ(previewCatalogImport(local, nobody(), withCost)["erroresArchivo"].size(), 1u);
  try {
    importCatalogCsv(local, nobody(), withCost);
    ADD_FAILURE();
  } catch (const domain::ApiError& e) {
    EXPECT_EQ(e.status(), 403);
  }
  const std::string optometra = addStaff("optometra");
  EXPECT_THROW(
      previewCatalogImport(local, as(optometra), "nombre;categoria;precio\nUno;Funda;10\n"),
      domain::ApiError);
  // Holds for all the attempts above at once: none of them left an item behind.
  EXPECT_EQ(count("items"), 0);
}

TEST(CsvAmounts, RowErrorsNameTheValueAndTheRow) {
  testing::LocalHarness h;
  h.addSucursal("Centro");
  // The separator is a semicolon, so "1.234,5" stays in one cell. Purchase prices are allowed here
  // to keep that refusal out of the way.
  const Json p = planCatalogImportJson(h.local,
                                       "nombre;categoria;precio;minimo;bc\n"
                                       "A;Montura;S/ 12.5;2;\n"
                                       "B;Montura;-3;x;\n"
                                       "C;Lente de contacto;10;1.5;ocho\n"
                                       "D;Montura;1.234,5;;\n",
                                       true);
  EXPECT_EQ(p["filas"][0]["estado"], "nuevo");
  EXPECT_EQ(p["filas"][0]["precio"], 12.5);
  // "-3" does read as a number and is refused for its sign, while "x" can't be read at all. Both
  // faults of the row are reported.
  EXPECT_EQ(p["filas"][1]["errores"],
            Json::array({"Precio inválido: «-3»", "Mínimo inválido: «x»"}));
  // "ocho" is an error only because the contact lens template holds a number for this attribute;
  // the error uses its label, "BC", and not the header's "bc".
  EXPECT_EQ(p["filas"][2]["errores"],
            Json::array({"Mínimo inválido: «1.5»", "BC inválido: «ocho»"}));
  EXPECT_EQ(p["filas"][3]["precio"], 1234.5);
}

}  // namespace
}  // namespace zelmora::services

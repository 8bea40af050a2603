// Categories, suppliers and brands on a real shop database (five default categories
// seeded by the migrations).
#include "services/catalog_categories.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/catalog_marcas.h"
#include "services/catalog_proveedores.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;

using domain::ApiError;
using domain::ServiceError;
using testing::LocalFixture;

// Gives the text of the exception, so a test can compare the exact message. When nothing is
// thrown, the placeholder differs from the expected messages and the comparison fails visibly.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

class CategoriesTest : public LocalFixture {};

TEST_F(CategoriesTest, CodesComeFromTheNameAndAreMadeUnique) {
  // The name is stored trimmed but with its accent and brackets; the code drops them and joins the
  // words with single underscores.
  const Json created = toJson(createCategory(local, nobody(), "  Líquido (500 ml) ", "generico"));
  EXPECT_EQ(created["nombre"], "Líquido (500 ml)");
  EXPECT_EQ(created["codigo"], "liquido_500_ml");
  EXPECT_EQ(created["plantilla"], "generico");
  EXPECT_EQ(created["activo"], 1);

  // "funda" is taken by the default category: a time suffix of four base-36 characters.
  const std::string funda = toJson(createCategory(local, nobody(), "Funda"))["codigo"];
  // Six characters of "funda_" plus four of suffix make ten.
  EXPECT_EQ(funda.size(), std::string("funda_").size() + 4);
  EXPECT_EQ(funda.rfind("funda_", 0), 0u);
  // A code that merely begins with a taken one is free.
  EXPECT_EQ(toJson(createCategory(local, nobody(), "Fundas"))["codigo"], "fundas");
  // The same name again within the same millisecond still gets a code of its own.
  const std::string again = toJson(createCategory(local, nobody(), "Funda"))["codigo"];
  EXPECT_NE(again, funda);
  EXPECT_EQ(toJson(createCategory(local, nobody(), "Sin plantilla"))["plantilla"], "generico");
}

TEST_F(CategoriesTest, DefaultCategoryKeepsItsPlantillaButCanBeRenamed) {
  // The plantilla sent is the one the category already has, so it passes. The code stays "montura"
  // although the name is now "Armazón".
  const Json renamed = toJson(updateCategory(local, nobody(), "cat-montura", {{"nombre", " Armazón "}, {"plantilla", "montura"}}));
  EXPECT_EQ(renamed["nombre"], "Armazón");
  EXPECT_EQ(renamed["codigo"], "montura");

  EXPECT_EQ(messageOf([&] { updateCategory(local, nobody(), "cat-montura", {{"nombre", "X"}, {"plantilla", "generico"}}); }),
            "No se puede cambiar la plantilla de una categoría predeterminada");
  // The refused patch also carried the name "X"; finding the earlier name shows that the patch was
  // not applied in part.
  EXPECT_EQ(getCategory(local, nobody(), "cat-montura").value().nombre, "Armazón");  // nothing stored

  const std::string id = toJson(createCategory(local, nobody(), "Estuches"))["id"];
  // A category that is not a default one may change its plantilla, and a name of blanks keeps the
  // old name.
  const Json changed = toJson(updateCategory(local, nobody(), id, {{"nombre", "  "}, {"plantilla", "contacto"}}));
  EXPECT_EQ(changed["nombre"], "Estuches");
  EXPECT_EQ(changed["plantilla"], "contacto");
  EXPECT_EQ(messageOf([&] { updateCategory(local, nobody(), "nope", {{"nombre", "x"}}); }), "Categoría no encontrada");
}

TEST_F(CategoriesTest, DeleteChecksInOrder) {
  addSucursal("Centro");
  const std::string id = toJson(createCategory(local, nobody(), "Cordones"))["id"];
  const std::string a = testing::addItem(*this, id, "Cordón A", 5);
  testing::addItem(*this, id, "Cordón B", 5);
  const std::string c = testing::addItem(*this, id, "Cordón C", 5);
  // Leaves two active items of three, which is the number the refusal below must give.
  db.execute("UPDATE items SET activo = 0 WHERE id = $1", Json::array({c}));

  EXPECT_EQ(messageOf([&] { deleteCategory(local, nobody(), "nope"); }), "Categoría no encontrada");
  EXPECT_EQ(messageOf([&] { deleteCategory(local, nobody(), "cat-funda"); }),
            "No se puede eliminar una categoría predeterminada");
  EXPECT_EQ(messageOf([&] { deleteCategory(local, nobody(), id); }),
            "Hay 2 artículos en esta categoría. Cámbialos a otra categoría primero.");
  // With one active item left, the message switches to its singular wording.
  db.execute("UPDATE items SET activo = 0 WHERE id = $1", Json::array({a}));
  EXPECT_EQ(messageOf([&] { deleteCategory(local, nobody(), id); }),
            "Hay 1 artículo en esta categoría. Cámbialo a otra categoría primero.");
  // The items still carry the category's id, but none is active, so the deletion goes through.
  db.execute("UPDATE items SET activo = 0 WHERE category_id = $1", Json::array({id}));
  EXPECT_TRUE(deleteCategory(local, nobody(), id).is_null());
  // getCategory also finds inactive rows, which shows that the row was kept and only switched off.
  EXPECT_EQ(getCategory(local, nobody(), id).value().activo, 0);
  EXPECT_EQ(messageOf([&] { deleteCategory(local, nobody(), id); }), "Categoría no encontrada");

  // The last active category stays, even when it is not a default one.
  db.execute("UPDATE categories SET activo = 0");
  db.execute("UPDATE categories SET activo = 1 WHERE id = $1", Json::array({id}));
  db.execute("UPDATE categories SET codigo = 'cordones_unica' WHERE id = $1", Json::array({id}));
  EXPECT_EQ(messageOf([&] { deleteCategory(local, nobody(), id); }), "Debe quedar al menos una categoría");
}

TEST_F(CategoriesTest, ListsAreActiveOnlyByName) {
  // The five seeded categories; checking the first and last names is enough to see that they come
  // sorted by name.
  const std::vector<domain::Category> list = listCategories(local, nobody());
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].nombre, "Accesorio");
  EXPECT_EQ(list[4].nombre, "Montura");
}

TEST_F(CategoriesTest, WritesNeedCatalogoWrite) {
  // The calls below pass nobody(), so it is the staff member chosen here whose rights are checked.
  chooseCurrentStaff(addStaff("optometra"));
  const int before = count("categories");
  EXPECT_THAT([&] { createCategory(local, nobody(), "Nueva"); }, RaisesApiError(403));
  EXPECT_THROW(createProveedor(local, nobody(), "P"), ApiError);
  EXPECT_THROW(createMarca(local, nobody(), "M"), ApiError);
  // The refused creation must leave the number of rows as it was.
  EXPECT_EQ(count("categories"), before);
  EXPECT_EQ(listCategories(local, nobody()).size(), 5u);  // reads are open
}

class ProveedoresTest : public LocalFixture {};

TEST_F(ProveedoresTest, PhonesAreDigitsAndKeysOfThePatchDecide) {
  // Brackets, spaces and the hyphen are dropped from the phone and its leading zero is kept, so it
  // is handled as text. Notes of blanks are stored as null.
  const Json p = toJson(createProveedor(local, nobody(), " Lentes Perú ", "(01) 234-5678", "  "));
  EXPECT_EQ(p["nombre"], "Lentes Perú");
  EXPECT_EQ(p["telefono"], "012345678");
  EXPECT_TRUE(p["notas"].is_null());
  const std::string id = p["id"];

  // Two digits are too few for a phone, and the refusal stores no supplier: the count stays at the
  // one made above.
  EXPECT_EQ(messageOf([&] { createProveedor(local, nobody(), "X", "12"); }), "Teléfono inválido");
  EXPECT_EQ(count("proveedores"), 1);

  // A key missing from the patch keeps its value, here the phone.
  Json u = toJson(updateProveedor(local, nobody(), id, {{"notas", " paga a 30 días "}}));
  EXPECT_EQ(u["telefono"], "012345678");
  EXPECT_EQ(u["notas"], "paga a 30 días");
  // A key that is present but empty acts by field: an empty name keeps the old one, while an empty
  // phone clears it to null.
  u = toJson(updateProveedor(local, nobody(), id, {{"nombre", ""}, {"telefono", ""}, {"notas", "x"}}));
  EXPECT_EQ(u["nombre"], "Lentes Perú");
  EXPECT_TRUE(u["telefono"].is_null());
  // Text without digits is refused and not taken as a wish to clear the phone.
  EXPECT_EQ(messageOf([&] { updateProveedor(local, nobody(), id, {{"telefono", "abc"}}); }), "Teléfono inválido");

  EXPECT_TRUE(deleteProveedor(local, nobody(), id).is_null());
  EXPECT_EQ(listProveedores(local, nobody()).size(), 0u);
  EXPECT_EQ(messageOf([&] { deleteProveedor(local, nobody(), id); }), "Proveedor no encontrado");
  EXPECT_EQ(messageOf([&] { updateProveedor(local, nobody(), id, {{"nombre", "y"}}); }), "Proveedor no encontrado");
}

class MarcasTest : public LocalFixture {
 protected:
  // Writes `attrs` straight into the row, so the brand's spelling is exactly the one given,
  // whether or not such a brand exists. `modelo` is there to show that a rename leaves the other
  // attributes alone.
  std::string itemWithMarca(const std::string& marca, const std::string& nombre) {
    const std::string id = testing::addItem(*this, "cat-montura", nombre, 100);
    db.execute("UPDATE items SET attrs = $2 WHERE id = $1",
               Json::array({id, Json({{"marca", marca}, {"modelo", nombre}}).dump()}));
    return id;
  }
  // The column holds the attributes as JSON text, so they are parsed before being compared.
  Json attrsOf(const std::string& id) { return Json::parse(row("items", id)["attrs"].get<std::string>()); }
};

TEST_F(MarcasTest, NamesAreUniqueIgnoringAsciiCase) {
  createMarca(local, nobody(), " Rayo ");
  EXPECT_EQ(messageOf([&] { createMarca(local, nobody(), "RAYO"); }), "Ya existe una marca con ese nombre");
  // lower() folds A-Z only: accented capitals are different names.
  createMarca(local, nobody(), "Élite");
  createMarca(local, nobody(), "élite");
  const std::string oakId = toJson(createMarca(local, nobody(), "Oak"))["id"];
  // The uniqueness rule holds for renaming as well as for creating.
  EXPECT_EQ(messageOf([&] { updateMarca(local, nobody(), oakId, {{"nombre", "rayo"}}); }),
            "Ya existe una marca con ese nombre");
  deleteMarca(local, nobody(), oakId);
  createMarca(local, nobody(), "OAK");  // a deleted brand does not hold its name
  // Rayo, Élite, élite and OAK; the deleted Oak is not listed.
  EXPECT_EQ(listMarcas(local, nobody()).size(), 4u);
  EXPECT_EQ(messageOf([&] { deleteMarca(local, nobody(), oakId); }), "Marca no encontrada");
}

TEST_F(MarcasTest, RenameRewritesItemsWithExactlyTheOldName) {
  addSucursal("Centro");
  const std::string id = toJson(createMarca(local, nobody(), "rayo"))["id"];
  const std::string a = itemWithMarca("rayo", "A");
  // Already spelled like the new name but not like the old one, so the rename must pass it by.
  const std::string b = itemWithMarca("Rayo", "B");
  const std::string c = itemWithMarca("rayo", "C");
  db.execute("UPDATE items SET activo = 0 WHERE id = $1", Json::array({c}));
  // Without this step a rewritten item could get the same `updated_at` it had before, and the last
  // check could not tell a touched item from an untouched one.
  clock.advance(60000);

  // The new name differs from the old one only in case; a brand does not clash with itself.
  const Json m = toJson(updateMarca(local, nobody(), id, {{"nombre", "Rayo"}}));
  EXPECT_EQ(m["nombre"], "Rayo");
  EXPECT_EQ(attrsOf(a)["marca"], "Rayo");
  EXPECT_EQ(attrsOf(a)["modelo"], "A");
  EXPECT_EQ(attrsOf(c)["marca"], "Rayo");  // inactive items too
  EXPECT_NE(row("items", a)["updated_at"], row("items", b)["updated_at"]);  // b was not touched
}

TEST_F(MarcasTest, RenameIsAppliedWholeOrNotAtAll) {
  const std::string id = toJson(createMarca(local, nobody(), "Rayo"))["id"];
  const std::string a = itemWithMarca("Rayo", "A");
  // Makes each later update of `attrs` fail, so the rename breaks at the items. It has to come
  // after itemWithMarca, which updates `attrs` itself.
  db.execute(
      "CREATE TEMP TRIGGER fail_items BEFORE UPDATE OF attrs ON items "
      "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END");
  EXPECT_ANY_THROW(updateMarca(local, nobody(), id, {{"nombre", "Relámpago"}}));
  db.execute("DROP TRIGGER fail_items");
  // The brand's own row must be back to the old name too, which needs both updates to share one
  // transaction.
  EXPECT_EQ(listMarcas(local, nobody())[0].nombre, "Rayo");
  EXPECT_EQ(attrsOf(a)["marca"], "Rayo");
}

}  // namespace
}  // namespace zelmora::services

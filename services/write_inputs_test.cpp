// The readers of the write operations' typed inputs, one table each: what every field
// becomes when the page leaves it out, sends null, sends a value, or sends the wrong
// kind. Reading must never throw (the guard runs after it); a refusal is kept and
// raised, as the same error kind and message, only when the operation asks for it.
// The operations themselves (order of checks, messages, writes) are covered by each
// service's tests on a real shop file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "domain/errors.h"
#include "services/catalog_categories.h"
#include "services/catalog_items.h"
#include "services/catalog_marcas.h"
#include "services/catalog_proveedores.h"
#include "services/clientes.h"
#include "services/cobros.h"
#include "services/encargos.h"
#include "services/gafas.h"
#include "services/input_fields.h"
#include "services/inventario.h"
#include "services/movements.h"
#include "services/settings.h"
#include "services/staff.h"
#include "services/sucursales.h"

namespace zelmora::services {
namespace {

// A field as the table writes it: "absent", "null", the value, or "<kind> <message>"
// for a kept refusal (kind "campo" for a field validator, "400"/"403" for ApiError,
// "servicio" for a plain refusal of the service).
template <typename T>
Json show(const T& value);
// These overloads are declared ahead of their bodies because they call one another on nested
// types. A call inside a template finds, at instantiation, only what was declared before the
// template or lies in a namespace tied to the argument. Without these lines, an optional holding a
// domain::Rx would not reach the Rx overload defined further down.
template <typename T>
Json show(const std::optional<T>& value);
template <typename T>
Json show(const Checked<T>& checked);
template <typename T>
Json show(const Patch<T>& patch);
Json show(const domain::Rx& rx);
Json show(const domain::Lunas& lunas);
Json show(const CountEntry& entry);
template <typename T>
Json show(const std::vector<T>& values);

// The fallback for plain texts, numbers, flags and ready JSON. The overloads for optional,
// Checked, Patch and vector are more specialised, so overload resolution prefers them and this
// body sees only what is left after unwrapping.
template <typename T>
Json show(const T& value) {
  return Json(value);
}
// An empty optional becomes the text "absent"; a filled one goes through show again, so a nested
// type is unwrapped one layer per call.
template <typename T>
Json show(const std::optional<T>& value) {
  return value ? show(*value) : Json("absent");
}
// Asking for the value is what raises a kept refusal, so get() sits inside the try. Handlers are
// tried in order: ServiceError stands last so that a more specific kind derived from it would
// still get its own prefix. An exception of another kind leaves this function and fails the row in
// expectReads.
template <typename T>
Json show(const Checked<T>& checked) {
  try {
    return show(checked.get());
  } catch (const domain::ApiError& e) {
    return std::to_string(e.status()) + " " + e.what();
  } catch (const domain::InvalidFieldError& e) {
    return std::string("campo ") + e.what();
  } catch (const domain::ServiceError& e) {
    return std::string("servicio ") + e.what();
  }
}
// The three states are tested before value() is read, so value() is asked for only when the patch
// really carries one. That value may itself be a Checked or an optional, which the next show call
// unwraps.
template <typename T>
Json show(const Patch<T>& patch) {
  if (patch.absent()) return "absent";
  if (patch.isNull()) return "null";
  return show(patch.value());
}
Json show(const domain::Rx& rx) { return domain::toJson(rx); }
Json show(const domain::Lunas& lunas) { return domain::toJson(lunas); }
// A count line is shown as a pair of id and quantity, so the tables can write {"a", 5} instead of
// an object with named keys.
Json show(const CountEntry& entry) { return Json::array({entry.itemId, entry.counted}); }
template <typename T>
Json show(const std::vector<T>& values) {
  // Starting from an explicit array makes an empty list show as [] and not as null, which the rows
  // for an empty count depend on.
  Json out = Json::array();
  for (const T& v : values) out.push_back(show(v));
  return out;
}
// A present optional of an optional (a checked value that may be none).
template <typename T>
Json showNone(const Checked<std::optional<T>>& checked) {
  // show() gives "absent" for an empty inner optional, the same word it uses for a field that was
  // left out. Renaming it to "none" lets a table say that the field was read and holds no value. A
  // refusal text passes through unchanged.
  const Json shown = show(checked);
  return shown == "absent" ? Json("none") : shown;
}

// One row of a table. The input is either the object the page sends or, for operations with
// positional arguments, an array of those arguments; the text in what is printed when the row
// fails.
struct Case {
  const char* what;
  Json input;
  Json expected;  // only the fields named here are compared
};

// Runs each input through read, which calls the reader and shows its fields as one JSON object,
// then compares the fields the row names. The function returns void because ASSERT_NO_THROW leaves
// it with a bare return: a throwing row ends its own table, while a later table in the same test
// still runs.
void expectReads(const std::vector<Case>& cases, const std::function<Json(const Json&)>& read) {
  for (const Case& c : cases) {
    Json fields;
    // The guarded statement covers both reading and showing. Kept refusals have already become
    // text in show(), so an exception arriving here means the reader threw by itself or a field
    // raised an unexpected kind.
    ASSERT_NO_THROW(fields = read(c.input)) << c.what;
    for (const auto& [key, want] : c.expected.items()) {
      // at() throws for a key that read did not produce, so a misspelt field name in a table fails
      // instead of passing unnoticed. JSON numbers compare by value, so 7 equals 7.0, but a flag
      // does not equal a number: expecting 0 and expecting false are different demands.
      EXPECT_EQ(fields.at(key), want) << c.what << ": " << key;
    }
  }
}

// Null means two things here. For precio and nombre it reads like a missing field, so the stored
// value stays; for codigo and precio_compra it is an order to clear. A wrong kind also differs by
// field: codigo 5 turns into a clear, nombre 3 is ignored, and the numbers and attrs keep a
// refusal.
TEST(WriteInputs, ItemPatchKeepsAbsentNullAndValueApart) {
  expectReads(
      {
          {"nothing", Json::object(),
           {{"precio", "absent"}, {"codigo", "absent"}, {"precio_compra", "absent"}, {"activo", "absent"}}},
          {"null keeps, except code and purchase price",
           {{"precio", nullptr}, {"nombre", nullptr}, {"codigo", nullptr}, {"precio_compra", nullptr}},
           {{"precio", "absent"}, {"nombre", "absent"}, {"codigo", "null"}, {"precio_compra", "null"}}},
          {"values", {{"precio", "12.5"}, {"codigo", "A1"}, {"precio_compra", 7}, {"activo", false}},
           {{"precio", 12.5}, {"codigo", "A1"}, {"precio_compra", 7.0}, {"activo", 0}}},
          {"a blank purchase price clears it", {{"precio_compra", "  "}}, {{"precio_compra", "null"}}},
          {"wrong kinds",
           {{"precio", "abc"}, {"stock_minimo", Json::array()}, {"attrs", "x"}, {"codigo", 5},
            {"nombre", 3}, {"precio_compra", "barato"}},
           {{"precio", "campo Precio inválido"}, {"stock_minimo", "campo Mínimo inválido"},
            {"attrs", "campo Atributos inválidos"}, {"codigo", "null"}, {"nombre", "absent"},
            {"precio_compra", "campo Precio de compra inválido"}}},
          {"not an object", "texto", {{"precio", "absent"}, {"codigo", "absent"}}},
      },
      [](const Json& in) {
        // The keys on the left are the table's own names, matched against each row's expected
        // object. Every field goes through show, so a refusal in one does not hide what the others
        // read.
        const ItemPatch p = itemPatchFromJson(in);
        return Json{{"precio", show(p.precio)},           {"stock_minimo", show(p.stockMinimo)},
                    {"attrs", show(p.attrs)},             {"codigo", show(p.codigo)},
                    {"nombre", show(p.nombre)},           {"activo", show(p.activo)},
                    {"precio_compra", show(p.precioCompra)}};
      });
}

// A new item has no stored value to keep, so a missing field takes a default: price and minimum 0,
// empty attrs, active 1. Numbers are read loosely, which is why a price of true gives 1.0 while a
// minimum of "x" is refused.
TEST(WriteInputs, NewItemReadsMissingAsTheDefaults) {
  expectReads(
      {
          {"nothing", Json::object(),
           {{"precio", 0.0}, {"stock_minimo", 0.0}, {"attrs", Json::object()}, {"activo", 1},
            {"precio_compra_given", false}, {"precio_compra", "none"}}},
          {"nulls", {{"precio", nullptr}, {"precio_compra", nullptr}, {"activo", nullptr}},
           {{"precio", 0.0}, {"precio_compra_given", false}, {"activo", 1}}},
          {"a blank purchase price is given but stores none", {{"precio_compra", ""}},
           {{"precio_compra_given", true}, {"precio_compra", "none"}}},
          {"wrong kinds", {{"precio", true}, {"stock_minimo", "x"}, {"precio_compra", Json::object()}},
           {{"precio", 1.0}, {"stock_minimo", "campo Mínimo inválido"},
            {"precio_compra", "campo Precio de compra inválido"}}},
      },
      [](const Json& in) {
        // precioCompraGiven is needed because a purchase price that was not sent and one sent
        // blank both end as none. Missing and null leave it false; the text "" sets it to true.
        // This differs from the item patch, where null clears the price.
        const ItemInput i = itemInputFromJson(in);
        return Json{{"precio", show(i.precio)},
                    {"stock_minimo", show(i.stockMinimo)},
                    {"attrs", show(i.attrs)},
                    {"activo", i.activo},
                    {"precio_compra_given", i.precioCompraGiven},
                    {"precio_compra", showNone(i.precioCompra)}};
      });
}

// In a category patch the name is a plain trimmed text, empty when missing, while plantilla can be
// absent. Null counts as absent for plantilla, but a value outside the known ones, or one that is
// not text, is a kept refusal.
TEST(WriteInputs, CatalogPatchesOfCategoriesBrandsAndSuppliers) {
  expectReads(
      {
          {"nothing", Json::object(), {{"nombre", ""}, {"plantilla", "absent"}}},
          {"null plantilla keeps it", {{"plantilla", nullptr}, {"nombre", "  Sol  "}},
           {{"nombre", "Sol"}, {"plantilla", "absent"}}},
          {"unknown plantilla", {{"plantilla", "zapato"}}, {{"plantilla", "campo Plantilla inválida"}}},
          {"plantilla not text", {{"plantilla", 3}}, {{"plantilla", "campo Plantilla inválida"}}},
      },
      [](const Json& in) {
        const CategoryPatch p = categoryPatchFromJson(in);
        return Json{{"nombre", p.nombre}, {"plantilla", show(p.plantilla)}};
      });
  // A brand name that is not text reads as blank and not as a refusal, so the number 7 gives the
  // same result as an empty name.
  EXPECT_EQ(marcaPatchFromJson({{"nombre", 7}}).nombre, "");
  EXPECT_EQ(marcaPatchFromJson({{"nombre", " Rayo "}}).nombre, "Rayo");
  // Both supplier fields can be cleared by null, and blank notes clear as well. They part on wrong
  // kinds: the number 12 as a phone is refused, but as notes it reads as null, which clears them.
  // An accepted phone keeps only its digits, so "(01) 234-5678" becomes "012345678".
  expectReads(
      {
          {"nothing", Json::object(), {{"telefono", "absent"}, {"notas", "absent"}}},
          {"null and blanks clear", {{"telefono", nullptr}, {"notas", "   "}},
           {{"telefono", "null"}, {"notas", "null"}}},
          {"values", {{"telefono", "(01) 234-5678"}, {"notas", " x "}},
           {{"telefono", "012345678"}, {"notas", "x"}}},
          {"wrong kinds", {{"telefono", 12}, {"notas", 12}},
           {{"telefono", "campo Teléfono inválido"}, {"notas", "null"}}},
      },
      [](const Json& in) {
        const ProveedorPatch p = proveedorPatchFromJson(in);
        return Json{{"telefono", show(p.telefono)}, {"notas", show(p.notas)}};
      });
}

// Names have no null state: null and wrong kinds both give a present empty text, which is not the
// same as absent. The document is put in capitals, ab12345 to AB12345, and the date is checked
// against the calendar, so 30 February is refused although its shape is right.
TEST(WriteInputs, ClientePatchNullClearsOptionalFieldsAndEmptiesNames) {
  expectReads(
      {
          {"nothing", Json::object(),
           {{"nombre", "absent"}, {"telefono", "absent"}, {"dni", "absent"}, {"fecha", "absent"},
            {"notas", "absent"}}},
          {"nulls", {{"nombre", nullptr}, {"telefono", nullptr}, {"dni", nullptr}, {"notas", nullptr}},
           {{"nombre", ""}, {"telefono", "null"}, {"dni", "null"}, {"notas", "null"}}},
          {"values", {{"apellido", " Rojas "}, {"dni", "ab12345"}, {"fechaNacimiento", "1990-02-28"}},
           {{"apellido", "Rojas"}, {"dni", "AB12345"}, {"fecha", "1990-02-28"}}},
          {"wrong kinds", {{"nombre", 5}, {"dni", true}, {"fechaNacimiento", "1990-02-30"}},
           {{"nombre", ""}, {"dni", "campo DNI o carnet de extranjería inválido"},
            {"fecha", "campo Fecha inválida"}}},
      },
      [](const Json& in) {
        const ClientePatch p = clientePatchFromJson(in);
        return Json{{"nombre", show(p.nombre)}, {"apellido", show(p.apellido)},
                    {"telefono", show(p.telefono)}, {"dni", show(p.dni)},
                    {"fecha", show(p.fechaNacimiento)}, {"notas", show(p.notas)}};
      });
}

// A null lunas is a present value equal to emptyLunas(), so the field counts as sent; only a
// missing key shows as absent. Refusals come from deep inside the objects and name the part at
// fault, such as the sphere of one eye.
TEST(WriteInputs, SalePatchAndPayment) {
  expectReads(
      {
          {"nothing", Json::object(), {{"rx", "absent"}, {"lunas", "absent"}}},
          {"null is the empty value, and counts as given", {{"lunas", nullptr}},
           {{"rx", "absent"}, {"lunas", domain::toJson(domain::emptyLunas())}}},
          {"wrong kinds", {{"rx", {{"od", {{"esfera", "x"}}}}}, {"lunas", {{"precio", -1}}}},
           {{"rx", "campo Esfera OD inválido"}, {"lunas", "campo Precio de lunas inválido"}}},
      },
      [](const Json& in) {
        const GafaPatch p = gafaPatchFromJson(in);
        return Json{{"rx", show(p.rx)}, {"lunas", show(p.lunas)}};
      });
  // The payment method is required, so a missing one and an input that is not an object give the
  // same refusal.
  expectReads(
      {
          {"nothing", Json::object(), {{"medio", "campo Medio de cobro inválido"}, {"monto", nullptr}}},
          {"not an object", Json::array({1, 2}), {{"medio", "campo Medio de cobro inválido"}}},
          {"values", {{"medio", "yape"}, {"monto", "40"}}, {{"medio", "yape"}, {"monto", "40"}}},
      },
      [](const Json& in) {
        const NewCobroInput c = newCobroInputFromJson(in);
        // monto is passed on as raw JSON: the text "40" stays text and a missing amount stays
        // null. Reading puts no check on it, so code that uses it has to convert and check the
        // amount itself.
        return Json{{"medio", show(c.medio)}, {"monto", c.monto}};
      });
}

// Role and PIN are refusals with a status, 400 and 403, while document and phone are field
// refusals, and the prefix written by show() keeps the two apart. A PIN must arrive as text: the
// number 1234 is refused although it has four digits, and "0420" keeps its leading zero.
TEST(WriteInputs, StaffRefusalsKeepTheirStatus) {
  expectReads(
      {
          {"nothing", Json::object(),
           {{"role", "400 Rol inválido"}, {"pin", "403 PIN de 4 dígitos"}, {"nombre", ""},
            {"dni", "none"}}},
          {"the owner's role is not for a new member", {{"role", "dueno"}, {"pin", 1234}},
           {{"role", "400 Rol inválido"}, {"pin", "403 PIN de 4 dígitos"}}},
          {"values", {{"role", "optometra"}, {"pin", "0420"}, {"nombre", " Vera "}, {"telefono", "987654321"}},
           {{"role", "optometra"}, {"pin", "0420"}, {"nombre", "Vera"}, {"telefono", "987654321"}}},
          {"wrong kinds", {{"dni", "12"}, {"telefono", Json::object()}},
           {{"dni", "campo DNI o carnet de extranjería inválido"}, {"telefono", "campo Teléfono inválido"}}},
      },
      [](const Json& in) {
        // The name is a plain text with no refusal to unwrap, so it is placed directly. Document
        // and phone are checked values that may hold nothing, hence showNone.
        const StaffInput s = staffInputFromJson(in);
        return Json{{"role", show(s.role)},     {"pin", show(s.pin)},        {"nombre", s.nombre},
                    {"dni", showNone(s.dni)}, {"telefono", showNone(s.telefono)}};
      });
  // A staff patch is looser than a new member's input: null or a missing key leaves the role and
  // PIN alone, and a role that is not text reads as an empty role instead of a 400. Only a PIN
  // that is sent and not empty is checked. Null does clear the document and the phone.
  expectReads(
      {
          {"nothing", Json::object(),
           {{"nombre", "absent"}, {"dni", "absent"}, {"role", "absent"}, {"activo", "absent"}, {"pin", "absent"}}},
          {"null keeps, except document and phone",
           {{"nombre", nullptr}, {"role", nullptr}, {"activo", nullptr}, {"pin", nullptr}, {"dni", nullptr},
            {"telefono", nullptr}},
           {{"nombre", "absent"}, {"role", "absent"}, {"activo", "absent"}, {"pin", "absent"},
            {"dni", "null"}, {"telefono", "null"}}},
          {"an empty PIN keeps the stored one", {{"pin", ""}}, {{"pin", "absent"}}},
          // Any text but "" switches a member on, as every switch of the shop reads it.
          {"wrong kinds", {{"role", 1}, {"pin", "12a4"}, {"activo", "0"}, {"nombre", 9}},
           {{"role", ""}, {"pin", "403 PIN de 4 dígitos"}, {"activo", true}, {"nombre", ""}}},
      },
      [](const Json& in) {
        const StaffPatch p = staffPatchFromJson(in);
        return Json{{"nombre", show(p.nombre)}, {"dni", show(p.dni)},       {"telefono", show(p.telefono)},
                    {"role", show(p.role)},     {"activo", show(p.activo)}, {"pin", show(p.pin)}};
      });
}

// Positional arguments are read as the page sends them: a missing position is null.
Json arg(const Json& args, std::size_t i) { return i < args.size() ? args[i] : Json(); }

// A phone keeps its country digits and loses the signs, so "+51 (987) 654-321" becomes
// "51987654321". Notes are a plain optional: blank or not text simply means absent, whereas a
// phone or document of the wrong kind is refused.
TEST(WriteInputs, NewClienteReadsItsSixArguments) {
  expectReads(
      {
          {"nothing", Json::array(),
           {{"nombre", ""}, {"apellido", ""}, {"telefono", "none"}, {"dni", "none"}, {"fecha", "none"},
            {"notas", "absent"}}},
          {"values",
           {" Rosa ", " Huamán Ccori ", "+51 (987) 654-321", " control ", "ab12345", "1990-02-28"},
           {{"nombre", "Rosa"}, {"apellido", "Huamán Ccori"}, {"telefono", "51987654321"},
            {"dni", "AB12345"}, {"fecha", "1990-02-28"}, {"notas", "control"}}},
          {"blanks are none", {"Ana", "Rojas", "  ", "   ", "", " "},
           {{"telefono", "none"}, {"dni", "none"}, {"fecha", "none"}, {"notas", "absent"}}},
          {"wrong kinds", {5, true, 12, 3, true, "1990-02-30"},
           {{"nombre", ""}, {"apellido", ""}, {"telefono", "campo Teléfono inválido"},
            {"notas", "absent"}, {"dni", "campo DNI o carnet de extranjería inválido"},
            {"fecha", "campo Fecha inválida"}}},
      },
      [](const Json& a) {
        // The order matters: notes come fourth, before the document and the birth date. Swapping
        // them would still compile, since every argument is JSON, and only the rows that check
        // values would notice.
        const ClienteInput c =
            clienteInputFromArgs(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5));
        return Json{{"nombre", c.nombre},           {"apellido", c.apellido},
                    {"telefono", showNone(c.telefono)}, {"dni", showNone(c.dni)},
                    {"fecha", showNone(c.fechaNacimiento)}, {"notas", show(c.notas)}};
      });
}

// Here a missing plantilla becomes "generico", because a new category needs one; in the category
// patch the same gap means keep the stored one. An unknown text or a number is refused in both.
TEST(WriteInputs, NewCategoryBrandAndSupplier) {
  expectReads(
      {
          {"nothing", Json::array(), {{"nombre", ""}, {"plantilla", "generico"}}},
          {"values", {"  Sol  ", "montura"}, {{"nombre", "Sol"}, {"plantilla", "montura"}}},
          {"unknown plantilla", {"Zapatos", "zapato"}, {{"plantilla", "campo Plantilla inválida"}}},
          {"wrong kinds", {7, 3}, {{"nombre", ""}, {"plantilla", "campo Plantilla inválida"}}},
      },
      [](const Json& a) {
        const CategoryInput c = categoryInputFromArgs(arg(a, 0), arg(a, 1));
        return Json{{"nombre", c.nombre}, {"plantilla", show(c.plantilla)}};
      });
  expectReads(
      {
          {"nothing", Json::array(), {{"nombre", ""}}},
          {"value", {" Rayo "}, {{"nombre", "Rayo"}}},
          {"wrong kind", {7}, {{"nombre", ""}}},
      },
      [](const Json& a) { return Json{{"nombre", marcaInputFromArgs(arg(a, 0)).nombre}}; });
  // Blank phone and blank notes both mean no value, but they show differently: the phone is a
  // checked value and gives "none", the notes are a plain optional and give "absent". "12" is text
  // of the right kind, yet too short to be accepted as a phone.
  expectReads(
      {
          {"nothing", Json::array(), {{"nombre", ""}, {"telefono", "none"}, {"notas", "absent"}}},
          {"values", {" Lentes Perú ", "(01) 234-5678", " x "},
           {{"nombre", "Lentes Perú"}, {"telefono", "012345678"}, {"notas", "x"}}},
          {"blanks are none", {"P", " ", "   "}, {{"telefono", "none"}, {"notas", "absent"}}},
          {"wrong kinds", {7, 12, 12},
           {{"nombre", ""}, {"telefono", "campo Teléfono inválido"}, {"notas", "absent"}}},
          {"a short phone", {"X", "12"}, {{"telefono", "campo Teléfono inválido"}}},
      },
      [](const Json& a) {
        const ProveedorInput p = proveedorInputFromArgs(arg(a, 0), arg(a, 1), arg(a, 2));
        return Json{{"nombre", p.nombre}, {"telefono", showNone(p.telefono)}, {"notas", show(p.notas)}};
      });
}

TEST(WriteInputs, BranchNames) {
  // A new branch takes null as a blank name (the screens refuse blanks first); a rename
  // reads anything but text as blank, refused only after the branch is found.
  expectReads(
      {
          {"null", {nullptr}, {{"nuevo", ""}, {"renombre", ""}}},
          {"text", {"  Centro "}, {{"nuevo", "Centro"}, {"renombre", "Centro"}}},
          {"wrong kinds", {5}, {{"nuevo", "servicio Nombre obligatorio"}, {"renombre", ""}}},
          {"a list", {Json::array({"Centro"})}, {{"nuevo", "servicio Nombre obligatorio"}, {"renombre", ""}}},
      },
      [](const Json& a) {
        // The same argument goes through both readers so that one row shows where they differ. For
        // the number 5 the new name keeps a plain service refusal, while the rename gives an empty
        // text and leaves the refusing to the operation.
        return Json{{"nuevo", show(newSucursalNombre(arg(a, 0)))},
                    {"renombre", sucursalNombreFromJson(arg(a, 0)).nombre}};
      });
}

// A missing quantity means 1, but blank text means 0 and -2 stays -2: the reader refuses what is
// not a whole number and leaves the range to the operation. An empty reference is kept as a given
// text, while an empty branch id counts as not sent.
TEST(WriteInputs, SaleStockOutAndLabOrder) {
  expectReads(
      {
          {"nothing", Json::array(), {{"cantidad", 1}, {"referencia", "absent"}, {"sucursal", "absent"}}},
          {"values", {3, "G-1", "s-2"}, {{"cantidad", 3}, {"referencia", "G-1"}, {"sucursal", "s-2"}}},
          // Read as every number field of the shop reads it; 0 is made 1 by the stock-out.
          {"numbers as text and flags", {"4"}, {{"cantidad", 4}}},
          {"true", {true}, {{"cantidad", 1}}},
          {"blank text is zero", {""}, {{"cantidad", 0}}},
          {"an empty reference is given, an empty branch is not", {-2, "", ""},
           {{"cantidad", -2}, {"referencia", ""}, {"sucursal", "absent"}}},
          {"fraction", {2.5}, {{"cantidad", "campo Cantidad inválido"}}},
          {"wrong kinds", {"dos", 5, 5},
           {{"cantidad", "campo Cantidad inválido"}, {"referencia", "absent"}, {"sucursal", "absent"}}},
          {"a list", {Json::array({1})}, {{"cantidad", "campo Cantidad inválido"}}},
      },
      [](const Json& a) {
        const SalidaVentaInput s = salidaVentaInputFromArgs(arg(a, 0), arg(a, 1), arg(a, 2));
        return Json{{"cantidad", show(s.cantidad)}, {"referencia", show(s.referencia)},
                    {"sucursal", show(s.sucursalId)}};
      });
  // The ticket is kept exactly as sent, with its spaces and even when empty. Empty notes and an
  // empty gafa id become absent instead.
  expectReads(
      {
          {"nothing", Json::array(), {{"ticket", "absent"}, {"notas", "absent"}, {"gafa", "absent"}}},
          {"values", {" T-1 ", "urgente", "g-1"}, {{"ticket", " T-1 "}, {"notas", "urgente"}, {"gafa", "g-1"}}},
          {"empty texts", {"", "", ""}, {{"ticket", ""}, {"notas", "absent"}, {"gafa", "absent"}}},
          {"wrong kinds", {5, 5}, {{"ticket", "absent"}, {"notas", "absent"}}},
      },
      [](const Json& a) {
        // The reader takes the third argument as an optional text and not as JSON, so the table
        // converts it first. A missing position or a value that is not text becomes nullopt.
        const std::optional<std::string> gafa =
            arg(a, 2).is_string() ? std::optional<std::string>(arg(a, 2).get<std::string>()) : std::nullopt;
        const EncargoInput e = encargoInputFromArgs(arg(a, 0), arg(a, 1), gafa);
        return Json{{"ticket", show(e.ticket)}, {"notas", show(e.notas)}, {"gafa", show(e.gafaId)}};
      });
}

// The list is one checked value: a single bad line refuses the whole count, so the good line with
// 7 is not handed over alone. The quantity must be a JSON whole number, stricter than the sale's
// quantity, where the text "4" is accepted. Negative numbers are read as they are, and an id that
// is not text becomes "".
TEST(WriteInputs, ACountIsReadWholeAndKeepsItsFirstRefusal) {
  expectReads(
      {
          {"null is an empty count", nullptr, {{"entries", Json::array()}}},
          {"empty", Json::array(), {{"entries", Json::array()}}},
          {"lines", {{{"itemId", "a"}, {"counted", 5}}, {{"itemId", "b"}, {"counted", -1}}},
           {{"entries", Json::array({Json::array({"a", 5}), Json::array({"b", -1})})}}},
          {"an id that is not text matches nothing", {{{"itemId", 7}, {"counted", 2}}},
           {{"entries", Json::array({Json::array({"", 2})})}}},
          {"not a list", "x", {{"entries", "campo Conteo inválido"}}},
          {"an object", {{"itemId", "a"}, {"counted", 1}}, {{"entries", "campo Conteo inválido"}}},
          {"counted missing", {{{"itemId", "a"}}}, {{"entries", "campo Cantidad inválido"}}},
          {"counted as text", {{{"itemId", "a"}, {"counted", "5"}}}, {{"entries", "campo Cantidad inválido"}}},
          {"a fraction", {{{"itemId", "a"}, {"counted", 2.5}}}, {{"entries", "campo Cantidad inválido"}}},
          {"a bad line after a good one", {{{"itemId", "a"}, {"counted", 7}}, {{"itemId", "b"}, {"counted", nullptr}}},
           {{"entries", "campo Cantidad inválido"}}},
          {"a line that is not an object", Json::array({3}), {{"entries", "campo Cantidad inválido"}}},
      },
      [](const Json& in) { return Json{{"entries", show(countInputFromJson(in).entries)}}; });
}

// Setting texts are not trimmed, unlike the names of clients and brands, and null gives the empty
// text. A phone is reduced to its digits first: "999-0000" leaves seven and is accepted, "12-34"
// leaves four and is refused. A blank phone is a valid empty text.
TEST(WriteInputs, SettingsTextsPhoneAndSwitches) {
  expectReads(
      {
          {"null is the empty text", {nullptr}, {{"nombre", ""}, {"email", ""}, {"telefono", ""}}},
          {"text as given", {" Óptica Sol "}, {{"nombre", " Óptica Sol "}, {"email", " Óptica Sol "}}},
          {"a phone", {"999-0000"}, {{"telefono", "9990000"}}},
          {"a blank phone is none", {"   "}, {{"telefono", ""}}},
          {"a short phone", {"12-34"}, {{"telefono", "campo Teléfono inválido"}}},
          {"wrong kinds", {5},
           {{"nombre", "campo Nombre inválido"}, {"email", "campo Correo inválido"},
            {"telefono", "campo Teléfono inválido"}}},
      },
      [](const Json& a) {
        // The text reader is shared by several settings and takes its refusal message from the
        // caller, so one wrong value gives a different message under nombre and email.
        return Json{{"nombre", show(settingTextFromJson(arg(a, 0), kNombreInvalido))},
                    {"email", show(settingTextFromJson(arg(a, 0), kCorreoInvalido))},
                    {"telefono", show(settingPhoneFromJson(arg(a, 0)))}};
      });
  // The page's truthiness: false, null, 0, NaN and "" are off; any other value is on.
  const std::vector<std::pair<Json, bool>> switches = {
      {false, false}, {nullptr, false}, {0, false}, {0.0, false}, {std::nan(""), false}, {"", false},
      {true, true},   {1, true},        {-1, true}, {0.5, true},  {"0", true},          {"no", true},
      {Json::array(), true}, {Json::object(), true},
  };
  // The dumped value tells the rows apart on failure, except that NaN has no JSON form and is
  // printed as null, like the real null row.
  for (const auto& [value, on] : switches) EXPECT_EQ(truthy(value), on) << value.dump();
}

// The new PIN must be text of four digits and otherwise keeps a 403. The current PIN carries no
// refusal: whatever is not text reads as "", and comparing it with the stored one is left to the
// operation.
TEST(WriteInputs, OwnPinAndItsCurrentPin) {
  expectReads(
      {
          {"nothing", Json::array(), {{"pin", "403 PIN de 4 dígitos"}, {"actual", ""}}},
          {"values", {"1357", "2468"}, {{"pin", "1357"}, {"actual", "2468"}}},
          {"wrong kinds", {1357, 2468}, {{"pin", "403 PIN de 4 dígitos"}, {"actual", ""}}},
          {"not four digits", {"12a4", ""}, {{"pin", "403 PIN de 4 dígitos"}, {"actual", ""}}},
      },
      [](const Json& a) {
        const OwnPinInput p = ownPinInputFromArgs(arg(a, 0), arg(a, 1));
        return Json{{"pin", show(p.pin)}, {"actual", p.currentPin}};
      });
}

// of() runs the callable at once and keeps what it throws, so building the value does not throw;
// the exception comes out of get().
TEST(WriteInputs, AKeptRefusalIsRaisedAsTheSameKindEveryTime) {
  const Checked<int> refused =
      Checked<int>::of([]() -> int { throw domain::ApiError(409, "Ocupado"); });
  // Two rounds show that get() does not use up the refusal: the second call must raise the same
  // status and message as the first.
  for (int i = 0; i < 2; ++i) {
    try {
      refused.get();
      // Reached only if get() returns normally. FAIL records the failure and returns from the
      // test, so the handler below cannot swallow it.
      FAIL() << "no refusal";
    } catch (const domain::ApiError& e) {
      EXPECT_EQ(e.status(), 409);
      EXPECT_STREQ(e.what(), "Ocupado");
    }
  }
  const Checked<int> plain = Checked<int>::of([]() -> int { throw domain::ServiceError("No"); });
  // EXPECT_THROW also accepts classes derived from the one it names, so alone it could not tell a
  // plain refusal from a more specific one derived from it. The inner handler catches a field
  // refusal first and fails the test; a plain ServiceError passes by it and reaches the outer
  // check.
  EXPECT_THROW(
      {
        try {
          plain.get();
        } catch (const domain::InvalidFieldError&) {
          FAIL() << "a plain refusal must not become a field refusal";
        }
      },
      domain::ServiceError);
}

}  // namespace
}  // namespace zelmora::services

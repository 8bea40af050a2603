// Coercion rules of the row mappers and the JSON form of the records.
#include "domain/mappers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/errors.h"
#include "domain/json_text.h"

namespace zelmora::domain {
namespace {

// Checks the mappers by feeding them small JSON literals and comparing the records, or their JSON
// form, with the expected values. Most cases pin what happens to missing, blank, mistyped or
// unknown input, since that is where the coercion rules differ between fields. One test runs a
// table of texts through both ways of reading prescriptions and lenses and requires equal output.
// The last group covers the JSON key order, the choice of the active optica and how numbers are
// written. The tests share two helpers and no state, so they can run in any order.
std::vector<std::string> keysOf(const Json& o) {
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Separates three outcomes that could be confused: readable attributes, none at all, and text that
// is damaged.
TEST(MapItem, AttrsTextIsParsedAndUnreadableTextIsMarked) {
  // A braced list of key and value pairs becomes a JSON object, so each call passes a row with
  // just the columns that matter.
  EXPECT_EQ(mapItem({{"attrs", R"({"marca":"Ray-Ban","bc":8.6})"}}).attrs,
            Json::parse(R"({"marca":"Ray-Ban","bc":8.6})"));
  // The remote service sends attributes as an object, which must pass through unchanged.
  EXPECT_EQ(mapItem({{"attrs", Json{{"modelo", "X"}}}}).attrs, (Json{{"modelo", "X"}}));
  // Null, empty and blank text all mean "no attributes", so none of them may set the mark or add
  // its key to the JSON.
  for (const Json& empty : {Json(nullptr), Json(""), Json("  ")}) {
    EXPECT_EQ(mapItem({{"attrs", empty}}).attrs, Json::object());
    EXPECT_FALSE(mapItem({{"attrs", empty}}).attrs_ilegibles);
    EXPECT_FALSE(toJson(mapItem({{"attrs", empty}})).contains("attrs_ilegibles"));
  }
  EXPECT_EQ(mapItem(Json::object()).attrs, Json::object());
  // An unreadable text is neither an error nor an item without attributes: it is read
  // empty and marked, and the mark travels with the record.
  const Item damaged =
      mapItem({{"id", "i1"}, {"nombre", "Estuche"}, {"attrs", "{marca: sin comillas"}});
  EXPECT_TRUE(damaged.attrs_ilegibles);
  EXPECT_EQ(damaged.attrs, Json::object());
  EXPECT_EQ(damaged.nombre, "Estuche");
  // The mark is written as 1 and attrs as {}, so the damaged text is gone from the JSON. The next
  // line shows that reading it back still gives the mark, which then comes from the key alone.
  EXPECT_EQ(toJson(damaged)["attrs_ilegibles"], 1);
  EXPECT_TRUE(mapItem(toJson(damaged)).attrs_ilegibles);
  // The reader for other callers still refuses the text rather than emptying it.
  EXPECT_THROW(parseAttrs(Json("{marca: sin comillas")), ServiceError);
}

// Unset and zero must not be mixed up: an empty purchase price is absent, while a stock of 0 is a
// real figure.
TEST(MapItem, PurchasePriceAndStockAreAbsentUnlessStored) {
  const Item bare = mapItem({{"id", "i1"}, {"precio", "12.5"}, {"precio_compra", ""}});
  // The numeric text "12.5" is converted, so prices may arrive as text.
  EXPECT_EQ(bare.precio, 12.5);
  EXPECT_FALSE(bare.precio_compra);
  EXPECT_FALSE(bare.stock_actual);
  const Json json = toJson(bare);
  // Optional fields lose their key when unset, whereas a nullable one such as codigo keeps it with
  // null.
  EXPECT_FALSE(json.contains("precio_compra"));
  EXPECT_FALSE(json.contains("stock_actual"));
  EXPECT_TRUE(json["codigo"].is_null()) << "nullable fields are always present";

  // stock_minimo has no unset state, so the unreadable "x" falls to 0.
  const Item full = mapItem({{"precio_compra", 7}, {"stock_actual", 0}, {"stock_minimo", "x"}});
  ASSERT_TRUE(full.precio_compra);
  EXPECT_EQ(*full.precio_compra, 7);
  ASSERT_TRUE(full.stock_actual);
  EXPECT_EQ(*full.stock_actual, 0);
  EXPECT_EQ(full.stock_minimo, 0);
  // full is passed by value and keeps its price; only the returned copy loses it.
  EXPECT_FALSE(withoutPurchasePrice(full).precio_compra);
  EXPECT_FALSE(toJson(withoutPurchasePrice(full)).contains("precio_compra"));
}

// The input keys are in another order on purpose, which shows that the output order comes from the
// record and not from the row.
TEST(MapItem, JsonKeepsTheRecordFieldOrder) {
  const Item item =
      mapItem({{"updated_by", "s"}, {"id", "i1"}, {"precio_compra", 3}, {"stock_actual", 2}});
  EXPECT_EQ(keysOf(toJson(item)),
            (std::vector<std::string>{"id", "category_id", "category_nombre", "plantilla", "codigo",
                                      "nombre", "precio", "precio_compra", "stock_minimo", "attrs",
                                      "activo", "created_at", "updated_at", "stock_actual",
                                      "created_by", "updated_by"}));
  EXPECT_EQ(toJson(item)["stock_actual"].dump(), "2") << "whole numbers are written as integers";
}

// A row as the local database gives it, with rx and lunas as stored text. It mixes good values
// with ones to be dropped or replaced: an extra key, an eye that is a number, a blank material and
// an unknown role. Tests change a copy of it for their own case.
Json gafaRow() {
  return {{"id", "g1"},
          {"cliente_id", "c1"},
          {"sucursal_id", "s1"},
          {"rx", R"({"od":{"esfera":"-1.25","cilindro":-0.5,"eje":90,"extra":1},"oi":5})"},
          {"lunas", R"({"tipo_foco":"  Monofocal ","material":"  ","precio":"80","otro":1})"},
          {"notas", nullptr},
          {"created_at", "2026-03-01T10:00:00.000Z"},
          {"controla_cobro", 1},
          {"created_by_role", "dueno"},
          {"updated_by_role", "jefe"},
          {"cliente_nombre", " Ana "},
          {"cliente_apellido", "Pérez"},
          {"cliente_activo", 1},
          {"cliente_created_at", "2026-01-01T00:00:00.000Z"}};
}

// Follows one row through the whole path: stored texts, authors, the patient built from prefixed
// columns, and the line and payment rows mapped separately.
TEST(MapGafaRow, ReadsPrescriptionLensesPatientAndAuthors) {
  const Gafa g = mapGafaRow(
      gafaRow(), Json::array({{{"id", "l1"}, {"precio_unitario", 100}, {"cantidad", 1}}}),
      Json::array({{{"id", "k1"}, {"monto", "30"}, {"medio", "bitcoin"}}}));
  // The stored value is the text "-1.25", so this also covers numeric text inside the
  // prescription.
  EXPECT_EQ(g.rx.od.esfera, -1.25);
  EXPECT_EQ(g.rx.od.eje, 90);
  EXPECT_EQ(g.rx.oi.esfera, 0) << "an eye that is not an object reads as zeros";
  EXPECT_EQ(toJson(g.rx)["od"].size(), 4u) << "extra keys are dropped";
  EXPECT_EQ(*g.lunas.tipo_foco, "Monofocal");
  EXPECT_FALSE(g.lunas.material) << "blank text is not kept";
  EXPECT_EQ(*g.lunas.precio, 80);
  EXPECT_EQ(toJson(g.lunas), (Json{{"tipo_foco", "Monofocal"}, {"precio", 80}}));
  EXPECT_EQ(g.controla_cobro, 1);
  EXPECT_EQ(*g.created_by_role, "dueno");
  EXPECT_FALSE(g.updated_by_role) << "an unknown role reads as null";
  ASSERT_TRUE(g.cliente);
  // The patient's id comes from the sale's cliente_id column, as the row has no separate one for
  // it.
  EXPECT_EQ(g.cliente->id, "c1");
  EXPECT_EQ(g.cliente->nombre, "Ana");
  EXPECT_FALSE(g.cliente->created_by);
  EXPECT_EQ(g.items.size(), 1u);
  EXPECT_EQ(g.cobros.at(0).medio, "efectivo") << "an unknown medium reads as efectivo";
  EXPECT_EQ(g.cobros.at(0).monto, 30);
  EXPECT_FALSE(g.editores) << "the local backend carries no editores";
  const Json json = toJson(g);
  EXPECT_FALSE(json.contains("editores"));
  EXPECT_TRUE(json.contains("cliente"));
}

// The texts cover a parse failure, a list and a number; null and 42 are not text at all. Each must
// end as the default prescription, not as an error.
TEST(MapGafaRow, UnreadablePrescriptionAndLensesGiveDefaults) {
  for (const Json& rx : {Json("{no es json"), Json("[1,2]"), Json("7"), Json(nullptr), Json(42)}) {
    Json row = gafaRow();
    row["rx"] = rx;
    // Valid JSON of the wrong kind: a list is not taken for lens details, even though it holds a
    // plausible text.
    row["lunas"] = "[\"Monofocal\"]";
    const Gafa g = mapGafaRow(row, Json::array(), Json::array());
    EXPECT_EQ(toJson(g.rx), toJson(defaultRx())) << rx.dump();
    EXPECT_EQ(toJson(g.lunas), Json::object());
  }
  Json noPatient = gafaRow();
  // The other patient columns are still filled, so this shows that the name alone decides whether
  // there is a patient.
  noPatient["cliente_nombre"] = nullptr;
  EXPECT_FALSE(mapGafaRow(noPatient, Json::array(), Json::array()).cliente);
  EXPECT_FALSE(toJson(mapGafaRow(noPatient, Json::array(), Json::array())).contains("cliente"));
}

// The flag is compared after conversion, so 1.0, "1" and true count as 1, while 2 is not taken as
// "some true value" and 0.999 is not rounded up.
TEST(MapGafaRow, ControlaCobroIsOneOnlyForExactlyOne) {
  const std::vector<std::pair<Json, int>> cases = {
      {Json(1), 1}, {Json(1.0), 1},  {Json("1"), 1},     {Json(true), 1},
      {Json(2), 0}, {Json("si"), 0}, {Json(nullptr), 0}, {Json(0.999), 0}};
  for (const auto& [value, expected] : cases) {
    Json row = gafaRow();
    row["controla_cobro"] = value;
    EXPECT_EQ(mapGafaRow(row, Json::array(), Json::array()).controla_cobro, expected)
        << value.dump();
  }
  // An erased key is a separate case from the null in the table and must give 0 too.
  Json row = gafaRow();
  row.erase("controla_cobro");
  EXPECT_EQ(mapGafaRow(row, Json::array(), Json::array()).controla_cobro, 0);
}

// Stored texts are read by events when they have the usual shape; every text must read as
// it does through the parsed tree (parseRx / parseLunas of the parsed value).
TEST(ParseStoredText, EventReadingMatchesTheTree) {
  // 150 nested arrays, used below as a value under a known and an unknown key, to check that deep
  // nesting also reads alike both ways.
  const std::string deep = std::string(150, '[') + std::string(150, ']');
  // Covers the shapes where the two ways could part: repeated keys, arrays and objects as values,
  // a number too large for a double, text after the closing brace, and texts that are blank, cut
  // short or no object. With {"od":{"esfera":1},"od":{"eje":2}} the second eye replaces the first,
  // so esfera is 0 and eje 2.
  const std::vector<std::string> texts = {
      R"({"od":{"esfera":-1.25,"cilindro":0,"eje":90,"adicion":1e-07},"oi":{"esfera":0.1,"cilindro":-0.5,"eje":180,"adicion":2}})",
      R"({"od":{"esfera":"1.5","eje":" 90 "},"oi":{"adicion":true,"cilindro":null}})",
      R"({"od":{"esfera":1},"od":{"eje":2}})",
      R"({"od":{"esfera":1},"od":5,"oi":{"eje":-0}})",
      R"({"od":{"esfera":1,"esfera":"x"},"x":[1,{"y":2}]})",
      R"({"od":{"esfera":[1]}})",
      R"({"od":{"esfera":{"a":1}}})",
      R"({"od":{"esfera":1e400}})",
      R"({"tipo_foco":" progresivo ","material":"","precio":"150.50"})",
      R"({"tipo_foco":5,"material":" cr39 ","precio":" "})",
      R"({"precio":12,"precio":null})",
      R"({"precio":"abc","material":{"a":1}})",
      R"({"precio":[3]})",
      R"({"precio":true,"tipo_foco":"\u00e9 "})",
      R"({"od":{"esfera":1}} x)",
      R"([{"od":{"esfera":1}}])",
      "5",
      "\"texto\"",
      "",
      "  ",
      "{",
      "{}",
      R"({"od":)" + deep + "}",
      "{\"a\":" + deep + "}",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The tree passed on is already parsed, so the event reader is skipped, while Json(text) is a
    // string and tries it first. A text that is itself a quoted JSON string gives a tree holding a
    // string, which is then read as text once more; the result is still the default.
    const Json tree = parseJsonText(text);
    EXPECT_EQ(toJson(parseRx(Json(text))).dump(), toJson(parseRx(tree)).dump());
    // Every text goes through both readers, so prescription texts also test the lens reader with
    // keys it does not know, and the reverse.
    EXPECT_EQ(toJson(parseLunas(Json(text))).dump(), toJson(parseLunas(tree)).dump());
  }
}

// A payload with the wrong kinds throughout: lists that are no lists count as empty and absent
// texts become "".
TEST(MapGafaPayload, DefaultsListsPatientAndEditores) {
  const Gafa g = mapGafaPayload({{"items", "no"},
                                 {"cobros", nullptr},
                                 {"cliente", {{"nombre", " Eva "}}},
                                 {"editores", "Ana, , Luis ,"}});
  EXPECT_EQ(g.id, "");
  EXPECT_EQ(g.created_at, "");
  EXPECT_TRUE(g.items.empty());
  EXPECT_TRUE(g.cobros.empty());
  ASSERT_TRUE(g.cliente);
  EXPECT_EQ(g.cliente->nombre, "Eva");
  // The blank piece between the commas and the one after the last comma are both dropped.
  EXPECT_EQ(*g.editores, (std::vector<std::string>{"Ana", "Luis"}));
  EXPECT_FALSE(mapGafaPayload(Json::object()).cliente);
  // A payload that is not an object counts as one without keys.
  EXPECT_FALSE(mapGafaPayload(Json("no es un objeto")).cliente);
}

// Tells an empty list, which is set, from input that holds no list, which is unset.
TEST(ParseEditores, ListsTextsAndCommaSeparatedText) {
  using V = std::vector<std::string>;
  EXPECT_EQ(*parseEditores(Json::array({"Ana", 3, nullptr, "Luis"})), (V{"Ana", "Luis"}));
  EXPECT_EQ(*parseEditores(Json(R"(["Ana", 1])")), (V{"Ana"}));
  EXPECT_EQ(*parseEditores(Json::array()), V{});
  EXPECT_EQ(*parseEditores(Json("Ana,Luis")), (V{"Ana", "Luis"}));
  EXPECT_FALSE(parseEditores(Json(R"({"a":1})"))) << "JSON that is not a list";
  // "42" parses as JSON, so it is not taken for a single name; only text that is not JSON is split
  // at commas.
  EXPECT_FALSE(parseEditores(Json("42")));
  EXPECT_FALSE(parseEditores(Json("   ")));
  EXPECT_FALSE(parseEditores(Json(7)));
  EXPECT_FALSE(parseEditores(Json(nullptr)));
}

// Covers the three states of the flag: 0, 1 and null. The payment figures are present in the input
// each time, so a null result shows that they were held back.
TEST(MapMovement, PaymentFiguresOnlyForTrackedSales) {
  const Movement untracked = mapMovement({{"controla_cobro", 0}, {"cobrado", 50}, {"saldo", 10}});
  EXPECT_EQ(*untracked.controla_cobro, 0);
  EXPECT_FALSE(untracked.cobrado);
  EXPECT_FALSE(untracked.saldo);
  const Movement tracked = mapMovement({{"controla_cobro", 1}, {"cobrado", "50"}, {"saldo", ""}});
  EXPECT_EQ(*tracked.cobrado, 50);
  EXPECT_FALSE(tracked.saldo) << "the empty text reads as null";
  // An empty flag reads as null and not as 0, and cobrado is dropped just as it is for 0.
  const Movement noSale = mapMovement({{"controla_cobro", ""}, {"cobrado", 5}});
  EXPECT_FALSE(noSale.controla_cobro);
  EXPECT_FALSE(noSale.cobrado);
  const Json json = toJson(noSale);
  // In a movement these fields are nullable rather than optional, so their keys stay in the JSON
  // with null.
  EXPECT_TRUE(json["controla_cobro"].is_null());
  EXPECT_TRUE(json["saldo"].is_null());
  EXPECT_TRUE(json["gafa_id"].is_null());
  EXPECT_EQ(keysOf(json).back(), "gafa_id");
}

// An unknown and a null role both fall to the same default; the known one shows that the value is
// not simply overwritten.
TEST(MapStaff, RoleAndPinFlag) {
  EXPECT_EQ(mapStaff({{"role", "jefe"}}).role, "vendedor");
  EXPECT_EQ(mapStaff({{"role", "optometra"}}).role, "optometra");
  EXPECT_EQ(mapStaff({{"role", nullptr}}).role, "vendedor");
  EXPECT_TRUE(mapStaff({{"pin_hash", "pbkdf2$..."}}).has_pin);
  EXPECT_FALSE(mapStaff({{"pin_hash", ""}}).has_pin);
  EXPECT_TRUE(mapStaff({{"has_pin", 1}}).has_pin);
  EXPECT_TRUE(mapStaff({{"has_pin", true}}).has_pin);
  // The text "1" is refused here, although flags elsewhere accept numeric text.
  EXPECT_FALSE(mapStaff({{"has_pin", "1"}}).has_pin);
  // Gives a hash and a salt recognisable values, so that the serialized record can be searched for
  // them.
  const Staff s = mapStaff({{"id", "s1"}, {"pin_hash", "secreto"}, {"pin_salt", "sal"}});
  EXPECT_EQ(s.activo, 1);
  EXPECT_EQ(s.eliminado, 0);
  EXPECT_FALSE(s.user_id);
  const std::string text = toJson(s).dump();
  EXPECT_EQ(text.find("secreto"), std::string::npos) << "the PIN hash never leaves the services";
  // The closing quote is part of the search, so it looks for a JSON text that ends in sal.
  EXPECT_EQ(text.find("sal\""), std::string::npos);
}

// Goes through the sources in order of preference: the cobro_ columns, the plain ones, then the
// event's own entity.
TEST(MapAuditEvent, SourceFields) {
  // Both media are valid, so the result shows which key wins. The numeric code 12 must read as
  // null, because subject fields accept text alone.
  const AuditEvent cobro = mapAuditEvent({{"id", "e1"},
                                          {"action", "create"},
                                          {"entity_type", "cobro"},
                                          {"entity_id", "k1"},
                                          {"cobro_medio", "yape"},
                                          {"medio", "plin"},
                                          {"cobro_monto", "25.5"},
                                          {"cobro_gafa_id", "g9"},
                                          {"actor_nombre", "  Ana  "},
                                          {"subject_nombre", "   "},
                                          {"subject_codigo", 12}});
  EXPECT_EQ(*cobro.medio, "yape");
  EXPECT_EQ(*cobro.monto, 25.5);
  EXPECT_EQ(*cobro.gafa_id, "g9");
  EXPECT_EQ(*cobro.actor_nombre, "Ana");
  EXPECT_FALSE(cobro.subject_nombre) << "blank reads as null";
  EXPECT_FALSE(cobro.subject_codigo) << "not text reads as null";
  EXPECT_FALSE(cobro.item_id);

  // The empty cobro_gafa_id must not block the fallback to the entity. "Efectivo" differs from the
  // known medium by its capital letter and is therefore dropped.
  const AuditEvent sale = mapAuditEvent({{"entity_type", "gafa"},
                                         {"entity_id", "g1"},
                                         {"cobro_gafa_id", ""},
                                         {"medio", "Efectivo"},
                                         {"monto", ""}});
  EXPECT_EQ(*sale.gafa_id, "g1");
  EXPECT_FALSE(sale.medio) << "only a payment medium is kept";
  EXPECT_FALSE(sale.monto);

  // An item event names its item through entity_id, and gafa_id stays null because the entity is
  // not a sale.
  const AuditEvent item = mapAuditEvent({{"entity_type", "item"}, {"entity_id", "i1"}});
  EXPECT_EQ(*item.item_id, "i1");
  EXPECT_FALSE(item.gafa_id);
  // An explicit item_id is used even though the entity is something else.
  const AuditEvent movement =
      mapAuditEvent({{"entity_type", "movement"}, {"entity_id", "m1"}, {"item_id", "i7"}});
  EXPECT_EQ(*movement.item_id, "i7");
  // Unreadable text leaves the amount unset, where a plain 0 would look like a real payment.
  EXPECT_FALSE(mapAuditEvent({{"monto", "muchos"}}).monto);
}

// A null surname becomes "" because names are plain texts, while the missing dni stays null.
TEST(MapCliente, TrimsNamesAndDefaults) {
  const Cliente c =
      mapCliente({{"nombre", "  Ana "}, {"apellido", nullptr}, {"telefono", "987654321"}});
  EXPECT_EQ(c.id, "");
  EXPECT_EQ(c.nombre, "Ana");
  EXPECT_EQ(c.apellido, "");
  EXPECT_EQ(*c.telefono, "987654321");
  EXPECT_FALSE(c.dni);
  EXPECT_EQ(c.activo, 1);
  // A stored 0 must survive; the default of 1 applies only when the value is missing.
  EXPECT_EQ(mapCliente({{"activo", 0}}).activo, 0);
}

// "Dueno" fails on its capital letter, so roles are matched exactly.
TEST(MapCobro, RolesAreKeptOnlyWhenValid) {
  const Cobro c = mapCobro({{"medio", "tarjeta_debito"},
                            {"created_by_role", "vendedor"},
                            {"anulado_by_role", "Dueno"},
                            {"anulado_at", ""}});
  EXPECT_EQ(c.medio, "tarjeta_debito");
  EXPECT_EQ(*c.created_by_role, "vendedor");
  EXPECT_FALSE(c.anulado_by_role);
  // anulado_at keeps the empty text, which shows that ntext does not turn "" into null.
  EXPECT_EQ(*c.anulado_at, "");
}

// An unknown kind is read as a sale, and the two parts differ when absent: the sale becomes null,
// the patient a record of defaults.
TEST(MapHistorialEntry, KindPatientAndSale) {
  const HistorialEntry hit = mapHistorialEntry({{"kind", "cliente"}, {"cliente", {{"id", "c1"}}}});
  EXPECT_EQ(hit.kind, "cliente");
  EXPECT_EQ(hit.cliente.id, "c1");
  EXPECT_FALSE(hit.gafa);
  EXPECT_TRUE(toJson(hit)["gafa"].is_null());
  const HistorialEntry other = mapHistorialEntry({{"kind", "raro"}, {"gafa", {{"id", "g1"}}}});
  EXPECT_EQ(other.kind, "gafa");
  EXPECT_EQ(other.cliente.activo, 1) << "a missing patient is one of defaults";
  ASSERT_TRUE(other.gafa);
  EXPECT_EQ(other.gafa->id, "g1");
}

TEST(Records, GafaJsonOrderAndMe) {
  Gafa g;
  g.editores = std::vector<std::string>{"Ana"};
  const auto keys = keysOf(toJson(g));
  EXPECT_EQ(keys.front(), "id");
  // Fixed positions pin numero right after controla_cobro, and created_by next when the sale has
  // no patient.
  EXPECT_EQ(keys[9], "controla_cobro");
  EXPECT_EQ(keys[10], "numero");
  EXPECT_EQ(keys[11], "created_by") << "no cliente key when none";
  EXPECT_EQ(keys.back(), "editores");

  Me me;
  Optica o1, o2;
  o1.id = "o1";
  o2.id = "o2";
  me.opticas = {o1, o2};
  me.activeOpticaId = "o2";
  // Picks by id and not by position; an id that matches none falls back to the first entry, and an
  // empty list gives a null pointer.
  EXPECT_EQ(activeOptica(me)->id, "o2");
  me.activeOpticaId = "zz";
  EXPECT_EQ(activeOptica(me)->id, "o1");
  EXPECT_EQ(activeOptica(Me{}), nullptr);
  EXPECT_EQ(keysOf(toJson(me)),
            (std::vector<std::string>{"user", "client", "opticas", "activeOpticaId",
                                      "needsPinSetup", "elevated", "capabilities"}));
}

// Whole doubles lose their fraction and negative zero its sign. 1e300 is whole as well but beyond
// any integer type, so it stays in floating form.
TEST(Records, NumbersAreWrittenAsTheScreensExpect) {
  EXPECT_EQ(jsonNumber(3.0).dump(), "3");
  EXPECT_EQ(jsonNumber(-0.0).dump(), "0");
  EXPECT_EQ(jsonNumber(2.5).dump(), "2.5");
  EXPECT_TRUE(jsonNumber(std::nan("")).is_null()) << "JSON has no NaN";
  EXPECT_EQ(jsonNumber(1e300).dump(), "1e+300");
}

}  // namespace
}  // namespace zelmora::domain

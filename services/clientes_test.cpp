/*
 * Runs the patient operations and the sales history search against the fixture's database and
 * checks both what they return and what the tables hold. Patients and sales are made through the
 * services or the seed helpers, and plain SQL then sets states the tests don't reach through a
 * service, such as an inactive patient, a fixed sale date or an unreadable column. Calls made as
 * `nobody()` pass the permission check, so one test of its own covers a refused role. The history
 * fixture extends the patient one, and its `sell` and `hits` helpers turn searches into lists of
 * sale ids in result order, so most expectations check order as well as membership.
 */
#include "services/clientes.h"

#include <gtest/gtest.h>

#include "domain/errors.h"
#include "services/cobros.h"
#include "services/gafas.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::Raises;

using testing::addCliente;
using testing::addItem;
using testing::addStock;
using testing::saleInput;

class ClientesTest : public testing::LocalFixture {
 protected:
  // A derived fixture has to run this first: the history tests put their stock in this branch.
  void SetUp() override { sucursal = addSucursal("Centro"); }
  std::string sucursal;
};

// Takes refused inputs first and one accepted input last, so the empty table between them proves
// that a refusal writes nothing.
TEST_F(ClientesTest, CreateValidatesAndNormalisesEveryField) {
  struct Case {
    const char* name;
    Json args;  // nombre, apellido, telefono, notas, dni, fecha
    const char* error;
  };
  // Each row but the last breaks one field. The last has a bad phone, document and date at once
  // and expects the phone's message, which pins the order in which the verdicts are raised.
  const std::vector<Case> cases = {
      {"blank surname", {"Ana", "   ", nullptr, nullptr, nullptr, nullptr}, "Apellido obligatorio"},
      {"no name", {nullptr, "Rojas", nullptr, nullptr, nullptr, nullptr}, "Nombre obligatorio"},
      {"five-digit phone", {"Ana", "Rojas", "12345", nullptr, nullptr, nullptr}, "Teléfono inválido"},
      {"seven-digit document", {"Ana", "Rojas", nullptr, nullptr, "1234567", nullptr},
       "DNI o carnet de extranjería inválido"},
      {"30 February", {"Ana", "Rojas", nullptr, nullptr, nullptr, "1990-02-30"}, "Fecha inválida"},
      {"phone checked before document", {"Ana", "Rojas", "1", nullptr, "x", "bad"}, "Teléfono inválido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json& a = c.args;
    try {
      createCliente(local, nobody(), a[0], a[1], a[2], a[3], a[4], a[5]);
      // A recorded failure is not an exception, so the catch below cannot swallow it and the loop
      // goes on to the next case.
      ADD_FAILURE() << "accepted";
    } catch (const domain::ServiceError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  EXPECT_EQ(count("clientes"), 0);

  // The phone keeps just its digits (51987654321), the document loses its spaces and is
  // upper-cased (AB123456), the names are trimmed but keep their inner space, and notes of blanks
  // become NULL.
  const Json c = toJson(createCliente(local, nobody(), "  Rosa ", " Huamán Ccori ", "+51 (987) 654-321",
                               "  ", "ab 12 34 56", "1968-02-27"));
  EXPECT_EQ(c["nombre"], "Rosa");
  EXPECT_EQ(c["apellido"], "Huamán Ccori");
  EXPECT_EQ(c["telefono"], "51987654321");
  EXPECT_EQ(c["dni"], "AB123456");
  EXPECT_EQ(c["fecha_nacimiento"], "1968-02-27");
  EXPECT_TRUE(c["notas"].is_null());
  EXPECT_EQ(c["activo"], 1);
  // Reading the patient back must give the same record, so create cannot return values that differ
  // from the stored ones.
  EXPECT_EQ(toJson(getCliente(local, nobody(), c["id"].get<std::string>())), c);
  EXPECT_TRUE(toJson(getCliente(local, nobody(), "nobody")).is_null());
}

TEST_F(ClientesTest, UpdateKeepsWhatThePatchLeavesOut) {
  const std::string id =
      toJson(createCliente(local, nobody(), "Rosa", "Huamán", "987654321", "Control anual"))["id"];
  // An empty phone is a present key and clears the stored value, while the absent name and notes
  // stay as they were. 29 February is accepted here because 2000 is divisible by 400 and so is a
  // leap year.
  const Json updated =
      toJson(updateCliente(local, nobody(), id, {{"telefono", ""}, {"fechaNacimiento", "2000-02-29"}}));
  EXPECT_EQ(updated["nombre"], "Rosa");
  EXPECT_EQ(updated["notas"], "Control anual");
  EXPECT_TRUE(updated["telefono"].is_null());
  EXPECT_EQ(updated["fecha_nacimiento"], "2000-02-29");
  EXPECT_THROW(updateCliente(local, nobody(), id, {{"apellido", " "}}), domain::ServiceError);
  // The refused patch must leave the row untouched, so the surname is read from the table itself.
  EXPECT_EQ(row("clientes", id)["apellido"], "Huamán");

  // No service operation deactivates a patient, so the flag is set by SQL. An update then answers
  // as if the patient did not exist.
  db.execute("UPDATE clientes SET activo = 0 WHERE id = $1", Json::array({id}));
  EXPECT_THAT([&] { updateCliente(local, nobody(), id, {{"notas", "x"}}); }, Raises<domain::ServiceError>("Cliente no encontrado"));
}

TEST_F(ClientesTest, OptometristMayNotWritePatients) {
  const std::string opto = addStaff("optometra");
  // A refused role raises `ApiError`, not the `ServiceError` of a bad field. The names are valid,
  // so the role alone can cause the refusal.
  EXPECT_THROW(createCliente(local, as(opto), "Ana", "Rojas"), domain::ApiError);
}

TEST_F(ClientesTest, SearchFindsNamesEitherWayDocumentsAndPhoneDigits) {
  addCliente(*this, "Lucía", "Quispe Mamani", "987654321", "45871236");
  addCliente(*this, "Jorge", "Alva", "956123478");
  // This patient would match "quispe" and the unfiltered list, so their absence below comes from
  // `activo` alone.
  const std::string gone = addCliente(*this, "Lucio", "Quispe");
  db.execute("UPDATE clientes SET activo = 0 WHERE id = $1", Json::array({gone}));

  auto names = [&](const Json& q) {
    std::vector<std::string> out;
    for (const Json& c : toJson(searchClientes(local, nobody(), q))) out.push_back(c["nombre"]);
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(nullptr), (V{"Jorge", "Lucía"}));  // by surname
  EXPECT_EQ(names("quispe"), (V{"Lucía"}));
  EXPECT_EQ(names("Quispe Mamani Lucía"), (V{"Lucía"}));  // surname first
  EXPECT_EQ(names("Lucía Quispe"), (V{"Lucía"}));
  EXPECT_EQ(names("4587"), (V{"Lucía"}));
  // The phone is stored without spaces, so this matches only when the query is reduced to its
  // digits, 987654, before the comparison.
  EXPECT_EQ(names("987 654"), (V{"Lucía"}));
  EXPECT_EQ(names("nadie"), V{});
  // Two active patients match, so a single row shows that the limit was applied.
  EXPECT_EQ(toJson(searchClientes(local, nobody(), nullptr, 1)).size(), 1u);
}

// A counter types without accents: folded texts find accented names, accented texts find
// plain ones, on every engine and through every plan (short texts, words, a space
// between two words, a wildcard); the stored and returned names keep their accents.
TEST_F(ClientesTest, SearchFoldsAccentsBothWays) {
  addCliente(*this, "Ana", "Chávez Ñahui");
  addCliente(*this, "Lucía", "Huamán");
  addCliente(*this, "José", "Núñez Güemes");
  addCliente(*this, "Raul", "Perez");
  // Returns the full names with their accents, so a search that handed back the folded text would
  // fail these comparisons.
  auto names = [&](const char* q) {
    std::vector<std::string> out;
    for (const Json& c : toJson(searchClientes(local, nobody(), q))) {
      out.push_back(c["nombre"].get<std::string>() + " " + c["apellido"].get<std::string>());
    }
    return out;
  };
  using V = std::vector<std::string>;
  const struct {
    const char* q;
    V expected;
  } cases[] = {
      {"chavez", {"Ana Chávez Ñahui"}},
      {"CHAVEZ NAHUI", {"Ana Chávez Ñahui"}},
      {"lucia", {"Lucía Huamán"}},
      {"huaman lucia", {"Lucía Huamán"}},
      {"nunez", {"José Núñez Güemes"}},
      {"guemes", {"José Núñez Güemes"}},
      {"jose nu", {"José Núñez Güemes"}},
      {"ñ", {"Ana Chávez Ñahui", "Lucía Huamán", "José Núñez Güemes"}},  // as "n"
      {"Pérez", {"Raul Perez"}},
      {"ra%l", {"Raul Perez"}},
      {"hu", {"Ana Chávez Ñahui", "Lucía Huamán"}},
      {"zz", {}},
  };
  // The expected lists are in surname order. "hu" finds two patients because it occurs inside the
  // folded "nahui" as well as at the start of "huaman", and "ra%l" matches because the percent
  // sign stands for any run of characters.
  for (const auto& c : cases) {
    EXPECT_EQ(names(c.q), c.expected) << c.q;
    // The list's total counts what the search finds, without its limit.
    EXPECT_EQ(countClientes(local, nobody(), c.q), c.expected.size()) << c.q;
  }
  EXPECT_EQ(countClientes(local, nobody(), nullptr), 4);
  // After a rename the new name is found without its accents, and the old one no more.
  const std::string id = toJson(searchClientes(local, nobody(), "chavez"))[0]["id"];
  // The rename goes through the service, and the searches after it fail if the text searched still
  // holds the former surname.
  updateCliente(local, nobody(), id, Json{{"apellido", "Cóndor"}});
  EXPECT_EQ(names("condor"), (V{"Ana Cóndor"}));
  EXPECT_EQ(names("chavez"), V{});
}

TEST_F(ClientesTest, SearchFindsOneAndTwoLetterTexts) {
  // Short texts go through another plan than longer ones (the pair index on a shop's
  // file, a scan of both columns on the service): each must find the same patients.
  addCliente(*this, "Lucía", "Quispe Mamani", "987654321", "45871236");
  addCliente(*this, "Jorge", "Alva", "956123478");
  addCliente(*this, "Rosa", "Peña");
  auto names = [&](const Json& q) {
    std::vector<std::string> out;
    for (const Json& c : toJson(searchClientes(local, nobody(), q))) out.push_back(c["nombre"]);
    return out;
  };
  using V = std::vector<std::string>;
  const std::vector<std::pair<const char*, V>> cases = {
      {"a", {"Jorge", "Rosa", "Lucía"}}, {"ro", {"Rosa"}},  {"RO", {"Rosa"}},  {"ñ", {"Rosa", "Lucía"}},
      {"qu", {"Lucía"}},                 {"9", {"Jorge", "Lucía"}}, {"87", {"Lucía"}}, {"zz", {}},
  };
  // "87" checks that digits match in sequence: one phone holds 987 and matches, while the other
  // ends in 478 and does not. "ro" likewise must not find a name that only holds "or".
  for (const auto& [q, expected] : cases) EXPECT_EQ(names(q), expected) << q;
}

// Adds one frame in stock and two patients whose names, phones and documents differ, so a text can
// pick out the sales of one or of both.
class HistorialTest : public ClientesTest {
 protected:
  void SetUp() override {
    // The base step comes first because `addStock` needs the branch it creates.
    ClientesTest::SetUp();
    frame = addItem(*this, "cat-montura", "Ray-Ban 2140 Negro", 320, "M-RB-2140");
    // The largest test makes 45 sales of this frame, so a test that sells more should raise this
    // figure too.
    addStock(*this, frame, sucursal, 50);
    lucia = addCliente(*this, "Lucía", "Quispe", "987654321", "45871236");
    jorge = addCliente(*this, "Jorge", "Alva", "956123478");
  }
  // Makes a sale through the service, then overwrites `created_at`, so that order and period tests
  // rest on chosen dates and not on the clock. With the default lenses the total is 320 + 180 =
  // 500; with `lunas` at 0 it is 320.
  std::string sell(const std::string& cliente, const std::string& at, double lunas = 180,
                   const Json& rx = nullptr) {
    Json in = saleInput(cliente, frame, lunas);
    if (!rx.is_null()) in["rx"] = rx;
    const std::string id = toJson(createGafa(local, nobody(), in))["id"];
    db.execute("UPDATE gafas SET created_at = $2 WHERE id = $1", Json::array({id, at}));
    return id;
  }
  // Gives the sale ids in the order the search returned them. On the way it checks that every
  // entry carries the patient its sale points to, which guards the step that joins patients to
  // sales.
  std::vector<std::string> hits(const Json& q, const Json& options = Json::object()) {
    std::vector<std::string> out;
    for (const Json& e : toJson(searchHistorial(local, nobody(), q, options))) {
      EXPECT_EQ(e["kind"], "gafa");
      EXPECT_EQ(e["cliente"]["id"], e["gafa"]["cliente_id"]);
      out.push_back(e["gafa"]["id"]);
    }
    return out;
  }
  std::string frame, lucia, jorge;
};

TEST_F(HistorialTest, FiltersByTextPeriodAndPendingBalance) {
  const Json rx = {{"od", {{"esfera", -1.5}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}},
                   {"oi", {{"esfera", -1.25}, {"cilindro", 0}, {"eje", 0}, {"adicion", 0}}}};
  const std::string febPaid = sell(lucia, "2026-02-10T15:00:00.000Z");
  const std::string marchAnnulled = sell(lucia, "2026-03-05T15:00:00.000Z", 0, rx);
  const std::string marchOld = sell(jorge, "2026-03-06T15:00:00.000Z");
  const std::string marchOpen = sell(jorge, "2026-03-07T15:00:00.000Z");

  // 500 is the whole price of this sale, so its balance falls to zero and the pending filter must
  // drop it.
  createCobro(local, nobody(), febPaid, {{"monto", 500}, {"medio", "efectivo"}});
  const std::string cobro =
      toJson(createCobro(local, nobody(), marchAnnulled, {{"monto", 320}, {"medio", "yape"}}))["cobros"][0]["id"];
  // Annulling the only payment brings the balance back from 0 to 320, so the sale is owed again.
  anularCobro(local, nobody(), marchAnnulled, cobro);
  // With `controla_cobro` at 0 the sale is not tracked for payment, so it must not show as pending
  // although nothing was paid.
  db.execute("UPDATE gafas SET controla_cobro = 0 WHERE id = $1", Json::array({marchOld}));

  using V = std::vector<std::string>;
  EXPECT_EQ(hits(nullptr), (V{marchOpen, marchOld, marchAnnulled, febPaid}));
  EXPECT_EQ(hits("quispe"), (V{marchAnnulled, febPaid}));
  EXPECT_EQ(hits("Lucía Quispe"), (V{marchAnnulled, febPaid}));
  EXPECT_EQ(hits("Quispe Lucía"), V{});  // the reversed name is not searched here
  // Only one sale was given a prescription, and -1.5 is its right sphere; the left one, -1.25,
  // does not contain the text.
  EXPECT_EQ(hits("-1.5"), (V{marchAnnulled}));
  EXPECT_EQ(hits("m-rb"), (V{marchOpen, marchOld, marchAnnulled, febPaid}));
  EXPECT_EQ(hits("956 123"), (V{marchOpen, marchOld}));
  EXPECT_EQ(hits("4587"), (V{marchAnnulled, febPaid}));

  const Json march = {{"from", "2026-03-01T05:00:00.000Z"}, {"to", "2026-04-01T05:00:00.000Z"}};
  EXPECT_EQ(hits(nullptr, march), (V{marchOpen, marchOld, marchAnnulled}));
  Json pendingMarch = march;
  pendingMarch["cobro"] = "pendiente";
  // Untracked and fully paid sales drop out; 320.00 with its only payment annulled stays.
  EXPECT_EQ(hits(nullptr, pendingMarch), (V{marchOpen, marchAnnulled}));
  EXPECT_EQ(hits(nullptr, {{"cobro", "pendiente"}}), (V{marchOpen, marchAnnulled}));
  EXPECT_EQ(hits(nullptr, {{"limit", 1}}), (V{marchOpen}));

  // The patient's sales are left as they are, yet both leave the history, because the search takes
  // only sales of active patients.
  db.execute("UPDATE clientes SET activo = 0 WHERE id = $1", Json::array({jorge}));
  EXPECT_EQ(hits(nullptr), (V{marchAnnulled, febPaid}));
}

TEST_F(HistorialTest, FindsOneAndTwoLetterTexts) {
  const std::string ofLucia = sell(lucia, "2026-02-10T15:00:00.000Z");
  const std::string ofJorge = sell(jorge, "2026-03-06T15:00:00.000Z");
  using V = std::vector<std::string>;
  const std::vector<std::pair<const char*, V>> cases = {
      {"qu", {ofLucia}}, {"lv", {ofJorge}}, {"Q", {ofLucia}}, {"9", {ofJorge, ofLucia}},
      {"ñ", {ofJorge, ofLucia}},  // as "n": the frame "Ray-Ban 2140 Negro" of both
      {"zz", {}},
  };
  // "lv" lies in the middle of a surname, so a match on word beginnings alone would miss it. "9"
  // occurs in both phones and must give both sales, newest first.
  for (const auto& [q, expected] : cases) EXPECT_EQ(hits(q), expected) << q;
}

// A counter types without accents: every text of a sale (the patient's names, the items'
// names and codes, the prescription) is found folded, through every plan (words, short
// texts, a wildcard, a period), and the accented text still finds it; the sale and its
// patient keep their accents.
TEST_F(HistorialTest, FindsEveryTextOfASaleWithoutItsAccents) {
  const std::string ambar = addItem(*this, "cat-montura", "Montura Ámbar Oftálmica", 280, "AMB-ÑA");
  addStock(*this, ambar, sucursal, 5);
  const std::string nusta = addCliente(*this, "Ñusta", "Cárdenas Huamán", "912345678");
  // `sell` is tied to the fixture's frame, so the sale of this second frame is built by hand.
  Json in = saleInput(nusta, ambar, 150);
  const std::string ofNusta = toJson(createGafa(local, nobody(), in))["id"];
  db.execute("UPDATE gafas SET created_at = '2026-03-08T15:00:00.000Z' WHERE id = $1", Json::array({ofNusta}));
  const std::string ofLucia = sell(lucia, "2026-02-10T15:00:00.000Z");
  // A prescription written by another program, with words in it.
  db.execute("UPDATE gafas SET rx = '{\"nota\":\"Miopía leve\"}' WHERE id = $1", Json::array({ofLucia}));
  using V = std::vector<std::string>;
  const struct {
    const char* q;
    V expected;
  } cases[] = {
      {"nusta", {ofNusta}},
      {"NUSTA CARDENAS", {ofNusta}},
      {"ñusta cárdenas", {ofNusta}},
      {"huaman", {ofNusta}},
      {"oftalmica", {ofNusta}},
      {"ambar ofta", {ofNusta}},
      {"amb-na", {ofNusta}},
      {"miopia", {ofLucia}},
      {"Miopía", {ofLucia}},
      {"lucia", {ofLucia}},
      {"ú", {ofNusta, ofLucia}},  // as "u": Ñusta, Huamán; Quispe
      {"am", {ofNusta}},
      {"c%rdenas", {ofNusta}},
      {"cardenez", {}},
  };
  // "cardenez" differs from the surname by its last letter and must find nothing: folding removes
  // accents but does not tolerate spelling slips.
  for (const auto& c : cases) EXPECT_EQ(hits(c.q), c.expected) << c.q;
  const Json march = {{"from", "2026-03-01T05:00:00.000Z"}, {"to", "2026-04-01T05:00:00.000Z"}};
  // The same text with a period is checked apart because the dates change how the search walks the
  // sales.
  EXPECT_EQ(hits("cardenas", march), V{ofNusta});
  const Json found = toJson(searchHistorial(local, nobody(), "oftalmica"));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["cliente"]["nombre"], "Ñusta");
  EXPECT_EQ(found[0]["gafa"]["items"][0]["item_nombre"], "Montura Ámbar Oftálmica");
  // After a rename the new name is found without its accents, and the old one no more.
  db.execute("UPDATE items SET nombre = 'Montura Azúl' WHERE id = $1", Json::array({ambar}));
  // The item was renamed by plain SQL after the sale was made, so the searched text has to follow
  // the `items` row without any service call.
  EXPECT_EQ(hits("azul"), V{ofNusta});
  EXPECT_EQ(hits("oftalmica"), V{});
}

// The sales and patients lists read a page at a time: a later page (`offset`) holds the
// rows after the ones held, in the same order as one long read, and the counts give the
// true total of the same search (a note's number counted with the text's sales).
TEST_F(HistorialTest, LaterPagesAndTotalsFollowOneLongRead) {
  // Days run from 10 to 18 and hours from 10 to 19. Day and hour repeat together only after 90
  // sales, so the 23 dates are all different and the order across pages never depends on a tie.
  for (int i = 0; i < 23; ++i) sell(i % 3 ? lucia : jorge, "2026-03-" + std::to_string(10 + i % 9) + "T1" + std::to_string(i % 10) + ":00:00.000Z");
  for (const Json& q : {Json(nullptr), Json("quispe"), Json("ray-ban"), Json("9"), Json("3")}) {
    for (const Json& extra : {Json::object(), Json{{"cobro", "pendiente"}},
                              Json{{"from", "2026-03-12T00:00:00.000Z"}, {"to", "2026-03-16T00:00:00.000Z"}}}) {
      Json whole = extra;
      // Well above the 23 sales, so the reference list is complete.
      whole["limit"] = 1000;
      const std::vector<std::string> all = hits(q, whole);
      std::vector<std::string> paged;
      // The bound of 40 lies past the last row, so a correct search leaves through the short page.
      // The period holds 11 sales, read as 4, 4 and 3; "quispe" matches 8 of them, so its third
      // page is empty and ends the loop.
      for (int offset = 0; offset < 40; offset += 4) {
        Json page = extra;
        page["limit"] = 4;
        page["offset"] = offset;
        const std::vector<std::string> rows = hits(q, page);
        paged.insert(paged.end(), rows.begin(), rows.end());
        if (rows.size() < 4u) break;
      }
      EXPECT_EQ(paged, all) << q << " " << extra.dump();
      // `extra` carries neither limit nor offset, so the count has to equal the length of the
      // complete list.
      EXPECT_EQ(countHistorial(local, nobody(), q, extra), static_cast<std::int64_t>(all.size())) << q << " " << extra.dump();
    }
  }
  std::vector<std::string> patients;
  // Pages of one row over two patients: the third offset lies past the end and must add nothing,
  // not repeat the last patient.
  for (int offset = 0; offset < 3; ++offset) {
    for (const domain::Cliente& c : searchClientes(local, nobody(), "", 1, offset)) patients.push_back(c.id);
  }
  EXPECT_EQ(patients, (std::vector<std::string>{jorge, lucia}));
  // "a" matches both patients, so skipping two leaves an empty page.
  EXPECT_TRUE(searchClientes(local, nobody(), "a", 20, 2).empty());
}

TEST_F(HistorialTest, ReadsAnyNumberOfHitsInThreeStatements) {
  // Five sales share each date here, which does no harm because this test compares counts and
  // never order.
  for (int i = 0; i < 45; ++i) sell(i % 2 ? lucia : jorge, "2026-03-0" + std::to_string(1 + i % 9) + "T10:00:00.000Z");
  for (const Json& q : {Json(nullptr), Json("quispe"), Json("nobody matches")}) {
    const std::uint64_t before = db.statementCount();
    const Json found = toJson(searchHistorial(local, nobody(), q, {{"cobro", "pendiente"}}));
    // The difference covers the whole call. The search costs three statements whether it returns
    // 40 sales or 22, and a search without hits stops after the first, having nothing to complete.
    EXPECT_EQ(db.statementCount() - before, found.empty() ? 1u : 3u) << q;
  }
  EXPECT_EQ(toJson(searchHistorial(local, nobody())).size(), 40u);  // default limit
  // Giving both dates raises the default limit from 40 to 500, so all 45 sales come back.
  EXPECT_EQ(toJson(searchHistorial(local, nobody(), nullptr,
                            {{"from", "2026-01-01T00:00:00.000Z"}, {"to", "2026-12-01T00:00:00.000Z"}}))
                .size(),
            45u);
}

TEST_F(HistorialTest, UnreadableLensDetailsDoNotBreakThePendingSearch) {
  const std::string id = sell(lucia, "2026-03-05T15:00:00.000Z");
  // The column is overwritten with text that is not JSON. Nothing was paid on this sale, so the
  // pending search must still return it instead of failing on the unreadable value.
  db.execute("UPDATE gafas SET lunas = 'no es json' WHERE id = $1", Json::array({id}));
  EXPECT_EQ(hits(nullptr, {{"cobro", "pendiente"}}), std::vector<std::string>{id});
}

}  // namespace
}  // namespace zelmora::services

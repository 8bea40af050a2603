/*
 * Runs lab orders through the service calls against a test database and a clock the tests move by
 * hand. A typical test creates an order, moves or changes it, then checks the returned record, the
 * lists, the stored row and the audit events, so a refusal must leave both table and events as
 * they were. Most calls act on whichever branch is active at that moment, so switching branch
 * midway decides which orders the later calls can find. The caller context, the chosen staff
 * member, the PIN setting and the purchase-price setting decide what is refused or hidden.
 */
#include "services/encargos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "domain/errors.h"
#include "domain/testing/environment.h"
#include "services/catalog_proveedores.h"
#include "services/gafas.h"
#include "services/sucursales.h"
#include "services/testing/local_fixture.h"
#include "services/testing/sales_seed.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;
using ::zelmora::matchers::Raises;

class EncargosTest : public testing::LocalFixture {};

// Lima has no summer time: local midnight is 05:00 UTC.
class LimaTime {
 public:
  // The old value is copied before the variable is set, because the pointer from getenv may not
  // survive a change to the environment. tzset makes the C runtime read TZ again; without it,
  // local days could still be computed in the previous zone.
  LimaTime() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    testing_env::setVariable("TZ", testing_env::cRuntimeZone("America/Lima"));
    tzset();
  }
  // Puts the zone back even when an assertion ends the test early, so later tests in the same
  // process don't inherit Lima time. With nothing saved the variable is removed, not set to empty
  // text, which a C runtime may read as UTC.
  ~LimaTime() {
    if (saved_.empty()) testing_env::unsetVariable("TZ");
    else testing_env::setVariable("TZ", saved_.c_str());
    tzset();
  }

 private:
  // TZ as it stood before the constructor; empty when there was none.
  std::string saved_;
};

// Keeps the list's order, so comparing the result checks the sorting as well as which orders are
// present.
std::vector<std::string> idsOf(const std::vector<domain::Encargo>& list) {
  std::vector<std::string> out;
  for (const domain::Encargo& e : list) out.push_back(e.id);
  return out;
}

TEST_F(EncargosTest, AdvancesOneStepAtATimeUntilDelivered) {
  addSucursal("Centro");
  // The blanks around the ticket must survive, while the empty notes are turned into none by
  // `encargoInputFromArgs` and stored as NULL.
  const Json created = toJson(createEncargo(local, nobody(), " T-001 ", ""));
  EXPECT_EQ(created["ticket"], " T-001 ");  // kept as received
  EXPECT_TRUE(created["notas"].is_null());
  EXPECT_EQ(created["status"], "enviado");
  const std::string id = created["id"];
  for (const char* next : {"recibido", "listo", "entregado"}) {
    // The clock stands still unless moved; without this step `updated_at` would equal the creation
    // stamp and the check below would fail.
    clock.advance(1000);
    const Json e = toJson(advanceEncargo(local, nobody(), id));
    EXPECT_EQ(e["status"], next);
    EXPECT_NE(e["updated_at"], created["updated_at"]);
  }
  // `entregado` has no next state, so `moveEncargo` refuses before its UPDATE.
  EXPECT_THAT([&] { advanceEncargo(local, nobody(), id); }, Raises<domain::ServiceError>("Encargo ya entregado"));
  const std::string open = toJson(createEncargo(local, nobody(), "T-002"))["id"];
  // Two orders exist by now, one delivered and one just sent. Without a state the list leaves out
  // `entregado`, so only T-002 remains; asking for that state gives the other one.
  ASSERT_EQ(listEncargos(local, nobody()).size(), 1u);
  EXPECT_EQ(listEncargos(local, nobody())[0].id, open);
  ASSERT_EQ(listEncargos(local, nobody(), "entregado").size(), 1u);
  EXPECT_EQ(listEncargos(local, nobody(), "entregado")[0].id, id);
}

TEST_F(EncargosTest, BelongsToItsBranchAndNeedsTheSalesCapability) {
  // No branch exists yet, and a list without an active branch is an error, not an empty result.
  EXPECT_THAT([&] { listEncargos(local, nobody()); }, Raises<domain::ServiceError>("No hay sucursal activa"));
  addSucursal("Centro");
  const std::string id = toJson(createEncargo(local, nobody(), "T-1", "urgente"))["id"];
  setActiveSucursal(local, addSucursal("Norte"));
  EXPECT_TRUE(listEncargos(local, nobody()).empty());
  // The lookup filters by id and active branch together, so Centro's order is reported as not
  // found from Norte, the same answer as for an unknown id.
  EXPECT_THAT([&] { advanceEncargo(local, nobody(), id); }, Raises<domain::ServiceError>("Encargo no encontrado"));
  const std::string opto = addStaff("optometra");
  // The capability is checked before anything else in `createEncargo`; this role lacks
  // `venta.create`.
  EXPECT_THAT([&] { createEncargo(local, as(opto), "T-2"); }, RaisesApiError(403, "No tienes permiso"));
}

TEST_F(EncargosTest, LinksToItsSaleUntilTheSaleIsUndone) {
  using testing::addCliente;
  using testing::addItem;
  using testing::addStock;
  const std::string sucursal = addSucursal("Centro");
  const std::string frame = addItem(*this, "cat-montura", "Aro Titanio", 250);
  addStock(*this, frame, sucursal, 1);
  const std::string gafa = toJson(createGafa(
      local, nobody(), testing::saleInput(addCliente(*this, "Ana", "Ríos"), frame)))["id"];

  // The empty id is dropped while the arguments are read. If it reached the sale lookup, the order
  // would be refused instead of created without a link.
  const Json plain = toJson(createEncargo(local, nobody(), "T-1", Json(), std::string()));
  EXPECT_TRUE(plain["gafa_id"].is_null());  // an empty id is no link
  const Json linked = toJson(createEncargo(local, nobody(), "Venta de Ana", "urgente", gafa));
  EXPECT_EQ(linked["gafa_id"], gafa);
  // The list sorts by `updated_at`, newest first, then by id. With equal stamps the id would
  // decide which of the two orders comes first, and the check on the first entry could fail.
  clock.advance(1000);  // the advanced order is the most recently changed
  EXPECT_EQ(toJson(advanceEncargo(local, nobody(), linked["id"]))["gafa_id"], gafa);
  EXPECT_EQ(listEncargos(local, nobody())[0].gafa_id, gafa);

  // The sale is looked up inside the transaction before the INSERT, so the count stays at the two
  // orders created above.
  EXPECT_THAT([&] { createEncargo(local, nobody(), "T-2", Json(), std::string("no-existe")); }, Raises<domain::ServiceError>("Venta no encontrada"));
  EXPECT_EQ(count("encargos"), 2);

  setSetting("allow_undo", "1");
  undoGafa(local, nobody(), gafa);
  // Undoing the sale must not take the order with it: the row and its state `recibido` stay, and
  // only the link becomes NULL.
  const Json kept = row("encargos", linked["id"]);
  EXPECT_EQ(kept["status"], "recibido");
  EXPECT_TRUE(kept["gafa_id"].is_null());
}

TEST_F(EncargosTest, TheOwnerStepsAnOrderBackWithAnAuditEvent) {
  addSucursal("Centro");
  const std::string owner = addOwner("2468");
  const std::string seller = addStaff("vendedor", "1111", "Luis");
  const std::string id = toJson(createEncargo(local, nobody(), "T-1"))["id"];
  // A new order is in `enviado`, which has no previous state. The refusal comes before the event
  // is written, hence the empty query below.
  EXPECT_THAT([&] { stepBackEncargo(local, nobody(), id); },
              Raises<domain::ServiceError>("El encargo ya está en Enviado"));
  const Json stepBacks = Json::array({"step_back"});
  EXPECT_TRUE(db.select("SELECT id FROM audit_events WHERE action = $1", stepBacks).empty());
  // Three steps: enviado to recibido, to listo, to entregado. Their events carry the new state as
  // action, so they never match the `step_back` query.
  for (int i = 0; i < 3; ++i) advanceEncargo(local, nobody(), id);

  // A mis-pressed "Entregado": the counter cannot undo it, the owner can.
  chooseCurrentStaff(seller);
  // The call names no actor, so the staff member chosen just above counts as the caller, and a
  // salesperson is refused. Clearing the choice afterwards lets the same call pass.
  EXPECT_THAT([&] { stepBackEncargo(local, nobody(), id); }, RaisesApiError(403, "Requiere PIN de dueño"));
  chooseCurrentStaff("");
  clock.advance(1000);
  const Json back = toJson(stepBackEncargo(local, nobody(), id));
  EXPECT_EQ(back["status"], "listo");
  EXPECT_EQ(listEncargos(local, nobody())[0].id, id);  // open again
  const Json events =
      db.select("SELECT actor_id, action, entity_type, entity_id FROM audit_events WHERE action = $1", stepBacks);
  // Exactly one event: neither of the two refused attempts left one.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["action"], "step_back");
  EXPECT_EQ(events[0]["entity_type"], "encargo");
  EXPECT_EQ(events[0]["entity_id"], id);
  // Although the call named nobody, the event must name the owner, because the owner-only check
  // supplies the actor that is recorded.
  EXPECT_EQ(events[0]["actor_id"], owner);

  // With PINs on, only the open owner window steps back; other branches' orders are none.
  setPinRequired(true);
  // The seller's own correct PIN is not enough; the step is reserved to the owner.
  EXPECT_THAT([&] { stepBackEncargo(local, as(seller, "1111"), id); }, RaisesApiError(403, "Requiere PIN de dueño"));
  EXPECT_EQ(toJson(stepBackEncargo(local, elevatedOwner(owner, "2468"), id))["status"], "recibido");
  setActiveSucursal(local, addSucursal("Norte"));
  // Being the owner lifts the role limit, not the branch limit: the order belongs to Centro and
  // Norte is active.
  EXPECT_THAT([&] { stepBackEncargo(local, elevatedOwner(owner, "2468"), id); },
              Raises<domain::ServiceError>("Encargo no encontrado"));
}

TEST_F(EncargosTest, LaboratoryPromisedDayAndCostAreSetAndChangedWithAnEvent) {
  using testing::addCliente;
  using testing::addItem;
  using testing::addStock;
  const std::string sucursal = addSucursal("Centro");
  setSetting("allow_precio_compra", "1");  // PINs off: the owner sees purchase prices
  const std::string lab = createProveedor(local, nobody(), "Laboratorio Visión", "987000111", Json())->id;
  const std::string frame = addItem(*this, "cat-montura", "Aro Titanio", 250);
  addStock(*this, frame, sucursal, 1);
  const std::string gafa = toJson(createGafa(
      local, nobody(), testing::saleInput(addCliente(*this, "Ana", "Ríos", "987654321"), frame)))["id"];

  // The cost arrives as text, which `labCost` also accepts: "85.456" becomes 85.456 and is rounded
  // to 85.46. The patient's fields checked below come through the linked sale, so they need `gafa`
  // here.
  const Json created = toJson(createEncargo(local, nobody(), "T-1", Json(), gafa,
                                            Json{{"proveedor_id", lab}, {"fecha_prometida", "2026-03-14"}, {"costo", "85.456"}}));
  EXPECT_EQ(created["proveedor_id"], lab);
  EXPECT_EQ(created["proveedor_nombre"], "Laboratorio Visión");
  EXPECT_EQ(created["fecha_prometida"], "2026-03-14");
  EXPECT_EQ(created["costo"], 85.46);  // soles, to the cent
  EXPECT_EQ(created["cliente_nombre"], "Ana");
  EXPECT_EQ(created["cliente_apellido"], "Ríos");
  EXPECT_EQ(created["cliente_telefono"], "987654321");
  const std::string id = created["id"];
  // Queries afresh at each call. The action filter leaves out the event written when the order was
  // created.
  const auto detailEvents = [&] {
    return db.select("SELECT actor_id, entity_id, sucursal_id FROM audit_events WHERE entity_type = 'encargo' "
                     "AND action = 'detalles'");
  };

  // Refused inputs change nothing and write no event.
  struct Refused {
    const char* name;
    Json cambios;
    const char* message;
  };
  // The refusals arise at different points of `updateEncargo`: a value that is not an object when
  // `shape` is read, a bad day or cost when its new value is read, both before the transaction,
  // and an unknown laboratory inside it, before the UPDATE.
  const Refused refused[] = {
      {"day that does not exist", {{"fecha_prometida", "2026-02-30"}}, "Fecha inválida"},
      {"day as words", {{"fecha_prometida", "el lunes"}}, "Fecha inválida"},
      {"negative cost", {{"costo", -1}}, "Costo inválido"},
      {"cost as words", {{"costo", "ochenta"}}, "Costo inválido"},
      {"unknown laboratory", {{"proveedor_id", "no-existe"}}, "Proveedor no encontrado"},
      {"not a change", Json("2026-03-20"), "Datos del encargo inválidos"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_THAT([&] { updateEncargo(local, nobody(), id, r.cambios); }, Raises<domain::ServiceError>(r.message));
  }
  EXPECT_THAT([&] { updateEncargo(local, nobody(), "nope", Json{{"costo", 5}}); },
              Raises<domain::ServiceError>("Encargo no encontrado"));
  EXPECT_TRUE(detailEvents().empty());
  EXPECT_EQ(row("encargos", id)["fecha_prometida"], "2026-03-14");

  // A change names only what it changes; null clears.
  clock.advance(1000);
  // Three cases in one change: the day is replaced, the null clears the laboratory and with it the
  // joined name, and the cost, not named, keeps 85.46.
  const Json moved = toJson(updateEncargo(local, nobody(), id, Json{{"fecha_prometida", "2026-03-20"}, {"proveedor_id", nullptr}}));
  EXPECT_EQ(moved["fecha_prometida"], "2026-03-20");
  EXPECT_TRUE(moved["proveedor_id"].is_null());
  EXPECT_TRUE(moved["proveedor_nombre"].is_null());
  EXPECT_EQ(moved["costo"], 85.46);
  EXPECT_NE(moved["updated_at"], created["updated_at"]);
  // Compares the whole result, so it also proves that changing two fields writes one event, not
  // two.
  EXPECT_EQ(detailEvents(), Json::parse(R"([{"actor_id":null,"entity_id":")" + id +
                                        R"(","sucursal_id":")" + sucursal + "\"}]"));
  // The same values again change nothing: no second event.
  updateEncargo(local, nobody(), id, Json{{"fecha_prometida", "2026-03-20"}, {"costo", 85.46}});
  // Both values equal the stored ones, so `updateEncargo` skips the UPDATE and the event together.
  EXPECT_EQ(detailEvents().size(), 1u);
  // Another branch's order is none.
  setActiveSucursal(local, addSucursal("Norte"));
  EXPECT_THAT([&] { updateEncargo(local, nobody(), id, Json{{"costo", 5}}); },
              Raises<domain::ServiceError>("Encargo no encontrado"));
}

TEST_F(EncargosTest, TheCostFollowsThePurchasePriceRule) {
  addSucursal("Centro");
  const std::string seller = addStaff("vendedor", "", "Luis");
  const Json withCost = Json{{"costo", 60}};
  // Off: nobody sets it, nobody gets it.
  EXPECT_THAT([&] { createEncargo(local, nobody(), "T-1", Json(), std::nullopt, withCost); },
              RaisesApiError(403, "No tienes permiso"));
  // The 403 is thrown before the transaction starts, so no order is left behind without its cost.
  EXPECT_EQ(count("encargos"), 0);
  setSetting("allow_precio_compra", "1");
  const std::string id = toJson(createEncargo(local, nobody(), "T-1", Json(), std::nullopt, withCost))["id"];
  EXPECT_EQ(toJson(listEncargos(local, nobody()))[0]["costo"], 60);
  // A salesperson neither sees it nor changes it (clearing is changing), and his other
  // changes keep it.
  EXPECT_FALSE(toJson(listEncargos(local, as(seller)))[0].contains("costo"));
  // A null still counts as naming the field, so the permission check applies to clearing as it
  // does to setting.
  EXPECT_THAT([&] { updateEncargo(local, as(seller), id, Json{{"costo", nullptr}}); },
              RaisesApiError(403, "No tienes permiso"));
  const Json changed = toJson(updateEncargo(local, as(seller), id, Json{{"fecha_prometida", "2026-03-12"}}));
  EXPECT_FALSE(changed.contains("costo"));
  EXPECT_FALSE(toJson(advanceEncargo(local, as(seller), id)).contains("costo"));
  // Reads the table directly: the seller's change and step hid the cost in what they returned but
  // left the stored 60 alone.
  EXPECT_EQ(row("encargos", id)["costo"], 60);
  // With PINs on, only the open owner window shows it.
  const std::string owner = addOwner("2468");
  setPinRequired(true);
  // With PINs on, the owner's identity and PIN alone don't reveal the cost; the elevated context
  // below is needed too.
  EXPECT_FALSE(toJson(listEncargos(local, as(owner, "2468")))[0].contains("costo"));
  // As the page calls: the acting owner with his PIN and the window's token.
  CallContext window = elevatedOwner(owner, "2468");
  window.actorId = owner;
  window.actorPin = "2468";
  EXPECT_EQ(toJson(listEncargos(local, window))[0]["costo"], 60);
  setSetting("allow_precio_compra", "0");
  // The setting outranks the window: once it is off, even the elevated owner gets no cost.
  EXPECT_FALSE(toJson(listEncargos(local, window))[0].contains("costo"));
}

// Late: still at the laboratory (enviado, recibido) and promised before the shop's local
// day. In Lima 2026-03-11T04:30Z is still the evening of the 10th.
TEST_F(EncargosTest, LateOrdersAreThoseStillOutPastTheirPromisedLocalDay) {
  // Must live for the whole test, since the late list takes today from the process's local zone.
  LimaTime lima;
  const std::string centro = addSucursal("Centro");
  const auto order = [&](const char* ticket, const char* fecha) {
    return toJson(createEncargo(local, nobody(), ticket, Json(), std::nullopt,
                                fecha ? Json{{"fecha_prometida", fecha}} : Json()))["id"].get<std::string>();
  };
  // Created out of date order, so the expected lists prove the sort by promised day. The order
  // without a day can't match, because a NULL is never less than today in SQL.
  const std::string dueToday = order("hoy", "2026-03-10");
  const std::string lastWeek = order("semana", "2026-03-03");
  const std::string yesterday = order("ayer", "2026-03-09");
  order("sin fecha", nullptr);
  order("después", "2026-03-12");
  const std::string ready = order("listo", "2026-03-01");
  const std::string received = order("recibido", "2026-03-08");
  // Two steps bring this order to `listo`. It has the oldest promise of all, so it would head the
  // list if the state were ignored.
  for (int i = 0; i < 2; ++i) advanceEncargo(local, nobody(), ready);
  advanceEncargo(local, nobody(), received);

  clock.set(1773203400000);  // 2026-03-11T04:30:00Z: 23:30 of the 10th in Lima
  // Today is still the 10th, and a promise for the 10th is not before it, so `dueToday` is absent.
  // Taking the UTC day, already the 11th, would wrongly include it.
  EXPECT_EQ(idsOf(listEncargosAtrasados(local, nobody(), centro)),
            (std::vector<std::string>{lastWeek, received, yesterday}));  // oldest promise first
  // One hour later the local day is the 11th, and the promise for the 10th becomes late.
  clock.set(1773207000000);  // 05:30Z: 00:30 of the 11th
  EXPECT_EQ(idsOf(listEncargosAtrasados(local, nobody(), centro)),
            (std::vector<std::string>{lastWeek, received, yesterday, dueToday}));

  // Every branch: the owner's. A salesperson reads his own branch's only.
  setActiveSucursal(local, addSucursal("Norte"));
  const std::string norte = toJson(createEncargo(local, nobody(), "N-1", Json(), std::nullopt,
                                                 Json{{"fecha_prometida", "2026-03-02"}}))["id"];
  // No branch means all of them, merged into one list by promised day: Norte's order of the 2nd
  // comes ahead of Centro's of the 3rd.
  EXPECT_EQ(idsOf(listEncargosAtrasados(local, nobody(), std::nullopt)),
            (std::vector<std::string>{norte, lastWeek, received, yesterday, dueToday}));
  const std::string seller = addStaff("vendedor", "", "Luis");
  // Passing the id of the active branch, now Norte, skips the owner check; the seller gets only
  // that branch's order.
  EXPECT_EQ(idsOf(listEncargosAtrasados(local, as(seller), activeSucursalOrNone(local))),
            (std::vector<std::string>{norte}));
  EXPECT_THAT([&] { listEncargosAtrasados(local, as(seller), std::nullopt); },
              RaisesApiError(403, "Requiere PIN de dueño"));
  // Centro was readable without the owner while it was active. What counts is the match with the
  // active branch, not where the order was created.
  EXPECT_THAT([&] { listEncargosAtrasados(local, as(seller), centro); },
              RaisesApiError(403, "Requiere PIN de dueño"));
}

}  // namespace
}  // namespace zelmora::services

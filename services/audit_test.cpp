// The audit writer and the activity feed query: joins, kinds, search, period, limit.
#include "services/audit.h"

#include <gtest/gtest.h>

#include "domain/dates.h"
#include "domain/errors.h"
#include "services/testing/local_fixture.h"
#include "domain/testing/error_matchers.h"

namespace zelmora::services {
namespace {

using ::zelmora::matchers::RaisesApiError;

using testing::LocalFixture;

// Checks the audit writer and the feed query against a small shop kept in the fixture's database.
// SetUp inserts one record of several types and then writes nine events, e1 to e9, one second
// apart, on which the expected lists of the tests rest. The helpers reduce a query to its ids,
// fetch one event as JSON, or give the time of the n-th event. Adding, removing or reordering
// events in SetUp changes the results of most tests below.
class Feed : public LocalFixture {
 protected:
  void SetUp() override {
    owner = addOwner();
    vendedor = addStaff("vendedor", "", "Vera", "Ruiz");
    const std::string b = addSucursal("Centro");
    const std::string now = domain::nowIso(clock);
    // The second patient has an empty surname, so the joined name must come out as "María" with no
    // trailing space.
    db.execute("INSERT INTO clientes (id, nombre, apellido, activo, created_at) VALUES"
               " ('c1', 'Luis', 'Paz', 1, $1), ('c2', 'María', '', 1, $1)",
               Json::array({now}));
    db.execute("INSERT INTO gafas (id, cliente_id, sucursal_id, rx, created_at, lunas, controla_cobro)"
               " VALUES ('g1', 'c1', $1, '{}', $2, '{}', 1)",
               Json::array({b, now}));
    db.execute("INSERT INTO cobros (id, gafa_id, monto, medio, created_at)"
               " VALUES ('k1', 'g1', 150, 'yape', $1)",
               Json::array({now}));
    // The blanks around the name are deliberate: the subject must come back as "Ray-Ban 2140".
    db.execute("INSERT INTO items (id, tipo, codigo, nombre, precio, attrs, activo, created_at,"
               " updated_at, category_id) VALUES ('i1', 'montura', 'M-RB-2140', ' Ray-Ban 2140 ',"
               " 320, '{}', 1, $1, $1, 'cat-montura')",
               Json::array({now}));
    db.execute("INSERT INTO movements (id, item_id, tipo, cantidad, created_at, sucursal_id)"
               " VALUES ('m1', 'i1', 'ingreso', 4, $1, $2)",
               Json::array({now, b}));
    event("e1", vendedor, "create", "gafa", "g1");
    event("e2", vendedor, "create", "cobro", "k1");
    event("e3", owner, "create", "cliente", "c2");
    event("e4", owner, "update", "item", "i1");
    // An empty actor stands for an event without one, which must be read back with a null id and
    // name.
    event("e5", "", "create", "movement", "m1");
    event("e6", owner, "create", "staff", vendedor);
    event("e7", owner, "elevation_start", "staff", owner);
    event("e8", vendedor, "pin_failed", "staff", vendedor);
    event("e9", owner, "anular", "cobro", "gone");  // its sale was undone
  }

  // Events one second apart, written through the real writer.
  void event(const std::string& id, const std::string& actor, const char* action,
             const char* type, const std::string& entity) {
    // The clock moves before the write, so e1 falls one second after the start and matches at(1),
    // e2 matches at(2), and so on.
    clock.advance(1000);
    writeAudit(local, actor, action, type, entity);
    // The row just written is the last in insertion order, so it is the one that gets the readable
    // id. Another audit write between the two calls would be renamed in its place.
    db.execute("UPDATE audit_events SET id = $1 WHERE " + testing::insertionOrder(db) + " = (SELECT MAX(" +
                   testing::insertionOrder(db) + ") FROM audit_events)",
               Json::array({id}));
  }

  // Keeps the order of the query, so comparing with a list checks the sorting as well as the
  // content.
  std::vector<std::string> ids(const Json& options) {
    std::vector<std::string> out;
    for (const domain::AuditEvent& e : listAudit(local, {}, options)) out.push_back(e.id);
    return out;
  }

  // Needs two queries because the default kind leaves lock events out and "sesion" holds only
  // those. A PIN event such as e8 is in neither, so asking for it gives a JSON null.
  Json byId(const std::string& id) {
    for (const Json& e : domain::toJson(listAudit(local, {}, {{"kind", ""}, {"limit", 500}}))) {
      if (e["id"] == id) return e;
    }
    for (const Json& e : domain::toJson(listAudit(local, {}, {{"kind", "sesion"}}))) {
      if (e["id"] == id) return e;
    }
    return nullptr;
  }

  std::string at(int seconds) { return domain::nowIso(testing::kStartMs + seconds * 1000); }

  std::string owner, vendedor;
  using V = std::vector<std::string>;
};

TEST_F(Feed, KindsNewestFirst) {
  // e8 is a PIN event and belongs to no list. e7 appears only under "sesion", although its entity
  // type is staff like that of e6.
  const std::pair<const char*, V> cases[] = {
      {"", V{"e9", "e6", "e5", "e4", "e3", "e2", "e1"}},
      {"venta", V{"e1"}},
      {"cobro", V{"e9", "e2"}},
      {"paciente", V{"e3"}},
      {"stock", V{"e5", "e4"}},
      {"personal", V{"e6"}},
      {"sesion", V{"e7"}},
      {"no-such-kind", V{"e9", "e6", "e5", "e4", "e3", "e2", "e1"}},
  };
  for (const auto& [kind, expected] : cases) EXPECT_EQ(ids({{"kind", kind}}), expected) << kind;
  // Leaving the kind out must equal asking for the empty one.
  EXPECT_EQ(ids(Json::object()), ids({{"kind", ""}}));
}

TEST_F(Feed, JoinsBringTheSubject) {
  const Json e1 = byId("e1");
  EXPECT_EQ(e1["actor_nombre"], "Vera Ruiz");
  EXPECT_EQ(e1["subject_nombre"], "Luis Paz");
  EXPECT_EQ(e1["gafa_id"], "g1");
  EXPECT_EQ(e1["cliente_id"], "c1");
  EXPECT_EQ(e1["at"], at(1));

  // The payment event names only k1; the sale and the patient are reached through the payment's
  // row.
  const Json e2 = byId("e2");
  EXPECT_EQ(e2["medio"], "yape");
  EXPECT_EQ(e2["monto"], 150);
  EXPECT_EQ(e2["gafa_id"], "g1");
  EXPECT_EQ(e2["subject_nombre"], "Luis Paz");

  EXPECT_EQ(byId("e3")["subject_nombre"], "María");
  const Json e4 = byId("e4");
  EXPECT_EQ(e4["subject_nombre"], "Ray-Ban 2140");
  EXPECT_EQ(e4["subject_codigo"], "M-RB-2140");
  EXPECT_EQ(e4["item_id"], "i1");
  // A movement has no name of its own, so its subject is the article it moved.
  const Json e5 = byId("e5");
  EXPECT_TRUE(e5["actor_id"].is_null());
  EXPECT_TRUE(e5["actor_nombre"].is_null());
  EXPECT_EQ(e5["subject_nombre"], "Ray-Ban 2140");
  EXPECT_EQ(e5["item_id"], "i1");
  EXPECT_EQ(byId("e6")["subject_nombre"], "Vera Ruiz");
  // No payment has the id "gone", so all that comes from the joins is null, yet the event itself
  // is still found.
  const Json e9 = byId("e9");
  EXPECT_TRUE(e9["subject_nombre"].is_null());
  EXPECT_TRUE(e9["gafa_id"].is_null());
  EXPECT_TRUE(e9["monto"].is_null());
}

TEST_F(Feed, SearchAcrossPeopleCodesAndAmounts) {
  const std::pair<const char*, V> cases[] = {
      {"150", V{"e2"}},              // the payment amount as text
      {"  vera ", V{"e6", "e2", "e1"}},  // actor or subject, trimmed, A-Z folded
      {"PAZ", V{"e2", "e1"}},
      {"M-RB", V{"e5", "e4"}},
      {"yape", V{"e2"}},
      {"anular", V{"e9"}},           // the action text
      {"movement", V{"e5"}},         // the entity type
      {"pin_", V{}},                 // PIN events never show
  };
  for (const auto& [q, expected] : cases) EXPECT_EQ(ids({{"q", q}}), expected) << q;
  // Search and kind narrow together: of the three matches for "vera" only the staff event is left.
  EXPECT_EQ(ids({{"q", "vera"}, {"kind", "personal"}}), V{"e6"});
  // A search of blanks filters nothing: nine events less the lock event e7 and the PIN event e8
  // leave seven.
  EXPECT_EQ(ids({{"q", "   "}}).size(), 7u);
}

TEST_F(Feed, PeriodAndLimit) {
  // The start is included and the end is not: e3 at second 3 is in, e5 at second 5 is out.
  EXPECT_EQ(ids({{"from", at(3)}, {"to", at(5)}}), (V{"e4", "e3"}));
  EXPECT_EQ(ids({{"from", at(6)}}), (V{"e9", "e6"}));
  EXPECT_EQ(ids({{"to", at(2)}}), (V{"e1"}));
  // Hidden events don't use up the limit. The three newest are e9, e8 and e7, yet a limit of 2
  // reaches past the last two to e6.
  EXPECT_EQ(ids({{"limit", 2}}), (V{"e9", "e6"}));
  EXPECT_EQ(ids({{"limit", 0}}), (V{"e9"}));

  // The default is 150, and rises to 500 only when both ends of the period are given. An explicit
  // limit wins over that and is held between 1 and 500; numeric text is accepted, 2.9 is cut to 2,
  // and text that is no number falls back to the default.
  const std::pair<Json, int> limits[] = {
      {Json::object(), 150},
      {{{"from", "a"}}, 150},
      {{{"from", "a"}, {"to", "b"}}, 500},
      {{{"limit", 0}}, 1},
      {{{"limit", -3}}, 1},
      {{{"limit", 1000}}, 500},
      {{{"limit", 20}, {"from", "a"}, {"to", "b"}}, 20},
      {{{"limit", "7"}}, 7},
      {{{"limit", 2.9}}, 2},
      {{{"limit", "muchos"}}, 150},
      {{{"limit", nullptr}}, 150},
  };
  for (const auto& [options, expected] : limits) EXPECT_EQ(auditLimit(options), expected) << options.dump();
}

TEST_F(Feed, GuardedOnlyWhilePinsAreRequired) {
  setPinRequired(true);
  // Being the owner is not enough while PINs are required, and the elevation_start event written
  // in SetUp does not count as an unlock.
  EXPECT_THAT([&] { listAudit(local, as(owner), Json::object()); }, RaisesApiError(403, "Requiere PIN de dueño"));
  // The options are read before the guard runs, but a refused member still learns
  // nothing about them: the guard's refusal comes first.
  EXPECT_THAT([&] { listAudit(local, as(owner), Json{{"q", std::string(50000, 'a')}}); },
              RaisesApiError(403, "Requiere PIN de dueño"));
  db.execute("UPDATE staff SET pin_hash = '' WHERE id = $1", Json::array({owner}));
  setPinRequired(false);
  // With PINs off, a member who is not the owner reads the same seven events as the default feed.
  EXPECT_EQ(listAudit(local, as(vendedor), Json::object()).size(), 7u);
}

TEST_F(Feed, WriterStoresNullForEmptyIds) {
  writeAudit(local, "", "update", "gafa", "");
  // Sorts by insertion order, not by time: the clock has not moved since e9, so both events carry
  // the same time and only insertion order singles out the new one.
  const Json r = db.select("SELECT actor_id, entity_id, at FROM audit_events ORDER BY " + testing::insertionOrder(db) + " DESC LIMIT 1")[0];
  EXPECT_TRUE(r["actor_id"].is_null());
  EXPECT_TRUE(r["entity_id"].is_null());
  EXPECT_EQ(r["at"], domain::nowIso(clock));
}

}  // namespace
}  // namespace zelmora::services

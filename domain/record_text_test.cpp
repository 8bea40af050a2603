// The text writer must give the bytes of toJson(...).dump() as the answers write it.
#include "domain/record_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "domain/mappers.h"

namespace zelmora::domain {
namespace {

std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Takes a single record, a list or a maybe-record, since both jsonText and toJson have overloads
// for the three. It compares bytes and not parsed values, so a key out of order or 3.0 in place of
// 3 fails.
template <typename T>
void expectSameText(const T& record) {
  EXPECT_EQ(jsonText(record), dumped(toJson(record)));
}

TEST(RecordText, TextsAreEscapedAsTheLibraryDoes) {
  // The length 12 on the NUL text counts 4 characters, the NUL and 7 more; without it the string
  // would end at the NUL. The malformed cases cover cut, overlong, surrogate and out-of-range
  // sequences, at the end of a text and in the middle.
  const std::string cases[] = {
      "",
      "plain ascii",
      "Óptica Ñandú — «señal» 😀",
      "quote \" backslash \\ slash /",
      std::string("controls \b\t\n\f\r \x01\x1f\x7f end"),
      std::string("nul \0 inside", 12),
      "\xC3",                  // cut sequence
      "bad \xFF byte",         // never valid
      "overlong \xC0\xAF",     // overlong '/'
      "surrogate \xED\xA0\x80",
      "past max \xF4\x90\x80\x80",
      "four \xF0\x9F\x98\x80 ok \xF0\x9F\x98",
      "\xE0\x9F\xBF three-byte overlong",
  };
  for (const std::string& s : cases) {
    // A new buffer for each case, because appendJsonString adds to whatever the buffer already
    // holds.
    std::string out;
    appendJsonString(out, s);
    EXPECT_EQ(out, dumped(Json(s))) << s;
  }
}

TEST(RecordText, NumbersAreWrittenAsJsonNumberDumps) {
  // The two values near 9007199254740992 (2^53) sit on either side of the integer limit: that one
  // is written as an integer, 9007199254740994 stays a double. -0.0 must come out as 0, and
  // infinity and NaN as null.
  const double cases[] = {0.0,    -0.0,  1.0,    500.0,    -3.0,     0.1,     1e-7,  -2.5,
                          123.45, 1e15,  1e16,   1.5e300,  9007199254740992.0, 9007199254740994.0,
                          1e-300, 5e-324, 0.3333333333333333, 99.99, -0.25,
                          std::numeric_limits<double>::infinity(), std::nan("")};
  for (double x : cases) {
    std::string out;
    appendJsonNumber(out, x);
    // Comparing texts also makes the NaN case work, as NaN is not equal to itself as a number.
    EXPECT_EQ(out, dumped(jsonNumber(x))) << x;
  }
}

// dni, fecha_nacimiento and created_by stay unset, so the same record shows both filled and null
// fields.
Cliente sampleCliente() {
  Cliente c;
  c.id = "c1";
  c.nombre = "Lucía";
  c.apellido = "O'Neill \"la\"";
  c.telefono = "987654321";
  c.notas = std::string("línea\nnueva");
  c.activo = 0;
  c.created_at = "2024-05-01T10:00:00.000Z";
  c.updated_by = "s1";
  return c;
}

// With full false, the lists stay empty and cliente and editores stay unset, so their keys must be
// missing from both forms.
Gafa sampleGafa(bool full) {
  Gafa g;
  g.id = "g1";
  g.cliente_id = "c1";
  g.sucursal_id = "s1";
  g.rx.od.esfera = -1.25;
  g.rx.oi.eje = 180;
  g.rx.oi.adicion = 0.1;
  if (full) {
    g.lunas.tipo_foco = "progresivo";
    g.lunas.precio = 150.5;
    g.notas = "nota";
    GafaItem line;
    line.id = "l1";
    line.gafa_id = "g1";
    line.item_id = "i1";
    line.cantidad = 1;
    line.movement_id = "m1";
    line.precio_unitario = 299.9;
    // The byte FF is not valid in UTF-8, so the replacement is also tried two levels down, inside
    // a list.
    line.item_nombre = "Montura \xFF";
    line.item_plantilla = "montura";
    g.items.push_back(line);
    // push_back stored a copy, so the first line keeps its item_plantilla. The second loses that
    // key and gets a codigo where the first has null.
    line.item_plantilla.reset();
    line.item_codigo = "X-1";
    g.items.push_back(line);
    Cobro c;
    c.id = "p1";
    c.gafa_id = "g1";
    c.monto = 100;
    c.anulado_at = "2024-05-02";
    c.created_by_role = "vendedor";
    g.cobros.push_back(c);
    g.cobros.push_back(Cobro{});
    g.controla_cobro = 1;
    g.cliente = sampleCliente();
    g.created_by_nombre = "Ana";
    g.lunas_updated_by_role = "admin";
    g.editores = std::vector<std::string>{"Ana", "Beto"};
  } else {
    // Set but empty: the key must still be written, with "".
    g.lunas.material = "";
  }
  return g;
}

TEST(RecordText, RecordsAreWrittenAsTheirJsonForm) {
  Item item;
  item.id = "i1";
  item.codigo = "A\t1";
  item.nombre = "Lente";
  item.precio = 12.3;
  item.stock_minimo = 2;
  // The keys are deliberately not in alphabetical order: the ordered JSON type must keep z before
  // a.
  item.attrs = Json::parse(R"({"z":1,"a":[true,null,"é"],"o":{"x":0.5}})");
  expectSameText(item);
  item.precio_compra = 7;
  item.stock_actual = -3;
  // Attributes that are not an object must come out as {} in both forms.
  item.attrs = Json::array();
  item.attrs_ilegibles = true;
  expectSameText(item);

  Movement m;
  m.id = "m1";
  m.cantidad = -2;
  m.motivo = "ajuste \"raro\"";
  m.controla_cobro = 1;
  m.cobrado = 50.25;
  // A zero that is set is written as 0, not as null.
  m.saldo = 0;
  expectSameText(m);
  expectSameText(Movement{});

  expectSameText(sampleCliente());
  expectSameText(Cliente{});
  expectSameText(sampleGafa(true));
  expectSameText(sampleGafa(false));

  HistorialEntry h;
  h.cliente = sampleCliente();
  // No gafa yet, so the key must be there with null.
  expectSameText(h);
  h.kind = "gafa";
  h.gafa = sampleGafa(true);
  expectSameText(h);

  expectSameText(std::vector<Gafa>{});
  expectSameText(std::vector<Gafa>{sampleGafa(true), sampleGafa(false)});
  expectSameText(std::optional<Gafa>{});
  expectSameText(std::optional<Gafa>{sampleGafa(false)});
}

// The account, catalog and feed records, each set with awkward texts and each with its
// defaults (nulls, empty texts, zero flags).
TEST(RecordText, ShopRecordsAreWrittenAsTheirJsonForm) {
  const std::string awkward = "Óptica \"Sol\" \\ \n\x01 \xFF fin";
  // These records are filled by position, so the values follow the field order in records.h.
  // Swapping two text fields there would still compile.
  expectSameText(Category{"c1", awkward, "montura", "montura", 0, "2024-01-01"});
  expectSameText(Category{});
  expectSameText(Proveedor{"p1", awkward, "987", std::string("nota\tuno"), 1, "t"});
  expectSameText(Proveedor{});
  expectSameText(Marca{"m1", awkward, 0, "t"});
  expectSameText(std::vector<Marca>{Marca{}, Marca{"m2", "Rayo", 1, ""}});
  expectSameText(Sucursal{"s1", awkward, "t", 1, std::nullopt, std::nullopt});
  expectSameText(Sucursal{});

  Encargo e;
  expectSameText(e);
  e.id = "e1";
  e.sucursal_id = "s1";
  e.ticket = awkward;
  e.notas = "n";
  e.status = "listo";
  e.created_at = "a";
  e.updated_at = "b";
  e.gafa_id = "g1";
  // The supplier fields are still null here and costo is missing; the next comparison has them all
  // set.
  expectSameText(e);
  e.proveedor_id = "p1";
  e.proveedor_nombre = awkward;
  e.fecha_prometida = "2026-03-12";
  e.costo = 85.5;
  e.cliente_nombre = "Ana";
  e.cliente_apellido = awkward;
  e.cliente_telefono = "987654321";
  expectSameText(e);

  Staff st;
  expectSameText(st);
  st.dni = "12345678";
  st.telefono = awkward;
  st.role = "dueno";
  st.activo = 0;
  st.eliminado = 1;
  st.user_id = "u1";
  st.has_pin = true;
  expectSameText(st);

  AuditEvent a;
  expectSameText(a);
  a = AuditEvent{"a1", std::string("s1"), awkward, "create", "cobro", std::string("co1"), "t",
                 std::string("yape"), 12.5, awkward, std::string("X-1"), std::string("g1"),
                 std::string("c1"), std::string("i1")};
  expectSameText(a);
  // A whole amount after 12.5, so both number forms pass through the nullable field.
  a.monto = 40;
  expectSameText(std::vector<AuditEvent>{a, AuditEvent{}});

  Alerta al;
  expectSameText(al);
  al.id = "stock-i1";
  al.tipo = "stock_bajo";
  al.item.nombre = awkward;
  al.item.stock_actual = 0;
  al.item.attrs = Json::parse(R"({"vencimiento":"2024-01-01"})");
  al.mensaje = "Sin existencias";
  expectSameText(al);

  Optica o{"local-optica", awkward, "a@b.pe", "", "20100070970", "", 1, 1, 0, 1, 0};
  expectSameText(o);
  expectSameText(Optica{});

  Me me;
  expectSameText(me);
  me.user = MeUser{"local-user", "local", awkward};
  me.client = MeClient{"local-client", awkward};
  me.opticas = {o, Optica{}};
  me.activeOpticaId = "local-optica";
  // These two are bool and come out as true, unlike the 0/1 flags of Optica.
  me.needsPinSetup = true;
  me.elevated = true;
  me.capabilities = {"venta.create", awkward};
  expectSameText(me);

  expectSameText(SetupResult{o, Sucursal{"s1", awkward, "t", 1, awkward, "987654321"}});
  expectSameText(SetupResult{});
}

}  // namespace
}  // namespace zelmora::domain

// The demo shop. Every figure below (prices, minimums, stock, prescriptions, days back)
// is chosen so that the fresh demo shows each state the screens can show: a frame
// below its minimum, one out of stock, a lens at its minimum, four sales owing their
// whole totals, and two patients without a sale.
#include "services/demo_seed.h"

#include <ctime>
#include <map>
#include <optional>
#include <vector>

#include "domain/dates.h"
#include "domain/errors.h"
#include "domain/ids.h"
#include "domain/validation.h"
#include "domain/vocabulary.h"
#include "services/catalog_marcas.h"
#include "services/clientes.h"
#include "services/gafas.h"
#include "services/movements.h"
#include "services/stock_sql.h"
#include "storage/sql_dialect.h"

namespace zelmora::services {
namespace {

struct DemoItem {
  const char* categoryCode;
  const char* codigo;
  const char* nombre;
  double precio;
  int stockMinimo;
  const char* attrs;  // JSON text
  int stockInicial;
};

const std::vector<DemoItem>& demoItems() {
  static const std::vector<DemoItem> items = {
      {"montura", "M-RB-2140", "2140", 320, 2,
       R"({"marca":"Ray-Ban","modelo":"2140","color":"Negro","calibre":"50-22","linea":"Oftálmica","material":"Acetato"})",
       4},
      {"montura", "M-VG-8821", "VO8821", 180, 1,
       R"({"marca":"Vogue","modelo":"VO8821","color":"Havana","calibre":"52-18","linea":"Solar","material":"Metal aro completo"})",
       1},
      {"lente", "L-CR39-AR", "CR39 AR", 45, 3, R"({"material":"CR39","tratamiento":"AR"})", 6},
      {"lente", "L-POLI-BLUE", "Poli Blue", 55, 2, R"({"material":"Poli","tratamiento":"Blue"})", 2},
      {"contacto", "LC-ACUVUE-8.5", "Acuvue Oasys -3.00", 120, 2,
       R"({"marca":"Acuvue","modelo":"Oasys","bc":8.5,"dia":14,"pwr":-3,"lote":"LOT-2026-A","vencimiento":"2026-12-31"})",
       3},
      {"funda", "FUN-01", "Funda microfibra negra", 12, 5,
       R"({"marca":"Genérico","modelo":"Universal","notas":"Cierre magnético"})", 12},
  };
  return items;
}

struct DemoPatient {
  const char* nombre;
  const char* apellido;
  const char* telefono;  // as typed at the counter: three groups of three
  const char* dni;
  const char* fechaNacimiento;
  const char* notas;
  int daysAgo, hour, minute;
};

// Fictitious people; any likeness is accidental.
const std::vector<DemoPatient>& demoPatients() {
  static const std::vector<DemoPatient> patients = {
      {"Lucía", "Quispe", "987 654 321", "45871236", "1986-04-12", nullptr, 40, 9, 15},
      {"Jorge", "Mamani", "956 123 478", "40236985", "1979-09-03", nullptr, 28, 16, 40},
      {"Rosa", "Huamán", "912 345 670", "29874510", "1968-02-27", "Viene cada año por control",
       70, 10, 5},
      {"Carlos", "Paredes", "945 870 312", "41598723", "1983-11-15", nullptr, 12, 15, 30},
      {"Ana", "Salazar", "998 214 563", "47320198", "1991-06-08", nullptr, 130, 11, 0},
      {"Diego", "Rojas", "934 562 781", "72145896", "1995-01-21", "Prefiere lentes de contacto",
       4, 12, 10},
  };
  return patients;
}

struct DemoSale {
  int patient;    // 1-based, as in demoPatients()
  bool frameA;    // else frame B
  const char* rx;
  const char* lunas;  // JSON text, nullptr: no lens details
  const char* notas;
  int daysAgo, hour, minute;
};

const std::vector<DemoSale>& demoSales() {
  static const std::vector<DemoSale> sales = {
      {1, true,
       R"({"od":{"esfera":-1.5,"cilindro":-0.25,"eje":90,"adicion":0},"oi":{"esfera":-1.25,"cilindro":0,"eje":0,"adicion":0}})",
       R"({"tipo_foco":"Monofocal","material":"Resinas","precio":180})", nullptr, 18, 11, 40},
      {3, false,
       R"({"od":{"esfera":-2,"cilindro":-1,"eje":80,"adicion":0},"oi":{"esfera":-1.75,"cilindro":-0.75,"eje":100,"adicion":0}})",
       R"({"tipo_foco":"Multifocal estándar","material":"Policarbonato","precio":220})",
       "Astigmatismo; prefiere antireflejo", 52, 10, 15},
      {4, true,
       R"({"od":{"esfera":1.25,"cilindro":0,"eje":0,"adicion":2},"oi":{"esfera":1.5,"cilindro":0,"eje":0,"adicion":2}})",
       R"({"tipo_foco":"Multifocal personalizado","material":"Futurex","precio":280})",
       "Progresivos", 6, 17, 5},
      {5, true,
       R"({"od":{"esfera":-0.75,"cilindro":0,"eje":0,"adicion":0},"oi":{"esfera":-0.5,"cilindro":0,"eje":0,"adicion":0}})",
       nullptr, nullptr, 118, 12, 30},
  };
  return sales;
}

void postDemoIngreso(Local& local, const std::string& itemId, int cantidad,
                     const std::string& sucursalId) {
  MovementInput in;
  in.itemId = itemId;
  in.tipo = "ingreso";
  in.cantidad = cantidad;
  in.sucursalId = sucursalId;
  in.proveedor = kDemoSupplierText;
  in.referencia = kDemoReference;
  insertMovement(local, in);
}

// The catalog shares its supplier and brand rules only through guarded operations,
// which may not run inside this transaction; the same rows and the same uniqueness
// rule are written here.

void insertProveedor(Local& local, const char* nombre, const Json& telefono, const char* notas) {
  local.db.execute(
      "INSERT INTO proveedores (id, nombre, telefono, notas, activo, created_at) "
      "VALUES ($1, $2, $3, $4, 1, $5)",
      Json::array({domain::newId(), nombre,
                   telefono.is_null() ? Json() : Json(*domain::normalizePhone(telefono)), notas,
                   domain::nowIso(local.clock)}));
}

// An active brand of this name, ignoring ASCII case, as the catalog's own rule.
template <storage::Engine E>
constexpr auto kMarcaNamed = storage::SqlText("SELECT 1 FROM marcas WHERE ") + storage::dialect::asciiLower<E>("nombre") +
                             " = " + storage::dialect::asciiLower<E>("$1") + " AND activo = 1";

void insertMarca(Local& local, const char* nombre) {
  if (!local.db.select(storage::forEngine(local.db, kMarcaNamed<storage::Engine::Sqlite>,
                                          kMarcaNamed<storage::Engine::Postgres>),
                       Json::array({nombre})).empty()) {
    throw domain::ServiceError(kMarcaRepetida);
  }
  local.db.execute("INSERT INTO marcas (id, nombre, activo, created_at) VALUES ($1, $2, 1, $3)",
                   Json::array({domain::newId(), nombre, domain::nowIso(local.clock)}));
}

double stockAt(Local& local, const std::string& itemId, const std::string& sucursalId) {
  const Json rows = local.db.select(stock_sql::kStockOfItem, Json::array({itemId, sucursalId}));
  return rows.empty() ? 0 : domain::toNumber(rows.front()["stock"], 0);
}

void backdate(Local& local, std::string_view updateSql, const std::string& id, const DemoSale& s) {
  local.db.execute(updateSql, Json::array({id, backdatedIso(local.clock, s.daysAgo, s.hour, s.minute)}));
}

}  // namespace

std::string backdatedIso(const domain::Clock& clock, int daysAgo, int hour, int minute) {
  const std::time_t now = static_cast<std::time_t>(clock.nowMs() / 1000);
  std::tm local{};
#ifdef _WIN32  // the Windows C runtime's thread-safe form, arguments swapped
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  local.tm_mday -= daysAgo;  // mktime rolls the day over months and years
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  local.tm_isdst = -1;  // let the zone say whether that day is in summer time
  return domain::nowIso(static_cast<std::int64_t>(std::mktime(&local)) * 1000);
}

void seedDemo(Local& local, const std::string& sucursalId) {
  storage::SqlHandle& db = local.db;
  db.transaction([&] {
    // The seed never mixes with a real catalog, not even a deleted one.
    if (!db.select("SELECT 1 FROM items LIMIT 1").empty()) return;

    std::map<std::string, std::pair<std::string, std::string>> categories;  // code -> id, plantilla
    for (const Json& row : db.select("SELECT id, codigo, plantilla FROM categories WHERE activo = 1")) {
      categories[row["codigo"].get<std::string>()] = {row["id"].get<std::string>(),
                                                      row["plantilla"].get<std::string>()};
    }

    const std::string now = domain::nowIso(local.clock);
    std::vector<std::string> itemIds;
    for (const DemoItem& item : demoItems()) {
      const auto cat = categories.find(item.categoryCode);
      const Json categoryId = cat != categories.end() ? Json(cat->second.first) : Json();
      const std::string tipo = domain::plantillaToTipo(
          cat != categories.end() ? std::optional<std::string_view>(cat->second.second)
                                  : std::nullopt);
      const std::string id = domain::newId();
      db.execute(
          "INSERT INTO items (id, tipo, codigo, nombre, precio, stock_minimo, attrs, activo, "
          "created_at, updated_at, category_id) VALUES ($1, $2, $3, $4, $5, $6, $7, 1, $8, $8, $9)",
          Json::array({id, tipo, item.codigo, item.nombre, item.precio, item.stockMinimo,
                       item.attrs, now, categoryId}));
      itemIds.push_back(id);
    }
    for (std::size_t i = 0; i < itemIds.size(); ++i) {
      postDemoIngreso(local, itemIds[i], demoItems()[i].stockInicial, sucursalId);
    }

    insertProveedor(local, "Essilor Perú", Json(), "Laboratorio");
    insertProveedor(local, "Distribuidora Andina de Ópticas", "999-0000", "Monturas y accesorios");
    for (const char* marca : {"Ray-Ban", "Vogue", "Acuvue", "Genérico"}) insertMarca(local, marca);

    seedDemoPatients(local, sucursalId);
  });
}

void seedDemoPatients(Local& local, const std::string& sucursalId) {
  storage::SqlHandle& db = local.db;
  // BEGIN IMMEDIATE takes the write lock before the "any patient?" test, so a second
  // run on the same file waits here and then finds the patients.
  db.transaction([&] {
    if (!db.select("SELECT 1 FROM clientes LIMIT 1").empty()) return;

    const Json frames = db.select(
        "SELECT i.id, i.codigo FROM items i JOIN categories c ON c.id = i.category_id "
        "WHERE i.activo = 1 AND c.plantilla = 'montura' ORDER BY i.nombre, i.id");
    if (frames.empty()) return;
    auto codeIs = [](const Json& row, const char* code) {
      return row["codigo"].is_string() && row["codigo"] == code;
    };
    std::string a = frames.front()["id"];
    for (const Json& f : frames) {
      if (codeIs(f, "M-RB-2140")) { a = f["id"]; break; }
    }
    std::optional<std::string> b;
    for (const Json& f : frames) {
      if (codeIs(f, "M-VG-8821") && f["id"] != a) { b = f["id"].get<std::string>(); break; }
    }
    if (!b) {
      for (const Json& f : frames) {
        if (f["id"] != a) { b = f["id"].get<std::string>(); break; }
      }
    }
    if (!b) b = frames.front()["id"].get<std::string>();

    std::vector<std::pair<std::string, int>> needs;
    if (*b == a) needs = {{a, 4}};
    else needs = {{a, 3}, {*b, 1}};
    for (const auto& [itemId, need] : needs) {
      const double have = stockAt(local, itemId, sucursalId);
      if (have < need) postDemoIngreso(local, itemId, static_cast<int>(need - have), sucursalId);
    }

    std::vector<std::string> clienteIds;
    for (const DemoPatient& p : demoPatients()) {
      const domain::Cliente c = recordCliente(
          local, clienteInputFromArgs(p.nombre, p.apellido, p.telefono, p.notas ? Json(p.notas) : Json(),
                                      p.dni, p.fechaNacimiento));
      db.execute("UPDATE clientes SET created_at = $2 WHERE id = $1",
                 Json::array({c.id, backdatedIso(local.clock, p.daysAgo, p.hour, p.minute)}));
      clienteIds.push_back(c.id);
    }

    for (const DemoSale& s : demoSales()) {
      Json input = {{"clienteId", clienteIds[s.patient - 1]},
                    {"sucursalId", sucursalId},
                    {"items", Json::array({{{"itemId", s.frameA ? a : *b}, {"cantidad", 1}}})},
                    {"rx", Json::parse(s.rx)}};
      if (s.lunas) input["lunas"] = Json::parse(s.lunas);
      if (s.notas) input["notas"] = s.notas;
      const domain::Gafa gafa = recordGafa(local, saleInputFromJson(input), std::nullopt);
      // Everything of the sale carries the sale's date: its stock exit, its lenses and
      // its prescription would otherwise say "Hoy" on a sale of months ago, and its
      // events, so the example shop's activity reads as the days it shows.
      backdate(local,
               "UPDATE gafas SET created_at = $2,"
               " rx_updated_at = CASE WHEN rx_updated_at IS NULL THEN NULL ELSE $2 END,"
               " lunas_updated_at = CASE WHEN lunas_updated_at IS NULL THEN NULL ELSE $2 END"
               " WHERE id = $1",
               gafa.id, s);
      backdate(local,
               "UPDATE movements SET created_at = $2"
               " WHERE id IN (SELECT movement_id FROM gafa_items WHERE gafa_id = $1)",
               gafa.id, s);
      backdate(local,
               "UPDATE audit_events SET at = $2 WHERE (entity_type = 'gafa' AND entity_id = $1)"
               " OR (entity_type = 'movement' AND entity_id IN"
               " (SELECT movement_id FROM gafa_items WHERE gafa_id = $1))",
               gafa.id, s);
    }
  });
}

}  // namespace zelmora::services

// The shop generator. Steps, each in one transaction: branches, catalog (categories,
// brands, suppliers, items), ledger; then the extra steps given by the caller.
// Randomness is a seeded splitmix64, so a shape always yields the same database.
#include "bench/generate_shop.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "bench/rng.h"
#include "domain/dates.h"
#include "domain/vocabulary.h"

namespace zelmora::bench {

namespace {

using Json = storage::Json;
// Builds the shop in order of dependence: branches and catalog, then the ledger, which draws from
// the ids collected in GeneratedShop, then the caller's steps. That struct is the shared state:
// steps take their ids from its serial counter, and the ledger leaves its row count and newest
// time there. The catalog and the ledger use separate random streams. writeLedger hands
// LedgerWriter one time slot after another until enough rows exist, and addMovements continues
// through the same path, so it needs the GeneratedShop that generateShop returned.
constexpr std::int64_t kDayMs = 86400000;

// Owns a prepared insert used for many rows. Copying is barred because two owners would finalize
// the same statement twice.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("generator: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& text(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& null(int i) {
    sqlite3_bind_null(stmt_, i);
    return *this;
  }
  Statement& integer(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& real(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  void run() {
    if (sqlite3_step(stmt_) != SQLITE_DONE) throw std::runtime_error(std::string("generator: ") + sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// The item loop indexes these two lists with fixed upper bounds, 6 and 4, so a change in length
// must be matched there.
const char* const kColores[] = {"Negro", "Carey", "Dorado", "Plateado", "Azul", "Rojo", "Transparente"};
const char* const kCalibres[] = {"50-18", "52-18", "54-17", "55-19", "56-16"};
const char* const kExtraCategories[][2] = {
    {"Estuches", "estuches"}, {"Líquidos", "liquidos"}, {"Cordones", "cordones"}, {"Repuestos", "repuestos"}};

// Fills with zeros up to `width`, but does not cut longer numbers: pad(7, 3) is 007 and pad(1234,
// 3) is 1234.
std::string pad(int n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

// One movement row, plus (when `undo`) its undo entry 1 ms later.
struct LedgerWriter {
  storage::Database& db;
  GeneratedShop& shop;
  Statement insert;

  LedgerWriter(storage::Database& d, GeneratedShop& s)
      : db(d),
        shop(s),
        insert(d.raw(),
               "INSERT INTO movements (id, item_id, sucursal_id, tipo, cantidad, motivo, proveedor, "
               "proveedor_id, referencia, created_at, reverted_at, reverts_id) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)") {}

  // The order of the draws is part of the result: adding or moving one changes the movements that
  // follow for the same seed. Needs at least one item and one branch.
  void write(Rng& rng, std::int64_t at) {
    // Popular items move more: 20% of the catalog takes about 60% of the movements.
    const int nItems = static_cast<int>(shop.itemIds.size());
    // With 5000 items the hot group is the first 1000. The other 40% of draws cover the whole
    // catalog, hot items included, so the group gets about 0.6 + 0.4 * 0.2 = 68%. The max keeps
    // the range valid below five items.
    const int hot = std::max(1, nItems / 5);
    const int itemIx = rng.unit() < 0.6 ? rng.uniform(0, hot - 1) : rng.uniform(0, nItems - 1);
    const std::string& item = shop.itemIds[static_cast<std::size_t>(itemIx)];
    const std::string& branch =
        shop.sucursalIds[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(shop.sucursalIds.size()) - 1))];

    // One draw picks the type by cumulative limits: 30% ingreso, 50% sale, 10% adjustment, 5%
    // merma and 5% other. A draw of 0.85 passes 0.80 and becomes an adjustment.
    const double r = rng.unit();
    const char* tipo;
    int cantidad;
    const bool isIngreso = r < 0.30;
    const bool isSale = !isIngreso && r < 0.80;
    if (isIngreso) {
      tipo = domain::kMovIngreso;
      cantidad = rng.uniform(1, 12);
    } else if (r < 0.80) {
      tipo = domain::kMovSalidaVenta;
      cantidad = -1;
    } else if (r < 0.90) {
      tipo = domain::kMovAjuste;
      cantidad = rng.uniform(0, 1) ? rng.uniform(1, 2) : -rng.uniform(1, 2);
    } else if (r < 0.95) {
      tipo = domain::kMovMerma;
      cantidad = -1;
    } else {
      tipo = domain::kMovSalidaOtra;
      cantidad = -1;
    }

    const std::string id = generatedId(shop.shape.seed, shop.nextSerial++);
    const bool undo = rng.unit() < shop.shape.undoneShare;
    insert.text(1, id).text(2, item).text(3, branch).text(4, tipo).integer(5, cantidad);
    insert.null(6);
    // About half of the ingresos name a supplier. The coin comes last in the condition, so other
    // types use up no random number here.
    if (isIngreso && !shop.proveedorIds.empty() && rng.uniform(0, 1) == 1) {
      const int p = rng.uniform(0, static_cast<int>(shop.proveedorIds.size()) - 1);
      // Name and id must describe the same supplier, so the text is built just as in the supplier
      // step: p = 0 gives Proveedor 001.
      insert.text(7, "Proveedor " + pad(p + 1, 3)).text(8, shop.proveedorIds[static_cast<std::size_t>(p)]);
    } else {
      insert.null(7).null(8);
    }
    if (isSale) {
      insert.text(9, "Historial clínico");
    } else {
      insert.null(9);
    }
    insert.text(10, domain::nowIso(at));
    if (undo) {
      insert.text(11, domain::nowIso(at + 1));
    } else {
      insert.null(11);
    }
    insert.null(12);
    insert.run();
    ++shop.movementCount;
    shop.lastMovementMs = at;

    if (undo) {
      // run cleared the bindings, so the undo row is bound in full. Its amount is the opposite
      // one, so an ingreso of 7 gets an adjustment of -7 and both sum to zero; the last parameter
      // links it to the original.
      insert.text(1, generatedId(shop.shape.seed, shop.nextSerial++))
          .text(2, item)
          .text(3, branch)
          .text(4, domain::kMovAjuste)
          .integer(5, -cantidad)
          .text(6, "Deshacer movimiento")
          .null(7)
          .null(8)
          .text(9, "Revierte " + id.substr(0, 8))
          .text(10, domain::nowIso(at + 1))
          .null(11)
          .text(12, id);
      insert.run();
      ++shop.movementCount;
      shop.lastMovementMs = at + 1;
    }
  }
};

// `count` rows (undo entries included) from `fromMs`, `stepMs` apart on average.
void writeLedger(storage::Database& db, GeneratedShop& shop, int count, std::int64_t fromMs, double stepMs,
                 std::uint64_t seed) {
  Rng rng(seed);
  db.transaction([&] {
    LedgerWriter w(db, shop);
    // The target counts rows, and an undone movement writes two, so a run can end one over: with 9
    // of 10 written, an undone movement makes 11.
    const std::int64_t target = shop.movementCount + count;
    std::int64_t i = 0;
    while (shop.movementCount < target) {
      // Jitter inside the slot keeps times increasing while not evenly spaced.
      const std::int64_t at = fromMs + static_cast<std::int64_t>((static_cast<double>(i) + 0.5 * rng.unit()) * stepMs);
      // Times fall in the first half of a slot, so neighbours are at least about half a step
      // apart. The default step is 315360 ms, which leaves room for the undo entry 1 ms later.
      w.write(rng, at);
      ++i;
    }
  });
}

}  // namespace

// The last group is the low 48 bits of the serial, so serial 255 ends in 0000000000ff. This keeps
// ids apart even between steps with different seeds, as long as they share one serial counter. The
// fixed 4 and 8 are the version and variant digits.
std::string generatedId(std::uint64_t seed, std::uint64_t serial) {
  Rng rng(seed * 0x100000001B3ULL + serial);
  const std::uint64_t a = rng.next();
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-4%03x-8%03x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                static_cast<unsigned>((a >> 12) & 0xfff), static_cast<unsigned long long>(serial & 0xffffffffffffULL));
  return buf;
}

// `shape.marcas` must be at least 1, because a brand is drawn for each item, even for types that
// do not store it.
GeneratedShop generateShop(storage::Database& db, const ShopShape& shape,
                           const std::vector<GeneratorStep>& extraSteps) {
  GeneratedShop shop;
  shop.shape = shape;
  Rng rng(shape.seed);
  // Thirty days before the first movement, so that the catalog predates it: 2023-12-02 for the
  // default start.
  const std::string created = domain::nowIso(shape.startMs - 30 * kDayMs);

  db.transaction([&] {
    sqlite3* raw = db.raw();
    Statement suc(raw, "INSERT INTO sucursales (id, nombre, created_at, activo) VALUES (?1, ?2, ?3, 1)");
    for (int b = 0; b < shape.sucursales; ++b) {
      shop.sucursalIds.push_back(generatedId(shape.seed, shop.nextSerial++));
      suc.text(1, shop.sucursalIds.back()).text(2, "Sucursal " + std::to_string(b + 1)).text(3, created).run();
    }

    // Only the ids are noted and no rows inserted, so the migrated database must already hold
    // these categories.
    for (const domain::DefaultCategory& c : domain::defaultCategories()) shop.categoryIds.push_back(c.id);
    Statement cat(raw,
                  "INSERT INTO categories (id, nombre, codigo, plantilla, activo, created_at) "
                  "VALUES (?1, ?2, ?3, 'generico', 1, ?4)");
    for (const auto& c : kExtraCategories) {
      shop.categoryIds.push_back(generatedId(shape.seed, shop.nextSerial++));
      cat.text(1, shop.categoryIds.back()).text(2, c[0]).text(3, c[1]).text(4, created).run();
    }

    Statement marca(raw, "INSERT INTO marcas (id, nombre, activo, created_at) VALUES (?1, ?2, 1, ?3)");
    for (int m = 0; m < shape.marcas; ++m) {
      shop.marcaNames.push_back("Marca " + pad(m + 1, 2));
      marca.text(1, generatedId(shape.seed, shop.nextSerial++)).text(2, shop.marcaNames.back()).text(3, created).run();
    }
    Statement prov(raw,
                   "INSERT INTO proveedores (id, nombre, telefono, notas, activo, created_at) "
                   "VALUES (?1, ?2, ?3, NULL, 1, ?4)");
    for (int p = 0; p < shape.proveedores; ++p) {
      shop.proveedorIds.push_back(generatedId(shape.seed, shop.nextSerial++));
      prov.text(1, shop.proveedorIds.back())
          .text(2, "Proveedor " + pad(p + 1, 3))
          .text(3, "01" + pad(4000000 + p, 7))
          .text(4, created)
          .run();
    }

    Statement item(raw,
                   "INSERT INTO items (id, tipo, codigo, nombre, precio, stock_minimo, attrs, activo, "
                   "created_at, updated_at, category_id, precio_compra) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10, ?11)");
    for (int i = 0; i < shape.items; ++i) {
      const double r = rng.unit();
      std::string categoryId, tipo, nombre, prefix;
      Json attrs;
      const std::string& marcaName =
          shop.marcaNames[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(shop.marcaNames.size()) - 1))];
      if (r < 0.60) {
        categoryId = "cat-montura";
        tipo = domain::kTipoMontura;
        prefix = "M";
        const std::string modelo = "Modelo " + pad(i + 1, 5);
        nombre = modelo;
        attrs = domain::shapeAttrs("montura",
                                   {{"marca", marcaName},
                                    {"modelo", modelo},
                                    {"color", kColores[rng.uniform(0, 6)]},
                                    {"calibre", kCalibres[rng.uniform(0, 4)]},
                                    {"linea", domain::frameLineas()[static_cast<std::size_t>(rng.uniform(0, 3))]},
                                    {"material", domain::frameMateriales()[static_cast<std::size_t>(rng.uniform(0, 5))]}});
      } else if (r < 0.75) {
        categoryId = "cat-lente";
        tipo = domain::kTipoLenteStock;
        prefix = "L";
        nombre = "Lente " + pad(i + 1, 5);
        attrs = domain::shapeAttrs("lente_stock", {{"material", "CR39"}, {"tratamiento", "AR"}});
      } else if (r < 0.85) {
        categoryId = "cat-contacto";
        tipo = domain::kTipoContacto;
        prefix = "C";
        nombre = "Contacto " + marcaName + " " + pad(i + 1, 5);
        // Expiry falls 0 to 1130 days after the start by default, so some lots expire within the
        // span and others after it.
        const std::int64_t expiry = shape.startMs + static_cast<std::int64_t>(rng.uniform(0, shape.spanDays + 400)) * kDayMs;
        attrs = domain::shapeAttrs("contacto", {{"marca", marcaName},
                                                {"bc", 8.6},
                                                {"dia", 14},
                                                {"pwr", -0.25 * rng.uniform(0, 24)},
                                                {"lote", "L" + pad(i, 6)},
                                                {"vencimiento", domain::nowIso(expiry).substr(0, 10)}});
      } else {
        // Counts on five default categories at the front of the list: 0 and 1 give indexes 3 and
        // 4, while 4 gives 5 + 4 - 2 = 7, Cordones.
        const std::size_t generic = static_cast<std::size_t>(rng.uniform(0, 5));
        // cat-accesorio, cat-funda and the four extra categories
        categoryId = generic < 2 ? shop.categoryIds[3 + generic] : shop.categoryIds[5 + generic - 2];
        tipo = domain::kTipoAccesorio;
        prefix = "A";
        nombre = "Accesorio " + pad(i + 1, 5);
        attrs = domain::shapeAttrs("generico", {{"marca", marcaName}});
      }
      // Inactive items are listed too, so the ledger also moves them. An early place in this list
      // makes an item popular there.
      shop.itemIds.push_back(generatedId(shape.seed, shop.nextSerial++));
      const double precio = 10.0 * rng.uniform(5, 90);
      item.text(1, shop.itemIds.back())
          .text(2, tipo)
          .text(3, prefix + "-" + pad(i + 1, 5))
          .text(4, nombre)
          .real(5, precio)
          .integer(6, rng.uniform(0, 3))
          .text(7, attrs.dump())
          .integer(8, rng.unit() < 0.97 ? 1 : 0)
          .text(9, created)
          .text(10, categoryId);
      if (rng.unit() < 0.5) {
        // Prices are multiples of ten, so 40% is a whole number, 100 for 250; rounding only
        // removes floating-point residue.
        item.real(11, std::round(precio * 0.4));
      } else {
        item.null(11);
      }
      item.run();
    }
  });

  // The max avoids a division by zero for a shape without movements.
  const double stepMs = static_cast<double>(shape.spanDays) * kDayMs / std::max(1, shape.movements);
  writeLedger(db, shop, shape.movements, shape.startMs, stepMs, shape.seed ^ 0x5EEDULL);
  // Steps run in the given order, after the ledger's transaction, so each can open its own as
  // addClientesAndGafas does.
  for (const GeneratorStep& step : extraSteps) step(db, shop);
  return shop;
}

// The step comes from the original shape, not from `count`, so density stays and time grows:
// 200000 more rows on the default shape cover about two further years.
void addMovements(storage::Database& db, GeneratedShop& shop, int count, std::uint64_t seed) {
  const double stepMs =
      static_cast<double>(shop.shape.spanDays) * kDayMs / std::max(1, shop.shape.movements);
  writeLedger(db, shop, count, shop.lastMovementMs + static_cast<std::int64_t>(stepMs), stepMs, seed);
}

}  // namespace zelmora::bench

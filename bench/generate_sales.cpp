// Patients and sales of the generated shop. Randomness: a seeded splitmix64 of its own
// (seed of the shape + 7), so adding this step never changes the catalog or the ledger.
#include "bench/generate_sales.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

#include "bench/rng.h"
#include "domain/dates.h"

namespace zelmora::bench {
namespace {

// Fills a generated catalog with patients and then sales, in a single transaction. The frames are
// read first, because each sale draws a frame with its price, a branch and a patient, then writes
// the sale, its stock movement, its line and its payments in that order. Stmt holds a prepared
// statement that is bound and run once per inserted row. Ids come from the serial counter kept in
// the shop, which is shared with the catalog and ledger, and each sale also raises the shop's
// movement count.
constexpr std::int64_t kDayMs = 86400000;

// Owns one prepared statement and finalizes it on destruction. The setters return the object so a
// row can be bound in one chain, and an SQLite error while preparing or stepping becomes an
// exception.
class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK) fail();
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt& text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so temporaries such as the
    // result of pad can be bound.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& null(int i) {
    sqlite3_bind_null(s_, i);
    return *this;
  }
  Stmt& num(int i, double v) {
    sqlite3_bind_double(s_, i, v);
    return *this;
  }
  void run() {
    if (sqlite3_step(s_) != SQLITE_DONE) fail();
    // Reset lets the statement run again, and clearing sets its parameters back to NULL, so no
    // value of this row slips into the next.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  // False means the end of the result. An error throws instead, so a failed read is not taken for
  // a short list.
  bool row() {
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  std::string col(int i) { return reinterpret_cast<const char*>(sqlite3_column_text(s_, i)); }
  double colNum(int i) { return sqlite3_column_double(s_, i); }

 private:
  [[noreturn]] void fail() { throw std::runtime_error(std::string("generator: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("generator: ") + sqlite3_errmsg(db));
  }
}

const char* const kNombres[] = {"Lucía", "Jorge", "Rosa", "Carlos", "Ana", "Diego", "María", "José",
                                "Carmen", "Luis", "Elena", "Miguel", "Sofía", "Pedro", "Valeria", "Raúl"};
const char* const kApellidos[] = {"Quispe", "Mamani", "Huamán", "Paredes", "Salazar", "Rojas",
                                  "Flores", "Torres", "Vargas", "Ramos", "Castillo", "Chávez",
                                  "Mendoza", "Gutiérrez", "Ccori", "Apaza", "Condori", "Vílchez"};
const char* const kFocos[] = {"Monofocal", "Bifocal flat top", "Multifocal estándar",
                              "Multifocal personalizado"};
const char* const kMateriales[] = {"Resinas", "Cristales", "Policarbonato", "Futurex"};
const char* const kMedios[] = {"efectivo", "yape", "plin", "tarjeta_debito", "tarjeta_credito"};

std::string pad(int v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// The bounds count quarter steps: quarter(rng, -16, 8) gives -4.00 to 2.00.
double quarter(Rng& rng, int lo, int hi) { return 0.25 * rng.uniform(lo, hi); }

}  // namespace

GeneratedSales addClientesAndGafas(storage::Database& database, GeneratedShop& shop) {
  const ShopShape& shape = shop.shape;
  GeneratedSales out;
  sqlite3* db = database.raw();
  Rng rng(shape.seed + 7);

  std::vector<std::pair<std::string, double>> frames;  // id, precio
  {
    // Sorting by id fixes which frame a random index means; without it the same seed could sell
    // other frames.
    Stmt q(db, "SELECT id, precio FROM items WHERE category_id = 'cat-montura' ORDER BY id");
    while (q.row()) frames.emplace_back(q.col(0), q.colNum(1));
  }
  if (frames.empty() && shape.gafas > 0) throw std::runtime_error("generator: no frames");

  // This step opens its own transaction, so it must be called outside one: SQLite refuses a nested
  // BEGIN.
  exec(db, "BEGIN IMMEDIATE");
  try {
    Stmt cliente(db,
                 "INSERT INTO clientes (id, nombre, apellido, telefono, dni, fecha_nacimiento, notas, "
                 "activo, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULL, ?7, ?8)");
    for (int i = 0; i < shape.clientes; ++i) {
      out.clienteIds.push_back(generatedId(shape.seed + 7, shop.nextSerial++));
      const std::string apellido = std::string(kApellidos[rng.uniform(0, 17)]) + " " + kApellidos[rng.uniform(0, 17)];
      const std::int64_t created = shape.startMs + static_cast<std::int64_t>(rng.unit() * shape.spanDays * kDayMs);
      // Phone and dni are built from i, so they differ between patients: i = 345 gives 910000345
      // and 40000345. Birth days stop at 28, which exists in every month.
      cliente.text(1, out.clienteIds.back())
          .text(2, kNombres[rng.uniform(0, 15)])
          .text(3, apellido)
          .text(4, "9" + pad(10000000 + i, 8))
          .text(5, pad(40000000 + i, 8))
          .text(6, std::to_string(rng.uniform(1950, 2010)) + "-" + pad(rng.uniform(1, 12), 2) + "-" +
                       pad(rng.uniform(1, 28), 2))
          .num(7, rng.unit() < 0.01 ? 0 : 1)  // a few deactivated elsewhere
          .text(8, domain::nowIso(created));
      cliente.run();
    }

    Stmt gafa(db,
              "INSERT INTO gafas (id, cliente_id, sucursal_id, rx, lunas, notas, created_at, "
              "rx_updated_at, lunas_updated_at, controla_cobro) "
              "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6, ?6, ?6, ?7)");
    Stmt movement(db,
                  "INSERT INTO movements (id, item_id, tipo, cantidad, referencia, created_at, sucursal_id) "
                  "VALUES (?1, ?2, 'salida_venta', -1, ?3, ?4, ?5)");
    Stmt line(db,
              "INSERT INTO gafa_items (id, gafa_id, item_id, cantidad, movement_id, precio_unitario) "
              "VALUES (?1, ?2, ?3, 1, ?4, ?5)");
    Stmt cobro(db,
               "INSERT INTO cobros (id, gafa_id, monto, medio, created_at, created_by, anulado_at, anulado_by) "
               "VALUES (?1, ?2, ?3, ?4, ?5, NULL, ?6, NULL)");
    // Sale i falls at random inside its own slot of the span: 7300 sales over 730 days have slots
    // of 2.4 hours, so times do not go back from one sale to the next. Without patients no sale is
    // written.
    for (int i = 0; i < shape.gafas && !out.clienteIds.empty(); ++i) {
      const std::string id = generatedId(shape.seed + 7, shop.nextSerial++);
      out.gafaIds.push_back(id);
      const auto& frame = frames[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(frames.size()) - 1))];
      const std::string& sucursal =
          shop.sucursalIds[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(shop.sucursalIds.size()) - 1))];
      // Sales spread evenly over the span, in insertion order.
      const std::int64_t at = shape.startMs + static_cast<std::int64_t>(
                                                  (static_cast<double>(i) + rng.unit()) / shape.gafas *
                                                  shape.spanDays * kDayMs);
      const std::string when = domain::nowIso(at);
      const double lunasPrecio = 10.0 * rng.uniform(8, 40);
      char rx[256];
      std::snprintf(rx, sizeof rx,
                    "{\"od\":{\"esfera\":%g,\"cilindro\":%g,\"eje\":%d,\"adicion\":%g},"
                    "\"oi\":{\"esfera\":%g,\"cilindro\":%g,\"eje\":%d,\"adicion\":%g}}",
                    quarter(rng, -16, 8), quarter(rng, -8, 0), rng.uniform(0, 180), quarter(rng, 0, 12),
                    quarter(rng, -16, 8), quarter(rng, -8, 0), rng.uniform(0, 180), quarter(rng, 0, 12));
      const std::string lunas = std::string("{\"tipo_foco\":\"") + kFocos[rng.uniform(0, 3)] +
                                "\",\"material\":\"" + kMateriales[rng.uniform(0, 3)] +
                                "\",\"precio\":" + std::to_string(static_cast<int>(lunasPrecio)) + "}";
      // Integer division: with 25 sales, 25 / 10 is 2, so sales 0 and 1 are untracked; with fewer
      // than ten, none is.
      const bool tracked = i >= shape.gafas / 10;  // the oldest tenth predates payment tracking
      gafa.text(1, id)
          .text(2, out.clienteIds[static_cast<std::size_t>(rng.uniform(0, static_cast<int>(out.clienteIds.size()) - 1))])
          .text(3, sucursal)
          .text(4, rx)
          .text(5, lunas)
          .text(6, when)
          .num(7, tracked ? 1 : 0);
      gafa.run();
      const std::string movementId = generatedId(shape.seed + 7, shop.nextSerial++);
      // The movement refers to the sale by id and goes in before the line, which stores the
      // movement's id.
      movement.text(1, movementId).text(2, frame.first).text(3, id).text(4, when).text(5, sucursal);
      movement.run();
      ++shop.movementCount;
      line.text(1, generatedId(shape.seed + 7, shop.nextSerial++)).text(2, id).text(3, frame.first)
          .text(4, movementId).num(5, frame.second);
      line.run();

      // Payments: 45% paid in one or two parts, 30% part paid, 25% nothing yet; one
      // payment in twenty annulled.
      const double total = frame.second + lunasPrecio;
      const double r = rng.unit();
      std::vector<double> parts;
      if (r < 0.45) {
        if (rng.unit() < 0.5) parts = {total};
        else parts = {total / 2, total - total / 2};
      } else if (r < 0.75) {
        // Stays below the total: a frame at 50 with lenses at 80 makes 130, so the draw is 1 to 12
        // and the payment 10 to 120.
        parts = {10.0 * rng.uniform(1, static_cast<int>(total / 10) - 1)};
      }
      std::int64_t payAt = at;
      for (double monto : parts) {
        // payAt carries over between parts, so the second is never dated before the first, and
        // payments of late sales can fall after the span.
        payAt += rng.uniform(0, 20) * kDayMs;
        const bool annulled = rng.unit() < 0.05;
        cobro.text(1, generatedId(shape.seed + 7, shop.nextSerial++)).text(2, id).num(3, monto)
            .text(4, kMedios[rng.uniform(0, 4)]).text(5, domain::nowIso(payAt));
        // An annulled payment keeps its row and amount and is marked one day after it was made.
        if (annulled) cobro.text(6, domain::nowIso(payAt + kDayMs));
        else cobro.null(6);
        cobro.run();
      }
    }
    exec(db, "COMMIT");
  } catch (...) {
    // Unwinding has already finalized the statements of the try block when the rollback runs.
    exec(db, "ROLLBACK");
    throw;
  }
  return out;
}

// The returned function holds a reference to `out`, which must live until the step has run; a run
// replaces its whole content.
GeneratorStep salesStep(GeneratedSales& out) {
  return [&out](storage::Database& db, GeneratedShop& shop) { out = addClientesAndGafas(db, shop); };
}

}  // namespace zelmora::bench

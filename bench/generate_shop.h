// A large, deterministic shop for benchmarks: branches, catalog (categories, brands,
// suppliers, items of every plantilla) and a stock ledger of M movements spread over a
// time span, written into an already migrated shop database.
//
// Owns nothing after it returns; writes through the database's own connection (raw
// prepared statements, one transaction per step) because a generator of hundreds of
// thousands of rows must not be slower than the benchmarks it prepares.
// Guarantees: the same ShopShape (seed included) gives the same rows, ids included; the
// ledger follows the services' rules (signs per type, undo entries with their marks,
// timestamps in the services' ISO form, increasing with insertion order).
// Extending: patients and sales are separate steps that take the GeneratedShop (its ids
// and time span) and add their own rows — see addClientes/addGafas hooks below; the
// catalog and ledger steps never depend on them.
// Thread-safety: one caller per database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "storage/database.h"

namespace zelmora::bench {

struct ShopShape {
  int items = 5000;
  int sucursales = 3;
  int movements = 200000;
  int proveedores = 40;
  int marcas = 60;
  // Patients and sales: filled by the steps registered in `extraSteps` (another module
  // writes them); the counts travel with the shape so one value describes the shop.
  int clientes = 0;
  int gafas = 0;
  std::uint64_t seed = 20260310;
  std::int64_t startMs = 1704067200000;  // 2024-01-01T00:00:00Z: first movement
  int spanDays = 730;                    // movements spread over two years
  // Share of the posted movements that get undone (each adds an undo entry).
  double undoneShare = 0.02;
};

struct GeneratedShop {
  ShopShape shape;
  std::vector<std::string> sucursalIds;  // the first is the one a bench makes active
  std::vector<std::string> categoryIds;
  std::vector<std::string> marcaNames;
  std::vector<std::string> proveedorIds;
  std::vector<std::string> itemIds;
  std::int64_t lastMovementMs = 0;       // time of the newest movement written so far
  std::int64_t movementCount = 0;        // rows in `movements` written by the generator
  std::uint64_t nextSerial = 0;          // keeps generated ids unique across steps
};

// A further step of the generator (patients, sales, ...): runs after the catalog and the
// ledger, inside no transaction of ours.
using GeneratorStep = std::function<void(storage::Database&, GeneratedShop&)>;

// REQUIRES: `db` is migrated to the latest version and holds no generated rows.
GeneratedShop generateShop(storage::Database& db, const ShopShape& shape,
                           const std::vector<GeneratorStep>& extraSteps = {});

// Appends `count` more movements after the newest one (same rules, same spread per day),
// e.g. to double the ledger. Deterministic for a given shop and seed.
void addMovements(storage::Database& db, GeneratedShop& shop, int count, std::uint64_t seed);

// A deterministic version-4-shaped id: 36 characters, like newId, unique per serial.
std::string generatedId(std::uint64_t seed, std::uint64_t serial);

}  // namespace zelmora::bench

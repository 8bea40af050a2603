// Patients and sales for the generated shop: `shape.clientes` patients and `shape.gafas`
// sales, each sale a frame of the catalog sold at one of the shop's branches with its
// `salida_venta` movement, its line at the frame's price, lens details, a prescription
// and a payment history (paid in full, part paid, unpaid, some payments annulled, a
// share of old sales without payment tracking), spread over the shop's time span.
//
// Runs as an extra step of generateShop (see generate_shop.h); deterministic for a shape.
// Writes through raw prepared statements in one transaction, like the catalog steps.
// Thread-safety: one caller per database.
#pragma once

#include <string>
#include <vector>

#include "bench/generate_shop.h"

namespace zelmora::bench {

struct GeneratedSales {
  std::vector<std::string> clienteIds;
  std::vector<std::string> gafaIds;
};

// REQUIRES: the catalog step ran (frames exist in `cat-montura`).
GeneratedSales addClientesAndGafas(storage::Database& db, GeneratedShop& shop);

// The same as a generator step; the ids land in `out`.
GeneratorStep salesStep(GeneratedSales& out);

}  // namespace zelmora::bench

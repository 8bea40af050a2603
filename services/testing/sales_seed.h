// Catalog, stock and sales for the patient and sales tests: one call per fact a test
// needs ("a frame priced 320 with 2 in stock at the branch"), written with plain SQL so
// a test never depends on the operation it is checking.
// Thread-safety: one test thread.
#pragma once

#include <string>

#include "services/local.h"

namespace zelmora::services::testing {

class LocalHarness;

// An active item of a default category (`cat-montura`, `cat-lente`, ...); returns its id.
std::string addItem(LocalHarness& h, const std::string& categoryId, const std::string& nombre,
                    double precio, const std::string& codigo = "");
// An `ingreso` of `cantidad` at the branch.
void addStock(LocalHarness& h, const std::string& itemId, const std::string& sucursalId,
              int cantidad);
// The stock rule at the branch.
double stockOf(LocalHarness& h, const std::string& itemId, const std::string& sucursalId);
// A patient with a trimmed name and surname; returns its id.
std::string addCliente(LocalHarness& h, const std::string& nombre, const std::string& apellido,
                       const std::string& telefono = "", const std::string& dni = "");
// The input of `createGafa` for one frame.
Json saleInput(const std::string& clienteId, const std::string& itemId, double lunasPrecio = -1);

}  // namespace zelmora::services::testing

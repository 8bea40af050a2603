// Importing the catalog from a supplier's spreadsheet (CSV).
//
// Two steps, both over the same plan of the whole file:
//   previewCatalogImport  reads the file and says, row by row and in Spanish, what the
//                         import would do ("nuevo", "actualiza") or why a row cannot be
//                         imported; writes nothing.
//   importCatalogCsv      plans the file again (the catalog may have changed since the
//                         preview) and writes every valid row in one transaction; rows
//                         with errors are left out and counted.
// Columns are found by their header whatever the case, accents or spacing: código
// (cod, sku, ref), nombre (descripción, artículo, producto), categoría, marca, precio
// (precio de venta, pvp), precio de compra (costo), mínimo (stock mínimo), and the
// attributes of the category's template (modelo, color, calibre, línea, material, ...).
// Nombre, categoría and precio are required.
// Matching follows the catalog: a category is an active one whose name equals the text
// with ASCII letters folded, or whose code is the text's code (slugify); a brand is an
// active one whose trimmed name equals the text with ASCII letters folded, and the item
// stores that brand's own spelling; a brand not found is created once, spelled as its
// first row spells it. A row whose code is the code of exactly one active item updates
// that item (name, price, category, the given attributes and the given optional
// fields); otherwise a new item is created.
// Amounts accept "12.50", "12,50", "S/ 1,234.50"; a purchase price needs the right to
// see purchase prices (else the import is refused: 403 "No tienes permiso").
// Needs: `catalogo.write`.
// Thread-safety: none (database worker only).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kArchivoVacio = "El archivo está vacío";
inline constexpr const char* kSinFilasValidas = "No hay filas válidas para importar";
inline constexpr int kMaxImportRows = 20000;

// Called every few hundred rows with (rows read, rows in the file).
using ImportProgress = std::function<void(int done, int total)>;

// ---- Inner steps (no guard): the command line uses them directly ----
// The preview record (see previewCatalogImport).
Json planCatalogImportJson(Local& local, const std::string& texto, bool mayUsePurchasePrice,
                           const ImportProgress& progress = {});
// Writes the valid rows in one transaction; {creados, actualizados, omitidos, marcasNuevas}.
// A file error (missing column, empty file...) or no valid row: ServiceError.
Json applyCatalogImport(Local& local, const std::string& texto, bool mayUsePurchasePrice,
                        const ImportProgress& progress = {});

// ---- Operations ----
// {total, nuevos, actualizados, conErrores, marcasNuevas: [..], columnas: [{columna, campo}],
//  ignoradas: [..], erroresArchivo: [..], filas: [{fila, estado, errores, codigo, nombre,
//  categoria, marca, precio}]}
Json previewCatalogImport(Local& local, const CallContext& ctx, const std::string& texto);
Json importCatalogCsv(Local& local, const CallContext& ctx, const std::string& texto);

}  // namespace zelmora::services

/*
 * Works out a sale's money and its presentation from a Gafa record. Amounts build up in steps:
 * lineAmount feeds saleTotal, active payments feed salePaid, and saleBalance and isSalePending
 * derive from those two. Titles and breakdowns pick lines by item_plantilla, and the timeline
 * dates and signs each part that has content.
 */
#include "domain/sale_amounts.h"

#include <algorithm>
#include <cmath>

#include "domain/money.h"
#include "domain/rx_format.h"
#include "domain/text.h"
#include "domain/vocabulary.h"

namespace zelmora::domain {
namespace {

bool hasPlantilla(const GafaItem& line, const char* plantilla) {
  return line.item_plantilla && *line.item_plantilla == plantilla;
}
bool finitePrecio(const Lunas& l) { return l.precio && std::isfinite(*l.precio); }
bool blank(const Nullable<std::string>& s) { return !s || s->empty(); }

// Name and role fall back separately. A null or empty name is replaced, but a role only when null:
// an empty name with role "vendedor" and fallback Ana/"dueno" gives Ana/"vendedor".
Author author(const Nullable<std::string>& nombre, const Nullable<std::string>& role,
              const Author* fallback) {
  Author a;
  if (nombre && !nombre->empty())
    a.nombre = nombre;
  else if (fallback)
    a.nombre = fallback->nombre;
  if (role)
    a.role = role;
  else if (fallback)
    a.role = fallback->role;
  return a;
}

}  // namespace

double lineAmount(const GafaItem& line) {
  if (!std::isfinite(line.precio_unitario) || !std::isfinite(line.cantidad)) return 0;
  return line.precio_unitario * line.cantidad;
}

double saleTotal(const Gafa& sale) {
  double sum = 0;
  for (const GafaItem& line : sale.items) sum += lineAmount(line);
  if (finitePrecio(sale.lunas)) sum += *sale.lunas.precio;
  return roundMoney(sum);
}

bool isCobroInForce(const Nullable<std::string>& anulado_at) { return blank(anulado_at); }
bool isCobroActive(const Cobro& cobro) { return isCobroInForce(cobro.anulado_at); }

double salePaid(const Gafa& sale) {
  double sum = 0;
  for (const Cobro& c : sale.cobros)
    if (isCobroActive(c)) sum += c.monto;
  return roundMoney(sum);
}

// Rounded again because subtracting doubles leaves residue: 0.3 - 0.1 gives 0.19999999999999998.
// isSalePending compares the result with zero, so a residue would matter.
double saleBalance(const Gafa& sale) { return roundMoney(saleTotal(sale) - salePaid(sale)); }

bool isSalePending(const Gafa& sale) { return sale.controla_cobro == 1 && saleBalance(sale) > 0; }

std::vector<SalePart> saleBreakdown(const Gafa& sale) {
  std::vector<SalePart> parts;
  if (!sale.items.empty()) {
    // The first line stands in as the frame unless some line has the montura plantilla.
    const GafaItem* frame = &sale.items.front();
    for (const GafaItem& line : sale.items)
      if (hasPlantilla(line, kPlantillaMontura)) {
        frame = &line;
        break;
      }
    parts.push_back({"montura", "Montura", lineAmount(*frame)});
  }
  if (finitePrecio(sale.lunas)) parts.push_back({"lunas", "Lunas", *sale.lunas.precio});
  return parts;
}

bool isLunasEmpty(const Lunas* lunas) {
  if (lunas == nullptr) return true;
  // Trimmed first, so text made only of spaces counts as blank.
  const bool noFoco = !lunas->tipo_foco || trim(*lunas->tipo_foco).empty();
  const bool noMaterial = !lunas->material || trim(*lunas->material).empty();
  return noFoco && noMaterial && !finitePrecio(*lunas);
}
bool isLunasEmpty(const Lunas& lunas) { return isLunasEmpty(&lunas); }

std::string lunasSummary(const Lunas& lunas) {
  std::vector<std::string> parts;
  if (lunas.tipo_foco) parts.push_back(trim(*lunas.tipo_foco));
  if (lunas.material) parts.push_back(trim(*lunas.material));
  if (finitePrecio(lunas)) parts.push_back(formatMoney(*lunas.precio));
  std::string out;
  for (const std::string& p : parts) {
    // Skipping empty parts avoids a leading or doubled separator.
    if (p.empty()) continue;
    if (!out.empty()) out += " · ";
    out += p;
  }
  return out;
}

std::string saleTitle(const Gafa& sale) {
  // Tries the first montura line, then the first stock lens line. If neither has a name, any line
  // with a plantilla gives the generic "Montura"; only when no line has one is the first non-empty
  // item name used.
  for (const char* plantilla : {kPlantillaMontura, kPlantillaLenteStock}) {
    for (const GafaItem& line : sale.items) {
      if (!hasPlantilla(line, plantilla)) continue;
      if (!line.item_nombre.empty()) return line.item_nombre;
      break;  // only the first line of that plantilla counts
    }
  }
  for (const GafaItem& line : sale.items)
    if (line.item_plantilla) return "Montura";
  for (const GafaItem& line : sale.items)
    if (!line.item_nombre.empty()) return line.item_nombre;
  return "Montura";
}

// Entries are ordered by comparing the time strings, which is chronological only if all share one
// sortable format.
std::vector<TimelineEntry> saleTimeline(const Gafa& sale) {
  const Author creator = author(sale.created_by_nombre, sale.created_by_role, nullptr);
  // Makes a chain: the author of lunas or graduacion falls back to the sale's last editor, and
  // that one to its creator.
  const Author editor = author(sale.updated_by_nombre, sale.updated_by_role, &creator);
  std::vector<TimelineEntry> out;
  out.push_back({"montura", "Montura", sale.created_at, creator});
  if (!isLunasEmpty(sale.lunas)) {
    out.push_back({"lunas", "Lunas",
                   blank(sale.lunas_updated_at) ? sale.created_at : *sale.lunas_updated_at,
                   author(sale.lunas_updated_by_nombre, sale.lunas_updated_by_role, &editor)});
  }
  if (!isRxEmpty(sale.rx)) {
    out.push_back({"graduacion", "Graduación",
                   blank(sale.rx_updated_at) ? sale.created_at : *sale.rx_updated_at,
                   author(sale.rx_updated_by_nombre, sale.rx_updated_by_role, &editor)});
  }
  // Entries were pushed in the tie order (montura, lunas, graduacion); a stable sort
  // by time keeps it for equal times.
  std::stable_sort(out.begin(), out.end(),
                   [](const TimelineEntry& a, const TimelineEntry& b) { return a.at < b.at; });
  return out;
}

}  // namespace zelmora::domain

// What a sale costs, what was paid, what is still owed, and how it is presented
// (priced parts, title, who set each part). Over a Gafa record or a partial one.
// Thread-safety: pure functions.
#pragma once

#include <string>
#include <vector>

#include "domain/records.h"

namespace zelmora::domain {

// precio_unitario × cantidad; 0 when either is not finite.
double lineAmount(const GafaItem& line);
// roundMoney(sum of lines + lunas.precio when finite).
double saleTotal(const Gafa& sale);
// A payment is in force (counts toward what is paid) while its `anulado_at` is null or
// "": annulment always stamps a time. services/sale_sql.h holds the same rule in SQL.
bool isCobroInForce(const Nullable<std::string>& anulado_at);
bool isCobroActive(const Cobro& cobro);  // isCobroInForce(cobro.anulado_at)
double salePaid(const Gafa& sale);
double saleBalance(const Gafa& sale);  // may be negative
bool isSalePending(const Gafa& sale);  // controla_cobro == 1 and balance > 0

struct SalePart {
  std::string key;    // "montura" | "lunas"
  std::string label;  // "Montura" | "Lunas"
  double amount = 0;
};
std::vector<SalePart> saleBreakdown(const Gafa& sale);

// No Lunas (nullptr), or blank tipo_foco and material and no finite precio.
bool isLunasEmpty(const Lunas* lunas);
bool isLunasEmpty(const Lunas& lunas);
// Trimmed tipo_foco · trimmed material · formatMoney(precio), empty parts left out.
std::string lunasSummary(const Lunas& lunas);
std::string saleTitle(const Gafa& sale);

struct Author {
  Nullable<std::string> nombre;
  Nullable<std::string> role;
};
struct TimelineEntry {
  std::string kind;   // "montura" | "lunas" | "graduacion"
  std::string label;  // "Montura" | "Lunas" | "Graduación"
  std::string at;
  Author author;
};
std::vector<TimelineEntry> saleTimeline(const Gafa& sale);

}  // namespace zelmora::domain

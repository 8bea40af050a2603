#include "domain/encargo_rules.h"

#include "domain/dates.h"

namespace zelmora::domain {

bool isEncargoPendiente(std::string_view status) { return status == "enviado" || status == "recibido"; }

std::string localDayOf(std::int64_t nowMs) { return localDateKey(nowIso(nowMs)); }

bool isEncargoAtrasado(std::string_view status, const std::optional<std::string>& fechaPrometida,
                       std::int64_t nowMs) {
  if (!isEncargoPendiente(status) || !fechaPrometida || fechaPrometida->empty()) return false;
  // Both days are YYYY-MM-DD, so the text order is the calendar order.
  return *fechaPrometida < localDayOf(nowMs);
}

}  // namespace zelmora::domain

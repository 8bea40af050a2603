// When a lab order is late: the laboratory promised a day (a local calendar day,
// YYYY-MM-DD) and that day has passed — today, in the shop's local time, is after it —
// while the order is still out (`enviado` or `recibido`). An order marked `listo` or
// `entregado` is never late, and neither is one without a promised day or due today.
// The late-orders list (services/encargos.cpp) writes the same rule in SQL; the page
// carries it too (ui/src/domain/encargo.ts), and both run domain/testdata/encargos.json.
// Thread-safety: pure functions (local time through the process time zone).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora::domain {

// The states in which an order is still at the laboratory.
bool isEncargoPendiente(std::string_view status);

// The local calendar day (YYYY-MM-DD) that holds the instant.
std::string localDayOf(std::int64_t nowMs);

bool isEncargoAtrasado(std::string_view status, const std::optional<std::string>& fechaPrometida,
                       std::int64_t nowMs);

}  // namespace zelmora::domain

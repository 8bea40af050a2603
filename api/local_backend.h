// The local backend: the operation table over this process's services.
//
// Maps every operation name to its service function (services/*.h) with the
// arguments converted from JSON (api/arguments.h). The services run their own
// permission checks first; this table adds none, except for the few session
// operations that have no service function of their own (api/local_session.h).
// A name of the system that this build does not answer yet fails with ApiError 501
// "Operación no disponible: <name>"; a name outside the system with ApiError 404
// "Operación desconocida: <name>".
// Needs: a services::Local that outlives it.
// Thread-safety: none; the database worker is the only caller.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "api/arguments.h"
#include "api/backend.h"

namespace zelmora::api {

inline constexpr const char* kOperacionNoDisponible = "Operación no disponible: ";
inline constexpr const char* kOperacionDesconocida = "Operación desconocida: ";

using OperationTable = std::map<std::string, OperationHandler, std::less<>>;

class LocalBackend final : public Backend {
 public:
  explicit LocalBackend(services::Local& local);

  Json call(std::string_view name, const Json& args, const CallContext& ctx) override;
  std::string callText(std::string_view name, const Json& args, const CallContext& ctx) override;
  bool has(std::string_view name) const override;
  bool isRemote() const override { return false; }

  // Names of the system that this build cannot answer yet, in the table's order.
  std::vector<std::string> unwiredNames() const;
  bool isWired(std::string_view name) const;

  services::Local& local() { return local_; }

 private:
  const OperationHandler& handler(std::string_view name) const;

  services::Local& local_;
  OperationTable table_;
};

// The wiring, one file per group of operations (local_operations_*.cpp).
void addSessionOperations(OperationTable& table);
void addCatalogOperations(OperationTable& table);
void addSalesOperations(OperationTable& table);
void addStaffOperations(OperationTable& table);
void addDataOperations(OperationTable& table);

// Unknown names are refused with this error (also used by the facade).
domain::ApiError unknownOperation(std::string_view name);

}  // namespace zelmora::api

#include "api/local_backend.h"

#include <cassert>

#include "api/operation_names.h"

namespace zelmora::api {
namespace {

// Names echo back in messages; a name from a hostile caller must not make one huge.
std::string shown(std::string_view name) {
  constexpr std::size_t kMax = 80;
  return std::string(name.size() > kMax ? name.substr(0, kMax) : name);
}

}  // namespace

domain::ApiError unknownOperation(std::string_view name) {
  return domain::ApiError(404, kOperacionDesconocida + shown(name));
}

LocalBackend::LocalBackend(services::Local& local) : local_(local) {
  addSessionOperations(table_);
  addCatalogOperations(table_);
  addSalesOperations(table_);
  addStaffOperations(table_);
  addDataOperations(table_);
  // Only names of the system belong in the table: a typo in the wiring would answer a
  // name nobody calls while the real one stays unanswered (the tests list those).
  for ([[maybe_unused]] const auto& entry : table_) assert(isOperationName(entry.first));
}

const OperationHandler& LocalBackend::handler(std::string_view name) const {
  auto it = table_.find(name);
  if (it == table_.end()) {
    if (isOperationName(name)) throw domain::ApiError(501, kOperacionNoDisponible + shown(name));
    throw unknownOperation(name);
  }
  return it->second;
}

Json LocalBackend::call(std::string_view name, const Json& args, const CallContext& ctx) {
  return handler(name)(local_, ctx, args).toJson();
}

std::string LocalBackend::callText(std::string_view name, const Json& args, const CallContext& ctx) {
  return handler(name)(local_, ctx, args).text();
}

bool LocalBackend::has(std::string_view name) const { return isOperationName(name); }

bool LocalBackend::isWired(std::string_view name) const { return table_.count(name) > 0; }

std::vector<std::string> LocalBackend::unwiredNames() const {
  std::vector<std::string> out;
  for (auto name : operationNames()) {
    if (!isWired(name)) out.emplace_back(name);
  }
  return out;
}

}  // namespace zelmora::api

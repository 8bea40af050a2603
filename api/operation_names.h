// The names of the system's operations: what both backends answer, in the order the
// screens' groups list them (session and shop; catalog, stock and counts; patients,
// sales, payments and lab orders; staff, access and audit).
// A name outside this list is unknown; a name inside it that this build cannot answer
// yet is "not available" (see LocalBackend::unwiredNames).
// Thread-safety: constant data.
#pragma once

#include <string_view>
#include <vector>

namespace zelmora::api {

const std::vector<std::string_view>& operationNames();

bool isOperationName(std::string_view name);

}  // namespace zelmora::api

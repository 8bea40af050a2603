// Wiring of the staff, access and audit operations.
#include "api/local_backend.h"
#include "services/audit.h"
#include "services/staff.h"

namespace zelmora::api {

void addStaffOperations(OperationTable& t) {
  namespace s = services;
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  add("listStaff", &s::listStaff);
  add("createStaff", &s::createStaff);
  add("patchStaff", &s::patchStaff);
  add("deleteStaff", &s::deleteStaff);
  add("setOwnPin", &s::setOwnPin);
  add("elevate", &s::elevate);
  add("bloquear", &s::bloquear);
  add("listAudit", &s::listAudit);
}

}  // namespace zelmora::api

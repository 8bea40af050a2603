// Wiring of the staff, access and audit operations.
#include "api/local_backend.h"
#include "services/audit.h"
#include "services/catalog_input.h"
#include "services/staff.h"

namespace zelmora::api {

void addStaffOperations(OperationTable& t) {
  namespace s = services;
  auto add = [&t](const char* name, auto fn) { t.emplace(name, bindOperation(name, fn)); };
  using s::CallContext;
  using s::Local;
  // Writes read their arguments here, once, into the service's typed input. The readers
  // never fail, so the service still runs its guard before any field is judged.
  // Reads that take options read them here, once, into the service's typed options.
  add("listStaff", +[](Local& l, const CallContext& c, const Json& options) {
    return s::listStaff(l, c, s::staffListOptionsFromJson(options));
  });
  add("createStaff", +[](Local& l, const CallContext& c, const Json& input) {
    return s::createStaff(l, c, s::staffInputFromJson(input));
  });
  add("patchStaff", +[](Local& l, const CallContext& c, const std::string& id, const Json& patch) {
    return s::patchStaff(l, c, id, s::staffPatchFromJson(patch));
  });
  add("deleteStaff", &s::deleteStaff);
  add("setOwnPin", +[](Local& l, const CallContext& c, const Json& pin, const Json& currentPin) {
    return s::setOwnPin(l, c, s::ownPinInputFromArgs(pin, currentPin));
  });
  // A PIN that is not text is read as "", a wrong PIN like any other (counted).
  add("elevate", +[](Local& l, const CallContext& c, const std::string& staffId, const Json& pin) {
    return s::elevate(l, c, staffId, s::catalog_input::textOrEmpty(&pin));
  });
  add("bloquear", &s::bloquear);
  add("listAudit", +[](Local& l, const CallContext& c, const Json& options) {
    return s::listAudit(l, c, s::auditFeedOptionsFromJson(options));
  });
}

}  // namespace zelmora::api

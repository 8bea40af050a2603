/*
 * Answers what each staff role may do by looking roles and capabilities up in fixed lists. Every
 * permission check goes through capabilitiesOf: hasCapability searches its result, and
 * assertCapability and canSeePurchasePrice build on that. The lists are function-local statics,
 * built on first use and never changed, so the references handed out stay valid.
 */
#include "domain/roles.h"

#include <algorithm>

namespace zelmora::domain {

const std::vector<Labelled>& roles() {
  static const std::vector<Labelled> list = {
      {kRoleDueno, "Administrador"},
      {kRoleVendedor, "Vendedor"},
      {kRoleOptometra, "Optómetra"},
  };
  return list;
}

bool isRole(std::string_view value) {
  for (const Labelled& r : roles())
    if (value == r.value) return true;
  return false;
}
bool isRole(const Json& value) {
  // The type test must come first: get_ref throws when the value is not a string.
  return value.is_string() && isRole(std::string_view(value.get_ref<const std::string&>()));
}

std::string roleLabel(std::string_view role) {
  for (const Labelled& r : roles())
    if (role == r.value) return r.label;
  return std::string(role);
}

// The order here is the canonical order of every result. A capability left out of this list is
// held by nobody, since the owner gets exactly this list and the other sets are filtered through
// it.
const std::vector<std::string>& allCapabilities() {
  static const std::vector<std::string> list = {
      kCapVerPrecioVenta, kCapVerPrecioCompra, kCapPacientesWrite,    kCapVentaCreate,
      kCapVentaWriteRx,   kCapVentaWriteLunas, kCapVentaCobro,        kCapVentaUndo,
      kCapCatalogoWrite,  kCapInventarioRead,  kCapInventarioIngreso, kCapInventarioAjuste,
      kCapCuentaStaff,    kCapCuentaOpticas,   kCapCuentaLogout,      kCapReportesVer,
      kCapCajaCerrar,
  };
  return list;
}

namespace {
// Sets of the non-owner roles; the owner's set is the whole list.
const std::vector<std::string>& vendedorSet() {
  static const std::vector<std::string> set = {
      kCapVerPrecioVenta,    kCapPacientesWrite,  kCapVentaCreate,   kCapVentaWriteRx,
      kCapVentaWriteLunas,   kCapVentaCobro,      kCapCatalogoWrite, kCapInventarioRead,
      kCapInventarioIngreso, kCapInventarioAjuste, kCapCajaCerrar};
  return set;
}
const std::vector<std::string>& optometraSet() {
  static const std::vector<std::string> set = {kCapVerPrecioVenta, kCapVentaWriteRx,
                                               kCapInventarioRead, kCapCajaCerrar};
  return set;
}
}  // namespace

std::vector<std::string> capabilitiesOf(std::string_view role) {
  if (role == kRoleDueno) return allCapabilities();
  // Stays null for an unknown role, which then gets an empty list and fails every check.
  const std::vector<std::string>* set = nullptr;
  if (role == kRoleVendedor) set = &vendedorSet();
  if (role == kRoleOptometra) set = &optometraSet();
  std::vector<std::string> out;
  if (!set) return out;
  // Filter the canonical list so the result keeps canonical order whatever the set's order.
  for (const std::string& cap : allCapabilities())
    if (std::find(set->begin(), set->end(), cap) != set->end()) out.push_back(cap);
  return out;
}

bool hasCapability(std::string_view role, std::string_view capability) {
  const auto caps = capabilitiesOf(role);
  return std::find(caps.begin(), caps.end(), capability) != caps.end();
}

void assertCapability(std::string_view role, std::string_view capability,
                      const std::string& message) {
  if (!hasCapability(role, capability)) throw ForbiddenError(message);
}

bool isOwner(std::string_view role) { return role == kRoleDueno; }

// All three conditions must hold. Neither vendedorSet nor optometraSet has the purchase price
// capability, so an open owner window alone does not show it to those roles.
bool canSeePurchasePrice(std::string_view role, bool elevated, bool settingOn) {
  return settingOn && elevated && hasCapability(role, kCapVerPrecioCompra);
}

}  // namespace zelmora::domain

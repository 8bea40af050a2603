// Staff roles and their fixed capability sets, plus the small predicates built on them.
// The owner (`dueno`) holds every capability by definition (the whole list), so a
// capability added to the list is the owner's automatically. Pure; nothing here does I/O.
// A role outside the three has no capability at all: it can only ever be refused.
// Thread-safety: immutable data; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "domain/errors.h"
#include "domain/vocabulary.h"

namespace zelmora::domain {

inline constexpr const char* kRoleDueno = "dueno";
inline constexpr const char* kRoleVendedor = "vendedor";
inline constexpr const char* kRoleOptometra = "optometra";

// Roles in canonical order, with display labels ("Administrador", "Vendedor", "Optómetra").
const std::vector<Labelled>& roles();
bool isRole(std::string_view value);
bool isRole(const Json& value);  // false for anything but one of the three strings
inline bool isRole(const std::string& value) { return isRole(std::string_view(value)); }
inline bool isRole(const char* value) { return isRole(std::string_view(value)); }
// Label of a role, or the value itself when it is not one.
std::string roleLabel(std::string_view role);

// Capabilities, canonical order.
inline constexpr const char* kCapVerPrecioVenta = "ver_precio_venta";
inline constexpr const char* kCapVerPrecioCompra = "ver_precio_compra";
inline constexpr const char* kCapPacientesWrite = "pacientes.write";
inline constexpr const char* kCapVentaCreate = "venta.create";
inline constexpr const char* kCapVentaWriteRx = "venta.write_rx";
inline constexpr const char* kCapVentaWriteLunas = "venta.write_lunas";
inline constexpr const char* kCapVentaCobro = "venta.cobro";
inline constexpr const char* kCapVentaUndo = "venta.undo";
inline constexpr const char* kCapCatalogoWrite = "catalogo.write";
inline constexpr const char* kCapInventarioRead = "inventario.read";
inline constexpr const char* kCapInventarioIngreso = "inventario.ingreso";
inline constexpr const char* kCapInventarioAjuste = "inventario.ajuste";
inline constexpr const char* kCapCuentaStaff = "cuenta.staff";
inline constexpr const char* kCapCuentaOpticas = "cuenta.opticas";
inline constexpr const char* kCapCuentaLogout = "cuenta.logout";
// The shop's figures (sales, collections, receivables, stock value): the owner's alone
// for now, since roles carry fixed sets; a role given it would see the reports too.
inline constexpr const char* kCapReportesVer = "reportes.ver";
// Every member sees and closes his own branch's cash (services/caja.h).
inline constexpr const char* kCapCajaCerrar = "caja.cerrar";

// Every capability in canonical order.
const std::vector<std::string>& allCapabilities();
// The role's capabilities in canonical order; empty for an unknown role.
std::vector<std::string> capabilitiesOf(std::string_view role);
bool hasCapability(std::string_view role, std::string_view capability);
// Throws ForbiddenError(message) when the role lacks the capability.
void assertCapability(std::string_view role, std::string_view capability,
                      const std::string& message = kNoTienesPermiso);
bool isOwner(std::string_view role);
// Setting on, owner window open (elevated) and the role may see purchase prices.
bool canSeePurchasePrice(std::string_view role, bool elevated, bool settingOn);

}  // namespace zelmora::domain

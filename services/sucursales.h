// The shop's branches (table `sucursales`) and the active branch of this installation.
//
// Owns: the branch operations (changes are owner-only `cuenta.opticas`, reads are open)
// and the active branch id, kept in `Local::activeSucursalId` and in the client store
// under `active_sucursal_id` so that it survives a restart. The active branch belongs to
// the installation, not to the shop: two installations on one database may differ.
// A branch is never removed: deleting sets `activo` to 0; its history keeps its id.
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records.h"
#include "services/client_store_keys.h"
#include "services/input_fields.h"
#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kNoHaySucursalActiva = "No hay sucursal activa";
inline constexpr const char* kSucursalNoEncontrada = "Sucursal no encontrada";
inline constexpr const char* kSucursalNombreObligatorio = "Nombre obligatorio";
inline constexpr const char* kDebeQuedarUnaSucursal = "Debe quedar al menos una sucursal";

// ---- The active branch (no guard) ----
// This file is the one owner of the active branch: everything that changes it (the
// first-run set-up, the account screen, the page's store writes through the facade,
// signing out) calls these, so the memory copy and the stored key never disagree.
// Remembers the id in memory and in the store.
void setActiveSucursal(Local& local, const std::string& id);
// The id in memory, else the stored one (then kept in memory); none when neither.
std::optional<std::string> activeSucursalOrNone(Local& local);
// Same, but none throws ServiceError "No hay sucursal activa". Every operation that
// works on the current branch calls it.
std::string requireActiveSucursal(Local& local);
// Drops the memory copy (signing out removes the stored key as well).
void forgetActiveSucursal(Local& local);
// Removes the stored key and the memory copy.
void clearActiveSucursal(Local& local);

// ---- Inner step of the first-run set-up (no guard): inserts and returns the branch ----
domain::Sucursal insertSucursal(Local& local, std::string_view nombre);

// ---- Operations ----
std::vector<domain::Sucursal> listSucursales(Local& local, const CallContext& ctx);  // active, by nombre
// A new branch's name as the page sends it, read once (reading never fails): text
// trimmed, null as "" (stored as it comes: the screens refuse a blank name before
// calling); anything else keeps the refusal "Nombre obligatorio".
Checked<std::string> newSucursalNombre(const Json& nombre);
domain::Sucursal createSucursal(Local& local, const CallContext& ctx,
                                const Checked<std::string>& nombre);
inline domain::Sucursal createSucursal(Local& local, const CallContext& ctx, const Json& nombre) {
  return createSucursal(local, ctx, newSucursalNombre(nombre));
}
// A new name for a branch: text trimmed, "" otherwise. The branch is looked up first,
// so an unknown one is "Sucursal no encontrada" before a blank name is "Nombre
// obligatorio". `SucursalNombre` keeps a braced or literal argument on the JSON overload.
struct SucursalNombre {
  SucursalNombre() = default;  // not an aggregate: see services/input_fields.h
  std::string nombre;
};
SucursalNombre sucursalNombreFromJson(const Json& nombre);
domain::Sucursal updateSucursal(Local& local, const CallContext& ctx, const std::string& id,
                                const SucursalNombre& nombre);
inline domain::Sucursal updateSucursal(Local& local, const CallContext& ctx, const std::string& id,
                                       const Json& nombre) {
  return updateSucursal(local, ctx, id, sucursalNombreFromJson(nombre));
}
// The branch's address and phone as its notes print them: {direccion, telefono}, each
// text or null ("" / null clears it). The address is trimmed and at most 200 bytes; the
// phone follows the phone rule ("Teléfono inválido"). Owner only.
inline constexpr const char* kSucursalDatosInvalidos = "Datos de sucursal inválidos";
inline constexpr const char* kDireccionInvalida = "Dirección inválida";
inline constexpr const char* kDireccionMuyLarga = "La dirección es demasiado larga";
inline constexpr std::size_t kDireccionMaxBytes = 200;
struct SucursalContacto {
  SucursalContacto() = default;  // not an aggregate: see services/input_fields.h
  Checked<std::pair<std::string, std::string>> datos;
};
SucursalContacto sucursalContactoFromJson(const Json& datos);
domain::Sucursal updateSucursalContacto(Local& local, const CallContext& ctx, const std::string& id,
                                        const SucursalContacto& contacto);
inline domain::Sucursal updateSucursalContacto(Local& local, const CallContext& ctx, const std::string& id,
                                               const Json& datos) {
  return updateSucursalContacto(local, ctx, id, sucursalContactoFromJson(datos));
}

Json deleteSucursal(Local& local, const CallContext& ctx, const std::string& id);  // null
// The remembered active branch when still active, else the first active one by name,
// which then becomes the active branch; null (nothing changed) when no branch is active.
std::optional<domain::Sucursal> resolveActiveSucursal(Local& local, const CallContext& ctx);

}  // namespace zelmora::services

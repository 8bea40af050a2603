// First run: what the local backend does at every start (`initDb`), whether the shop
// is set up (`hasSetup`), and what the set-up wizard creates (`completeSetup`,
// `createOptica`): the shop's name, its first branch and, on request, the demo shop.
//
// Permission: before the shop is set up (no active branch) these run with no check, as
//   the wizard calls them before any staff member exists or is chosen. Once it is set
//   up, `completeSetup` and `createOptica` rename the shop and add an active branch, so
//   they need what `setOpticaNombre` and `createSucursal` need: the owner, elevated
//   while PINs are required (cuenta.opticas, owner-only). A refusal changes nothing.
// Guarantees: `completeSetup` runs in one transaction — the shop name, the branch and
//   the whole demo shop are stored together or not at all (a demo brand that already
//   exists leaves nothing half-created). The branch becomes the active one only once
//   everything is stored.
// Thread-safety: none (database worker only).
#pragma once

#include "domain/records.h"
#include "services/local.h"

namespace zelmora::services {

// Seeds the default categories when no active one exists, makes sure an owner exists,
// then loads the PIN-required switch from the settings. Creates no demo data.
Json initDb(Local& local, const CallContext& ctx = {});
// true when at least one active branch exists.
Json hasSetup(Local& local, const CallContext& ctx = {});
// What the set-up wizard sends, read once; reading never fails. Names that are not
// text read as ""; the branch name is checked when the branch is made.
struct SetupRequest {
  SetupRequest() = default;  // not an aggregate: see services/input_fields.h
  std::string opticaNombre;    // trimmed
  std::string sucursalNombre;  // trimmed
  bool withDemo = false;
  // The name of the person setting the shop up ("Tu nombre"), trimmed; "" when not
  // given. On the first set-up it names the implicit owner (nombre: the first word,
  // apellido: the rest); an already set-up shop keeps its owner's name.
  std::string duenoNombre;
};
// {opticaNombre, sucursalNombre, withDemo, duenoNombre}
SetupRequest setupRequestFromJson(const Json& request);
// {nombre, sucursalNombre, withDemo}: the same request as the shop list sends it.
SetupRequest opticaRequestFromJson(const Json& request);

// -> the new Sucursal (now active). Throws ApiError 403 (and the other refusals of the
// owner check) once set up. The first set-up also names the implicit owner after the
// person who ran it and, with PINs off, makes the owner this installation's current
// member: whoever set the shop up is its owner, and the owner's pages must not say
// "Cambia Quién usa" to him.
domain::Sucursal completeSetup(Local& local, const CallContext& ctx, const SetupRequest& request);
inline domain::Sucursal completeSetup(Local& local, const CallContext& ctx, const Json& request) {
  return completeSetup(local, ctx, setupRequestFromJson(request));
}
// -> SetupResult {optica, sucursal}.
domain::SetupResult createOptica(Local& local, const CallContext& ctx, const SetupRequest& request);
inline domain::SetupResult createOptica(Local& local, const CallContext& ctx, const Json& request) {
  return createOptica(local, ctx, opticaRequestFromJson(request));
}

// Inner step shared with the demo seed: the five default categories (fixed ids), only
// when no active category exists; an id already present is left alone.
void seedDefaultCategories(Local& local);

}  // namespace zelmora::services

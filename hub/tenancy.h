// Ópticas of the multi-shop service: one PostgreSQL schema each, holding the same tables
// as the local shop database, and the memberships that say which account reaches which.
//
// Isolation rule: every request that touches an óptica's tables names it (the
// X-Optica-Id header); `enterOptica` honours it only for an óptica the session's
// account belongs to, and only then points the handle at that óptica's schema. A branch
// header (X-Sucursal-Id) is honoured only for a branch of that óptica. Schema names are
// made here ("optica_" + 32 hex digits), never taken from a request.
// Creating an óptica creates its schema through the released migrations, then runs the
// shop's own first set-up on it (services::completeSetup: its name, default categories,
// first branch and, on request, the demo shop, with the program's own rules and
// timestamps) and writes the owner's e-mail, in one transaction, all before the
// membership row that makes it visible: an óptica half made is never listed. The
// records answered are the shop's own (services::localOpticaRecord under the service's
// id, services::listSucursales).
// Errors: HubError (status and Spanish text).
#pragma once

#include <optional>
#include <string>

#include "hub/accounts.h"
#include "storage/postgres_database.h"

namespace zelmora::hub {

inline constexpr const char* kTextNoOptica = "No tienes acceso a esta óptica.";
inline constexpr const char* kTextChooseOptica = "Elige una óptica primero.";
inline constexpr const char* kTextNoSucursal = "La sucursal no pertenece a esta óptica.";
inline constexpr const char* kTextSetupNames = "Completa el nombre de la óptica y de la sucursal.";

struct OpticaAccess {
  std::string id;
  std::string schema;
  std::string role;
};

// The `Optica` records of the account's ópticas, oldest first. Leaves `db` in the
// service's schema.
storage::Json listOpticas(storage::PostgresDatabase& db, const Account& account);

// The óptica named by `opticaId` when the account belongs to it (403 otherwise; 400
// when no id was sent). On success `db` works in its schema.
OpticaAccess enterOptica(storage::PostgresDatabase& db, const Account& account, const std::string& opticaId);

// Refuses (403) a branch id that is not a branch of the óptica `db` works in.
void checkSucursal(storage::PostgresDatabase& db, const std::string& sucursalId);

// {"optica": Optica, "sucursal": Sucursal}. Validates the names first (400).
storage::Json createOptica(storage::PostgresDatabase& db, const Account& account, const storage::Json& input);

// The active branches of the óptica `db` works in, ordered by name.
storage::Json listSucursales(storage::PostgresDatabase& db);

}  // namespace zelmora::hub

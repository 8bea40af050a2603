// People of an óptica: each counter signs in as its own account, a member of the óptica
// with a role, instead of the whole chain sharing the owner's sign-in.
//
// Roles: "dueno" (owner: manages members) and "vendedor" (works the counter). What a
//   person may do in the shop itself stays the shop's own rule (staff, PIN, elevation);
//   the role decides only who manages the óptica's members.
// Invitations: an owner invites an e-mail. An existing account becomes a member at once;
//   for a new e-mail the service makes an invitation code (32 random bytes, kept only as
//   its SHA-256, valid kInvitationHours) that the owner passes on; the person accepts it
//   with a password of their own, which creates the account and its membership and
//   opens its first session, all in one transaction (a code is accepted once).
// The last owner: an óptica always keeps at least one owner; removing or demoting the
//   last one is refused (checked inside the SERIALIZABLE write, so two owners removing
//   each other at once cannot both succeed).
// Passwords and sessions: an account changes its own password with the current one
//   (its other sessions end); the operator resets one (every session ends); "sign out
//   everywhere" revokes every session of the account (and so its elevation grants); a
//   disabled account signs in as an unknown e-mail would (hub/sign_in.h: same
//   verification, same throttle) and its sessions are refused.
// Errors: HubError (status and the Spanish text the client shows).
// Thread-safety: none of its own; each call uses the handle it is given, in the
//   service's schema.
#pragma once

#include <string>

#include "hub/accounts.h"
#include "storage/postgres_database.h"

namespace zelmora::hub {

inline constexpr int kInvitationHours = 7 * 24;
inline constexpr const char* kRoleOwner = "dueno";
inline constexpr const char* kRoleSeller = "vendedor";

inline constexpr const char* kTextOwnersOnly = "Solo un dueño de la óptica puede gestionar sus miembros.";
inline constexpr const char* kTextLastOwner = "La óptica debe conservar al menos un dueño.";
inline constexpr const char* kTextBadRole = "El rol debe ser «dueno» o «vendedor».";
inline constexpr const char* kTextAlreadyMember = "Esa persona ya es miembro de la óptica.";
inline constexpr const char* kTextNotMember = "Esa persona no es miembro de esta óptica.";
inline constexpr const char* kTextBadInvitation = "La invitación no es válida o ya venció.";
inline constexpr const char* kTextWrongPassword = "La contraseña actual no es correcta.";
inline constexpr const char* kTextNoAccount = "No existe una cuenta con ese correo.";
inline constexpr const char* kTextBadEmail = "El correo no es válido.";
inline constexpr const char* kTextShortPassword = "La contraseña debe tener al menos 8 caracteres.";

// [{accountId, email, nombre, rol, activo}] of the óptica, owners first, then by e-mail.
storage::Json listMembers(storage::PostgresDatabase& db, const std::string& opticaId);

// The role of `accountId` in the óptica, or "" when not a member.
std::string roleIn(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId);

// Adds `email` with `role`: {"miembro": member} for an existing account, else
// {"invitacion": {email, rol, codigo, vence}} (the code is shown this once).
storage::Json inviteMember(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& invitedBy,
                           const std::string& email, const std::string& role);

// A role's name (HubError 400 kTextBadRole unless dueno or vendedor).
void checkRole(const std::string& role);

// Adds an existing account as a member (the operator's `hub account add --optica`).
void addMember(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId,
               const std::string& role);

void setMemberRole(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId,
                   const std::string& role);
void removeMember(storage::PostgresDatabase& db, const std::string& opticaId, const std::string& accountId);

// Passwords are hashed by the caller before any of the calls below borrows a
// connection (a hash takes 64 MiB for a while; hub/sign_in.h's gate bounds them), so
// these take the hash, never the password.

// A new password's rule (HubError 400), checked before it is hashed.
void checkNewPassword(const std::string& password);

// Checks an invitation code's form (HubError 400), before the password is hashed.
void checkInvitationCode(const std::string& code);

// Creates the invited account with its own password (`passwordHash`), its membership and
// a session, in one transaction.
LoginResult acceptInvitation(storage::PostgresDatabase& db, const std::string& code, const std::string& passwordHash,
                             const std::string& nombre, int sessionSeconds);

// The account's stored password hash, read to verify its current password (HubError 400
// when the account is gone).
std::string passwordHashOf(storage::PostgresDatabase& db, const std::string& accountId);

// The account's own change, once its current password was verified against
// `currentHash`: the new hash, while the stored one is still `currentHash` (one changed
// meanwhile answers kTextWrongPassword); every other session ends.
void replacePassword(storage::PostgresDatabase& db, const Account& account, const std::string& keptToken,
                     const std::string& currentHash, const std::string& nextHash);

// The operator's reset: a new password (its hash), every session ended.
void resetPassword(storage::PostgresDatabase& db, const std::string& email, const std::string& passwordHash);

// Revokes every live session of the account; the number revoked.
int revokeSessions(storage::PostgresDatabase& db, const std::string& accountId);

// Disables (sessions end, sign-in refused as for an unknown e-mail) or enables an account.
void setAccountDisabled(storage::PostgresDatabase& db, const std::string& email, bool disabled);

// The account with this e-mail (HubError 404 when none).
Account accountByEmail(storage::PostgresDatabase& db, const std::string& email);

}  // namespace zelmora::hub

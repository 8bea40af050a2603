// What the operator of the multi-shop service does from the shell (`zelmora hub ...`,
// hub_command.h), written against the service's schema so the commands and the tests
// share it.
//
// Listings: ópticas (id, name, state, owners' e-mails, members) and accounts (e-mail,
//   name, state, ópticas); plain lines of tab-separated fields, for a person or `cut`.
// Deactivating an óptica hides it from every account (its requests answer 403 as for an
//   óptica that does not exist); its schema stays and activating it brings it back.
// Backup and restore of one óptica: its schema alone, with pg_dump's custom format and
//   pg_restore (Debian's postgresql-client, same major version as the server or newer).
//   The connection goes to the tools through their environment (PGHOST, PGPASSWORD, …
//   from the URL), never their command line, where other users of the machine could
//   read a password. The service's own tables (accounts, sessions, the remembered write
//   answers) are not in the copy. A restore:
//     1. checks the file is a copy of this óptica's schema;
//     2. hides the óptica (requests answer 403 while it runs) and moves the current
//        schema aside under another name;
//     3. restores the copy in one transaction; on failure the schema set aside comes
//        back as it was and the óptica is shown again;
//     4. migrates the restored schema to the program's version (a copy may be older),
//        drops the schema set aside, forgets the remembered write answers of the
//        óptica's members (they speak of writes the restore undid: a repeat must run
//        again, not answer a sale that no longer exists) and the óptica's elevation
//        grants, and shows the óptica again.
//   It must go straight to PostgreSQL, not through a transaction-mode pooler (pg_dump
//   and pg_restore keep session state).
// Errors: HubError or std::runtime_error with a Spanish message.
#pragma once

#include <iosfwd>
#include <string>

#include "storage/postgres_database.h"

namespace zelmora::hub {

void printOpticas(storage::PostgresDatabase& db, std::ostream& out);
void printAccounts(storage::PostgresDatabase& db, std::ostream& out);

// The schema of an óptica (HubError 404 when none).
std::string opticaSchema(storage::PostgresDatabase& db, const std::string& opticaId);

void setOpticaActive(storage::PostgresDatabase& db, const std::string& opticaId, bool active);

void backupOptica(const std::string& url, const std::string& opticaId, const std::string& file);
void restoreOptica(const std::string& url, const std::string& opticaId, const std::string& file);

}  // namespace zelmora::hub

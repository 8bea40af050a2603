// Copies of the shop database from the program: the account area's backup page.
//
// Copies live in "copias" inside the data folder (the folder of optica.db), named after
// the local time they were taken (storage/backup_folder.h, which also keeps the
// rotation: 7 daily, 4 weekly). A copy is a consistent snapshot made with SQLite's
// online backup on the program's own connection, so it never holds half of a change.
// Needs: owner-only `cuenta.opticas` (a copy holds every patient and every sale).
// A database without a folder (in memory) has nowhere to keep copies:
// ServiceError "No hay carpeta de datos para las copias".
// Thread-safety: none (database worker only).
#pragma once

#include <optional>
#include <string>

#include "services/local.h"

namespace zelmora::services {

inline constexpr const char* kSinCarpetaDeCopias = "No hay carpeta de datos para las copias";
inline constexpr const char* kCopiaNoEncontrada = "Copia de seguridad no encontrada";

// ---- Inner step (no guard): the program's own daily copy ----
// Takes today's copy when none exists yet; returns it as a record, or null.
Json takeDailyBackupIfDue(Local& local);

// ---- Operations ----
// {carpeta, ultima: BackupRecord | null, copias: [BackupRecord...] newest first}
// BackupRecord {nombre, fecha (ISO UTC), bytes}
Json getBackupStatus(Local& local, const CallContext& ctx);
// Takes a copy now; returns its BackupRecord.
Json createBackup(Local& local, const CallContext& ctx);
// The bytes of one copy (`nombre` as listed; null: the newest) for the browser's
// download: {nombre, bytes, base64}. Only names of the folder's copies are accepted.
Json downloadBackup(Local& local, const CallContext& ctx, const std::optional<std::string>& nombre);

}  // namespace zelmora::services

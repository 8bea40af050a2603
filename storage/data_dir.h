// The per-user data folder: where `optica.db` and `client.db` live.
//
// Order: the `--data-dir` value when given, else the environment variable
// ZELMORA_DATA_DIR, else the platform's per-user configuration folder named by the
// application id (ZELMORA_APP_ID): `$XDG_CONFIG_HOME/<app-id>/`, or
// `~/.config/<app-id>/` when XDG_CONFIG_HOME is unset, empty or relative
// (Windows: `%APPDATA%\<app-id>\`). Nothing is created here; opening the database
// creates the folder.
// Errors: std::runtime_error with a Spanish message when no folder can be named.
// Thread-safety: reads the environment only; safe from any thread that does not
// change the environment at the same time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace zelmora::storage {

// The application id compiled into this build (names the per-user folder).
const char* applicationId();

std::filesystem::path resolveDataDir(std::optional<std::string> cliValue);

}  // namespace zelmora::storage

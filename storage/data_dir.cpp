/*
 * Names the data folder by trying one source after another and returning at the first that gives a
 * value, or throwing when none does. The environment helpers turn unset and empty variables alike
 * into nullopt, so the chain needs a single test per source. Nothing is cached: each call without
 * an option reads the environment again.
 */
#include "storage/data_dir.h"

#include <cstdlib>
#include <stdexcept>

#include "storage/path_text.h"

namespace zelmora::storage {
namespace {

#ifdef _WIN32
// The wide environment: the narrow one is in the ANSI code page (see path_text.h).
std::optional<std::filesystem::path> envPath(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return std::filesystem::path(value);
}
#else
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}
#endif

}  // namespace

const char* applicationId() { return ZELMORA_APP_ID; }

std::filesystem::path resolveDataDir(std::optional<std::string> cliValue) {
  if (cliValue) {
    // An option given but empty is an error and does not fall through to the environment.
    if (cliValue->empty()) throw std::runtime_error("La opción --data-dir necesita una carpeta");
    return pathFromText(*cliValue);
  }
#ifdef _WIN32
  if (auto fromEnv = envPath(L"ZELMORA_DATA_DIR")) return *fromEnv;
  if (auto appData = envPath(L"APPDATA")) return *appData / applicationId();
  throw std::runtime_error("No se encontró la carpeta APPDATA para guardar los datos; use --data-dir");
#else
  if (auto fromEnv = env("ZELMORA_DATA_DIR")) return std::filesystem::path(*fromEnv);
  // The XDG rules ask to ignore a relative XDG_CONFIG_HOME.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    // A relative value such as "rel/cfg" fails the test above, and the search goes on to HOME.
    return std::filesystem::path(*xdg) / applicationId();
  }
  if (auto home = env("HOME")) return std::filesystem::path(*home) / ".config" / applicationId();
  throw std::runtime_error(
      "No se encontró la carpeta personal (HOME) para guardar los datos; use --data-dir");
#endif
}

}  // namespace zelmora::storage

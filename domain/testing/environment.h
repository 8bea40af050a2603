// Setting environment variables in tests, on every platform the tests run on.
//
// POSIX has setenv/unsetenv; the Windows C runtime has _putenv_s, where an empty value
// removes the variable. Time zones: the Windows C runtime reads TZ only in the short
// form "NAME[+-]H[DST]" with the United States' summer-time rules, so `cRuntimeZone` gives
// that form for the zones it can state exactly (no summer time), and nullptr for the
// others (those rows then run on Linux and in the page only).
#pragma once

#include <cstdlib>
#include <cstring>

namespace zelmora::testing_env {

inline void setVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

inline void unsetVariable(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

inline const char* cRuntimeZone(const char* zone) {
#ifdef _WIN32
  if (std::strcmp(zone, "America/Lima") == 0) return "PET5";
  if (std::strcmp(zone, "Asia/Tokyo") == 0) return "JST-9";
  if (std::strcmp(zone, "UTC") == 0) return "UTC0";
  return nullptr;
#else
  return zone;
#endif
}

}  // namespace zelmora::testing_env

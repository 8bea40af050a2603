# Third-party libraries: all from Debian packages (scripts/setup installs them).
set(ZELMORA_WARNINGS -Wall -Wextra -Wno-unused-parameter)
option(ZELMORA_PCH "Precompile the JSON header (faster builds)" ON)

if(ZELMORA_CORE_ONLY)
  # em++ compile check (scripts/wasm-check): static libraries only, nothing is linked.
  # The host's /usr/include must never reach em++ (its libc headers are not
  # emscripten's), so the header-only pieces we need are copies in a private folder:
  # nlohmann/ and utf8proc.h.
  set(ZELMORA_PRIVATE_INCLUDE "" CACHE PATH "Folder holding nlohmann/ and utf8proc.h for the em++ build")
  if(NOT EXISTS "${ZELMORA_PRIVATE_INCLUDE}/nlohmann/json.hpp" OR NOT EXISTS "${ZELMORA_PRIVATE_INCLUDE}/utf8proc.h")
    message(FATAL_ERROR "ZELMORA_PRIVATE_INCLUDE must hold nlohmann/json.hpp and utf8proc.h (see scripts/wasm-check)")
  endif()
  add_library(zelmora_nlohmann_json INTERFACE)
  target_include_directories(zelmora_nlohmann_json SYSTEM INTERFACE "${ZELMORA_PRIVATE_INCLUDE}")
  add_library(nlohmann_json::nlohmann_json ALIAS zelmora_nlohmann_json)

  # SQLite comes as the amalgamation source.
  set(ZELMORA_SQLITE_AMALGAMATION "" CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
  add_library(zelmora_sqlite STATIC "${ZELMORA_SQLITE_AMALGAMATION}/sqlite3.c")
  target_include_directories(zelmora_sqlite SYSTEM PUBLIC "${ZELMORA_SQLITE_AMALGAMATION}")
  # FTS5 (its trigram tokenizer) carries the text-search index of the shop database;
  # the amalgamation compiles it only when asked.
  target_compile_definitions(zelmora_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                             SQLITE_ENABLE_FTS5)
  add_library(SQLite::SQLite3 ALIAS zelmora_sqlite)

  # utf8proc: its header is enough to compile against; the library itself is linked
  # by whoever links the in-page core.
  add_library(zelmora_utf8proc INTERFACE)
  target_include_directories(zelmora_utf8proc SYSTEM INTERFACE "${ZELMORA_PRIVATE_INCLUDE}")
  target_compile_definitions(zelmora_utf8proc INTERFACE UTF8PROC_STATIC)
  add_library(utf8proc::utf8proc ALIAS zelmora_utf8proc)
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(SQLite3 REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  add_library(utf8proc::utf8proc ALIAS PkgConfig::UTF8PROC)
  find_package(Threads REQUIRED)
  find_package(GTest REQUIRED)
  find_package(ZLIB REQUIRED)
endif()

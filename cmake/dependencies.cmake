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
elseif(WIN32)
  # The Windows program (MinGW-w64, cmake/mingw-w64.cmake; scripts/build-windows prepares
  # the inputs). As for em++, MinGW must never see the host's /usr/include (glibc's
  # headers break it), so the header-only pieces are copies in a private folder:
  # nlohmann/, CLI/, utf8proc.h and the whole cpp-httplib header (third_party/).
  # SQLite is the amalgamation the page's build uses; GoogleTest is built from Debian's
  # sources (/usr/src/googletest); zlib is MinGW's own (libz-mingw-w64-dev).
  set(ZELMORA_PRIVATE_INCLUDE "" CACHE PATH "Folder holding nlohmann/, CLI/, utf8proc.h and httplib.h for the Windows build")
  foreach(piece nlohmann/json.hpp CLI/CLI.hpp utf8proc.h httplib.h)
    if(NOT EXISTS "${ZELMORA_PRIVATE_INCLUDE}/${piece}")
      message(FATAL_ERROR "ZELMORA_PRIVATE_INCLUDE must hold ${piece} (see scripts/build-windows)")
    endif()
  endforeach()
  # Windows 10 and later (the window is Edge or Chrome in app mode); no min/max macros.
  add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
  add_library(zelmora_private_headers INTERFACE)
  target_include_directories(zelmora_private_headers SYSTEM INTERFACE "${ZELMORA_PRIVATE_INCLUDE}")
  add_library(nlohmann_json::nlohmann_json ALIAS zelmora_private_headers)
  add_library(CLI11::CLI11 ALIAS zelmora_private_headers)

  set(ZELMORA_SQLITE_AMALGAMATION "" CACHE PATH "Folder holding sqlite3.c and sqlite3.h")
  add_library(zelmora_sqlite STATIC "${ZELMORA_SQLITE_AMALGAMATION}/sqlite3.c")
  target_include_directories(zelmora_sqlite SYSTEM PUBLIC "${ZELMORA_SQLITE_AMALGAMATION}")
  # Threads: the database worker, `db backup` and the server share the library (one
  # connection per thread), so SQLite keeps its own mutexes as Debian's build does.
  target_compile_definitions(zelmora_sqlite PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
                             SQLITE_ENABLE_FTS5 SQLITE_ENABLE_MATH_FUNCTIONS)
  add_library(SQLite::SQLite3 ALIAS zelmora_sqlite)

  # utf8proc's header; its few functions are domain/utf8proc_windows.cpp.
  add_library(zelmora_utf8proc INTERFACE)
  target_include_directories(zelmora_utf8proc SYSTEM INTERFACE "${ZELMORA_PRIVATE_INCLUDE}")
  target_compile_definitions(zelmora_utf8proc INTERFACE UTF8PROC_STATIC)
  add_library(utf8proc::utf8proc ALIAS zelmora_utf8proc)

  # cpp-httplib as one header over Winsock, under the names the Linux build's
  # pkg-config gives it.
  add_library(zelmora_httplib INTERFACE)
  target_include_directories(zelmora_httplib SYSTEM INTERFACE "${ZELMORA_PRIVATE_INCLUDE}")
  target_link_libraries(zelmora_httplib INTERFACE ws2_32 crypt32)
  # Bursts of connections wait to be accepted instead of being dropped (bounded_server.h).
  target_compile_definitions(zelmora_httplib INTERFACE CPPHTTPLIB_LISTEN_BACKLOG=SOMAXCONN)
  add_library(PkgConfig::CPP_HTTPLIB ALIAS zelmora_httplib)
  add_library(PkgConfig::ZELMORA_REMOTE_HTTPLIB ALIAS zelmora_httplib)

  find_package(Threads REQUIRED)
  set(ZLIB_USE_STATIC_LIBS ON)
  find_package(ZLIB REQUIRED)
  if(ZELMORA_TESTS)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # It names its targets GTest::gtest, GTest::gtest_main and GTest::gmock itself.
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  endif()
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

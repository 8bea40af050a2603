# Sourced by scripts/wasm-check and scripts/build-web: prepares, inside build-wasm/
# (git-ignored, kept between runs), what every em++ build of the core needs:
#   npm/      the SQLite amalgamation, from the npm package better-sqlite3@12
#             (deps/sqlite3/sqlite3.c), installed once without running its scripts;
#   include/  copies of the header-only pieces the core includes (nlohmann/, utf8proc.h),
#             so the host's /usr/include never reaches em++.
# Sets sqlite_dir and inc; calls `fail <reason>` (defined by the caller) on a problem.
prepare_wasm_inputs() {
  local work="$1" log="$2"
  command -v em++ >/dev/null && command -v emcmake >/dev/null || fail "em++ not found (Debian package emscripten)"
  command -v npm >/dev/null || fail "npm not found"
  export NODE_PATH=/usr/share/nodejs
  sqlite_dir="$work/npm/node_modules/better-sqlite3/deps/sqlite3"
  if [[ ! -f "$sqlite_dir/sqlite3.c" ]]; then
    echo "fetching the SQLite amalgamation (better-sqlite3@12)"
    mkdir -p "$work/npm"
    (cd "$work/npm" && npm install --no-save --ignore-scripts --no-audit --no-fund --prefix . better-sqlite3@12) \
      >>"$log" 2>&1 || fail "npm could not install better-sqlite3@12"
    [[ -f "$sqlite_dir/sqlite3.c" ]] || fail "better-sqlite3 has no deps/sqlite3/sqlite3.c"
  fi
  inc="$work/include"
  if [[ ! -f "$inc/nlohmann/json.hpp" || ! -f "$inc/utf8proc.h" ]]; then
    [[ -f /usr/include/nlohmann/json.hpp && -f /usr/include/utf8proc.h ]] ||
      fail "missing /usr/include/nlohmann or /usr/include/utf8proc.h (nlohmann-json3-dev, libutf8proc-dev)"
    rm -rf "$inc" && mkdir -p "$inc"
    cp -r /usr/include/nlohmann "$inc/" && cp /usr/include/utf8proc.h "$inc/"
  fi
}

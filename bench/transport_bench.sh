#!/usr/bin/env bash
# Transport benchmarks of the platform (run on demand, not by the tests):
#   1. round trip of a trivial operation vs a small static file, through `zelmora serve`;
#   2. the same through the desktop window's app:// scheme (under Xvfb);
#   3. cold start of the window to the page's first paint, as a ratio to the same window
#      showing a static page without the core (median of several starts);
#   4. the whole program's memory (PSS of the host and its web processes) with the demo
#      shop open on Ventas, against the same window showing the static page.
# Usage: bench/transport_bench.sh [build dir (default build)] [calls (10000)] [starts (5)]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
calls="${2:-10000}"
starts="${3:-5}"
bin="$build/host/zelmora"
bench="$build/bench/zelmora_transport_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/share" XDG_CONFIG_HOME="$work/config"
export WEBKIT_DISABLE_COMPOSITING_MODE=1
unset WAYLAND_DISPLAY

# A row of the summary table of scripts/bench (when it asked for one).
row() { [[ -n "${ZELMORA_BENCH_TABLE:-}" ]] && printf '%s\t%s\t%s\t%s\n' "$@" >>"$ZELMORA_BENCH_TABLE" || true; }
ratio_row() {  # measure, goal (number), figure
  local met
  met="$(awk -v f="$3" -v g="$2" 'BEGIN { print (f != "" && f <= g) ? "sí" : "NO" }')"
  row "$1" "<= $2" "${3:-?}" "$met"
}

echo "== zelmora serve: $calls calls"
"$bench" "$bin" "$calls" | tee "$work/serve.txt"
ratio_row "zelmora serve: operación trivial / archivo estático (mediana)" 1.5 \
  "$(awk '/^bench-serve ratio/ {sub(",", "", $5); print $5}' "$work/serve.txt")"

echo "== zelmora serve taken apart (in one process): $calls calls each"
"$build/bench/zelmora_transport_breakdown" "$calls"

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run missing: desktop figures skipped"
  row "escritorio: figuras" "-" "sin xvfb-run" "NO"
  exit 0
fi
xrun() { xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; }

echo "== desktop app:// scheme: $calls calls"
xrun "$bin" --data-dir "$work/data" --bench-transport "$calls" | tee "$work/desktop.txt"
ratio_row "escritorio app://: operación trivial / archivo estático (mediana)" 1.5 \
  "$(awk '/^bench-desktop ratio/ {sub(",", "", $5); print $5}' "$work/desktop.txt")"

echo "== desktop cold start to first paint ($starts starts each, interleaved)"
# "core": the program as a person starts it (database already there, nothing to migrate);
# "first": the very first start (folder and database created, every migration applied);
# "static": the same window with a static page and no core at all.
paint() { awk '/^first-paint-ms/ {print $2}'; }
core=() first=() static=()
for i in $(seq 1 "$starts"); do
  xrun "$bin" --data-dir "$work/data" --bench-startup >"$work/start-core.txt" || true
  core+=("$(paint <"$work/start-core.txt")")
  first+=("$(xrun "$bin" --data-dir "$work/first$i" --bench-startup | paint)")
  xrun "$bin" --bench-startup --bench-static-page >"$work/start-static.txt" || true
  static+=("$(paint <"$work/start-static.txt")")
done
# What the first paint waited for (last start of each): the core's start, the page's
# origin, its answer, parsing, the files fetched before the paint (ms from the origin).
echo "-- last program start:"; cat "$work/start-core.txt"
echo "-- last static start:"; cat "$work/start-static.txt"
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
mc="$(median "${core[@]}")"
mf="$(median "${first[@]}")"
ms="$(median "${static[@]}")"
echo "first paint, program (existing database): ${core[*]} ms -> median $mc ms"
echo "first paint, program (first start):       ${first[*]} ms -> median $mf ms"
echo "first paint, static page without the core: ${static[*]} ms -> median $ms ms"
awk -v a="$mc" -v f="$mf" -v b="$ms" 'BEGIN {
  printf "cold start ratio program/static: %.2f (goal <= 1.2); first start: %.2f\n", a / b, f / b }'
ratio_row "escritorio: arranque hasta la primera pintura / página estática (mediana)" 1.2 \
  "$(awk -v a="$mc" -v b="$ms" 'BEGIN { if (b > 0) printf "%.2f", a / b }')"

echo "== whole program memory (PSS of the host and its web processes), $starts runs each"
# The demo shop of the set-up wizard, created once through `zelmora serve`; the window then
# opens it on Ventas. The baseline is the same window showing the static page.
demo="$work/demo"
"$bin" serve --port 0 --data-dir "$demo" --token bench-memory-token-000000 >"$work/serve-demo.out" &
spid=$!
for _ in $(seq 1 300); do [[ -s $work/serve-demo.out ]] && break; sleep 0.1; done
base="$(head -1 "$work/serve-demo.out" | sed -E 's#^Zelmora: (http://[^/]+)/.*#\1#')"
curl -s -X POST -H 'Authorization: Bearer bench-memory-token-000000' -H 'Content-Type: application/json' \
  --data '{"args":[{"nombre":"Óptica Demo","sucursalNombre":"Centro","withDemo":true}],"ctx":{}}' \
  "$base/ipc/createOptica" >"$work/demo-setup.json"
kill "$spid"; wait "$spid" 2>/dev/null || true
grep -q '"data"' "$work/demo-setup.json" || { echo "demo shop not created: $(head -c 300 "$work/demo-setup.json")"; }
pss() { awk '/^pss-total-kb/ {print $2}'; }
mprog=() mstat=()
for i in $(seq 1 "$starts"); do
  xrun "$bin" --data-dir "$demo" --bench-memory >"$work/mem-prog.txt" || true
  mprog+=("$(pss <"$work/mem-prog.txt")")
  xrun "$bin" --bench-memory --bench-static-page >"$work/mem-static.txt" || true
  mstat+=("$(pss <"$work/mem-static.txt")")
done
echo "-- last program run:"; grep -v '^self-test' "$work/mem-prog.txt"
echo "-- last static run:"; grep -v '^self-test' "$work/mem-static.txt"
mp="$(median "${mprog[@]}")"
mst="$(median "${mstat[@]}")"
echo "PSS, program on Ventas (demo shop): ${mprog[*]} kB -> median $mp kB"
echo "PSS, static page without the core:  ${mstat[*]} kB -> median $mst kB"
shown="$(grep -c '^first-screen shown' "$work/mem-prog.txt" || true)"
ratio_row "memoria: programa entero (PSS) con Ventas / página estática (mediana)" 1.1 \
  "$(awk -v a="$mp" -v b="$mst" -v s="$shown" 'BEGIN { if (b > 0 && s > 0) printf "%.2f", a / b }')"

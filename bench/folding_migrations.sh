#!/usr/bin/env bash
# The time of the migrations that fold the accents of the search documents (shop
# migration 28: the patients' documents; 32: the sales' and prescriptions' documents) on
# a generated shop, as an existing shop meets them at its first start after an update.
# The shop is generated at the latest version; its documents are put back as the
# version before each migration wrote them (accents kept), the two versions are
# forgotten, and `zelmora db migrate` applies them again: each one's time is the
# runner's own record (`_schema_migrations.execution_time`). Not a test: the figures
# depend on the machine.
# Usage: bench/folding_migrations.sh ZELMORA_BIN [SALES=50000]
set -euo pipefail
bin="${1:?Uso: bench/folding_migrations.sh ZELMORA_BIN [VENTAS]}"
sales="${2:-50000}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
db="$dir/optica.db"

started=$(date +%s)
"$bin" db generate --sales "$sales" --clientes $((sales * 2 / 5)) --items 2000 --movements 20000 "$dir" >/dev/null
echo "# generated shop: $sales sales in $(( $(date +%s) - started )) s"

# The documents as the versions before held them: the patients' names and the sales'
# texts with their accents (the prescriptions hold numbers only: nothing to fold).
sqlite3 "$db" <<'SQL'
UPDATE busqueda_clientes SET texto = (SELECT c.nombre || ' ' || c.apellido || char(10) || c.apellido || ' ' || c.nombre
    || char(10) || COALESCE(c.dni, '') FROM clientes c WHERE c.id = busqueda_clientes.cliente_id)
  WHERE cliente_id IN (SELECT id FROM clientes WHERE nombre || apellido GLOB '*[áéíóúüñÁÉÍÓÚÜÑ]*');
UPDATE busqueda_ventas_fts SET texto = (SELECT COALESCE(c.nombre, '') || ' ' || COALESCE(c.apellido, '') || char(10)
    || COALESCE(c.dni, '') || char(10) || COALESCE(g.rx, '') || COALESCE((SELECT group_concat(char(10)
    || COALESCE(i.nombre, '') || char(10) || COALESCE(i.codigo, ''), '') FROM gafa_items gi LEFT JOIN items i
    ON i.id = gi.item_id WHERE gi.gafa_id = g.id), '') FROM gafas g LEFT JOIN clientes c ON c.id = g.cliente_id
    WHERE g.id = busqueda_ventas_fts.gafa_id);
DELETE FROM _schema_migrations WHERE version IN (28, 32);
SQL
accented_patients=$(sqlite3 "$db" "SELECT count(*) FROM clientes WHERE nombre || apellido GLOB '*[áéíóúüñÁÉÍÓÚÜÑ]*'")
accented_sales=$(sqlite3 "$db" "SELECT count(*) FROM busqueda_ventas_fts WHERE texto GLOB '*[áéíóúüñÁÉÍÓÚÜÑ]*'")
echo "# documents with accents: $accented_patients patients, $accented_sales sales"

t0=$(date +%s%N)
ZELMORA_DATA_DIR="$dir" "$bin" db migrate >/dev/null
t1=$(date +%s%N)
echo "# zelmora db migrate (both): $(( (t1 - t0) / 1000000 )) ms"
for v in 28 32; do
  ms=$(sqlite3 "$db" "SELECT execution_time / 1000000 FROM _schema_migrations WHERE version = $v")
  left=$(sqlite3 "$db" "SELECT count(*) FROM $( [[ $v == 28 ]] && echo busqueda_clientes || echo busqueda_ventas_fts ) WHERE texto GLOB '*[áéíóúüñÁÉÍÓÚÜÑ]*'")
  echo "# migration $v: $ms ms (documents still holding an accent: $left)"
  if [[ -n "${ZELMORA_BENCH_TABLE:-}" ]]; then
    met=$([[ $ms -le 10000 && $left -eq 0 ]] && echo sí || echo NO)
    printf 'migración %s (acentos) a %s ventas\t≤ 10 s\t%s ms\t%s\n' "$v" "$sales" "$ms" "$met" >>"$ZELMORA_BENCH_TABLE"
  fi
done
sqlite3 "$db" "INSERT INTO busqueda_ventas_fts (busqueda_ventas_fts) VALUES ('integrity-check');"

#!/usr/bin/env bash
# Times `clientdb import --csv` of a CSV file into a home without clients
# beside sqlite3 importing the same file in one transaction (WAL,
# synchronous=FULL, into a table made from the header with an index on the
# name, as the key file is one), each a whole command as a user runs it,
# alternating in the same run. Prints each repeat, the medians and their
# ratio, then the peak memory of the import and of an import of the header
# alone (/usr/bin/time -v's "Maximum resident set size").
#
# Usage: bench/import_runs.sh BIN_DIR CSV [REPEATS]
#   BIN_DIR  a Release build's bin/ (its ../share/clientdb is the installation)
#   CSV      a client file, e.g. the export of a sample home:
#            clientdb --home HOME export --csv all.csv --all
set -u
bin="$1" csv="$2" repeats="${3:-7}"
share="$bin/../share/clientdb"
sqlite=/usr/bin/sqlite3
work="$(mktemp -d -t clientdb-import.XXXXXX)"
trap 'rm -rf "$work"' EXIT
[ -x "$sqlite" ] || { echo "needs $sqlite" >&2; exit 2; }
head -n 1 "$csv" >"$work/header.csv"

now_ns() { date +%s%N; }
fresh_home() { rm -rf "$work/home" && cp -r "$share" "$work/home"; }
ours() {
  fresh_home
  local start
  start="$(now_ns)"
  "$bin/clientdb" --home "$work/home" import --csv "$csv" >/dev/null || exit 1
  echo $((($(now_ns) - start) / 1000000))
}
reference() {
  rm -f "$work"/clients.db*
  "$sqlite" "$work/clients.db" '.mode csv' ".import $work/header.csv clients" \
    'CREATE INDEX by_name ON clients(Name);' || exit 1
  local start
  start="$(now_ns)"
  "$sqlite" "$work/clients.db" 'PRAGMA journal_mode=WAL;' 'PRAGMA synchronous=FULL;' 'BEGIN;' \
    '.mode csv' ".import --skip 1 $csv clients" 'COMMIT;' >/dev/null || exit 1
  echo $((($(now_ns) - start) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
peak_kb() {  # FILE: the import's peak RSS in kB
  fresh_home
  /usr/bin/time -f %M "$bin/clientdb" --home "$work/home" import --csv "$1" 2>&1 >/dev/null | tail -1
}

a=() b=()
for ((r = 0; r < repeats; r++)); do
  t="$(ours)" || exit 1
  s="$(reference)" || exit 1
  echo "import: $t ms  sqlite3: $s ms"
  a+=("$t") b+=("$s")
done
ma="$(printf '%s\n' "${a[@]}" | median)"
mb="$(printf '%s\n' "${b[@]}" | median)"
echo "median: import $ma ms, sqlite3 $mb ms, ratio $(awk -v a="$ma" -v b="$mb" 'BEGIN {printf "%.2f", a / b}')"
echo "peak RSS: import $(peak_kb "$csv") kB, header alone $(peak_kb "$work/header.csv") kB"

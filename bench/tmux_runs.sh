#!/usr/bin/env bash
# Times whole runs of clientdb as the agent waits for them: the program runs
# in a detached tmux of 80 x 25 cells, the keys go in, and the time is taken
# from the last key press to the screen that says the run is done (the
# screen is read every few milliseconds, so a figure is a few ms high).
#
# Usage: bench/tmux_runs.sh BIN_DIR HOME RUN [REPEATS]
#   BIN_DIR  the directory holding clientdb (a Release build's bin/)
#   HOME     a home with sample clients (clientdb-install sample-data HOME N);
#            it is copied for each repeat, so it is never changed
#   RUN      list    list print of all clients, on name, city and date of
#                    birth, to the disk file: [Enter] on the Quickletter to
#                    the batch menu back
#            merge   merge print of the birthday letter to all clients on
#                    the same keys, to the disk file: the same span
#            search  key word "Zanzibar" (found nowhere): [Enter] to the
#                    result box
#            floor   [F4] on the client list to the batch menu: what the
#                    program and this way of timing add to every figure
#            delete  every 30th client marked (1,000 of 30,000), then the
#                    batch deletion: [Enter] on the question to the list back
#            open    the start: [Enter] on the logo (the program then opens
#                    its files) to the client list drawn
#            dbopen  the same with the client files on a PostgreSQL drive:
#                    $CLIENTDB_BENCH_PG (a keyword=value connection string)
#                    names the server; the home's files are copied once
#                    into a database of their own (copy-drive), dropped at
#                    the end, and each run's home maps D: to it; the copies
#                    of the entries that a run leaves in D-DRIVE are handed
#                    to the next run (the first run reads every entry)
#   and the references, timed by the same clock around the whole command
#   over the CSV export of the same clients (export --csv --all):
#            sort    LC_ALL=C sort -t, -k1,1 -k22,22 -k4,4 (name, city, birth date)
#            grep    grep -c -i Zanzibar
#   and the same grep timed as the program is, through the pane:
#            panegrep  grep -c -i Zanzibar typed into a shell in the same
#                    80 x 25 tmux: [Enter] to its count on the screen (the
#                    floor of this way of timing is in both figures)
# Prints one line per repeat in ms, then the median.
set -u
bin="$1" home="$2" run="$3" repeats="${4:-5}"
socket="clientdb-bench-$$"
work="$(mktemp -d -t clientdb-bench.XXXXXX)"
drop_database=""
trap 'tmux -L "$socket" kill-server >/dev/null 2>&1; rm -rf "$work"; eval "$drop_database"' EXIT

screen() { tmux -L "$socket" capture-pane -p -t bench; }
keys() { tmux -L "$socket" send-keys -t bench "$@"; }
wait_for() {  # PATTERN [seconds]
  local limit=$((${2:-20} * 200)) i
  for ((i = 0; i < limit; i++)); do
    screen | grep -q -- "$1" && return 0
    sleep 0.005
  done
  echo "timed out waiting for: $1" >&2
  screen >&2
  exit 1
}
now_ms() { date +%s%3N; }
# timed PATTERN KEY...: sends the keys, prints the ms until PATTERN shows.
timed() {
  local pattern="$1" start
  shift
  start="$(now_ms)"
  keys "$@"
  wait_for "$pattern" 120
  echo $(($(now_ms) - start))
}

# Marks: every client (run != delete) or every 30th client, straight in the
# key file's batch flag (bytes 28-29 of each 36-byte entry), before start.
mark_clients() {
  /usr/bin/python3 - "$1/MASTER.KEY" "$2" <<'EOF'
import sys
path, every = sys.argv[1], int(sys.argv[2])
data = bytearray(open(path, 'rb').read())
count = int.from_bytes(data[0:2], 'little')
for i in range(1, count + 1):
    data[36 * i + 28] = 1 if i % every == 0 else 0
open(path, 'wb').write(data)
EOF
}

# dbopen: the home's client files in a database of their own on the server.
database=""
if [ "$run" = dbopen ]; then
  [ -n "${CLIENTDB_BENCH_PG:-}" ] || { echo "dbopen needs CLIENTDB_BENCH_PG" >&2; exit 2; }
  psql="$(ls /usr/lib/postgresql/*/bin/psql 2>/dev/null | head -1)"
  [ -n "$psql" ] || psql="$(command -v psql)" || { echo "no psql here" >&2; exit 2; }
  name="clientdb_tmux_bench_$$"
  "$psql" -q "$CLIENTDB_BENCH_PG" -c "CREATE DATABASE $name" || exit 1
  drop_database="'$psql' -q '$CLIENTDB_BENCH_PG' -c 'DROP DATABASE IF EXISTS $name WITH (FORCE)'"
  database="$CLIENTDB_BENCH_PG dbname=$name"
  "$bin/clientdb-install" copy-drive "$home" "$database" >/dev/null || exit 1
fi

one_run() {
  local h="$work/home"
  rm -rf "$h"
  cp -r "$home" "$h"
  rm -f "$h/OUTPUT.FIL"
  if [ "$run" = delete ]; then mark_clients "$h" 30; else mark_clients "$h" 1; fi
  if [ -n "$database" ]; then
    sed -i '2s/.*/D:/' "$h/CONTROL.FIL"
    printf 'D: = %s\nagent = bench\n' "$database" >"$h/clientdb.conf"
    [ -d "$work/D-DRIVE" ] && cp -r "$work/D-DRIVE" "$h/D-DRIVE"
  fi
  tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 \
    "env TERM=xterm-256color CLIENTDB_CLOCK='2026-12-22 09:00' '$bin/clientdb' --home '$h'; sleep 600"
  tmux -L "$socket" set-option -t bench status off >/dev/null
  wait_for '[▀▄█]' 20
  if [ "$run" = open ] || [ "$run" = dbopen ]; then
    timed 'Clients Available:' Enter
    tmux -L "$socket" kill-server >/dev/null 2>&1
    sleep 0.2
    if [ -n "$database" ]; then rm -rf "$work/D-DRIVE" && cp -r "$h/D-DRIVE" "$work/D-DRIVE"; fi
    return
  fi
  keys Enter
  wait_for 'Clients Available:' 20
  case "$run" in
    list | merge)
      keys F4
      wait_for 'BATCH FUNCTIONS MENU'
      if [ "$run" = list ]; then keys Down Down Down Down Enter; else keys Down Down Down Enter; fi
      wait_for 'PRINT MODE SELECTION'
      keys Enter
      wait_for 'SORT PRIORITY SELECTION'
      keys Space Down Down Space Down Down Down Space Enter  # name, city, date of birth
      wait_for 'OUTPUT PORT SELECTION'
      keys Down Down Down Enter
      wait_for 'page length'
      keys Enter
      wait_for 'Quickletter Category List'
      if [ "$run" = list ]; then
        keys Down Enter
        wait_for 'Client data'
      else
        keys Enter
        wait_for 'Birthday greeting'
      fi
      timed 'BATCH FUNCTIONS MENU' Enter
      ;;
    search)
      keys F5
      wait_for 'SEARCH MODE SELECTION'
      keys Enter
      wait_for 'SEARCH TYPE SELECTION'
      keys End Up Space Enter
      wait_for 'File Key Word'
      keys -l Zanzibar
      sleep 0.2
      timed 'No client file matches' Enter
      ;;
    floor)
      timed 'BATCH FUNCTIONS MENU' F4
      ;;
    delete)
      keys F4
      wait_for 'BATCH FUNCTIONS MENU'
      keys Down Down Down Down Down Enter
      wait_for 'cannot be undone'
      timed 'Clients Available:' Enter
      ;;
    *) echo "unknown run $run" >&2; exit 2 ;;
  esac
  tmux -L "$socket" kill-server >/dev/null 2>&1
  # KEEP_OUTPUT=FILE keeps the disk file of a print run,
  if [ -n "${KEEP_OUTPUT:-}" ] && [ -e "$h/OUTPUT.FIL" ]; then cp "$h/OUTPUT.FIL" "$KEEP_OUTPUT"; fi
  # KEEP_HOME=DIR keeps the home as the run left it.
  if [ -n "${KEEP_HOME:-}" ]; then sleep 0.3; rm -rf "$KEEP_HOME" && cp -r "$h" "$KEEP_HOME"; fi
  sleep 0.2
}

reference_run() {
  local csv="$work/clients.csv" start
  [ -e "$csv" ] || "$bin/clientdb" --home "$home" export --csv "$csv" --all >/dev/null || exit 1
  start="$(now_ms)"
  case "$run" in
    sort) LC_ALL=C sort -t, -k1,1 -k22,22 -k4,4 "$csv" >/dev/null ;;
    grep) grep -c -i Zanzibar "$csv" >/dev/null ;;
  esac
  echo $(($(now_ms) - start))
}
pane_reference_run() {
  local csv="$work/clients.csv"
  [ -e "$csv" ] || "$bin/clientdb" --home "$home" export --csv "$csv" --all >/dev/null || exit 1
  tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 "env PS1='$ ' sh"
  tmux -L "$socket" set-option -t bench status off >/dev/null
  wait_for '\$' 20
  # The count is printed after a marker so that the typed line never matches.
  keys -l "grep -c -i Zanzibar '$csv' | sed 's/^/count=/'"
  sleep 0.2
  timed '^count=' Enter
  tmux -L "$socket" kill-server >/dev/null 2>&1
  sleep 0.2
}
case "$run" in
  sort | grep) one_run() { reference_run; } ;;
  panegrep) one_run() { pane_reference_run; } ;;
esac

times=()
for ((r = 0; r < repeats; r++)); do
  t="$(one_run)" || exit 1
  echo "$run: $t ms"
  times+=("$t")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print "median: " a[int((NR+1)/2)] " ms"}'

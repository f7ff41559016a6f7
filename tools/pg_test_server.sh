#!/usr/bin/env bash
# A private PostgreSQL cluster for the tests: pg_test_server.sh start|stop DIR
#
# start: initdb a cluster in DIR/data (trust authentication, Unix socket only,
# in DIR/socket; no TCP), start it with pg_ctl and write the connection string
# that the tests use to DIR/conninfo. When $CLIENTDB_TEST_PG already names a
# server, nothing is started and that string is written instead. When no
# server can be started (PostgreSQL not installed), the reason is written to
# DIR/unavailable and the script still succeeds, so that the tests skip with
# that reason (under CI=true they fail instead).
# start DIR durable: the same with fsync on, for benchmarks of durable commits.
# stop: stops the cluster that start started; the data directory is removed.
# pause / resume: the cluster stopped (fast: every connection is ended) and
# started again on the same data, for tests of a server lost under a program.
#
# initdb refuses to run as root: as root the cluster belongs to the user
# $CLIENTDB_PG_USER (default postgres).
set -uo pipefail

action="${1:-}"
dir="${2:-}"
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop|pause|resume DIR [durable]" >&2
  exit 2
fi
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
data="$dir/data"
socket="$dir/socket"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  run_as=(runuser -u "${CLIENTDB_PG_USER:-postgres}" --)
fi

find_bin() {
  local name="$1" candidate
  for candidate in /usr/lib/postgresql/*/bin/"$name"; do
    [ -x "$candidate" ] && { echo "$candidate"; return 0; }
  done
  command -v "$name" 2>/dev/null
}

unavailable() {
  echo "$1" >"$dir/unavailable"
  echo "pg_test_server: $1" >&2
  exit 0
}

case "$action" in
  start)
    rm -f "$dir/conninfo" "$dir/unavailable"
    if [ -n "${CLIENTDB_TEST_PG:-}" ]; then
      printf '%s\n' "$CLIENTDB_TEST_PG" >"$dir/conninfo"
      exit 0
    fi
    initdb="$(find_bin initdb)" || unavailable "no PostgreSQL server here (initdb not found; apt-get install postgresql)"
    pg_ctl="$(dirname "$initdb")/pg_ctl"
    # A cluster left over from an interrupted run is stopped and replaced.
    if [ -f "$data/postmaster.pid" ]; then
      "${run_as[@]}" "$pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1
    fi
    rm -rf "$data" "$socket"
    mkdir -p "$socket"
    if [ ${#run_as[@]} -gt 0 ]; then
      chown "${CLIENTDB_PG_USER:-postgres}" "$dir" "$socket" ||
        unavailable "cannot hand $dir to user ${CLIENTDB_PG_USER:-postgres}"
    fi
    chmod 700 "$socket"
    if ! "${run_as[@]}" "$initdb" -D "$data" -U clientdb --auth=trust --encoding=UTF8 \
          --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1; then
      unavailable "initdb failed (see $dir/initdb.log)"
    fi
    # The test cluster needs no durability across a power cut: fsync off
    # keeps the tests quick (benchmarks ask for it with "durable").
    fsync=off
    [ "${3:-}" = durable ] && fsync=on
    echo "-c listen_addresses='' -k $socket -c fsync=$fsync -c max_connections=200" >"$dir/options"
    if ! "${run_as[@]}" "$pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
          -o "$(cat "$dir/options")" start >/dev/null 2>&1; then
      unavailable "the test server did not start (see $dir/server.log)"
    fi
    printf 'host=%s dbname=postgres user=clientdb\n' "$socket" >"$dir/conninfo"
    ;;
  stop)
    if [ -f "$data/postmaster.pid" ]; then
      initdb="$(find_bin initdb)" && "${run_as[@]}" "$(dirname "$initdb")/pg_ctl" -D "$data" \
        -m fast -w stop >/dev/null 2>&1
    fi
    rm -rf "$data" "$socket" "$dir/conninfo" "$dir/options"
    ;;
  pause | resume)
    initdb="$(find_bin initdb)" && [ -f "$dir/options" ] || {
      echo "pg_test_server: no cluster started in $dir" >&2
      exit 1
    }
    pg_ctl="$(dirname "$initdb")/pg_ctl"
    if [ "$action" = pause ]; then
      "${run_as[@]}" "$pg_ctl" -D "$data" -m fast -w -t 60 stop >/dev/null
    else
      "${run_as[@]}" "$pg_ctl" -D "$data" -l "$dir/server.log" -w -t 60 \
        -o "$(cat "$dir/options")" start >/dev/null
    fi
    ;;
  *)
    echo "usage: $0 start|stop|pause|resume DIR" >&2
    exit 2
    ;;
esac

# Shared helpers of the end-to-end tests with several programs on one storage
# drive in PostgreSQL: a private server of the test's own (its own cluster,
# socket directory and port, stopped at the end), drive D: in its database
# copied from a sample home with copy-drive, and one real clientdb per agent,
# each in its own 80 x 25 tmux session and its own home (clientdb.conf maps D:
# to the database and names the agent).
#
# Usage: BIN=clientdb binary; source this file; ag_setup N (N sample clients);
# ag_start AGENT for each program. Without tmux or a PostgreSQL server the
# test is skipped (exit 77) with one line saying why; under CI=true that is a
# failure.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_harness.sh" || exit 1

AG_SERVER="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)/pg_test_server.sh"
AG_PG_DIR="$(mktemp -d -t clientdb-e2e-pg.XXXXXX)"

ag_cleanup() {
  e2e_cleanup
  bash "$AG_SERVER" stop "$AG_PG_DIR" >/dev/null 2>&1
  rm -rf "$AG_PG_DIR"
}
trap ag_cleanup EXIT

ag_skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $1 (CI=true: these tests must run)" >&2
    exit 1
  fi
  echo "SKIP: $1"
  exit 77
}

# The failure report shows every program's screen and the stderr of each.
fail() {
  local session
  echo "FAIL: $*" >&2
  for session in $(tmux -L "$E2E_SOCKET" list-sessions -F '#S' 2>/dev/null); do
    echo "--- screen of $session ---" >&2
    ag_screen "$session" >&2
    cat "$E2E_HOME/$session.log" >&2 2>/dev/null
  done
  exit 1
}

command -v tmux >/dev/null || ag_skip "tmux is not installed"
AG_PSQL="$(ls /usr/lib/postgresql/*/bin/psql 2>/dev/null | tail -n 1)"
[ -n "$AG_PSQL" ] || AG_PSQL="$(command -v psql)" || ag_skip "psql is not installed"
# Always a cluster of the test's own: the tests stop and start it.
CLIENTDB_TEST_PG='' bash "$AG_SERVER" start "$AG_PG_DIR" >/dev/null 2>&1
[ -f "$AG_PG_DIR/unavailable" ] && ag_skip "$(cat "$AG_PG_DIR/unavailable")"
[ -f "$AG_PG_DIR/conninfo" ] || ag_skip "the private PostgreSQL server did not start"
AG_ADMIN="$(cat "$AG_PG_DIR/conninfo")"
AG_DB="${AG_ADMIN/dbname=postgres/dbname=agency}"
"$AG_PSQL" "$AG_ADMIN" -XAtq -c 'CREATE DATABASE agency' >/dev/null ||
  fail "cannot create the test database"

# ------------------------------------------------------------------ server
# ag_sql: runs the SQL on stdin in the drive's database (psql variables set
# with -v NAME=VALUE and used as :'NAME'); prints unaligned rows.
ag_sql() { "$AG_PSQL" "$AG_DB" -XAtq -v ON_ERROR_STOP=1 "$@"; }

# ag_server_stop / ag_server_start: the server stopped (fast: every
# connection is ended) and started again on the same data.
ag_server_stop() { bash "$AG_SERVER" pause "$AG_PG_DIR" || fail "the server did not stop"; }
ag_server_start() { bash "$AG_SERVER" resume "$AG_PG_DIR" || fail "the server did not start again"; }

# ------------------------------------------------------------------ drive
# ag_setup N: a sample home of N invented clients whose client files
# copy-drive moves into the database.
ag_setup() {
  local sample="$E2E_HOME/sample"
  mkdir -p "$sample"
  cp -r "$E2E_SHARE/." "$sample/" || fail "cannot copy the installation"
  "$E2E_TOOL" sample-data "$sample" "$1" >/dev/null || fail "sample-data $1 failed"
  "$E2E_TOOL" copy-drive "$sample" "$AG_DB" >/dev/null 2>&1 || fail "copy-drive into the database failed"
}

# ag_start AGENT [env assignments...]: the agent's home (the shipped
# installation with the client record alone, CONTROL.FIL naming D: as the
# storage drive, clientdb.conf mapping D: to the database) and its program
# in a tmux session named AGENT, on the client list.
ag_start() {
  local agent="$1" home="$E2E_HOME/$1"
  shift
  mkdir -p "$home"
  cp -r "$E2E_SHARE/." "$home/" || fail "cannot copy the installation for $agent"
  rm -f "$home/CLIENT.SUB"
  sed -i '2s/.*/D:/' "$home/CONTROL.FIL"
  printf 'D: = %s\nagent = %s\n' "$AG_DB" "$agent" >"$home/clientdb.conf"
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$agent" -x 80 -y 25 \
    "env TERM=xterm-256color CLIENTDB_CLOCK='2026-12-22 09:00' $* '$BIN' --home '$home' \
     2>>'$E2E_HOME/$agent.log'; echo EXITED:\$?; sleep 600"
  tmux -L "$E2E_SOCKET" set-option -t "$agent" status off >/dev/null
  ag_wait "$agent" '[▀▄█]' 20 || fail "$agent: no logo"
  ag_keys "$agent" Enter
  ag_wait "$agent" 'Clients Available:' 30 || fail "$agent: no client list"
}

# ------------------------------------------------------------------ programs
ag_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t "$1"; }
ag_keys() {
  local agent="$1"
  shift
  tmux -L "$E2E_SOCKET" send-keys -t "$agent" "$@"
}
ag_type() { tmux -L "$E2E_SOCKET" send-keys -t "$1" -l -- "$2"; }
ag_escape() { ag_keys "$1" Escape; sleep 0.25; }
ag_row() { ag_screen "$1" | sed -n "${2}p" | sed 's/ *$//'; }

# ag_wait AGENT PATTERN [seconds] / ag_wait_gone: waits until the agent's
# screen matches (no longer matches) the grep pattern.
ag_wait() {
  local i
  for ((i = 0; i < ${3:-20} * 10; i++)); do
    ag_screen "$1" | grep -q -- "$2" && return 0
    sleep 0.1
  done
  return 1
}
ag_wait_gone() {
  local i
  for ((i = 0; i < ${3:-20} * 10; i++)); do
    ag_screen "$1" | grep -q -- "$2" || return 0
    sleep 0.1
  done
  return 1
}

# ag_highlighted AGENT: the client name on the list's highlighted row (the
# one drawn on the white background, escape code 47).
ag_highlighted() {
  tmux -L "$E2E_SOCKET" capture-pane -p -e -t "$1" | sed -n '9,20p' | grep -F $'\e[47m' |
    sed 's/\x1b\[[0-9;]*m//g; s/^ *│ *//; s/ *│ *$//'
}

# ag_program_pid AGENT: the clientdb process of the agent's session.
ag_program_pid() {
  local pane
  pane="$(tmux -L "$E2E_SOCKET" list-panes -t "$1" -F '#{pane_pid}')"
  pgrep -P "$pane" -x clientdb
}

# ag_quit AGENT: leaves the program from the client list; it ends with 0.
ag_quit() {
  ag_keys "$1" PageUp
  ag_wait "$1" 'You are about to leave' 10 || fail "$1: no leave question"
  ag_keys "$1" Enter
  ag_wait "$1" 'EXITED:0' 20 || fail "$1: the program did not end with 0"
}

# ag_open AGENT NAME: moves the list's highlight to the client NAME (the
# entries' key order read from the tables) and opens it.
ag_open() {
  local agent="$1" name="$2" at i
  at="$(ag_names | grep -n -x -F -- "$name" | cut -d: -f1)"
  [ -n "$at" ] || fail "no client $name in the tables"
  ag_keys "$agent" Home
  for ((i = 1; i < at; i++)); do ag_keys "$agent" Down; done
  for ((i = 0; i < 200; i++)); do
    [ "$(ag_highlighted "$agent")" = "$name" ] && break
    sleep 0.1
  done
  [ "$(ag_highlighted "$agent")" = "$name" ] || fail "$agent: the highlight is not on $name"
  ag_keys "$agent" Enter
  ag_wait "$agent" 'Page 1 of 2' 20 || fail "$agent: $name did not open"
  ag_row "$agent" 4 | grep -q "Name: " || fail "$agent: no name on the record"
}

# ag_set_occupation AGENT TEXT: on the open record's first page, the
# occupation (field 9) replaced by TEXT; the cursor stays there.
ag_set_occupation() {
  ag_keys "$1" Enter Enter Enter Enter Enter Enter Enter Enter
  ag_wait "$1" 'Occupation:' 5 || fail "$1: no occupation field"
  sleep 0.3
  ag_escape "$1"
  ag_type "$1" "$2"
}

# ag_store AGENT: stores the open record through both pages ([PgDn] twice);
# the caller waits for what follows.
ag_store() {
  ag_keys "$1" PageDown
  ag_wait "$1" 'Page 2 of 2' 20 || fail "$1: the first page did not pass its checks"
  ag_keys "$1" PageDown
}

# ------------------------------------------------------------------ reading back
# ag_names: the clients' names in key order, as the tables hold them.
ag_names() {
  ag_sql <<<"SELECT rtrim(clientdb.cp437_text(key_text)) FROM clientdb.entries
             JOIN clientdb.data_files USING (file_id) WHERE base_name = 'MASTER' ORDER BY sort_key"
}
# ag_field NAME COLUMN: a decoded field of the client NAME (clientdb.master_fields).
ag_field() {
  ag_sql -v name="$1" <<<"SELECT rtrim($2) FROM clientdb.master_fields WHERE rtrim(name) = :'name'"
}
# ag_marked AGENT: the names the agent has marked, in key order.
ag_marked() {
  ag_sql -v agent="$1" <<<"SELECT rtrim(clientdb.cp437_text(e.key_text)) FROM clientdb.marks m
    JOIN clientdb.entries e USING (file_id, record_number) JOIN clientdb.data_files f USING (file_id)
    WHERE f.base_name = 'MASTER' AND m.agent = :'agent' ORDER BY e.sort_key"
}
# ag_copy_out DIR: the drive's client files written as DOS files into DIR by
# copy-drive, which checks both sides; check-data passes on DIR.
ag_copy_out() {
  local out
  mkdir -p "$1"
  out="$("$E2E_TOOL" copy-drive "$AG_DB" "$1" 2>&1)" || fail "copy-drive out of the database failed: $out"
  out="$("$E2E_TOOL" check-data "$1" 2>&1)" || fail "check-data of the copied files: $out"
  out="$("$E2E_TOOL" check-data "$AG_DB" 2>&1)" || fail "check-data of the database: $out"
}
# ag_dos_field DIR NAME SCREEN FIELD: a text field of client NAME in the DOS
# files of DIR.
ag_dos_field() {
  local key="$1/MASTER.KEY" entry
  entry="$(e2e_find_key "$key" "$2")" || fail "$2 is not in $key"
  e2e_field_text "$1/MASTER.DTA" "$(e2e_record_length "$key")" "$(e2e_key_record "$key" "$entry")" \
    CLIENT "$3" "$4"
}

# ag_type_new AGENT NAME: on a new client's first page, types NAME, the age
# 45 and the state CA as each leaving check asks for them, and goes on to
# the second page.
ag_type_new() {
  ag_type "$1" "$2"
  ag_keys "$1" PageDown
  ag_wait "$1" "You must enter the client's age." 20 || fail "$1: no age check"
  ag_keys "$1" Enter
  ag_type "$1" 45
  ag_keys "$1" PageDown
  ag_wait "$1" 'You must enter a valid two-letter state' 20 || fail "$1: no state check"
  ag_keys "$1" Enter
  ag_type "$1" CA
  ag_keys "$1" PageDown
  ag_wait "$1" 'Page 2 of 2' 20 || fail "$1: the first page of $2 did not pass its checks"
}

# ag_new_with_note AGENT NAME NOTE: [F2] a new client, NOTE written in its
# notes, then NAME typed as ag_type_new does; the [PgDn] that stores it is
# left to the caller.
ag_new_with_note() {
  ag_keys "$1" F2
  ag_wait "$1" 'Page 1 of 2' 20 || fail "[F2] opened no new client"
  ag_keys "$1" F7
  ag_wait "$1" 'Notes' 20 || fail "[F7] opened no notes"
  ag_type "$1" "$3"
  ag_escape "$1"
  ag_wait "$1" 'Quit the EDITOR?' 20 || fail "no question leaving the notes"
  ag_keys "$1" Enter
  ag_wait_gone "$1" 'Quit the EDITOR?' 20 || fail "the notes did not close"
  ag_type_new "$1" "$2"
}

# ag_lock_notes_header: another session takes NOTES.DTA's header row and
# holds it (AG_LOCKER its pid), so that a save with notes waits inside its
# transaction; returns once the lock is held.
ag_lock_notes_header() {
  "$AG_PSQL" "$AG_DB" -Xq >/dev/null 2>&1 <<'SQL' &
SET application_name = 'locker';
BEGIN;
SELECT 1 FROM clientdb.notes_file FOR UPDATE;
SELECT pg_sleep(600);
SQL
  AG_LOCKER=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(ag_sql <<<"SELECT count(*) FROM pg_stat_activity WHERE application_name = 'locker'
         AND query LIKE '%pg_sleep%'")" = 1 ] && return 0
    sleep 0.1
  done
  fail "the locking session did not start"
}

# ag_wait_blocked_save: a save waits on the locked row.
ag_wait_blocked_save() {
  local i
  for ((i = 0; i < 300; i++)); do
    [ "$(ag_sql <<<"SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'")" = 1 ] &&
      return 0
    sleep 0.1
  done
  fail "the save never waited on the locked row"
}

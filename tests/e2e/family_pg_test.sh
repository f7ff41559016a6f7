#!/usr/bin/env bash
# The program family on a storage drive in PostgreSQL: the example proposal
# system starts the Client Database, a client is marked there, and the
# proposal module prints the marked clients with their policies from the
# database: the same PROPOSAL.PRN as the same run on the files the database
# was copied from. Needs the PostgreSQL test server (CLIENTDB_TEST_PG_DIR);
# without one it is skipped (exit 77), under CI=true it fails.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1
COMPANION="$(dirname "$BIN")/clientdb-companion"

server="${CLIENTDB_TEST_PG:-$(cat "${CLIENTDB_TEST_PG_DIR:-/nonexistent}/conninfo" 2>/dev/null)}"
if [ -z "$server" ]; then
  [ "${CI:-}" = "true" ] && fail "no PostgreSQL test server under CI"
  echo "SKIP: no PostgreSQL test server (ctest runs postgres.start first)"
  exit 77
fi
database="family_$$"
psql "$server" -qc "CREATE DATABASE $database" >/dev/null || fail "cannot create a database"
conninfo="$server dbname=$database"
trap 'psql "$server" -qc "DROP DATABASE IF EXISTS $database" >/dev/null 2>&1; e2e_cleanup' EXIT

e2e_sample_home 5
"$E2E_TOOL" copy-drive "$E2E_HOME" "$conninfo" >/dev/null || fail "copy-drive into the database"

# proposals_of_the_first_client: from the proposal system, the Client
# Database marks its first client and runs the first proposal module, which
# prints PROPOSAL.PRN; the companion ends.
proposals_of_the_first_client() {
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "env TERM=xterm-256color CLIENTDB_CLOCK='2026-12-22 09:00' '$COMPANION' --home '$E2E_HOME' 2>>'$E2E_LOG'; echo EXITED:\$?; sleep 600"
  tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
  e2e_wait_for 'PROPOSAL SYSTEM' 10 || fail "the companion did not start"
  e2e_keys Enter
  e2e_wait_for 'Adams, Sarah' 10 || fail "the companion did not start the Client Database"
  e2e_keys Space
  e2e_wait_for 'Adams, Sarah *◄' 5 || fail "the client was not marked"
  e2e_keys F4
  e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "no batch menu"
  e2e_keys Down Down Enter
  e2e_wait_for 'MODULE SELECTION MENU' 5 || fail "no module menu"
  e2e_keys Space Enter
  e2e_wait_for 'PROPOSALS: NAMES AND PREMIUMS' 10 || fail "the marked module did not run"
  e2e_wait_for 'Adams, Sarah' 5 || fail "the module did not list the marked client"
  e2e_keys Enter
  e2e_wait_for 'Marked clients' 10 || fail "the companion did not come back"
  e2e_wait_for '  Adams, Sarah' 5 || fail "the companion does not show the marked client"
  e2e_keys PageUp
  e2e_wait_for 'EXITED:0' 5 || fail "the companion did not end"
  tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1
}

proposals_of_the_first_client
[ -f "$E2E_HOME/PROPOSAL.PRN" ] || fail "no PROPOSAL.PRN on files"
mv "$E2E_HOME/PROPOSAL.PRN" "$E2E_HOME.files.prn"
trap 'rm -f "$E2E_HOME.files.prn"; psql "$server" -qc "DROP DATABASE IF EXISTS $database" >/dev/null 2>&1; e2e_cleanup' EXIT

# The same home on the database: CONTROL.FIL names D:, clientdb.conf maps
# it, and the home's own client files go aside.
mkdir "$E2E_HOME/files-aside"
mv "$E2E_HOME"/*.KEY "$E2E_HOME"/*.DTA "$E2E_HOME/files-aside/"
sed -i '2s/.*/D:\r/' "$E2E_HOME/CONTROL.FIL"
printf 'D: = %s\nagent = ann\n' "$conninfo" >>"$E2E_HOME/clientdb.conf"
rm -f "$E2E_HOME/FAMILY.STA"

proposals_of_the_first_client
[ -f "$E2E_HOME/PROPOSAL.PRN" ] || fail "no PROPOSAL.PRN on the database"
cmp -s "$E2E_HOME/PROPOSAL.PRN" "$E2E_HOME.files.prn" ||
  fail "PROPOSAL.PRN differs: $(diff "$E2E_HOME.files.prn" "$E2E_HOME/PROPOSAL.PRN")"
grep -q '^Adams, Sarah .*polic' "$E2E_HOME/PROPOSAL.PRN" || fail "PROPOSAL.PRN: $(cat "$E2E_HOME/PROPOSAL.PRN")"
marks="$(psql "$conninfo" -Atc "SELECT count(*) FROM clientdb.marks WHERE agent = 'ann'")"
e2e_expect "the agent's marks in the database" "$marks" 1
ls "$E2E_HOME"/*.KEY "$E2E_HOME"/D-DRIVE/*.KEY >/dev/null 2>&1 && fail "client files written beside the database"
echo PASS

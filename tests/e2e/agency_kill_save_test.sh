#!/usr/bin/env bash
# kill -9 of a program in the middle of saving a new client with a note on a
# storage drive in PostgreSQL: the client is whole (its entry, its record
# and its note) or absent, never in part. Killed while its save waits on the
# server inside the transaction: absent. Killed at once and after short
# delays behind the final [PgDn]: whole or absent. Killed after the list
# showed it stored: whole. The tables pass check-data, and so do the DOS
# files copy-drive writes from them; another program goes on working.
BIN="$1"
source "$(dirname "$0")/agency_harness.sh" || exit 1

ag_setup 12
records_before="$(ag_sql <<<'SELECT count(*) FROM clientdb.records')"

# trial_save NAME: starts ann, types the new client NAME ("first last") with
# a note naming it (NAME as "First Last"), and sends the [PgDn] that stores it.
trial_save() {
  ag_start ann
  ag_new_with_note ann "$1" "Note of $1."
  ag_keys ann PageDown
}
# kill_ann: kill -9 of ann's program; its session goes.
kill_ann() {
  local pid
  pid="$(ag_program_pid ann)" || fail "ann's program is not running"
  kill -9 "$pid"
  tmux -L "$E2E_SOCKET" kill-session -t ann
}
# client_state "First Last": whole, absent, or what is wrong.
client_state() {
  local key="${1#* }, ${1% *}" entries notes name
  entries="$(ag_names | grep -c -x -F -- "$key")"
  notes="$(ag_sql -v t="%Note of $1.%" <<<"SELECT count(*) FROM clientdb.notes
           WHERE clientdb.cp437_text(data) LIKE :'t'")"
  name="$(ag_field "$key" s4_f1)"
  if [ "$entries" = 0 ] && [ "$notes" = 0 ]; then echo absent; return; fi
  if [ "$entries" = 1 ] && [ "$notes" = 1 ] && [ "$name" = "$1" ]; then echo whole; return; fi
  echo "in part: $entries entries, $notes notes, record name '$name'"
}
# wait_backends_gone: the killed program's connection has ended on the server.
wait_backends_gone() {
  local i
  for ((i = 0; i < 200; i++)); do
    [ "$(ag_sql <<<"SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend'
         AND pid <> pg_backend_pid()")" = 0 ] && return 0
    sleep 0.1
  done
  fail "the killed program's connection is still open on the server"
}

# Inside the transaction: the save waits for NOTES.DTA's header row, which
# another session holds locked, after its entry is written.
ag_lock_notes_header
trial_save 'Ada Blocked'
ag_wait_blocked_save
kill_ann
ag_sql <<<"SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'locker'" >/dev/null
wait "$AG_LOCKER" 2>/dev/null
wait_backends_gone
e2e_expect "client killed inside its transaction" "$(client_state 'Ada Blocked')" absent
e2e_expect "records after it" "$(ag_sql <<<'SELECT count(*) FROM clientdb.records')" "$records_before"

# Behind the final [PgDn], after no and after short delays.
trials=(0 0.005 0.02 0.1)
letters=(Bea Cal Dan Eli)
for k in "${!trials[@]}"; do
  trial_save "${letters[k]} Killed"
  sleep "${trials[k]}"
  kill_ann
  wait_backends_gone
  state="$(client_state "${letters[k]} Killed")"
  case "$state" in
    whole | absent) echo "killed after ${trials[k]} s: $state" ;;
    *) fail "killed after ${trials[k]} s: ${letters[k]} Killed is $state" ;;
  esac
done

# After the list showed it stored.
trial_save 'Ivy Stored'
ag_wait ann 'Clients Available:' 30 || fail "the save did not end on the list"
kill_ann
wait_backends_gone
e2e_expect "client killed after its save" "$(client_state 'Ivy Stored')" whole

# Another program works on the drive and sees the stored clients.
ag_start bob
ag_open bob 'Stored, Ivy'
ag_row bob 4 | grep -q 'Name: Ivy Stored ' || fail "bob did not open Ivy Stored"
ag_keys bob PageUp
ag_wait bob 'Clients Available:' 20 || fail "bob: no list"
ag_quit bob
ag_copy_out "$E2E_HOME/dos"
e2e_find_key "$E2E_HOME/dos/MASTER.KEY" 'Stored, Ivy' >/dev/null || fail "Ivy Stored is not in MASTER.KEY"
echo PASS

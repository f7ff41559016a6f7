#!/usr/bin/env bash
# The PostgreSQL server stopped and started again under a running program:
# a save while it is down, and a save cut off by the stop inside its
# transaction, each end in a box with what was typed kept, store nothing
# (read back by SQL after the start), and store whole when the agent saves
# again once the server is back. The program goes on and ends cleanly.
BIN="$1"
source "$(dirname "$0")/agency_harness.sh" || exit 1

ag_setup 12
mapfile -t names < <(ag_names)
client="${names[3]}"
before="$(ag_field "$client" s4_f9)"
ag_start ann

# wait_box: the box of a save that did not reach the server; [Enter] goes
# back to the record.
wait_box() {
  ag_wait ann 'could not be stored on drive' 30 || fail "no box for a save while the server is down"
  ag_keys ann Enter
  ag_wait_gone ann 'could not be stored' 20 || fail "[Enter] did not close the box"
}

# A save while the server is down.
ag_open ann "$client"
ag_set_occupation ann 'Server was down'
ag_keys ann PageDown
ag_wait ann 'Page 2 of 2' 20 || fail "no second page"
ag_server_stop
ag_keys ann PageDown
wait_box
ag_wait ann 'Page 1 of 2' 20 || fail "the box did not go back to the record"
ag_row ann 8 | grep -q 'Occupation: Server was down ' || fail "what was typed is not kept"
ag_server_start
e2e_expect "occupation after the failed save" "$(ag_field "$client" s4_f9)" "$before"
ag_store ann
ag_wait ann 'Clients Available:' 30 || fail "the save after the start did not end on the list"
e2e_expect "occupation stored after the start" "$(ag_field "$client" s4_f9)" 'Server was down'

# A new client with a note cut off inside its transaction: the save waits
# for NOTES.DTA's header row, locked by another session, when the server stops.
ag_lock_notes_header
ag_new_with_note ann 'Una Outage' 'Met after the outage.'
ag_keys ann PageDown
ag_wait_blocked_save
ag_server_stop
wait "$AG_LOCKER" 2>/dev/null
wait_box
ag_server_start
e2e_expect "entries of the cut-off client" "$(ag_names | grep -c -x 'Outage, Una')" 0
e2e_expect "notes of the cut-off client" "$(ag_sql <<<"SELECT count(*) FROM clientdb.notes
  WHERE clientdb.cp437_text(data) LIKE '%Met after the outage.%'")" 0
ag_out="$("$E2E_TOOL" check-data "$AG_DB" 2>&1)" || fail "check-data after the cut-off save: $ag_out"
ag_wait ann 'Page 1 of 2' 20 || fail "the box did not go back to the record"
ag_row ann 4 | grep -q 'Name: Una Outage ' || fail "the new client's name is not kept"
ag_store ann
ag_wait ann 'Clients Available:' 30 || fail "the new client was not stored after the start"
e2e_expect "entries of the new client" "$(ag_names | grep -c -x 'Outage, Una')" 1
e2e_expect "the new client's note" "$(ag_sql <<<"SELECT count(*) FROM clientdb.notes
  WHERE clientdb.cp437_text(data) LIKE '%Met after the outage.%'")" 1

# Stopped and started while the list is shown: the program goes on.
ag_server_stop
ag_server_start
ag_open ann 'Outage, Una'
ag_keys ann PageUp
ag_wait ann 'Clients Available:' 20 || fail "no list after the second start"
ag_quit ann
ag_copy_out "$E2E_HOME/dos"
e2e_expect "occupation in the DOS files" "$(ag_dos_field "$E2E_HOME/dos" "$client" 4 9)" 'Server was down'
echo PASS

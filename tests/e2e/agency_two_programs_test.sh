#!/usr/bin/env bash
# Two programs of two agents on one storage drive in PostgreSQL: each edits
# a different client and both store at the same moment: both changes are
# stored (read back by SQL and from the DOS files copy-drive writes). Then
# both type the same new client: the one that stores second gets the
# same-name question, [Esc] keeps what it typed, and the tables hold the
# name once.
BIN="$1"
source "$(dirname "$0")/agency_harness.sh" || exit 1

ag_setup 12
mapfile -t names < <(ag_names)
e2e_expect "sample clients" "${#names[@]}" 12
ag_start ann
ag_start bob

# Different clients at once.
ag_open ann "${names[2]}"
ag_open bob "${names[7]}"
ag_set_occupation ann "Ann's occupation"
ag_set_occupation bob "Bob's occupation"
ag_keys ann PageDown
ag_keys bob PageDown
ag_wait ann 'Page 2 of 2' 20 || fail "ann: no second page"
ag_wait bob 'Page 2 of 2' 20 || fail "bob: no second page"
ag_keys ann PageDown
ag_keys bob PageDown
ag_wait ann 'Clients Available:' 20 || fail "ann: her save did not come back to the list"
ag_wait bob 'Clients Available:' 20 || fail "bob: his save did not come back to the list"
e2e_expect "ann's client in SQL" "$(ag_field "${names[2]}" s4_f9)" "Ann's occupation"
e2e_expect "bob's client in SQL" "$(ag_field "${names[7]}" s4_f9)" "Bob's occupation"

# The same new name typed by both: one stores it, the other is asked.
ag_keys ann F2
ag_keys bob F2
ag_wait ann 'Page 1 of 2' 20 || fail "ann: [F2] opened no new client"
ag_wait bob 'Page 1 of 2' 20 || fail "bob: [F2] opened no new client"
ag_type_new ann 'zed quill'
ag_type_new bob 'zed quill'
ag_keys ann PageDown
ag_keys bob PageDown
asked=""
for ((i = 0; i < 200; i++)); do
  for agent in ann bob; do
    ag_screen "$agent" | grep -q 'Quill, Zed is already a client.' && asked="$agent"
  done
  [ -n "$asked" ] && break
  sleep 0.1
done
[ -n "$asked" ] || fail "neither program asked about the same name"
stored=ann
[ "$asked" = ann ] && stored=bob
ag_wait "$stored" 'Clients Available:' 20 || fail "$stored: the new client was not stored"
ag_screen "$stored" | grep -q 'is already a client' && fail "both programs asked"
ag_screen "$asked" | grep -q 'Press the \[Esc\] key to abort' || fail "the same-name box is not a question"
ag_escape "$asked"
ag_wait "$asked" 'Page 1 of 2' 20 || fail "$asked: [Esc] did not go back to the record"
ag_row "$asked" 4 | grep -q 'Name: Zed Quill ' || fail "$asked: what was typed is not kept"
e2e_expect "entries named Quill, Zed" "$(ag_names | grep -c -x 'Quill, Zed')" 1
e2e_expect "clients in the tables" "$(ag_names | wc -l)" 13
ag_keys "$asked" PageUp
ag_wait "$asked" 'Discard the changes to this client?' 20 || fail "$asked: no discard question"
ag_keys "$asked" Enter
ag_wait "$asked" 'Clients Available:' 20 || fail "$asked: no list after the discard"

ag_quit ann
ag_quit bob
e2e_expect "clients after both ended" "$(ag_names | wc -l)" 13

# The DOS files copy-drive writes hold the same.
dos="$E2E_HOME/dos"
ag_copy_out "$dos"
e2e_expect "ann's client in the DOS files" "$(ag_dos_field "$dos" "${names[2]}" 4 9)" "Ann's occupation"
e2e_expect "bob's client in the DOS files" "$(ag_dos_field "$dos" "${names[7]}" 4 9)" "Bob's occupation"
e2e_find_key "$dos/MASTER.KEY" 'Quill, Zed' >/dev/null || fail "the new client is not in MASTER.KEY"
e2e_expect "entries in MASTER.KEY" "$(e2e_key_count "$dos/MASTER.KEY")" 13
echo PASS

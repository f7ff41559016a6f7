#!/usr/bin/env bash
# Two agents edit the same client on one storage drive in PostgreSQL. The
# second to store is asked "Last, First was changed by another agent since
# you opened it.": [Esc] goes back to the record showing the other agent's
# version; stored again and asked again, [Enter] stores its own over it.
# Nothing is overwritten without the question (read back by SQL).
BIN="$1"
source "$(dirname "$0")/agency_harness.sh" || exit 1

ag_setup 12
mapfile -t names < <(ag_names)
client="${names[4]}"
ag_start ann
ag_start bob
ag_open ann "$client"
ag_open bob "$client"
ag_set_occupation ann 'Ann was first'
ag_store ann
ag_wait ann 'Clients Available:' 30 || fail "ann's save did not end on the list"
e2e_expect "ann's version in SQL" "$(ag_field "$client" s4_f9)" 'Ann was first'

ag_set_occupation bob 'Bob was second'
ag_store bob
question="$client was changed by another agent since you opened it."
ag_wait bob "$question" 30 || fail "bob got no question about ann's change"
e2e_expect "occupation while bob is asked" "$(ag_field "$client" s4_f9)" 'Ann was first'
ag_escape bob
ag_wait_gone bob 'changed by another agent' 20 || fail "[Esc] did not close the question"
ag_wait bob 'Occupation: Ann was first ' 20 || fail "[Esc] did not show ann's version"
e2e_expect "occupation after [Esc]" "$(ag_field "$client" s4_f9)" 'Ann was first'

# ann changes it again; bob's next store over it is asked about and [Enter]
# stores bob's.
ag_open ann "$client"
ag_set_occupation ann 'Ann again'
ag_store ann
ag_wait ann 'Clients Available:' 30 || fail "ann's second save did not end on the list"
ag_keys bob Home
ag_set_occupation bob 'Bob over it'
ag_store bob
ag_wait bob "$question" 30 || fail "bob got no question about ann's second change"
ag_keys bob Enter
ag_wait bob 'Clients Available:' 30 || fail "[Enter] did not store bob's version"
e2e_expect "occupation after [Enter]" "$(ag_field "$client" s4_f9)" 'Bob over it'
ag_quit ann
ag_quit bob
ag_copy_out "$E2E_HOME/dos"
e2e_expect "occupation in the DOS files" "$(ag_dos_field "$E2E_HOME/dos" "$client" 4 9)" 'Bob over it'
echo PASS

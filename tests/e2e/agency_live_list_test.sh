#!/usr/bin/env bash
# A client that one agent creates appears in another agent's client list
# while that list is on the screen, without a key or a restart, and the
# highlight stays on the client it was on (and on its row of the screen, so
# that a client sorted in before the view's first row stays out of view).
BIN="$1"
source "$(dirname "$0")/agency_harness.sh" || exit 1

ag_setup 12
mapfile -t names < <(ag_names)
ag_start ann
ag_start bob
ag_keys ann Down Down
for ((i = 0; i < 50; i++)); do [ "$(ag_highlighted ann)" = "${names[2]}" ] && break; sleep 0.1; done
e2e_expect "ann's highlight" "$(ag_highlighted ann)" "${names[2]}"

# bob creates a client that sorts in before ann's highlighted one, below the
# view's first row.
ag_keys bob F2
ag_wait bob 'Page 1 of 2' 20 || fail "bob: [F2] opened no new client"
ag_type_new bob 'Ben Bakerson'
ag_keys bob PageDown
ag_wait bob 'Clients Available:' 30 || fail "bob: the new client was not stored"
e2e_expect "the new client in SQL" "$(ag_names | sed -n 3p)" 'Bakerson, Ben'
[ "${names[1]}" \< 'Bakerson, Ben' ] && [ 'Bakerson, Ben' \< "${names[2]}" ] ||
  fail "sample data changed: Bakerson, Ben does not sort in before ${names[2]}"

ag_wait ann 'Bakerson, Ben' 30 || fail "ann's list does not show bob's new client"
e2e_expect "ann's highlight after bob's client" "$(ag_highlighted ann)" "${names[2]}"
ag_quit ann
ag_quit bob
echo PASS

#!/usr/bin/env bash
# No client is replaced or discarded without a question. A second new client
# named like the first asks: [Esc] goes back to the record with what was
# typed; [PgUp] there asks before discarding it ([Esc] keeps editing,
# [Enter] discards); [Enter] on the same-name question replaces the first
# client's record, which keeps its client number. There is never a second
# entry, and the data files pass their check.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_install_home
rm -f "$E2E_HOME/CLIENT.SUB"  # the client record alone
mkey="$E2E_HOME/MASTER.KEY"

# Types a client record named $1 with the age 45 and the state CA, and
# stores it; each leaving check names the next field to fill.
create_client() {
  e2e_type "$1"
  e2e_keys PageDown
  e2e_wait_for "You must enter the client's age." 5 || fail "no age check for $1"
  e2e_keys Enter
  e2e_type 45
  e2e_keys PageDown
  e2e_wait_for 'You must enter a valid two-letter state' 5 || fail "no state check for $1"
  e2e_keys Enter
  e2e_type CA
  e2e_keys PageDown
  e2e_wait_for 'Page 2 of 2' 5 || fail "the first page of $1 did not pass its checks"
  e2e_keys PageDown
}

e2e_start
e2e_past_logo
e2e_wait_for 'holds no client files yet' 10 || fail "no message 53"
e2e_escape
e2e_wait_for 'Page 1 of 2' 10 || fail "no first client record"
create_client 'aaron baker'
e2e_wait_for 'Clients Available:' 10 || fail "the first client was not stored"
e2e_expect "clients after the first" "$(e2e_key_count "$mkey")" 1
baker="$(e2e_key_record "$mkey" 1)"

# The same name again: the question names the client.
e2e_keys F2
e2e_wait_for 'Page 1 of 2' 10 || fail "[F2] did not open a new client"
create_client 'aaron baker'
e2e_wait_for 'Baker, Aaron is already a client.' 5 || fail "no same-name question"
e2e_screen | grep -q 'Press the \[Esc\] key to abort' || fail "the same-name box is not a question"
e2e_escape
e2e_wait_gone 'is already a client' 5 || fail "[Esc] did not close the question"
e2e_wait_for 'Page 1 of 2' 5 || fail "[Esc] did not go back to the first page"
e2e_row 4 | grep -q 'Name: Aaron Baker ' || fail "what was typed is not kept"
e2e_expect "clients after [Esc]" "$(e2e_key_count "$mkey")" 1

# [PgUp] out of the changed record asks first.
e2e_keys PageUp
e2e_wait_for 'Discard the changes to this client?' 5 || fail "no discard question"
e2e_escape
e2e_wait_gone 'Discard the changes' 5 || fail "[Esc] did not close the discard question"
e2e_screen | grep -q 'Page 1 of 2' || fail "[Esc] did not keep the record screen"
e2e_keys PageUp
e2e_wait_for 'Discard the changes to this client?' 5 || fail "no discard question the second time"
e2e_keys Enter
e2e_wait_for 'Clients Available:' 10 || fail "[Enter] did not discard the record"
e2e_expect "clients after the discard" "$(e2e_key_count "$mkey")" 1

# [Enter] on the same-name question replaces that client's record.
e2e_keys F2
e2e_wait_for 'Page 1 of 2' 10 || fail "[F2] did not open a new client"
create_client 'aaron baker'
e2e_wait_for 'Baker, Aaron is already a client.' 5 || fail "no same-name question the second time"
e2e_keys Enter
e2e_wait_for 'Clients Available:' 10 || fail "[Enter] did not store the client"
e2e_expect "clients after the replacement" "$(e2e_key_count "$mkey")" 1
e2e_expect "client number after the replacement" "$(e2e_key_record "$mkey" 1)" "$baker"

e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no message 2"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
e2e_check_data
echo PASS

#!/usr/bin/env bash
# [Alt-F1] on the client list switches the screen systems of CLIENT.SUB off
# (message 4) and on again (message 5), keeping the flag in CLIENT.DB. Off,
# the client is edited on one screen and [PgDn] opens it like [Enter]; the
# record is stored in its two-screen form with only the changed field
# different. On, [PgDn] goes straight to the screen-system choice.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_sample_home 2
mkey="$E2E_HOME/MASTER.KEY" mdta="$E2E_HOME/MASTER.DTA" db="$E2E_HOME/CLIENT.DB"
mlen="$(e2e_record_length "$mkey")"
client="$(e2e_key_record "$mkey" 1)"
client_name="$(e2e_field_text "$mdta" "$mlen" "$client" CLIENT 4 1)"
read -r reason_at reason_size <<<"$(e2e_field_at CLIENT 4 35)"
# record_without_reason: the client's record with the first follow-up's reason left out.
record_without_reason() {
  local base=$((mlen * (client - 1)))
  echo "$(e2e_hex "$mdta" "$base" "$reason_at") $(e2e_hex "$mdta" $((base + reason_at + reason_size)) $((mlen - reason_at - reason_size)))"
}
before="$(record_without_reason)"
[ -e "$db" ] && fail "the installation already holds CLIENT.DB"

# On the sample's own today its stored ages are current (a later day would
# bring them up to date when the record is stored).
e2e_start "CLIENTDB_CLOCK='2026-06-01 09:00'"
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"

# With the screen systems on, [PgDn] skips the client record.
e2e_keys PageDown
e2e_wait_for 'SCREEN SYSTEM SELECTION' 10 || fail "[PgDn] did not go straight to the screen systems"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 10 || fail "no client list after the screen systems"

# Off: [Esc] on the question changes nothing, [Enter] switches.
e2e_keys M-F1
e2e_wait_for 'switch to the one-page client record' 5 || fail "[Alt-F1] did not show message 4"
e2e_escape
e2e_wait_gone 'switch the screen systems' 5 || fail "[Esc] did not close message 4"
[ -e "$db" ] && [ "$(e2e_hex "$db" 0 2)" != "00 00" ] && fail "[Esc] on message 4 changed CLIENT.DB"
e2e_keys M-F1
e2e_wait_for 'switch to the one-page client record' 5 || fail "[Alt-F1] did not show message 4 again"
e2e_keys Enter
e2e_wait_gone 'switch the screen systems' 5 || fail "[Enter] did not close message 4"
e2e_wait_for 'Clients Available:' 5 || fail "no client list after switching off"
e2e_expect "CLIENT.DB after switching off" "$(e2e_hex "$db" 0 2)" "01 00"

# One screen: [PgDn] opens the client; the first follow-up's reason is field 25.
e2e_keys PageDown
e2e_wait_row 2 'CLIENT RECORD' 10 || fail "[PgDn] did not open the client on one screen"
e2e_screen | grep -q 'Page 1 of 2' && fail "the two-screen layout was shown while switched off"
e2e_row 4 | grep -q "Name: $client_name " || fail "the one-screen record does not show the client"
for ((i = 1; i < 25; i++)); do e2e_keys Enter; done
sleep 0.3
e2e_escape
e2e_type 'Moved to one screen'
e2e_keys PageDown
e2e_wait_for 'Clients Available:' 10 || fail "saving the one-screen record did not return to the list"
e2e_screen | grep -q 'SCREEN SYSTEM SELECTION' && fail "the screen systems were offered while switched off"
e2e_expect "reason stored from the one-screen layout" \
  "$(e2e_field_text "$mdta" "$mlen" "$client" CLIENT 4 35)" 'Moved to one screen'
e2e_expect "the rest of the record after the one-screen edit" "$(record_without_reason)" "$before"

# On again: the two screens show the reason; the screen systems come back.
e2e_keys M-F1
e2e_wait_for 'switch to the two-page client record' 5 || fail "[Alt-F1] did not show message 5"
e2e_keys Enter
e2e_wait_gone 'switch the screen systems' 5 || fail "[Enter] did not close message 5"
e2e_expect "CLIENT.DB after switching on" "$(e2e_hex "$db" 0 2)" "00 00"
e2e_wait_for 'Clients Available:' 5 || fail "no client list after switching on"
e2e_keys Enter
e2e_wait_for 'Page 1 of 2' 10 || fail "the client did not open on two screens"
e2e_row 18 | grep -q 'Reason: Moved to one screen' || fail "the two-screen record does not show the reason"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 10 || fail "[PgUp] did not return to the list"
e2e_keys PageDown
e2e_wait_for 'SCREEN SYSTEM SELECTION' 10 || fail "the screen systems did not come back"
e2e_screen | grep -q 'POLICY' || fail "POLICY is not offered after switching on"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no message 2"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
e2e_check_data
echo PASS

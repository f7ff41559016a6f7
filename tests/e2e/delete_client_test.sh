#!/usr/bin/env bash
# [F3] on the client list asks before deleting: other keys are ignored, [Esc]
# keeps the client, [F3] deletes it with its policies and cars. The freed
# record is taken again by the next new client.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_sample_home 4
mkey="$E2E_HOME/MASTER.KEY" mdta="$E2E_HOME/MASTER.DTA"
pkey="$E2E_HOME/POLICY.KEY" akey="$E2E_HOME/AUTO.KEY"
mlen="$(e2e_record_length "$mkey")"
name="$(e2e_key_text "$mkey" 2 | sed 's/ *$//')"
next_name="$(e2e_key_text "$mkey" 3 | sed 's/ *$//')"
client="$(e2e_key_record "$mkey" 2)"
# owned FILE: how many entries of a screen-system file belong to the client.
owned() {
  local i n=0
  for ((i = 1; i <= $(e2e_key_count "$1"); i++)); do
    [ "$(e2e_key_client "$1" "$i")" = "$client" ] && n=$((n + 1))
  done
  echo "$n"
}
policies="$(e2e_key_count "$pkey")" autos="$(e2e_key_count "$akey")"
own_policies="$(owned "$pkey")" own_autos="$(owned "$akey")"
[ "$own_policies" -gt 0 ] && [ "$own_autos" -gt 0 ] || fail "sample data changed: client 2 has no policy or car"

e2e_start
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_keys Down F3
e2e_wait_for 'Delete this file?' 5 || fail "[F3] did not ask before deleting"
e2e_screen | grep -q 'Press the \[F3\] key to delete this file.' || fail "the question does not name [F3]"
e2e_keys Enter
sleep 0.3
e2e_screen | grep -q 'Delete this file?' || fail "[Enter] answered the delete question"
e2e_escape
e2e_wait_gone 'Delete this file?' 5 || fail "[Esc] did not close the delete question"
e2e_screen | grep -q "$name" || fail "[Esc] did not keep the client"
e2e_expect "clients after [Esc]" "$(e2e_key_count "$mkey")" 4

e2e_keys F3
e2e_wait_for 'Delete this file?' 5 || fail "no delete question the second time"
e2e_keys F3
# The question covers the list rows: wait for it to close before looking at them.
e2e_wait_gone 'Delete this file?' 10 || fail "[F3] did not answer the delete question"
e2e_wait_gone "$name" 10 || fail "[F3] [F3] did not delete $name"
e2e_wait_for 'Clients Available:' 5 || fail "no client list after the delete"
e2e_screen | grep -q "$next_name" || fail "the client after the deleted one is gone too"
e2e_expect "clients after the delete" "$(e2e_key_count "$mkey")" 3
e2e_expect "freed MASTER records" "$(e2e_key_free "$mkey")" 1
e2e_expect "next MASTER record" "$(e2e_word "$mkey" 4)" "$client"
e2e_expect "policies after the delete" "$(e2e_key_count "$pkey")" $((policies - own_policies))
e2e_expect "cars after the delete" "$(e2e_key_count "$akey")" $((autos - own_autos))
e2e_expect "policies of the deleted client" "$(owned "$pkey")" 0
e2e_expect "cars of the deleted client" "$(owned "$akey")" 0
e2e_check_data

# A new client takes the freed record: name, age and state are required.
e2e_keys F2
e2e_wait_for 'Page 1 of 2' 10 || fail "[F2] did not open a new client"
e2e_type 'zoe young'
e2e_keys Enter Enter Enter Enter
e2e_type 30
for ((i = 5; i < 23; i++)); do e2e_keys Enter; done
e2e_type tx
e2e_keys PageDown
e2e_wait_for 'Page 2 of 2' 5 || fail "the new client did not pass the first screen's checks"
e2e_keys PageDown
e2e_wait_for 'SCREEN SYSTEM SELECTION' 10 || fail "no screen-system choice after the new client"
e2e_keys PageUp
e2e_wait_for 'Young, Zoe' 10 || fail "the new client is not in the list"
entry="$(e2e_find_key "$mkey" 'Young, Zoe')" || fail "no key entry for the new client"
e2e_expect "record of the new client" "$(e2e_key_record "$mkey" "$entry")" "$client"
e2e_expect "freed MASTER records after the new client" "$(e2e_key_free "$mkey")" 0
e2e_expect "name in the reused record" "$(e2e_field_text "$mdta" "$mlen" "$client" CLIENT 4 1)" 'Zoe Young'
e2e_expect "notes link of the reused record" "$(e2e_hex "$mdta" $((mlen * client - 2)) 2)" "00 00"
e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no message 2"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
e2e_check_data
echo PASS

#!/usr/bin/env bash
# A policy for a client with a spouse: after the client record the screen
# systems are offered, POLICY lists the client's policies, [F2] creates one;
# the annualized premium is proposed from the mode and the modal premium, the
# owner and the insured are picked from the client's and the spouse's names
# (the insured's salutation and date of birth follow). The saved policy joins the list,
# [Space] marks it in the key file at once, [PgDn] returns to the clients.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_sample_home 3
mkey="$E2E_HOME/MASTER.KEY" mdta="$E2E_HOME/MASTER.DTA"
pkey="$E2E_HOME/POLICY.KEY" pdta="$E2E_HOME/POLICY.DTA"
mlen="$(e2e_record_length "$mkey")" plen="$(e2e_record_length "$pkey")"
e2e_expect "POLICY record length" "$plen" 261
client="$(e2e_key_record "$mkey" 1)"
client_name="$(e2e_field_text "$mdta" "$mlen" "$client" CLIENT 4 1)"
spouse_name="$(e2e_field_text "$mdta" "$mlen" "$client" CLIENT 4 11)"
spouse_birth="$(e2e_field_hex "$mdta" "$mlen" "$client" CLIENT 4 14)"
[ -n "$spouse_name" ] || fail "sample data changed: the first client has no spouse"
policies_before="$(e2e_key_count "$pkey")"
own_before=0
for ((i = 1; i <= policies_before; i++)); do
  [ "$(e2e_key_client "$pkey" "$i")" = "$client" ] && own_before=$((own_before + 1))
done
[ "$own_before" -gt 0 ] || fail "sample data changed: the first client has no policy"

e2e_start
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_keys Enter
e2e_wait_for 'Page 1 of 2' 10 || fail "the first client did not open"
e2e_keys PageDown
e2e_wait_for 'Page 2 of 2' 5 || fail "the client's first screen did not pass its checks"
e2e_keys PageDown
e2e_wait_for 'SCREEN SYSTEM SELECTION' 10 || fail "no screen-system choice after the client"
e2e_keys Enter
e2e_wait_for 'POLICY FILE SELECTION' 10 || fail "no POLICY file selection"
e2e_wait_for 'Files Available:' 5 || fail "no list of the client's policies"
e2e_row 5 | grep -q "Client: $client_name\$" || fail "the client is not named over the policies"
e2e_row 25 | grep -q '^\[F1\]Help \[F2\]Create \[F3\]Delete  *\[F9\]Map \[.*\]Select \[Space\]Mark \[PgUp\]Cancel' ||
  fail "wrong footer on the policy list"
e2e_keys F2
e2e_wait_row 2 'POLICY' 10 || fail "[F2] did not open a new policy"
e2e_wait_row 4 'Policy Number:' 5 || fail "no policy screen"

e2e_type P-1001
e2e_keys Enter
e2e_type 250000
e2e_keys Enter
e2e_type 'Tarnwick Life'
e2e_keys Enter
e2e_type 'Term 20'
e2e_keys Enter
e2e_type 010126
e2e_keys Enter Enter Enter Enter
e2e_type m
e2e_keys Enter
e2e_type 123.45
e2e_keys Enter Enter Enter
e2e_wait_for 'An Annualized Premium of \$1481.4 has been calculated.' 5 ||
  fail "no annualized premium proposed for 123.45 paid monthly"
e2e_keys Enter
e2e_wait_row 12 'Annual Premium: *1,481.40 ' 5 || fail "the accepted annualized premium is not shown"
e2e_row 10 | grep -q 'Premium Mode:   Monthly ' || fail "the premium mode was not chosen by its first letter"

# Owner: the client's name; insured: the spouse's, whose date of birth follows.
e2e_keys Enter Enter
e2e_wait_for 'Client and Spouse Names' 5 || fail "no name menu on the owner"
e2e_keys Enter
e2e_wait_gone 'Client and Spouse Names' 5 || fail "the name menu stayed open"
e2e_wait_for 'Client and Spouse Names' 5 || fail "no name menu on the insured"
e2e_keys Down Enter
e2e_wait_row 16 "Insured: *$spouse_name " 5 || fail "the spouse's name was not put into the insured"
e2e_row 15 | grep -q "Owner: *$client_name\$" || fail "the client's name was not put into the owner"
e2e_row 17 | grep -q 'Date of Birth:  [A-Z][a-z]* [0-9]*, 19' || fail "the spouse's date of birth did not follow the insured"
e2e_keys PageDown

# Saved: the list comes back with the new policy last (names sort after L...).
e2e_wait_for 'Files Available:' 10 || fail "no policy list after the save"
e2e_wait_for 'P-1001' 10 || fail "the new policy is not in the list"
e2e_screen | grep -q 'Files Available:' || fail "no policy list after the save"
e2e_expect "policies after the save" "$(e2e_key_count "$pkey")" $((policies_before + 1))
entry="$(e2e_find_record "$pkey" "$client" P-1001)" ||
  fail "no key entry for the new policy"
e2e_expect "client number of the policy" "$(e2e_key_client "$pkey" "$entry")" "$client"
e2e_expect "batch flag of the new policy" "$(e2e_key_flag "$pkey" "$entry")" 0
e2e_keys End Space
e2e_wait_for 'P-1001 *◄' 5 || fail "[Space] did not mark the policy"
e2e_expect "batch flag after [Space]" "$(e2e_key_flag "$pkey" "$entry")" 1
e2e_keys PageDown
e2e_wait_for 'Clients Available:' 10 || fail "[PgDn] did not return to the client list"
e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no message 2"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"

e2e_check_data
e2e_expect "update date of the policy" "$(e2e_key_date "$pkey" "$entry")" "0c 16 1a"
rec="$(e2e_key_record "$pkey" "$entry")"
while IFS='|' read -r field kind expected; do
  if [ "$kind" = text ]; then
    actual="$(e2e_field_text "$pdta" "$plen" "$rec" POLICY 1 "$field")"
  else
    actual="$(e2e_field_hex "$pdta" "$plen" "$rec" POLICY 1 "$field")"
  fi
  e2e_expect "policy field $field" "$actual" "$expected"
done <<EOF
1|text|P-1001
2|hex|00 24 74 92
3|text|Tarnwick Life
4|text|Term 20
5|hex|01 01 1a
6|hex|01
9|hex|04
10|hex|66 e6 76 87
12|hex|ff ff ff ff
13|hex|cd 2c 39 8b
16|text|$client_name
17|text|$spouse_name
18|text|${spouse_name%% *}
19|hex|$spouse_birth
21|text|
EOF
echo PASS

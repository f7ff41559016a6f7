#!/usr/bin/env bash
# An empty home: the first start asks about importing (message 53), [Esc]
# creates the first client. The client and the spouse get their salutations
# and proposed ages, the follow-up its weekday; the save goes on to the
# screen-system choice (POLICY opens a first policy at once) and the client
# list. [PgUp] asks before leaving: [Esc] stays, [Enter] ends. The files
# hold exactly what was typed.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_start
e2e_past_logo
e2e_wait_for 'holds no client files yet' 10 || fail "no message 53 on an empty storage drive"
e2e_screen | grep -q 'Press the \[Esc\] key to abort' || fail "message 53 is not a question"
e2e_screen | grep -q 'CLIENT FILE SELECTION' && fail "the client list was drawn before message 53"
e2e_escape
e2e_wait_for 'Page 1 of 2' 10 || fail "[Esc] on message 53 did not open a new client record"
e2e_wait_row 25 '\[F1\]Help \[F2\]Letter' 5 || fail "no letter key in the status line of the name field"
e2e_row 25 | grep -q '\[F7\]Notes' || fail "no notes key in the status line of the client record"

# Client: the name is capitalised and gives the salutation; the date of
# birth gives the age, proposed after a pause and accepted with [Enter].
e2e_type 'john smith'
e2e_keys Enter
e2e_wait_row 5 'Salutation: John ' 5 || fail "no salutation from the client name"
e2e_row 4 | grep -q 'Name: John Smith ' || fail "the client name was not capitalised"
e2e_keys Enter Enter
e2e_type 061550
e2e_keys Enter
e2e_wait_for 'An age last birthday of 76 has been calculated.' 5 || fail "no age proposal for the client"
e2e_keys Enter
e2e_wait_gone 'has been calculated' 5 || fail "the age proposal stayed open"
e2e_row 6 | grep -q 'Born: June 15, 1950' || fail "the client's date of birth is not shown as a long date"
e2e_row 7 | grep -q '^ Age:  76 ' || fail "the accepted age is not in the client's age field"

# Spouse, from field 6 on through the social security number, occupation
# and income of the client.
e2e_keys Enter Enter Enter Enter Enter
e2e_type 'mary smith'
e2e_keys Enter
e2e_wait_row 5 'Salutation: Mary' 5 || fail "no salutation from the spouse name"
e2e_keys Enter Enter
e2e_type 092852
e2e_keys Enter
e2e_wait_for 'An age last birthday of 74 has been calculated.' 5 || fail "no age proposal for the spouse"
e2e_keys Enter
e2e_wait_gone 'has been calculated' 5 || fail "the spouse's age proposal stayed open"
e2e_row 7 | grep -q 'Age:  74 ' || fail "the accepted age is not in the spouse's age field"
e2e_row 6 | grep -q 'Sex: Female' || fail "a new client's spouse does not start as Female"

# Home: address with a state typed in small letters, a telephone whose first
# two parts move on by themselves, then the first follow-up.
e2e_keys Enter Enter Enter Enter Enter
e2e_type '12 Elm Street'
e2e_keys Enter
e2e_type Springfield
e2e_keys Enter
e2e_type il
e2e_keys Enter
e2e_type 62704
e2e_keys Enter
e2e_type 2175550123
e2e_keys Enter Enter Enter
e2e_wait_row 13 'State: IL ' 5 || fail "the state was not changed to capitals"
e2e_row 13 | grep -q 'Home Phone: ( 217 ) 555 - 0123' || fail "the telephone parts did not move on by themselves"
e2e_type 010527
e2e_keys Enter
e2e_wait_row 17 'Day: Tuesday' 5 || fail "no weekday for the follow-up date"
e2e_row 17 | grep -q 'Follow-Up 1: January 5, 2027 ' || fail "the follow-up date is not shown as a long date"
e2e_type 1030
e2e_keys Enter Enter
e2e_type 'Annual review'
e2e_keys PageDown
e2e_wait_for 'Page 2 of 2' 5 || fail "[PgDn] did not go on to the second client screen"
e2e_keys PageDown

# Saved: the two screen systems of CLIENT.SUB are offered, [PgUp] goes to the list.
e2e_wait_for 'SCREEN SYSTEM SELECTION' 10 || fail "no screen-system choice after saving the client"
e2e_screen | grep -q 'Systems Available:' || fail "no header over the screen systems"
e2e_screen | grep -q 'POLICY' || fail "POLICY is not offered"
e2e_screen | grep -q 'AUTO' || fail "AUTO is not offered"
# The client has no policy yet: choosing POLICY opens a new one at once, and
# leaving it unsaved returns to the choice.
e2e_keys Enter
e2e_wait_row 4 'Policy Number:' 10 || fail "choosing POLICY for a client without policies did not open a new one"
e2e_screen | grep -q 'FILE SELECTION' && fail "an empty policy list was shown"
e2e_keys PageUp
e2e_wait_for 'SCREEN SYSTEM SELECTION' 10 || fail "leaving the new policy unsaved did not return to the choice"
e2e_keys PageUp
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "[PgUp] did not return to the client list"
e2e_wait_for 'Clients Available:' 5 || fail "no client list"
e2e_screen | grep -q '│ *Smith, John ' || fail "the new client is not in the list"
[ "$(e2e_row 1)" = "                                Client Database" ] || fail "title line 1 not centred"
[ "$(e2e_row 2)" = "                             CLIENT FILE SELECTION" ] || fail "title line 2 not centred"
e2e_row 25 | grep -q '^\[F1\]Help \[F2\]Create \[F3\]Delete \[F4\]Batch \[F5\]Search\[F6\]Agenda\[F9\]Map \[Space\]Mark' ||
  fail "wrong footer on the client list"

# Leaving asks first: [Esc] keeps the list, [Enter] ends the program.
e2e_keys PageUp
e2e_wait_for 'You are about to leave the Client Database.' 5 || fail "[PgUp] did not show message 2"
e2e_escape
e2e_wait_gone 'You are about to leave' 5 || fail "[Esc] did not close message 2"
e2e_screen | grep -q 'Smith, John' || fail "the list is gone after [Esc] on message 2"
e2e_keys PageUp
e2e_wait_for 'You are about to leave the Client Database.' 5 || fail "no message 2 the second time"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "[Enter] on message 2 did not end the program with status 0"
[ "$(e2e_alternate_on)" = 0 ] || fail "terminal not restored after leaving"

# The files.
e2e_check_data
key="$E2E_HOME/MASTER.KEY" dta="$E2E_HOME/MASTER.DTA"
e2e_expect "MASTER entries" "$(e2e_key_count "$key")" 1
e2e_expect "key text of entry 1" "$(e2e_key_text "$key" 1)" "Smith, John               "
e2e_expect "record of entry 1" "$(e2e_key_record "$key" 1)" 1
e2e_expect "batch flag of entry 1" "$(e2e_key_flag "$key" 1)" 0
e2e_expect "update date of entry 1" "$(e2e_key_date "$key" 1)" "0c 16 1a"
e2e_expect "current client" "$(e2e_word "$key" 12)" 1
len="$(e2e_record_length "$key")"
e2e_expect "MASTER record length" "$len" 838
e2e_expect "notes link" "$(e2e_hex "$dta" 836 2)" "00 00"
e2e_expect "policies" "$(e2e_key_count "$E2E_HOME/POLICY.KEY")" 0
# screen field text|hex expected (numbers in Microsoft Binary Format)
while IFS='|' read -r screen field kind expected; do
  if [ "$kind" = text ]; then
    actual="$(e2e_field_text "$dta" "$len" 1 CLIENT "$screen" "$field")"
  else
    actual="$(e2e_field_hex "$dta" "$len" 1 CLIENT "$screen" "$field")"
  fi
  e2e_expect "screen $screen field $field" "$actual" "$expected"
done <<'EOF'
4|1|text|John Smith
4|2|text|John
4|3|hex|01
4|4|hex|06 0f 32
4|5|hex|00 00 18 87
4|6|hex|ff ff ff ff
4|9|text|
4|11|text|Mary Smith
4|12|text|Mary
4|13|hex|02
4|14|hex|09 1c 34
4|15|hex|00 00 14 87
4|21|text|12 Elm Street
4|22|text|Springfield
4|23|text|IL
4|24|text|62704
4|25|hex|00 00 59 88
4|27|hex|00 00 76 87
4|28|hex|01
4|30|hex|01 05 1b
4|31|hex|00 00 20 84
4|32|hex|00 00 70 85
4|33|hex|01
4|34|text|Tuesday
4|35|text|Annual review
4|36|hex|00 00 00
4|40|text|
5|1|text|
5|35|text|
EOF
echo PASS

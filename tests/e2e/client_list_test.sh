#!/usr/bin/env bash
# The client list over 20 clients: first letters jump to the next client with
# that letter (scrolling the view, wrapping round), [Enter] opens the client
# with its last update date, [PgUp] leaves it unsaved and the list opens on
# it again; a changed and saved client gets today's stamp in place, and
# [Space] marks it in the key file at once.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_sample_home 20
key="$E2E_HOME/MASTER.KEY" dta="$E2E_HOME/MASTER.DTA"
count="$(e2e_key_count "$key")"
e2e_expect "sample clients" "$count" 20
len="$(e2e_record_length "$key")"
names=("")
for ((i = 1; i <= count; i++)); do names+=("$(e2e_key_text "$key" "$i" | sed 's/ *$//')"); done

# next_with LETTER FROM: the entry a typed letter moves to from entry FROM.
next_with() {
  local letter="${1^^}" from="$2" i j
  for ((j = 1; j < count; j++)); do
    i=$(((from - 1 + j) % count + 1))
    [ "${names[i]:0:1}" = "$letter" ] && { echo "$i"; return; }
  done
  echo "$from"
}
# name_of ENTRY: the client name stored in the entry's record.
name_of() { e2e_field_text "$dta" "$len" "$(e2e_key_record "$key" "$1")" CLIENT 4 1; }
# update_of ENTRY: the entry's update date as the record screen shows it.
update_of() {
  local d
  read -r -a d <<<"$(e2e_key_date "$key" "$1")"
  printf '%02d-%02d-%02d' $((16#${d[0]})) $((16#${d[1]})) $((16#${d[2]}))
}
# list_row N: the screen row of row N of the list's view.
list_row() { echo $(($1 + 8)); }

e2e_start
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_screen | grep -q "${names[1]}" || fail "the first client is not shown"
e2e_screen | grep -q "${names[13]}" && fail "more than 12 clients are in view"

# Two first letters: the second jumps past the view, which is refilled with
# the chosen client in its last row.
first="$(next_with m 1)"
second="$(next_with m "$first")"
[ "$second" -gt 12 ] || fail "sample data changed: the second M client is in the first view"
e2e_type mm
e2e_wait_row "$(list_row 12)" "${names[second]}" 5 || fail "typing m m did not move to ${names[second]}"
e2e_row "$(list_row 1)" | grep -q "${names[second - 11]}" || fail "the view was not refilled"
e2e_keys Enter
e2e_wait_for 'Page 1 of 2' 10 || fail "[Enter] did not open the client"
e2e_row 4 | grep -q "Name: $(name_of "$second") " || fail "[Enter] opened another client than ${names[second]}"
e2e_row 1 | grep -q "Last Update: $(update_of "$second")\$" || fail "no last update date of the client"

# [PgUp] on the first field leaves without saving; the list opens on the client.
stamp_before="$(e2e_hex "$key" $((36 * second)) 36)"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 10 || fail "[PgUp] did not return to the list"
e2e_row "$(list_row 12)" | grep -q "${names[second]}" || fail "the list did not open on the client left"
e2e_expect "entry after a cancelled edit" "$(e2e_hex "$key" $((36 * second)) 36)" "$stamp_before"

# A letter found above the view moves the highlight there; wrapping round
# to the start of the list when no later client has it.
third="$(next_with l "$second")"
[ "$third" -lt "$second" ] || fail "sample data changed: no L client before ${names[second]}"
e2e_type l
sleep 0.3
e2e_keys Enter
e2e_wait_for 'Page 1 of 2' 10 || fail "[Enter] did not open the client"
e2e_row 4 | grep -q "Name: $(name_of "$third") " || fail "typing l did not move to ${names[third]}"

# Change the occupation (field 9) and save through both screens.
e2e_keys Enter Enter Enter Enter Enter Enter Enter Enter
sleep 0.3
e2e_escape
e2e_type Astronomer
e2e_keys PageDown
e2e_wait_for 'Page 2 of 2' 5 || fail "the first screen did not pass its checks"
e2e_keys PageDown
e2e_wait_for 'SCREEN SYSTEM SELECTION' 10 || fail "no screen-system choice after the save"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 10 || fail "no list after the screen-system choice"
e2e_screen | grep -q "${names[third]}" || fail "the list did not open on the saved client"
e2e_expect "entries after the save" "$(e2e_key_count "$key")" "$count"
e2e_expect "key text after the save" "$(e2e_key_text "$key" "$third" | sed 's/ *$//')" "${names[third]}"
e2e_expect "record number after the save" "$(e2e_key_record "$key" "$third")" "$third"
e2e_expect "update date after the save" "$(e2e_key_date "$key" "$third")" "0c 16 1a"
e2e_expect "saved occupation" "$(e2e_field_text "$dta" "$len" "$third" CLIENT 4 9)" Astronomer
e2e_keys Enter
e2e_wait_for 'Page 1 of 2' 10 || fail "the saved client did not open"
e2e_row 1 | grep -q 'Last Update: 12-22-26$' || fail "the last update is not today's after the save"
e2e_row 8 | grep -q 'Occupation: Astronomer ' || fail "the saved occupation is not shown"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 10 || fail "no list after leaving the client"

# [Space] marks the client on the screen and in the key file at once.
e2e_keys Space
e2e_wait_for "${names[third]} *◄" 5 || fail "[Space] did not mark the client in the list"
e2e_expect "batch flag after [Space]" "$(e2e_key_flag "$key" "$third")" 1
e2e_keys Space
e2e_wait_gone "${names[third]} *◄" 5 || fail "a second [Space] did not unmark the client"
e2e_expect "batch flag after a second [Space]" "$(e2e_key_flag "$key" "$third")" 0
e2e_keys Space
e2e_wait_for "${names[third]} *◄" 5 || fail "[Space] did not mark the client again"

e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no message 2"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
e2e_check_data
e2e_expect "batch flag at the end" "$(e2e_key_flag "$key" "$third")" 1
for ((i = 1; i <= count; i++)); do
  [ "$i" = "$third" ] && continue
  e2e_expect "batch flag of entry $i" "$(e2e_key_flag "$key" "$i")" 0
done
echo PASS

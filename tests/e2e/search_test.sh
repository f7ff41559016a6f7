#!/usr/bin/env bash
# [F5] on 200 sample clients: a key word search marks exactly the clients
# whose stored record holds the word (read here straight from the files),
# says how many in its box, and the list shows the marks; the data files
# are sound afterwards.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_sample_home 200
key="$E2E_HOME/MASTER.KEY" dta="$E2E_HOME/MASTER.DTA"
count="$(e2e_key_count "$key")"
len="$(e2e_record_length "$key")"
word="cheyenne"  # a city: only ever in the client's text fields, never in notes

# The entries whose record holds the word in any case.
expected=()
for ((i = 1; i <= count; i++)); do
  rec="$(e2e_key_record "$key" "$i")"
  if dd if="$dta" bs="$len" skip=$((rec - 1)) count=1 status=none | tr '\0' '\n' |
    grep -qi "$word"; then
    expected+=("$i")
  fi
done
[ "${#expected[@]}" -gt 1 ] || fail "sample data changed: fewer than two clients in $word"

e2e_start
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_keys F5
e2e_wait_for 'SEARCH MODE SELECTION' 5 || fail "[F5] did not open the data mode choice"
e2e_keys Enter
e2e_wait_for 'SEARCH TYPE SELECTION' 5 || fail "no search types"
e2e_keys End Up Space Enter  # File Key Word
e2e_wait_for 'File Key Word' 5 || fail "no key word window"
e2e_type "CheYenne"
e2e_keys Enter
e2e_wait_for 'Matching client files:' 10 || fail "no result box"
e2e_screen | grep -q "Matching client files: ${#expected[@]} out of $count\." ||
  fail "the result box does not count ${#expected[@]} of $count"

# The marks in the key file: exactly the expected entries.
marked=()
for ((i = 1; i <= count; i++)); do
  [ "$(e2e_key_flag "$key" "$i")" = 1 ] && marked+=("$i")
done
e2e_expect "marked entries" "${marked[*]}" "${expected[*]}"

# Back on the list, drawn again: the first marked client shows its mark.
e2e_keys Enter
e2e_wait_for 'Clients Available:' 5 || fail "[Enter] did not return to the list"
first="${expected[0]}"
name="$(e2e_key_text "$key" "$first" | sed 's/ *$//')"
if [ "$first" -gt 12 ]; then
  e2e_type "${name:0:1}"  # a first-letter jump brings a client of that letter into view
  for ((tries = 0; tries < 30; tries++)); do
    e2e_screen | grep -q "$name" && break
    e2e_type "${name:0:1}"
    sleep 0.1
  done
fi
e2e_wait_for "$name *◄" 5 || fail "the list does not show the mark of $name"

e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no leave question"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 5 || fail "the program did not end"
e2e_check_data
echo "PASS"

#!/usr/bin/env bash
# The print runs of the batch menu on six sample clients, three of them
# marked: a list print sorted by city, then name, to the disk file, checked
# line by line and against an independent sort of the same clients; then
# birthday letters merged for them in name order. The work file SORT.$$$ is
# gone after each run.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_sample_home 6
mkey="$E2E_HOME/MASTER.KEY" mdta="$E2E_HOME/MASTER.DTA" out="$E2E_HOME/OUTPUT.FIL"
mlen="$(e2e_record_length "$mkey")"

e2e_start
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_keys Space Down Down Space Down Down Space
sleep 0.3
marked=()
for i in 1 3 5; do
  e2e_expect "mark of client $i" "$(e2e_key_flag "$mkey" "$i")" 1
  marked+=("$i")
done

# print_to_disk_file KEYS...: from the sort priorities on: the keys that
# mark the priorities, then the disk file with 66 lines.
print_to_disk_file() {
  e2e_wait_for 'SORT PRIORITY SELECTION' 5 || fail "no sort priorities"
  e2e_keys "$@" Enter
  e2e_wait_for 'OUTPUT PORT SELECTION' 5 || fail "no port selection"
  e2e_keys Down Down Down Enter
  e2e_wait_for 'page length' 5 || fail "no page length question for the disk file"
  e2e_keys Enter
  e2e_wait_for 'Quickletter Category List' 5 || fail "no Quickletter categories"
}

# List print: Client data; City (the third option), then Client Name.
e2e_keys F4
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "[F4] did not open the batch menu"
e2e_keys Down Down Down Down Enter
e2e_wait_for 'PRINT MODE SELECTION' 5 || fail "no print mode selection"
e2e_keys Enter
print_to_disk_file Down Down Space Up Up Space
e2e_keys Down Enter
e2e_wait_for 'Client data' 5 || fail "no client list document"
e2e_keys Enter
e2e_wait_for 'BATCH FUNCTIONS MENU' 10 || fail "the list print did not come back to the menu"
[ -e "$E2E_HOME/SORT.\$\$\$" ] && fail "the work file was left after the list print"
expected="$(printf '%s\r\n' \
  'Name                           Home Phone      City                  File Date' \
  'Stephanie I. Miller            (920) 555-0144  Green Bay             02-24-26' \
  'Sarah Adams                    (608) 555-0124  Madison               05-28-25' \
  'John Lindqvist                 (419) 555-0178  Toledo                06-29-25'
  printf '\f')"  # the disk file's page-eject code ends the page
e2e_expect "the list on the disk file" "$(cat "$out")" "$expected"

# The same order from the stored records: home city, then the name turned
# round ("Miller, Stephanie I."), both in capitals.
independent="$(for i in "${marked[@]}"; do
  record="$(e2e_key_record "$mkey" "$i")"
  city="$(e2e_field_text "$mdta" "$mlen" "$record" CLIENT 4 22)"
  name="$(e2e_field_text "$mdta" "$mlen" "$record" CLIENT 4 1)"
  turned="$(echo "$name" | sed -E 's/^(.*) ([^ ]+)$/\2, \1/')"
  printf '%s\t%s\t%s\n' "${city^^}" "${turned^^}" "$name"
done | LC_ALL=C sort | cut -f3)"
printed="$(sed '1d; s/\r$//; s/ *(.*//; /^\f$/d' "$out" | sed 's/ *$//')"
e2e_expect "the list against an independent sort" "$printed" "$independent"

# Merge print (one entry up): the birthday greeting in name order.
e2e_keys Up Enter
e2e_wait_for 'PRINT MODE SELECTION' 5 || fail "no print mode selection for the letters"
e2e_keys Enter
print_to_disk_file Space
e2e_keys Enter
e2e_wait_for 'Birthday greeting' 5 || fail "no ready letters"
e2e_keys Enter
e2e_wait_for 'BATCH FUNCTIONS MENU' 10 || fail "the merge print did not come back to the menu"
[ -e "$E2E_HOME/SORT.\$\$\$" ] && fail "the work file was left after the merge print"
e2e_expect "letters" "$(grep -c 'Happy birthday!' "$out")" 3
e2e_expect "letters on pages of their own" "$(tr -cd '\f' < "$out" | wc -c)" 3
e2e_expect "greetings in name order" "$(grep 'Dear ' "$out" | sed 's/\r$//; s/^ *//' | tr '\n' '|')" \
  "Dear Sarah,|Dear John,|Dear Stephanie,|"
e2e_expect "first letter's address" "$(sed -n '5,7p' "$out" | sed 's/\r$//; s/^ *//' | tr '\n' '|')" \
  "Sarah Adams|1240 Lake Street|Madison, Wisconsin 53736|"
e2e_expect "date line" "$(head -n 1 "$out" | sed 's/\r$//; s/^ *//')" "December 22, 2026"
e2e_check_data

e2e_keys PageUp
e2e_wait_for 'Clients Available:' 5 || fail "[PgUp] did not leave the batch menu"
e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no message 2"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
echo PASS

#!/usr/bin/env bash
# [F4] on the client list: the BATCH FUNCTIONS MENU. Two clients marked with
# [Space], the marks inverted after the question that names how many (the
# other clients and their policies marked instead), the question of
# clearing left with [Esc], then the marked clients deleted after the
# question that names their number; the data files stay sound.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_sample_home 6
mkey="$E2E_HOME/MASTER.KEY" pkey="$E2E_HOME/POLICY.KEY"
first="$(e2e_key_text "$mkey" 1 | sed 's/ *$//')"
second="$(e2e_key_text "$mkey" 2 | sed 's/ *$//')"
policies="$(e2e_key_count "$pkey")"

e2e_start
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_keys Space Down Space
sleep 0.3
e2e_expect "mark of the first client" "$(e2e_key_flag "$mkey" 1)" 1
e2e_expect "mark of the second client" "$(e2e_key_flag "$mkey" 2)" 1

e2e_keys F4
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "[F4] did not open the batch menu"
e2e_screen | grep -q 'Batch Functions:' || fail "no menu header"
e2e_screen | grep -q 'Export selected files' || fail "the menu lacks its last entry"
e2e_keys Down Enter
e2e_wait_for 'Invert the marks of all 6 clients?' 5 || fail "no question before inverting"
e2e_screen | grep -q 'The 2 marked now lose their marks, the 4 others are marked.' ||
  fail "the invert question does not say how many marks change"
e2e_escape
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "[Esc] on the invert question did not bring the menu back"
e2e_expect "mark of the first client after [Esc]" "$(e2e_key_flag "$mkey" 1)" 1
e2e_expect "mark of the third client after [Esc]" "$(e2e_key_flag "$mkey" 3)" 0
e2e_keys Enter
e2e_wait_for 'Invert the marks of all 6 clients?' 5 || fail "no question the second time"
e2e_keys Enter
e2e_wait_for 'Clients Available:' 10 || fail "invert did not go back to the client list"
for i in 1 2; do e2e_expect "mark of client $i after invert" "$(e2e_key_flag "$mkey" "$i")" 0; done
for i in 3 4 5 6; do e2e_expect "mark of client $i after invert" "$(e2e_key_flag "$mkey" "$i")" 1; done
for ((i = 1; i <= policies; i++)); do
  e2e_expect "mark of policy $i after invert" "$(e2e_key_flag "$pkey" "$i")" 1
done
e2e_check_data

# Clearing asks too; [Esc] keeps the four marks.
e2e_keys F4
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "no batch menu the second time"
e2e_keys Enter
e2e_wait_for 'Clear the marks of 4 clients?' 5 || fail "no question before clearing"
e2e_escape
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "[Esc] on the clear question did not bring the menu back"
for i in 3 4 5 6; do e2e_expect "mark of client $i after [Esc]" "$(e2e_key_flag "$mkey" "$i")" 1; done

# Clear, Invert, Print proposals, Merge print, List print, Delete: the line
# headings are passed over.
e2e_keys Down Down Down Down Down Enter
e2e_wait_for 'delete 4 marked client files' 5 || fail "no question naming the marked clients"
e2e_screen | grep -q 'cannot be undone' || fail "the deletion question lacks its warning"
e2e_escape
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "[Esc] did not bring the menu back"
e2e_expect "clients after [Esc]" "$(e2e_key_count "$mkey")" 6
e2e_keys Enter
e2e_wait_for 'cannot be undone' 5 || fail "no question the second time"
e2e_keys Enter
e2e_wait_for 'Clients Available:' 10 || fail "the deletion did not go back to the client list"
e2e_expect "clients after the deletion" "$(e2e_key_count "$mkey")" 2
e2e_expect "first client kept" "$(e2e_key_text "$mkey" 1 | sed 's/ *$//')" "$first"
e2e_expect "second client kept" "$(e2e_key_text "$mkey" 2 | sed 's/ *$//')" "$second"
e2e_check_data

e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no message 2"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
echo PASS

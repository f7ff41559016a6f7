#!/usr/bin/env bash
# The program family: clientdb-companion starts the Client Database with the
# state file, [F8] on a client hands that client back, [PgUp] leaves at once
# with the marks kept, and two modules marked in "Print selected proposals"
# print the marked clients' names and premiums, one started directly with
# the state file and one through EXEC.BAT, each coming back to the companion.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1
COMPANION="$(dirname "$BIN")/clientdb-companion"
[ -x "$COMPANION" ] || fail "no companion program beside $BIN"

# A damaged state file is refused before the terminal is taken.
printf 'CDBSTATE\001\000\377\000\000\000short' >"$E2E_HOME.bad"
out="$("$BIN" --home "$E2E_HOME" --companion "$E2E_HOME.bad" 2>&1)"
status=$?
rm -f "$E2E_HOME.bad"
e2e_expect "exit status of a damaged state file" "$status" 1
echo "$out" | grep -q 'state file is cut short' || fail "no clear error: $out"

e2e_sample_home 5

companion_start() {
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "env TERM=xterm-256color CLIENTDB_CLOCK='2026-12-22 09:00' '$COMPANION' --home '$E2E_HOME' 2>>'$E2E_LOG'; echo EXITED:\$?; sleep 600"
  tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
}

# The mark of module N (record N + 1 of MODULES.FIL), read through the
# scramble of the installation tool.
module_mark() {
  "$E2E_TOOL" scramble "$E2E_HOME/MODULES.FIL" "$E2E_HOME/modules.raw" >/dev/null
  e2e_word "$E2E_HOME/modules.raw" $((96 * $1 + 94))
}

companion_start
e2e_wait_for 'PROPOSAL SYSTEM' 10 || fail "the companion did not start"
e2e_wait_for 'Started without a state file' 5 || fail "the companion claims a state"
[ -f "$E2E_HOME/MODULES.FIL" ] || fail "no MODULES.FIL of example modules"
e2e_expect "MODULES.FIL size" "$(stat -c %s "$E2E_HOME/MODULES.FIL")" 288

# Into the Client Database: no logo, [F8]Load in the footer.
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "the companion did not start the Client Database"
e2e_expect "footer" "$(e2e_row 25)" \
  "[F1]Help [F2]Create [F3]Delete [F4]Batch [F5]Search [F8]Load [F9]Map [Space]Mark"
e2e_wait_for 'Lindqvist, John' 5 || fail "no client list"

# [F8] on the third client hands it back.
e2e_keys Down Down F8
e2e_wait_for 'Received from the Client Database:' 10 || fail "[F8] did not come back to the companion"
e2e_wait_for 'Client:  John and Sarah Lindqvist  (client number 3)' 5 || fail "no client summary"
e2e_wait_for 'City:    Toledo, OH  43666' 5 || fail "no home lines"
e2e_screen | grep -q 'Street:  ' || fail "the street line is not labelled Street"
e2e_screen | grep -q 'Phone:   (' || fail "the telephone line is not labelled Phone"
[ -f "$E2E_HOME/FAMILY.STA" ] || fail "no state file"

# Again in, a client marked, [PgUp] leaves at once (no question).
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "the Client Database did not start again"
e2e_keys Space PageUp
e2e_wait_for 'Received from the Client Database:' 10 || fail "[PgUp] did not come back at once"
# The current client stays the one handed back before.
e2e_wait_for 'John and Sarah Lindqvist' 5 || fail "the client summary did not come back"
e2e_wait_for '  Adams, Sarah' 5 || fail "the marked client is not shown"
# [F4], "Print selected proposals": both example modules marked, [Enter].
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "the Client Database did not start a third time"
e2e_keys F4
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "no batch menu"
e2e_keys Down Down Enter
e2e_wait_for 'MODULE SELECTION MENU' 5 || fail "no module menu"
e2e_wait_for 'Names and Premiums (EXEC.BAT)' 5 || fail "the example modules are not offered"
e2e_keys Space Down Space
e2e_wait_for '  Names and Premiums (EXEC.BAT)  *◄' 5 || fail "the second module shows no mark"
e2e_expect "the first module's mark in MODULES.FIL" "$(module_mark 1)" 1
e2e_keys Enter
e2e_wait_for 'PROPOSALS: NAMES AND PREMIUMS' 10 || fail "the marked module did not run"
e2e_wait_for 'Adams, Sarah' 5 || fail "the module did not list the marked client"
e2e_expect "the first module's mark" "$(module_mark 1)" 0
e2e_expect "the second module's mark" "$(module_mark 2)" 1
grep -q '^Adams, Sarah .*\$' "$E2E_HOME/PROPOSAL.PRN" || fail "PROPOSAL.PRN: $(cat "$E2E_HOME/PROPOSAL.PRN")"
rm "$E2E_HOME/PROPOSAL.PRN"
# Back to the companion directly, which starts the second module through EXEC.BAT.
e2e_keys Enter
e2e_wait_for_file() { local i; for ((i = 0; i < 100; i++)); do [ -f "$1" ] && return 0; sleep 0.1; done; return 1; }
e2e_wait_for_file "$E2E_HOME/PROPOSAL.PRN" || fail "the second module did not print"
e2e_wait_for 'PROPOSALS: NAMES AND PREMIUMS' 10 || fail "the second module is not on the screen"
e2e_expect "EXEC.BAT" "$(tr -d '\r' <"$E2E_HOME/EXEC.BAT" | paste -sd '|')" \
  "ECHO OFF|CD .\\PROPOSAL|COMMAND.COM /C PRINTPRP|CD ..|COMPANIO"
e2e_expect "the second module's mark" "$(module_mark 2)" 0
e2e_keys Enter
e2e_wait_for 'Started without a state file' 10 || fail "EXEC.BAT did not bring the companion back"
e2e_wait_for 'Marked modules:' 5
e2e_keys PageUp
e2e_wait_for 'EXITED:0' 5 || fail "the companion did not end"
e2e_check_data
echo PASS

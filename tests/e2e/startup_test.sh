#!/usr/bin/env bash
# clientdb starts in a fresh home at 80 x 25, shows the logo; [Enter] leads to
# the question about the empty storage drive, [Esc] there to a new client's
# record, and [PgUp] on it (nothing saved) ends the program with the terminal
# restored.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

# Colour terminal: the colour logo is drawn with half-block characters.
e2e_start
e2e_wait_for '[▀▄█]' 10 || fail "no colour logo"
e2e_screen | grep -q 'Press \[Enter\]' && fail "the monochrome logo was shown on a colour terminal"
[ -f "$E2E_HOME/CONTROL.FIL" ] || fail "the shipped installation was not copied into the home"
[ "$(e2e_alternate_on)" = 1 ] || fail "full-screen mode not entered"
e2e_keys Enter
e2e_wait_for 'holds no client files yet' 10 || fail "no question about the empty storage drive after [Enter]"
e2e_escape
e2e_wait_for 'CLIENT RECORD' 10 || fail "no new client record after [Esc]"
[ "$(e2e_row 1)" = "                                Client Database" ] || fail "title line 1 not centred"
e2e_screen_colors | head -1 | grep -q $'\e\[' || fail "no colours on the record screen"
e2e_keys PageUp
e2e_wait_for 'EXITED:0' 10 || fail "[PgUp] on the new client did not end the program with status 0"
[ "$(e2e_alternate_on)" = 0 ] || fail "terminal not restored (still in the alternate screen)"
[ -f "$E2E_HOME/MASTER.KEY" ] || fail "no MASTER key file was created"
e2e_expect "clients after a cancelled first client" "$(e2e_key_count "$E2E_HOME/MASTER.KEY")" 0
e2e_check_data
e2e_cleanup

# Monochrome display: the text logo, and [Esc] at the logo ends the program.
E2E_HOME="$(mktemp -d -t clientdb-e2e-home.XXXXXX)"
e2e_start NO_COLOR=1
e2e_wait_for 'Press \[Enter\] to begin' 10 || fail "no monochrome logo"
e2e_keys Escape
e2e_wait_for 'EXITED:0' 10 || fail "[Esc] at the logo did not end the program"
echo PASS

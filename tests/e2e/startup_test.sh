#!/usr/bin/env bash
# clientdb starts in a fresh home at 80 x 25, shows the logo, [Enter] leads to
# the title screen, [Esc] ends it and the terminal is restored.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh"

# Colour terminal: the colour logo is drawn with half-block characters.
e2e_start
e2e_wait_for '[▀▄█]' 10 || fail "no colour logo"
e2e_screen | grep -q 'Press \[Enter\]' && fail "the monochrome logo was shown on a colour terminal"
[ -f "$E2E_HOME/CONTROL.FIL" ] || fail "the shipped installation was not copied into the home"
[ "$(e2e_alternate_on)" = 1 ] || fail "full-screen mode not entered"
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "no title screen after [Enter]"
screen="$(e2e_screen)"
[ "$(sed -n 1p <<<"$screen" | sed 's/ *$//')" = "                                Client Database" ] || fail "title line 1 not centred"
[ "$(sed -n 2p <<<"$screen" | sed 's/ *$//')" = "                             CLIENT FILE SELECTION" ] || fail "title line 2 not centred"
e2e_screen_colors | head -1 | grep -q $'\e\[' || fail "no colours on the title screen"
e2e_keys Escape
e2e_wait_for 'EXITED:0' 10 || fail "[Esc] did not end the program with status 0"
[ "$(e2e_alternate_on)" = 0 ] || fail "terminal not restored (still in the alternate screen)"
e2e_cleanup

# Monochrome display: the text logo, and [Esc] at the logo ends the program.
E2E_HOME="$(mktemp -d -t clientdb-e2e-home.XXXXXX)"
e2e_start NO_COLOR=1
e2e_wait_for 'Press \[Enter\] to begin' 10 || fail "no monochrome logo"
e2e_keys Escape
e2e_wait_for 'EXITED:0' 10 || fail "[Esc] at the logo did not end the program"
echo PASS

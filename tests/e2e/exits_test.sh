#!/usr/bin/env bash
# Alt-F10 and SIGTERM end clientdb from any wait and leave a sane terminal.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

restored() {
  [ "$(e2e_alternate_on)" = 0 ] || return 1
  # The shell after the program echoes typed text again (echo and canonical mode back on).
  e2e_keys 'echo SANE-$((40+2))' Enter
  e2e_wait_for 'SANE-42' 5
}

# Alt-F10 through the [Esc]-prefix alternative (Esc, then F10) in a message box.
e2e_start
e2e_wait_for '[▀▄█]' 10 || fail "no logo"
e2e_keys Enter
e2e_wait_for 'holds no client files yet' 10 || fail "no question about the empty storage drive"
e2e_keys M-F10
e2e_wait_for 'EXITED:' 10 || fail "Alt-F10 did not end the program"
tmux -L "$E2E_SOCKET" kill-server
e2e_cleanup

# SIGTERM while the logo waits for a key; the pane runs an interactive shell
# afterwards to prove the terminal modes came back.
E2E_HOME="$(mktemp -d -t clientdb-e2e-home.XXXXXX)"
tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
e2e_keys "TERM=xterm-256color '$BIN' --home '$E2E_HOME' 2>>'$E2E_LOG'; echo EXITED:\$?" Enter
e2e_wait_for '[▀▄█]' 10 || fail "no logo"
pkill -TERM -f -- "$BIN --home $E2E_HOME" || fail "could not signal clientdb"
e2e_wait_for 'EXITED:' 10 || fail "SIGTERM did not end the program"
restored || fail "terminal not restored after SIGTERM"
echo PASS

#!/usr/bin/env bash
# A second clientdb on the same storage drive says that the client files are
# in use and ends without writing anything; the first one runs on.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

e2e_start
e2e_wait_for '[▀▄█]' 10 || fail "no logo"
: >"$E2E_HOME/MASTER.KEY"
e2e_keys Enter
e2e_wait_for 'holds no client files yet' 10 || fail "the first program did not open its client files"
before="$(ls -l --time-style=+%s.%N "$E2E_HOME" | md5sum)"

second() { tmux -L "$E2E_SOCKET" "$@"; }
second new-session -d -s second -x 80 -y 25 \
  "env TERM=xterm-256color '$BIN' --home '$E2E_HOME' 2>>'$E2E_LOG'; echo EXITED:\$?; sleep 600"
second_wait_for() {
  local i
  for ((i = 0; i < 100; i++)); do
    second capture-pane -p -t second | grep -q -- "$1" && return 0
    sleep 0.1
  done
  second capture-pane -p -t second >&2
  return 1
}
second_wait_for '[▀▄█]' || fail "the second program showed no logo"
second send-keys -t second Enter
second_wait_for 'The client files on drive C: are in use' || fail "no in-use message"
second_wait_for 'by another Client Database program.' || fail "in-use message incomplete"
second send-keys -t second Enter
second_wait_for 'EXITED:1' || fail "the second program did not end with status 1"
[ "$(ls -l --time-style=+%s.%N "$E2E_HOME" | md5sum)" = "$before" ] || fail "the second program wrote to the home"

e2e_screen | grep -q 'holds no client files yet' || fail "the first program is gone"
e2e_escape
e2e_wait_for 'CLIENT RECORD' 10 || fail "the first program did not go on to a new client"
e2e_keys PageUp
e2e_wait_for 'EXITED:0' 10 || fail "the first program did not end"
echo PASS

# Shared helpers of the end-to-end tests: start clientdb in a detached tmux
# session of 80 x 25 cells in a fresh home, send keys, read the screen.
# Usage: source this file; needs BIN (the clientdb binary).
set -u

E2E_SOCKET="clientdb-e2e-$$"
E2E_SESSION="clientdb"
E2E_HOME="$(mktemp -d -t clientdb-e2e-home.XXXXXX)"
E2E_LOG="$E2E_HOME.log"

e2e_cleanup() {
  tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1 || true
  rm -rf "$E2E_HOME" "$E2E_LOG"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  e2e_screen >&2 || true
  echo "--- log ---" >&2
  cat "$E2E_LOG" >&2 2>/dev/null || true
  exit 1
}

# e2e_start [env assignments...]: runs clientdb; when it ends the pane prints
# "EXITED:<status>" and stays open so the final screen can be read.
e2e_start() {
  local envs="TERM=xterm-256color CLIENTDB_CLOCK='2026-12-22 09:00' $*"
  tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
    "env $envs '$BIN' --home '$E2E_HOME' 2>>'$E2E_LOG'; echo EXITED:\$?; sleep 600"
  tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
}

e2e_screen() { tmux -L "$E2E_SOCKET" capture-pane -p -t "$E2E_SESSION"; }
e2e_screen_colors() { tmux -L "$E2E_SOCKET" capture-pane -p -e -t "$E2E_SESSION"; }
e2e_keys() { tmux -L "$E2E_SOCKET" send-keys -t "$E2E_SESSION" "$@"; }
e2e_pid() { tmux -L "$E2E_SOCKET" list-panes -t "$E2E_SESSION" -F '#{pane_pid}'; }
e2e_alternate_on() { tmux -L "$E2E_SOCKET" display-message -p -t "$E2E_SESSION" '#{alternate_on}'; }

# e2e_wait_for PATTERN [seconds]: waits until the screen matches the grep pattern.
e2e_wait_for() {
  local pattern="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 10; i++)); do
    if e2e_screen | grep -q -- "$pattern"; then return 0; fi
    sleep 0.1
  done
  return 1
}

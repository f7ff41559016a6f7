#!/usr/bin/env bash
# kill -9 trials: real writers of the client files are killed at a random
# moment, then the data-file check runs and the files are compared with what
# each writer reported done. Writers, in turn:
#   - clientdb-install store-trial: the program's store operations (new,
#     replaced and renamed clients with notes, deletions with policies, marks,
#     policies, imports), each logged when begun and when reported done;
#   - the same in bulk (no sync per operation, reported done at each sync);
#   - clientdb-install sample-data on a copy of the shipped installation
#     (reports all its clients at the end);
#   - clientdb itself in tmux on sample clients, marking and deleting clients
#     from the client list (checked for a sound store).
# Usage: tools/kill_trials.sh BIN_DIR SHARE_DIR [TRIALS [SEED]]
#   TRIALS defaults to $CLIENTDB_KILL_TRIALS, else 150 (CTest runs it as the
#   test kill_trials, label kill).
# Prints one line per failed trial and a summary; exits 1 when a store was
# rejected or a client reported done was lost.
set -uo pipefail

bin="${1:?usage: kill_trials.sh BIN_DIR SHARE_DIR [TRIALS [SEED]]}"
share="${2:?usage: kill_trials.sh BIN_DIR SHARE_DIR [TRIALS [SEED]]}"
trials="${3:-${CLIENTDB_KILL_TRIALS:-150}}"
RANDOM="${4:-$$}"
install="$bin/clientdb-install"
work="$(mktemp -d -t clientdb-kill.XXXXXX)"
socket="clientdb-kill-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

# A home with the shipped installation and 150 sample clients, copied for
# each trial of the program.
sample_home="$work/sample-home"
cp -r "$share/." "$sample_home" && "$install" sample-data "$sample_home" 150 >/dev/null ||
  { echo "the sample home cannot be made" >&2; exit 2; }
have_tmux=0
command -v tmux >/dev/null && have_tmux=1

rejected=0
lost=0
declare -A runs=()

# A pause of 20 to 400 milliseconds.
pause() { sleep "$(printf '0.%03d' $((20 + RANDOM % 380)))"; }

program_trial() {
  local home="$1"
  cp -r "$sample_home/." "$home"
  tmux -L "$socket" new-session -d -s trial -x 80 -y 25 \
    "exec env TERM=xterm-256color CLIENTDB_CLOCK='2026-05-04 10:00' '$bin/clientdb' --home '$home' 2>/dev/null"
  local pid
  pid="$(tmux -L "$socket" display-message -p -t trial '#{pane_pid}')"
  local i
  for ((i = 0; i < 50; i++)); do
    tmux -L "$socket" capture-pane -p -t trial 2>/dev/null | grep -q 'Clients Available' && break
    tmux -L "$socket" send-keys -t trial Enter 2>/dev/null
    sleep 0.1
  done
  # Marks, moves and deletions ([F3], confirmed with [F3]) as fast as keys go.
  for ((i = 0; i < 40; i++)); do
    case $((RANDOM % 4)) in
      0) tmux -L "$socket" send-keys -t trial F3 F3 2>/dev/null ;;
      *) tmux -L "$socket" send-keys -t trial Space Down 2>/dev/null ;;
    esac
  done &
  pause
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  wait
  tmux -L "$socket" kill-session -t trial 2>/dev/null
}

for ((trial = 1; trial <= trials; trial++)); do
  dir="$work/t$trial"
  log="$work/t$trial.log"
  mkdir -p "$dir"
  : >"$log"
  kind=$((trial % 4))
  [ $kind -eq 3 ] && [ $have_tmux -eq 0 ] && kind=0
  runs[$kind]=$((${runs[$kind]:-0} + 1))
  case $kind in
    0 | 1)
      flag=""
      [ $kind -eq 1 ] && flag="--bulk"
      "$install" store-trial "$dir" "$RANDOM" "$log" $flag 2>/dev/null &
      pid=$!
      pause
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      ;;
    2)
      cp -r "$share/." "$dir"
      out="$work/t$trial.out"
      "$install" sample-data "$dir" 300 >"$out" 2>/dev/null &
      pid=$!
      pause
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      grep -q ' 300 clients' "$out" && echo "clients 300" >"$log"
      ;;
    3)
      program_trial "$dir"
      ;;
  esac
  if ! report="$("$install" check-data "$dir" 2>&1)"; then
    rejected=$((rejected + 1))
    echo "trial $trial (writer $kind): store rejected: $(echo "$report" | tail -n 2 | tr '\n' ' ')"
  elif [ $kind -ne 3 ] && [ -s "$log" ] && ! report="$("$install" store-trial-verify "$dir" "$log" 2>&1)"; then
    lost=$((lost + 1))
    echo "trial $trial (writer $kind): $report"
  fi
  rm -rf "$dir" "$log" "$work/t$trial.out"
done

echo "kill -9 trials: $trials (store operations ${runs[0]:-0}, bulk ${runs[1]:-0}," \
  "sample data ${runs[2]:-0}, program ${runs[3]:-0}); stores rejected: $rejected;" \
  "trials with clients lost: $lost"
[ $rejected -eq 0 ] && [ $lost -eq 0 ]

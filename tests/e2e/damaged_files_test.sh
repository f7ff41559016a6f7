#!/usr/bin/env bash
# Damaged files of each kind the program reads, each in a fresh home: the
# program names the file and the fault, and either ends with status 1 (a
# screen system or the message file it cannot load) or goes on without the
# damaged part. Under the sanitizer build (make test-sanitize) any read past a
# buffer on the way fails the run.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

# fresh: a new session on a new home with the shipped installation.
fresh() {
  tmux -L "$E2E_SOCKET" kill-server >/dev/null 2>&1 || true
  rm -rf "$E2E_HOME" "$E2E_LOG"
  E2E_HOME="$(mktemp -d -t clientdb-e2e-home.XXXXXX)"
  E2E_LOG="$E2E_HOME.log"
  e2e_install_home
}
logged() { grep -qF -- "$1" "$E2E_LOG" || fail "the terminal was not told: $1"; }

# A definition file of the master system cut short.
fresh
head -c 1000 "$E2E_SHARE/CLIENT.FLD" >"$E2E_HOME/CLIENT.FLD"
e2e_start
e2e_past_logo
e2e_wait_for 'EXITED:1' 10 || fail "a cut CLIENT.FLD did not end the program with status 1"
logged "CLIENT.FLD: the file is cut short"
logged "Program aborted."

# A message file whose header names no usable record length.
fresh
printf '\001\000\003\000' >"$E2E_HOME/CLIENT.MSG"
e2e_start
e2e_past_logo
e2e_wait_for 'EXITED:1' 10 || fail "a damaged CLIENT.MSG did not end the program with status 1"
logged "The message file CLIENT.MSG cannot be read."

# A system of CLIENT.SUB whose .FLD is cut short.
fresh
head -c 200 "$E2E_SHARE/POLICY.FLD" >"$E2E_HOME/POLICY.FLD"
e2e_start
e2e_past_logo
e2e_wait_for 'A screen system listed in CLIENT.SUB could not be loaded.' 10 ||
  fail "no box for a damaged POLICY.FLD"
e2e_keys Enter
e2e_wait_for 'EXITED:1' 10 || fail "a damaged POLICY.FLD did not end the program with status 1"
logged "POLICY.FLD: the file is cut short"

# CONTROL.FIL cut after line 23: the line is named, and the program goes on.
fresh
head -n 23 "$E2E_SHARE/CONTROL.FIL" >"$E2E_HOME/CONTROL.FIL"
e2e_start
e2e_wait_for 'CONTROL.FIL could not be read at line 24.' 10 || fail "no box for a damaged CONTROL.FIL"
e2e_keys Enter
e2e_past_logo
e2e_wait_for 'holds no client files yet' 10 || fail "the program did not go on after CONTROL.FIL"
e2e_keys M-F10
e2e_wait_for 'EXITED:' 10 || fail "Alt-F10 did not end the program"

# MASTER.KEY whose count names more entries than it holds: used read-only.
fresh
"$E2E_TOOL" sample-data "$E2E_HOME" 3 >/dev/null || fail "sample-data failed"
printf '\011\000' | dd of="$E2E_HOME/MASTER.KEY" bs=1 seek=0 conv=notrunc status=none
before="$(md5sum "$E2E_HOME"/*.KEY "$E2E_HOME"/*.DTA)"
e2e_start
e2e_past_logo
e2e_wait_for 'The client files on drive C: are damaged:' 10 || fail "no box for a damaged MASTER.KEY"
e2e_wait_for 'MASTER.KEY: entryCount is 9 but the file holds 3 entries' 2 || fail "the fault is not named"
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "the damaged store was not listed"
e2e_keys Enter
e2e_wait_for 'CLIENT RECORD' 10 || fail "a client of the damaged store did not open"
e2e_keys M-F10
e2e_wait_for 'EXITED:' 10 || fail "Alt-F10 did not end the program"
[ "$(md5sum "$E2E_HOME"/*.KEY "$E2E_HOME"/*.DTA)" = "$before" ] || fail "the damaged store was written"
echo PASS

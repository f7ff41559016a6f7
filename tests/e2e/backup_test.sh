#!/usr/bin/env bash
# clientdb backup and restore with the real binary: both refuse while a
# clientdb runs on the same files; once it has ended, a backup is made,
# checked, and restored over later changes, the replaced files kept aside.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

cp -r "$E2E_SHARE"/. "$E2E_HOME"
"$E2E_TOOL" sample-data "$E2E_HOME" 20 >/dev/null || fail "no sample data"
rm -f "$E2E_HOME"/*LOGO*
backups="$E2E_HOME.backups"
trap 'e2e_cleanup; rm -rf "$backups"' EXIT

e2e_start
e2e_wait_for 'Clients Available:' 10 || fail "the program did not show its clients"
"$BIN" --home "$E2E_HOME" backup "$backups" >"$E2E_LOG.out" 2>&1 && fail "a backup ran beside the program"
grep -q 'in use by another Client Database program' "$E2E_LOG.out" || fail "no in-use reason: $(cat "$E2E_LOG.out")"
[ ! -e "$backups" ] || fail "the refused backup left a folder"
e2e_keys PageUp
e2e_wait_for 'Press the \[Enter\] key' 10 || fail "no leaving question"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"

"$BIN" --home "$E2E_HOME" backup "$backups" >"$E2E_LOG.out" 2>&1 || fail "backup failed: $(cat "$E2E_LOG.out")"
grep -q 'checked: no problems' "$E2E_LOG.out" || fail "backup not checked: $(cat "$E2E_LOG.out")"
folder="$(ls -d "$backups"/clientdb-*)"
cmp -s "$folder/MASTER.KEY" "$E2E_HOME/MASTER.KEY" || fail "the backup differs from the files"
"$E2E_TOOL" check-data "$folder" >/dev/null || fail "the backup fails the checker"

before="$(md5sum <"$E2E_HOME/MASTER.KEY")"
printf 'x' >>"$E2E_HOME/MASTER.DTA"  # a change after the backup
"$BIN" --home "$E2E_HOME" restore "$folder" >"$E2E_LOG.out" 2>&1 || fail "restore failed: $(cat "$E2E_LOG.out")"
[ "$(md5sum <"$E2E_HOME/MASTER.KEY")" = "$before" ] || fail "MASTER.KEY not restored"
cmp -s "$folder/MASTER.DTA" "$E2E_HOME/MASTER.DTA" || fail "MASTER.DTA not restored"
aside="$(ls -d "$E2E_HOME"/replaced-*)" || fail "nothing kept aside"
[ "$(tail -c 1 "$aside/MASTER.DTA")" = "x" ] || fail "the replaced MASTER.DTA was not kept"
"$E2E_TOOL" check-data "$E2E_HOME" >/dev/null || fail "the restored files fail the checker"
echo PASS

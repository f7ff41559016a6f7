#!/usr/bin/env bash
# Files planted where the program acts: a restore plan CLIENTDB.RST that
# names files outside the home changes nothing outside, whether check-data,
# restore, the program on its storage drive or the first-start import from a
# removable drive meets it; it is named and left where it is. And the commands
# that need an existing home never make one at a mistyped --home.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

OUT="$(mktemp -d -t clientdb-e2e-out.XXXXXX)"
USB="$(mktemp -d -t clientdb-e2e-usb.XXXXXX)"
NOWHERE="$(mktemp -u -t clientdb-e2e-nowhere.XXXXXX)"
trap 'e2e_cleanup; rm -rf "$OUT" "$USB" "$NOWHERE" "$E2E_HOME.backups"' EXIT
echo victim >"$OUT/victim.txt"
echo moved >"$OUT/moved.txt"
outside() { (cd "$OUT" && find . -type f -exec md5sum {} + | sort); }
before="$(outside)"
untouched() { [ "$(outside)" = "$before" ] || fail "$1 changed files outside: $(ls -l "$OUT")"; }

e2e_sample_home 5
rm -f "$E2E_HOME"/*LOGO*
"$BIN" --home "$E2E_HOME" backup "$E2E_HOME.backups" >/dev/null 2>&1 || fail "no backup"
first_backup="$(ls -d "$E2E_HOME.backups"/clientdb-*)"
printf 'M %s/moved.txt\t%s/renamed.txt\nR %s/victim.txt\nE\n' "$OUT" "$OUT" "$OUT" >"$E2E_HOME/CLIENTDB.RST"
plan="$(md5sum <"$E2E_HOME/CLIENTDB.RST")"
kept() { [ "$(md5sum <"$1/CLIENTDB.RST")" = "$plan" ] || fail "$2 did not leave the plan as it was"; }

out="$("$E2E_TOOL" check-data "$E2E_HOME" 2>&1)" && fail "check-data passed a planted plan: $out"
grep -q 'CLIENTDB.RST: not a restore plan of the client files' <<<"$out" || fail "check-data: $out"
untouched "check-data"
kept "$E2E_HOME" "check-data"

sleep 1  # the next backup folder takes another second's name
out="$("$BIN" --home "$E2E_HOME" backup "$E2E_HOME.backups" 2>&1)" || fail "backup beside a planted plan: $out"
grep -q 'CLIENTDB.RST is not a restore plan of the client files' <<<"$out" || fail "backup: $out"
untouched "backup"
kept "$E2E_HOME" "backup"

out="$("$BIN" --home "$E2E_HOME" restore "$first_backup" 2>&1)" &&
  fail "restore went on beside a planted plan: $out"
grep -q 'nothing was restored' <<<"$out" || fail "restore: $out"
untouched "restore"
kept "$E2E_HOME" "restore"

e2e_start
e2e_wait_for 'CLIENTDB.RST, a restore plan, was not carried out' 10 || fail "no box for the plan"
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "the client list did not follow"
e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no leaving question"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
untouched "the program"
kept "$E2E_HOME" "the program"
tmux -L "$E2E_SOCKET" kill-server

# The same plan on a removable drive that the first start imports from: a
# transfer drive's plan is never carried out.
cp "$E2E_HOME"/*.KEY "$E2E_HOME"/*.DTA "$E2E_HOME/CLIENTDB.RST" "$USB/"
for ((i = 1; i <= 5; i++)); do  # the clients are marked for the import
  printf '\001' | dd of="$USB/MASTER.KEY" bs=1 seek=$((36 * i + 28)) conv=notrunc status=none
done
rm -rf "$E2E_HOME"/*
e2e_install_home
rm -f "$E2E_HOME"/*LOGO*
echo "A: = $USB" >"$E2E_HOME/clientdb.conf"
e2e_start
e2e_wait_for 'holds no client files yet' 10 || fail "no message 53"
e2e_keys Enter
e2e_wait_for 'Import Format:' 10 || fail "no format menu"
e2e_keys Enter
e2e_wait_for 'Write-Over Mode' 10 || fail "no write-over menu"
e2e_keys Enter
e2e_wait_for 'Insert the source diskette in drive A:' 10 || fail "no diskette prompt"
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "the imported clients are not listed"
[ "$(e2e_key_count "$E2E_HOME/MASTER.KEY")" = 5 ] || fail "not 5 clients imported"
untouched "the import from A:"
kept "$USB" "the import from A:"
[ ! -e "$E2E_HOME/CLIENTDB.RST" ] || fail "the plan came along"
tmux -L "$E2E_SOCKET" kill-server

# A mistyped --home: nothing is made there, whatever the command.
for command in "export --csv $OUT/x.csv --all" "import --csv $OUT/victim.txt" "backup" \
  "restore $OUT" "agents"; do
  # shellcheck disable=SC2086
  out="$("$BIN" --home "$NOWHERE" $command </dev/null 2>&1)"
  status=$?
  [ "$status" = 1 ] || fail "$command on a missing home: status $status"
  [ "$out" = "clientdb: no Client Database home at $NOWHERE" ] || fail "$command: $out"
  [ ! -e "$NOWHERE" ] || fail "$command made $NOWHERE"
done
mkdir "$NOWHERE"
out="$("$BIN" --home "$NOWHERE" export --csv "$OUT/x.csv" 2>&1)" && fail "export in an empty directory"
[ "$out" = "clientdb: no Client Database home at $NOWHERE" ] || fail "empty directory: $out"
[ -z "$(ls -A "$NOWHERE")" ] || fail "files were installed into $NOWHERE"
rmdir "$NOWHERE"
out="$("$E2E_TOOL" check-data "$NOWHERE" 2>&1)" && fail "check-data on a missing directory"
grep -q "no Client Database home at $NOWHERE" <<<"$out" || fail "check-data: $out"
untouched "the commands"
echo PASS

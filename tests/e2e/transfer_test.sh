#!/usr/bin/env bash
# Transfers: clients leave a home as CSV and vCard from the command line and
# come back with a CSV import (which marks them); their data files, put on a
# removable drive A:, are then imported by a program that starts on an empty
# home (message 53, Standard File, Always) and listed; the files are sound.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

SRC="$(mktemp -d -t clientdb-e2e-src.XXXXXX)"
USB="$(mktemp -d -t clientdb-e2e-usb.XXXXXX)"
trap 'e2e_cleanup; rm -rf "$SRC" "$USB"' EXIT
cp -r "$E2E_SHARE/." "$SRC/" || fail "cannot copy the installation"
"$E2E_TOOL" sample-data "$SRC" 5 >/dev/null || fail "sample-data failed"

out="$("$BIN" --home "$SRC" export --csv "$SRC/c.csv" --all 2>&1)" || fail "export --csv: $out"
[ "$out" = "5 clients exported to $SRC/c.csv" ] || fail "export summary: $out"
out="$("$BIN" --home "$SRC" export --vcard "$SRC/c.vcf" --all 2>&1)" || fail "export --vcard: $out"
[ "$(grep -c '^BEGIN:VCARD' "$SRC/c.vcf")" = 5 ] || fail "not 5 vCards"
rm -f "$SRC"/*.KEY "$SRC"/*.DTA
out="$("$BIN" --home "$SRC" import --csv "$SRC/c.csv" 2>&1)" || fail "import --csv: $out"
[ "$out" = "5 clients imported from $SRC/c.csv" ] || fail "import summary: $out"
out="$("$BIN" --home "$SRC" export --csv "$SRC/again.csv" 2>&1)" || fail "second export: $out"
cmp -s "$SRC/c.csv" "$SRC/again.csv" || fail "the CSV round trip changed the file"
cp "$SRC"/*.KEY "$SRC"/*.DTA "$USB/"

e2e_install_home
echo "A: = $USB" >"$E2E_HOME/clientdb.conf"
e2e_start
e2e_past_logo
e2e_wait_for 'holds no client files yet' 10 || fail "no message 53"
e2e_keys Enter
e2e_wait_for 'Import Format:' 10 || fail "no format menu"
e2e_keys Enter
e2e_wait_for 'Write-Over Mode' 10 || fail "no write-over menu"
e2e_screen | grep -q 'Older Files Only' || fail "Standard File offers no Older Files Only"
e2e_keys Enter
e2e_wait_for 'Insert the source diskette in drive A:' 10 || fail "no diskette prompt"
e2e_keys Enter
e2e_wait_for 'CLIENT FILE SELECTION' 10 || fail "the imported clients are not listed"
[ "$(e2e_key_count "$E2E_HOME/MASTER.KEY")" = 5 ] || fail "not 5 clients imported"
e2e_check_data
e2e_keys PageUp
e2e_wait_for 'You are about to leave' 5 || fail "no leaving question"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 10 || fail "the program did not end"
echo PASS

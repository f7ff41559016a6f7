#!/usr/bin/env bash
# Module programs of the family written by hand (a .BAT module in the home,
# an executable module with a lower-case name in a subdirectory, a name that
# leads out of the home), marked in "Print selected proposals" and started
# through EXEC.BAT: each runs in its directory on a clear terminal with echo
# on, and the proposal system comes back.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1
COMPANION="$(dirname "$BIN")/clientdb-companion"

# module_record CODE NAME DIR PROGRAM METHOD: one 96-byte module record.
module_record() {
  printf '   '
  printf "\\x$(printf %02x "$1")\\x00"
  printf '    %-32.32s%-32.32s%-8.8s%-8.8s' "Module Disk" "$2" "$3" "$4"
  printf "\\x$(printf %02x "$5")"
  printf '    \000\000'
}

e2e_sample_home 5
{
  module_record 0 "Proposal System" "" COMPANIO 0
  module_record 1 "Hello" "" HELLO 1
  module_record 2 "Sales" SALES PROP 1
  module_record 3 "Outside" "" ../EVIL 1
} >"$E2E_HOME/modules.raw"
e2e_expect "hand-made MODULES.FIL size" "$(stat -c %s "$E2E_HOME/modules.raw")" 384
"$E2E_TOOL" scramble "$E2E_HOME/modules.raw" "$E2E_HOME/MODULES.FIL" >/dev/null || fail "scramble"
cat >"$E2E_HOME/HELLO.BAT" <<'EOF'
{ pwd; stty -a | grep -o -- '-\?echo ' | head -n 1; } >hello.txt
echo "HELLO MODULE RAN"
read -r line
EOF
mkdir "$E2E_HOME/SALES"
cat >"$E2E_HOME/SALES/prop.exe" <<'EOF'
#!/bin/sh
pwd >prop.txt
echo "PROP MODULE RAN"
read -r line
EOF
chmod +x "$E2E_HOME/SALES/prop.exe"
printf 'touch "%s/evil.txt"\n' "$E2E_HOME" >"$(dirname "$E2E_HOME")/EVIL.BAT"
trap 'rm -f "$(dirname "$E2E_HOME")/EVIL.BAT"; e2e_cleanup' EXIT

tmux -L "$E2E_SOCKET" -f /dev/null new-session -d -s "$E2E_SESSION" -x 80 -y 25 \
  "echo LEFT-ON-THE-TERMINAL; env TERM=xterm-256color CLIENTDB_CLOCK='2026-12-22 09:00' '$COMPANION' --home '$E2E_HOME' 2>>'$E2E_LOG'; echo EXITED:\$?; sleep 600"
tmux -L "$E2E_SOCKET" set-option -t "$E2E_SESSION" status off >/dev/null
e2e_wait_for 'PROPOSAL SYSTEM' 10 || fail "the companion did not start"
e2e_keys Enter
e2e_wait_for 'Adams, Sarah' 10 || fail "the companion did not start the Client Database"
e2e_keys Space
sleep 0.5
e2e_keys F4
e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "no batch menu"
e2e_keys Down Down Enter
e2e_wait_for 'MODULE SELECTION MENU' 5 || fail "no module menu"
e2e_keys Space Down Space Down Space Enter

e2e_wait_for 'HELLO MODULE RAN' 10 || fail "the .BAT module did not run"
e2e_expect "the first line of the screen" "$(e2e_row 1)" "HELLO MODULE RAN"
e2e_screen | grep -q LEFT-ON-THE-TERMINAL && fail "the module starts on a screen left as it was"
e2e_expect "EXEC.BAT of the .BAT module" "$(od -An -c "$E2E_HOME/EXEC.BAT" | tr -s ' \n' ' ')" \
  " E C H O O F F \r \n C O M M A N D . C O M / C H E L L O \r \n C O M P A N I O \r \n "
e2e_expect "where the .BAT module ran and its echo" "$(paste -sd '|' "$E2E_HOME/hello.txt")" \
  "$E2E_HOME|echo "
e2e_keys Enter

e2e_wait_for 'PROP MODULE RAN' 10 || fail "the lower-case module in SALES did not run"
e2e_expect "the first line of the screen" "$(e2e_row 1)" "PROP MODULE RAN"
e2e_expect "EXEC.BAT of the SALES module" "$(tr -d '\r' <"$E2E_HOME/EXEC.BAT" | paste -sd '|')" \
  "ECHO OFF|CD .\\SALES|PROP|CD ..|COMPANIO"
e2e_expect "where the SALES module ran" "$(cat "$E2E_HOME/SALES/prop.txt")" "$E2E_HOME/SALES"
e2e_keys Enter

e2e_wait_for 'The selected module cannot be found.' 10 || fail "a name out of the home was not refused"
[ -e "$E2E_HOME/evil.txt" ] && fail "a program outside the home ran"
e2e_keys Enter
e2e_wait_for 'PROPOSAL SYSTEM' 10 || fail "the companion did not come back"
e2e_keys PageUp
e2e_wait_for 'EXITED:0' 5 || fail "the companion did not end"
e2e_check_data

# A state file whose home is gone is refused: no fresh installation takes
# its place.
[ -f "$E2E_HOME/FAMILY.STA" ] || fail "no state file was written"
cp "$E2E_HOME/FAMILY.STA" "$E2E_HOME.sta"
mv "$E2E_HOME" "$E2E_HOME.moved"
out="$("$BIN" --companion "$E2E_HOME.sta" 2>&1 </dev/null)"
status=$?
mv "$E2E_HOME.moved" "$E2E_HOME"
rm -f "$E2E_HOME.sta"
echo "$out" | grep -q 'the home directory it names .* is not an existing directory' ||
  fail "no clear error for a home that is gone: $out"
e2e_expect "exit status for a home that is gone" "$status" 1
echo PASS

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

# ---------------------------------------------------------------- workflows
# The installation tool and the shipped installation sit beside the binary
# in the build tree (bin/ and share/clientdb/).
E2E_TOOL="$(dirname "$BIN")/clientdb-install"
E2E_SHARE="$(cd "$(dirname "$BIN")/.." && pwd)/share/clientdb"

# e2e_type TEXT: types TEXT literally (no key names).
e2e_type() { e2e_keys -l -- "$1"; }

# e2e_escape: [Esc] alone; a key that follows [Esc] quickly would make an
# Alt or function key of it, so the next key waits.
e2e_escape() { e2e_keys Escape; sleep 0.25; }

# e2e_row N: row N (1-25) of the screen, trailing blanks removed.
e2e_row() { e2e_screen | sed -n "${1}p" | sed 's/ *$//'; }

# e2e_wait_gone PATTERN [seconds]: waits until the screen no longer matches.
e2e_wait_gone() {
  local pattern="$1" limit="${2:-10}" i
  for ((i = 0; i < limit * 10; i++)); do
    if ! e2e_screen | grep -q -- "$pattern"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# e2e_wait_row N PATTERN [seconds]: waits until row N matches the pattern.
e2e_wait_row() {
  local row="$1" pattern="$2" limit="${3:-10}" i
  for ((i = 0; i < limit * 10; i++)); do
    if e2e_row "$row" | grep -q -- "$pattern"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# e2e_past_logo: waits for the logo and answers it with [Enter].
e2e_past_logo() {
  e2e_wait_for '[▀▄█]' 10 || fail "no logo"
  e2e_keys Enter
}

# e2e_print_birthday_letters: from the client list, marks the first three
# clients and prints the birthday letter to them on LPT1 (the printer the
# home's clientdb.conf names), back to the batch menu.
e2e_print_birthday_letters() {
  e2e_wait_for 'Clients Available:' 10 || fail "no client list"
  e2e_keys Space Down Space Down Space
  sleep 0.3
  e2e_keys F4
  e2e_wait_for 'BATCH FUNCTIONS MENU' 5 || fail "[F4] did not open the batch menu"
  e2e_keys Down Down Down Enter
  e2e_wait_for 'PRINT MODE SELECTION' 5 || fail "no print mode selection"
  e2e_keys Enter
  e2e_wait_for 'SORT PRIORITY SELECTION' 5 || fail "no sort priorities"
  e2e_keys Space Enter
  e2e_wait_for 'OUTPUT PORT SELECTION' 5 || fail "no port selection"
  e2e_keys Enter
  e2e_wait_for 'page length' 5 || fail "no page length question for the printer"
  e2e_keys Enter
  e2e_wait_for 'Quickletter Category List' 5 || fail "no Quickletter categories"
  e2e_keys Enter
  e2e_wait_for 'Birthday greeting' 5 || fail "no ready letters"
  e2e_keys Enter
  e2e_wait_for 'BATCH FUNCTIONS MENU' 15 || fail "the print did not come back to the menu"
}

# e2e_install_home: fills the home with the shipped installation, as the
# first start would.
e2e_install_home() {
  cp -r "$E2E_SHARE/." "$E2E_HOME/" || fail "cannot copy the installation from $E2E_SHARE"
}

# e2e_sample_home N: the shipped installation with N invented clients (the
# same N always gives the same clients).
e2e_sample_home() {
  e2e_install_home
  "$E2E_TOOL" sample-data "$E2E_HOME" "$1" >/dev/null || fail "sample-data $1 failed"
}

# e2e_check_data: the data file checker finds no problem in the home.
e2e_check_data() {
  local out
  out="$("$E2E_TOOL" check-data "$E2E_HOME" 2>&1)" || fail "check-data found problems:
$out"
}

# Readers of the stored files. Offsets count from 0.
# e2e_hex FILE OFFSET LENGTH: the bytes as lower-case hex pairs, blank-separated.
e2e_hex() {
  od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -s ' \n' '  ' | sed 's/^ //; s/ $//'
}
# e2e_text FILE OFFSET LENGTH: the bytes as text, cut at the first NUL.
e2e_text() { dd if="$1" bs=1 skip="$2" count="$3" status=none | tr '\0' '\n' | head -n 1; }
# e2e_word FILE OFFSET: a 2-byte little-endian unsigned number.
e2e_word() {
  local b
  read -r -a b <<<"$(e2e_hex "$1" "$2" 2)"
  echo $((16#${b[1]} * 256 + 16#${b[0]}))
}

# Key files (36-byte records; record 1 is the header, entry i is record i + 1).
e2e_key_count() { e2e_word "$1" 0; }          # entryCount
e2e_key_free() { e2e_word "$1" 2; }           # freeCount
e2e_record_length() { e2e_word "$1" 10; }     # recordLength of the .DTA
e2e_key_text() { e2e_text "$1" $((36 * $2)) 26; }
e2e_key_record() { e2e_word "$1" $((36 * $2 + 26)); }
e2e_key_flag() { e2e_word "$1" $((36 * $2 + 28)); }
e2e_key_date() { e2e_hex "$1" $((36 * $2 + 30)) 3; }   # month day year
# e2e_key_client FILE I: the client number of entry I of a screen-system file.
e2e_key_client() { e2e_word "$1" $((36 * $2)); }
# e2e_key_name FILE I: the record name (key bytes 3-26) of such an entry.
e2e_key_name() { e2e_text "$1" $((36 * $2 + 2)) 24; }
# e2e_find_key FILE TEXT: the entry whose key text, blanks trimmed, is TEXT.
e2e_find_key() {
  local i n
  n="$(e2e_key_count "$1")"
  for ((i = 1; i <= n; i++)); do
    [ "$(e2e_key_text "$1" "$i" | sed 's/ *$//')" = "$2" ] && { echo "$i"; return 0; }
  done
  return 1
}

# e2e_find_record FILE CLIENT NAME: the entry of a screen-system file that
# belongs to client number CLIENT and is named NAME (blanks trimmed).
e2e_find_record() {
  local i n
  n="$(e2e_key_count "$1")"
  for ((i = 1; i <= n; i++)); do
    [ "$(e2e_key_client "$1" "$i")" = "$2" ] || continue
    [ "$(e2e_key_name "$1" "$i" | sed 's/ *$//')" = "$3" ] && { echo "$i"; return 0; }
  done
  return 1
}

# Stored sizes of the fields of the shipped screens, in field order: the
# MASTER record is screens 4 and 5 of CLIENT and a 2-byte notes link, the
# POLICY record its one screen.
E2E_SIZES_CLIENT_4=(30 15 1 3 4 4 4 4 20 4 30 15 1 3 4 4 4 4 20 4 30 20 2 10 4 4 4 1 1 3 4 4 1 9 30 3 4 4 1 9 30)
E2E_SIZES_CLIENT_5=(30 30 20 2 10 4 4 4 5 20 30 3 4 15 30 3 4 15 30 3 4 15 30 3 4 15 30 3 1 40 14 4 20 1 30)
E2E_SIZES_POLICY_1=(24 4 30 30 3 1 1 3 1 4 1 4 4 4 4 30 30 15 3 1 30 15 3 1 15)

# e2e_field_at SYSTEM SCREEN FIELD: "OFFSET SIZE" of the field within its record.
e2e_field_at() {
  local system="$1" screen="$2" field="$3" offset=0 s i first
  first=1
  [ "$system" = CLIENT ] && first=4
  for ((s = first; s <= screen; s++)); do
    local -n sizes="E2E_SIZES_${system}_$s"
    local last=${#sizes[@]}
    [ "$s" = "$screen" ] && last=$((field - 1))
    for ((i = 0; i < last; i++)); do offset=$((offset + sizes[i])); done
    [ "$s" = "$screen" ] && { echo "$offset ${sizes[field - 1]}"; return; }
  done
}

# e2e_field_hex / e2e_field_text DTA RECLEN RECNO SYSTEM SCREEN FIELD: one
# stored field of record RECNO.
e2e_field_hex() {
  local at
  read -r -a at <<<"$(e2e_field_at "$4" "$5" "$6")"
  e2e_hex "$1" $(($2 * ($3 - 1) + at[0])) "${at[1]}"
}
e2e_field_text() {
  local at
  read -r -a at <<<"$(e2e_field_at "$4" "$5" "$6")"
  e2e_text "$1" $(($2 * ($3 - 1) + at[0])) "${at[1]}"
}

# e2e_expect WHAT ACTUAL EXPECTED: fails unless equal.
e2e_expect() { [ "$2" = "$3" ] || fail "$1: got '$2', expected '$3'"; }

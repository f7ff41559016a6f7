#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the
# shipped installation of a normal build and a few invented sample clients.
# Multi-file seeds use the container of fuzz/fuzz_support.h: each part a 4-byte
# little-endian length and its bytes, FFFFFFFFh for an absent file.
# The seeds no shipped file gives (a state file, MODULES.FIL, ASCII.DB) come
# from build-fuzz/bin/fuzz_seed_writer (make fuzz), through the program's own
# encoders.
# Usage: tools/fuzz_seeds.sh [BUILD_DIR [FUZZ_BUILD_DIR]]   (after building both)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
share=$build/share/clientdb
install=$build/bin/clientdb-install
writer=${2:-build-fuzz}/bin/fuzz_seed_writer
if [ ! -f "$share/CLIENT.SCN" ] || [ ! -x "$install" ]; then
  echo "fuzz_seeds: build $build first (cmake --build $build)" >&2
  exit 1
fi
if [ ! -x "$writer" ]; then
  echo "fuzz_seeds: build $writer first (make fuzz)" >&2
  exit 1
fi
out=fuzz/corpus
work=$(mktemp -d -t clientdb-seeds.XXXXXX)
trap 'rm -rf "$work"' EXIT

# One part on standard output: file:PATH, text:PRINTF-STRING, or none.
part() {
  local spec=$1 tmp=$work/part
  case $spec in
    none) printf '\377\377\377\377'; return ;;
    file:*) if [ ! -f "${spec#file:}" ]; then printf '\377\377\377\377'; return; fi
            cp "${spec#file:}" "$tmp" ;;
    text:*) printf "${spec#text:}" >"$tmp" ;;
  esac
  local n
  n=$(stat -c %s "$tmp")
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((n & 255)) $((n >> 8 & 255)) $((n >> 16 & 255)) \
    $((n >> 24 & 255)))"
  cat "$tmp"
}

# seed TARGET NAME PART...: a container seed.
seed() {
  local target=$1 name=$2
  shift 2
  mkdir -p "$out/$target"
  for spec in "$@"; do part "$spec"; done >"$out/$target/$name"
}

# A choice byte as a part.
choice() { printf 'text:\\%03o' "$1"; }

# Single-file targets: the file itself, behind a selector byte where the target has one.
mkdir -p "$out/text_settings" "$out/packed_image" "$out/message_file"
{ printf '\000'; cat "$share/CONTROL.FIL"; } >"$out/text_settings/control"
printf '\001A: = /media/usb\nD: = /srv/agency fixed\nLPT1: = |lp\ndisplay = mono\n' \
  >"$out/text_settings/conf"
{ printf '\002'; cat "$share/CLIENT.LOC"; } >"$out/text_settings/map"
head -c 3000 "$share/CLOGO.BIN" >"$out/packed_image/clogo"
cp "$share/MLOGO.BIN" "$out/packed_image/mlogo"
cp "$share/CLIENT.MSG" "$out/message_file/shipped"
head -c 2000 "$share/CLIENT.MSG" >"$out/message_file/cut"

# Screen systems: CLIENT as the master (even choice), POLICY and AUTO as the
# first system of CLIENT.SUB (odd choice), with a small defaults file.
printf '\002\000' >"$work/defaults"
head -c 38 /dev/zero >>"$work/defaults"
printf 'Acme Life\000\000\000\000\000\000\000\000\000\000\000Main office\000\000\000\000\000\000\000\000\000' \
  >>"$work/defaults"
systems() {
  local base=$1
  for ext in SCN FLD TOG HLP SRC DFT SRT; do echo "file:$share/$base.$ext"; done
}
# shellcheck disable=SC2046
seed screen_system client_walk "$(choice 0)" $(systems CLIENT) "file:$work/defaults"
# shellcheck disable=SC2046
seed screen_system client_keys "$(choice 2)" $(systems CLIENT) "file:$work/defaults"
# shellcheck disable=SC2046
seed screen_system policy_walk "$(choice 1)" $(systems POLICY) "file:$work/defaults"
# shellcheck disable=SC2046
seed screen_system auto_typed "$(choice 5)" $(systems AUTO) none

# Start-up files over an empty storage drive, one seed per tour.
printf '\000\000' >"$work/db0"
printf '\001\000' >"$work/db1"
for tour in 0 1 2 3 4 5; do
  db=$work/db$((tour == 3 ? 1 : 0))
  seed startup_files "tour$tour" "$(choice "$tour")" "file:$share/CONTROL.FIL" "file:$db" \
    "file:$share/CLIENT.SUB" "file:$share/MODEM.DAT" "file:$share/CLIENT.LOC"
done

# A storage drive with four sample clients (policies, cars, notes, agents), one seed per tour.
home=$work/home
cp -r "$share" "$home"
rm -f "$home"/*LOGO*
"$install" sample-data "$home" 4 >/dev/null
for tour in 0 1 2 3 4 5 6 7 8 9; do
  specs=("$(choice "$tour")")
  for file in MASTER.KEY MASTER.DTA NOTES.DTA AGENT.KEY AGENT.DTA POLICY.KEY POLICY.DTA AUTO.KEY \
      AUTO.DTA; do
    specs+=("file:$home/$file")
  done
  seed storage_drive "tour$tour" "${specs[@]}"
done

# Documents: every shipped document with EDIT.DIR and the field tables.
for document in "$share"/*.MRG; do
  name=$(basename "$document" .MRG)
  mode=0
  [ "$name" = RN0001AA ] || [ "$name" = POLICY ] && mode=1
  seed document_merge "$(echo "$name" | tr 'A-Z' 'a-z')" "$(choice $mode)" "file:$share/EDIT.DIR" \
    "file:$document" "file:$share/CLIENT.PC" "file:$share/POLICY.PCX"
done
# The family's files: a state file (the checksum put right by the target when
# the first byte is odd) and MODULES.FIL.
mkdir -p "$out/state_file" "$out/modules_file"
"$writer" state "$work/state"
{ printf '\000'; cat "$work/state"; } >"$out/state_file/as_written"
{ printf '\001'; cat "$work/state"; } >"$out/state_file/checksum_fixed"
"$writer" modules "$out/modules_file/three_modules"

# Transfer files: the sample clients as ASCII.DB and as CSV, each write-over mode.
"$writer" ascii "$home" "$work/ascii"
"$build/bin/clientdb" --home "$home" export --csv "$work/clients.csv" --all >/dev/null
for mode in 0 1 2 4; do
  seed transfer_import "mode$mode" "$(choice $mode)" "file:$work/ascii" "file:$work/clients.csv"
done
# vCards: the sample clients as exported (checked only), the phone-style
# cards of the tests (always), one exported card (never).
mkdir -p "$out/vcard_import" "$out/command_line"
"$build/bin/clientdb" --home "$home" export --vcard "$work/clients.vcf" --all >/dev/null
{ printf '\004'; cat "$work/clients.vcf"; } >"$out/vcard_import/exported_check"
{ printf '\000'; cat tests/shell/data/phone_contacts.vcf; } >"$out/vcard_import/phone"
{ printf '\002'; sed -n '1,/^END:VCARD/p' "$work/clients.vcf"; } >"$out/vcard_import/one_card_never"
# Command lines: the arguments separated by NUL bytes.
printf 'export\000--csv=x.csv\000--all\000--system\000POLICY' >"$out/command_line/export"
printf 'import\000--vcard\000-\000--write-over\000never\000--check' >"$out/command_line/import"
printf -- '--home\000/h\000restore\000--\000-x' >"$out/command_line/restore"
printf -- '--companion=s\000--home=/h' >"$out/command_line/companion"
du -sh "$out"

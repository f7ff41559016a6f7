#!/usr/bin/env bash
# A merge print of the birthday greeting for three sample clients on the
# primary printer, set in clientdb.conf to a PDF printer whose command gets
# the whole PDF (as pdf|lp hands it to CUPS): read back with pdftotext, a
# page per letter, and the shipped CONTROL.FIL's Epson codes, which the merge
# writes at the start of every letter, are formatting, not text.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1
if ! command -v pdftotext >/dev/null || ! command -v pdfinfo >/dev/null; then
  echo "SKIP: poppler-utils (pdftotext) is not installed"
  exit 0
fi

e2e_sample_home 3
pdf="$E2E_HOME/sent.pdf"
echo "LPT1: = pdf|cat > '$pdf'" >"$E2E_HOME/clientdb.conf"
e2e_start
e2e_past_logo
e2e_print_birthday_letters
[ -f "$pdf" ] || fail "the PDF printer's command got no job"
text="$(pdftotext -layout "$pdf" -)"
e2e_expect "pages" "$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')" 3
e2e_expect "letters" "$(grep -c 'Happy birthday!' <<<"$text")" 3
# Each page begins with the date: no byte of the printer codes is printed.
e2e_expect "first lines of the pages" \
  "$(awk 'BEGIN { RS = "\f" } NF { sub(/^[ \n]*/, ""); split($0, l, "\n"); print l[1] }' <<<"$text" |
    sed 's/ *$//' | sort -u)" "December 22, 2026"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 5 || fail "no client list after the batch menu"

#!/usr/bin/env bash
# The man page covers the command line: every command and every option that
# `clientdb --help` names has an entry (a tag of .TP) in doc/clientdb.1, the
# help fits 80 columns, and mandoc -Tlint finds nothing (skipped without
# mandoc).
BIN="$1"
MAN="$(dirname "$0")/../../doc/clientdb.1"
fail() { echo "FAIL: $*" >&2; exit 1; }

help="$("$BIN" --help)" || fail "clientdb --help failed"
long="$(awk 'length($0) > 80' <<<"$help")"
[ -z "$long" ] || fail "--help lines longer than 80 columns:
$long"

# The tags of the man page's entries, as plain text: the line after each .TP.
tags="$(awk 'prev == ".TP" { print } { prev = $1 }' "$MAN" |
  sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/^\.(B|I|BI|BR|IR|RB|IB) //; s/"//g')"
has_tag() { awk -v word="$1" '{ for (i = 1; i <= NF; i++) { sub(/,$/, "", $i); if ($i == word) found = 1 } }
  END { exit !found }' <<<"$tags"; }

commands="$(sed -nE 's/^ +clientdb ([a-z][a-z-]*).*/\1/p' <<<"$help" | sort -u)"
options="$(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u)"
[ -n "$commands" ] && [ -n "$options" ] || fail "no commands or options found in --help"
missing=""
for word in $commands $options; do
  has_tag "$word" || missing="$missing $word"
done
[ -z "$missing" ] || fail "no entry in doc/clientdb.1 for:$missing"

if command -v mandoc >/dev/null; then
  lint="$(mandoc -Tlint "$MAN" 2>&1)" || fail "mandoc -Tlint:
$lint"
else
  echo "mandoc is not installed: the lint check is skipped"
fi
echo PASS

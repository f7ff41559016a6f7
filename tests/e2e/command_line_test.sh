#!/usr/bin/env bash
# The real program's command line and its man page: a usage error is one
# line with exit status 2, --version names the license; every command and
# every option that `clientdb --help` names has an entry (a tag of .TP) in
# doc/clientdb.1, the help fits 80 columns, and mandoc -Tlint finds nothing
# (skipped without mandoc); clientdb-install and clientdb-companion have
# --version, a --help of 80 columns and exit status 2 for a wrong option.
BIN="$1"
MAN="$(dirname "$0")/../../doc/clientdb.1"
fail() { echo "FAIL: $*" >&2; exit 1; }

err="$("$BIN" export --csv 2>&1 >/dev/null)"
status=$?
[ $status = 2 ] || fail "a usage error gave exit status $status"
[ "$err" = "clientdb: export: --csv needs a file name; see clientdb --help" ] || fail "usage error: $err"
version="$("$BIN" --version)" || fail "clientdb --version failed"
grep -q '^clientdb [0-9]' <<<"$version" && grep -q '^License: ' <<<"$version" ||
  fail "--version: $version"

help="$("$BIN" --help)" || fail "clientdb --help failed"
long="$(awk 'length($0) > 80' <<<"$help")"
[ -z "$long" ] || fail "--help lines longer than 80 columns:
$long"

# The other programs of the family follow the same conventions.
for tool in clientdb-install clientdb-companion; do
  path="$(dirname "$BIN")/$tool"
  version="$("$path" --version)" || fail "$tool --version failed"
  grep -q "^$tool [0-9]" <<<"$version" && grep -q '^License: ' <<<"$version" ||
    fail "$tool --version: $version"
  help="$("$path" --help)" || fail "$tool --help failed"
  long="$(awk 'length($0) > 80' <<<"$help")"
  [ -z "$long" ] || fail "$tool --help lines longer than 80 columns:
$long"
  "$path" --no-such-option >/dev/null 2>&1
  status=$?
  [ $status = 2 ] || fail "$tool: an unknown option gave exit status $status"
done
help="$("$BIN" --help)"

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

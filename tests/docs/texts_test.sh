#!/usr/bin/env bash
# The texts a user reads outside the screens: every line of `clientdb --help`
# fits an 80-column terminal, and the man page passes mandoc's lint (its
# header date included).
BIN="$1" MAN="$2"
status=0
wide="$("$BIN" --help | awk 'length($0) > 80 { print NR ": " length($0) " columns: " $0 }')"
if [ -n "$wide" ]; then
  echo "FAIL: --help lines wider than 80 columns:"$'\n'"$wide"
  status=1
fi
if ! lint="$(mandoc -Tlint -W warning "$MAN" 2>&1)" || [ -n "$lint" ]; then
  echo "FAIL: mandoc -Tlint $MAN:"$'\n'"$lint"
  status=1
fi
[ "$status" -eq 0 ] && echo PASS
exit "$status"

#!/usr/bin/env bash
# A spreadsheet round trip with LibreOffice at the other end: the CSV and the
# xlsx export of 40 sample clients, re-saved as CSV by `soffice --headless
# --convert-to csv` (the CSV read as LibreOffice reads any CSV: every number
# a number, leading zeros gone; the workbook with its text, date and number
# cells), and the workbook re-saved as a workbook by LibreOffice, each
# imported into a home without clients, where every client
# comes back with the same stored fields: the export of the new home is the
# export of the old one. Skipped (77) without soffice; under CI=true that is
# a failure.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $* (CI=true: the LibreOffice test must run)" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}
command -v soffice >/dev/null || skip "soffice is missing (apt-get install -y libreoffice-calc-nogui)"
[ -x /usr/bin/python3 ] || skip "/usr/bin/python3 is missing"

WORK="$(mktemp -d -t clientdb-e2e-office.XXXXXX)"
trap 'e2e_cleanup; rm -rf "$WORK"' EXIT
e2e_sample_home 40
"$BIN" --home "$E2E_HOME" export --csv "$WORK/fromcsv.csv" --all >/dev/null || fail "export --csv"
"$BIN" --home "$E2E_HOME" export --xlsx "$WORK/fromxlsx.xlsx" --all >/dev/null ||
  fail "export --xlsx"

# Both files in one run of soffice, with a profile of its own (a first run
# makes it), saved as UTF-8 CSV with commas and double quotes.
soffice --headless "-env:UserInstallation=file://$WORK/profile" \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1' --outdir "$WORK/saved" \
  "$WORK/fromcsv.csv" "$WORK/fromxlsx.xlsx" >"$WORK/soffice.log" 2>&1 ||
  fail "soffice failed: $(cat "$WORK/soffice.log")"
for f in fromcsv fromxlsx; do
  [ -s "$WORK/saved/$f.csv" ] || fail "soffice wrote no $f.csv: $(cat "$WORK/soffice.log")"
done
# And the workbook saved again as a workbook (LibreOffice's own xlsx).
soffice --headless "-env:UserInstallation=file://$WORK/profile" --convert-to xlsx \
  --outdir "$WORK/resaved" "$WORK/fromxlsx.xlsx" >"$WORK/soffice.log" 2>&1 ||
  fail "soffice failed: $(cat "$WORK/soffice.log")"
[ -s "$WORK/resaved/fromxlsx.xlsx" ] || fail "soffice wrote no workbook: $(cat "$WORK/soffice.log")"
# LibreOffice did what spreadsheets do: a zero-filled field is a bare number.
grep -q '^"Sarah Adams","Sarah","Female",100491,34,' "$WORK/saved/fromcsv.csv" ||
  fail "LibreOffice's CSV is not what it was: $(sed -n 2p "$WORK/saved/fromcsv.csv")"

for f in fromcsv fromxlsx resaved; do
  home="$WORK/home-$f"
  mkdir "$home"
  cp -r "$E2E_SHARE/." "$home"
  file="$WORK/saved/$f.csv"
  kind=--csv
  [ "$f" = resaved ] && file="$WORK/resaved/fromxlsx.xlsx" kind=--xlsx
  out="$("$BIN" --home "$home" import $kind "$file" 2>&1)" || fail "import of $f: $out"
  [ "$out" = "40 clients imported from $file" ] || fail "import of $f: $out"
  "$BIN" --home "$home" export --csv "$WORK/back-$f.csv" --all >/dev/null || fail "export of $f"
done
# The workbook keeps every field. The CSV keeps every field but text that a
# spreadsheet takes for a number (the sample's office extension 000 becomes
# 0): that text has no width to pad back to.
for f in fromxlsx resaved; do
  cmp -s "$WORK/fromcsv.csv" "$WORK/back-$f.csv" ||
    fail "the $f round trip changed: $(diff "$WORK/fromcsv.csv" "$WORK/back-$f.csv" | head -5)"
done
/usr/bin/python3 - "$WORK/fromcsv.csv" "$WORK/back-fromcsv.csv" <<'PY' || fail "the CSV round trip changed"
import csv, sys
before = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), strict=True))
after = list(csv.reader(open(sys.argv[2], newline='', encoding='utf-8'), strict=True))
assert len(before) == len(after) == 41, (len(before), len(after))
header = before[0]
changed = []
for b, a in zip(before, after):
    for name, x, y in zip(header, b, a):
        if x != y and not (name == 'Office Extension' and x.isdigit() and y == str(int(x))):
            changed.append((b[0], name, x, y))
if changed:
    print('changed:', changed[:10], file=sys.stderr)
    sys.exit(1)
PY
for f in fromcsv fromxlsx resaved; do
  out="$("$E2E_TOOL" check-data "$WORK/home-$f" 2>&1)" || fail "check-data after $f: $out"
done
echo PASS

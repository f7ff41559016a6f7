#!/usr/bin/env bash
# Spreadsheets at the other end: an .xlsx export read by openpyxl (the cell
# types), imported back (the same clients); a CSV made the way LibreOffice
# saves one (a byte order mark, LF ends, every text quoted, numbers where
# the export had zero-filled text) imported whole; and, where LibreOffice is
# installed, the real round trips through it (CSV and xlsx opened in Calc and
# saved as CSV).
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1
PY=/usr/bin/python3

SRC="$(mktemp -d -t clientdb-e2e-sheet.XXXXXX)"
DST="$(mktemp -d -t clientdb-e2e-sheet2.XXXXXX)"
trap 'rm -rf "$SRC" "$DST"' EXIT
cp -r "$E2E_SHARE/." "$SRC/" || fail "cannot copy the installation"
"$E2E_TOOL" sample-data "$SRC" 60 >/dev/null || fail "sample-data failed"
fresh_home() { rm -rf "$DST"; mkdir -p "$DST"; cp -r "$E2E_SHARE/." "$DST/"; }
# The same clients in two CSV exports, but for a column whose leading zeros
# cannot be known again once a spreadsheet took them (an extension 012 or 12).
same_except_extension() {
  "$PY" - "$1" "$2" <<'EOF'
import csv, sys
a, b = (list(csv.reader(open(f, encoding="utf-8", newline=""))) for f in sys.argv[1:3])
keep = [i for i, name in enumerate(a[0]) if name != "Office Extension"]
sys.exit(0 if [[r[i] for i in keep] for r in a] == [[r[i] for i in keep] for r in b] else 1)
EOF
}

out="$("$BIN" --home "$SRC" export --csv "$SRC/c.csv" --all 2>&1)" || fail "export --csv: $out"
out="$("$BIN" --home "$SRC" export --xlsx "$SRC/c.xlsx" --all 2>&1)" || fail "export --xlsx: $out"
[ "$out" = "60 clients exported to $SRC/c.xlsx" ] || fail "xlsx export summary: $out"

if "$PY" -c 'import openpyxl' 2>/dev/null; then
  "$PY" - "$SRC/c.xlsx" <<'EOF' || fail "openpyxl found wrong cell types"
import datetime, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
assert ws.freeze_panes == "A2", ws.freeze_panes
header = [c.value for c in ws[1]]
col = {name: i for i, name in enumerate(header)}
rows = list(ws.iter_rows(min_row=2))
assert len(rows) == 60, len(rows)
births = ages = 0
for r in rows:
    for name in ("Home Area Code", "Home Phone Number", "Home ZIP", "SSN Part 1"):
        c = r[col[name]]
        assert c.value is None or (c.data_type == "s" and c.number_format == "@"), (name, c.value)
    b = r[col["Birth Date"]]
    if b.value is not None:
        assert isinstance(b.value, datetime.datetime) and b.value.year <= datetime.date.today().year
        births += 1
    a = r[col["Age"]]
    assert isinstance(a.value, int), a.value
    ages += 1
    i = r[col["Income"]]
    assert i.value is None or (isinstance(i.value, (int, float)) and i.number_format == "0")
assert births > 0 and ages == 60
assert ws.column_dimensions["A"].width > 20
EOF
else
  echo "SKIP openpyxl checks: python3-openpyxl is not installed"
fi

fresh_home
out="$("$BIN" --home "$DST" import --xlsx "$SRC/c.xlsx" 2>&1)" || fail "import --xlsx: $out"
[ "$out" = "60 clients imported from $SRC/c.xlsx" ] || fail "xlsx import summary: $out"
"$BIN" --home "$DST" export --csv "$DST/back.csv" --all >/dev/null || fail "export after xlsx"
cmp -s "$SRC/c.csv" "$DST/back.csv" || fail "the xlsx round trip changed the clients"

# A CSV as LibreOffice writes it back: zero-filled text became numbers.
"$PY" - "$SRC/c.csv" "$SRC/lo.csv" <<'EOF' || fail "cannot make the LibreOffice-style file"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
def cell(n, v):
    if n > 0 and v.isdigit():
        return str(int(v))  # a number: its leading zeros are gone
    return '"' + v.replace('"', '""') + '"'
with open(sys.argv[2], "w", encoding="utf-8-sig", newline="") as out:
    for n, row in enumerate(rows):
        out.write(",".join(cell(n, v) for v in row) + "\n")
EOF
[ "$(head -c 3 "$SRC/lo.csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "no byte order mark"
fresh_home
out="$("$BIN" --home "$DST" import --csv "$SRC/lo.csv" 2>&1)" || fail "import of the LibreOffice-style file: $out"
[ "$out" = "60 clients imported from $SRC/lo.csv" ] || fail "summary: $out"
"$BIN" --home "$DST" export --csv "$DST/back.csv" --all >/dev/null || fail "export after CSV"
same_except_extension "$SRC/c.csv" "$DST/back.csv" || fail "the LibreOffice-style CSV changed the clients"

if command -v libreoffice >/dev/null 2>&1; then
  LO="$SRC/lo"
  mkdir -p "$LO/csv" "$LO/xlsx"
  lo() { HOME="$LO" timeout 120 libreoffice --headless "$@" >/dev/null 2>&1; }
  lo --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 --outdir "$LO/csv" "$SRC/c.csv" ||
    fail "LibreOffice could not convert the CSV"
  lo --convert-to csv:"Text - txt - csv (StarCalc)":44,34,76 --outdir "$LO/xlsx" "$SRC/c.xlsx" ||
    fail "LibreOffice could not convert the xlsx"
  # Calc's own workbook of the CSV: shared strings, numbers where the CSV had
  # zero-filled text, date cells where it recognised dates.
  lo --convert-to xlsx --outdir "$LO" "$SRC/c.csv" || fail "LibreOffice could not save a workbook"
  fresh_home
  out="$("$BIN" --home "$DST" import --xlsx "$LO/c.xlsx" 2>&1)" || fail "import of Calc's xlsx: $out"
  [ "$out" = "60 clients imported from $LO/c.xlsx" ] || fail "Calc's xlsx: $out"
  "$BIN" --home "$DST" export --csv "$DST/back.csv" --all >/dev/null || fail "export after Calc's xlsx"
  same_except_extension "$SRC/c.csv" "$DST/back.csv" || fail "Calc's xlsx changed the clients"
  for f in "$LO/csv/c.csv" "$LO/xlsx/c.csv"; do
    fresh_home
    out="$("$BIN" --home "$DST" import --csv "$f" 2>&1)" || fail "import of $f: $out"
    [ "$out" = "60 clients imported from $f" ] || fail "LibreOffice round trip $f: $out"
    "$BIN" --home "$DST" export --csv "$DST/back.csv" --all >/dev/null || fail "export after $f"
    same_except_extension "$SRC/c.csv" "$DST/back.csv" ||
      fail "the LibreOffice round trip $f changed the clients"
  done
else
  echo "SKIP LibreOffice round trips: libreoffice is not installed"
fi
echo PASS

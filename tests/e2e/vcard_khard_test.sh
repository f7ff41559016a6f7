#!/usr/bin/env bash
# vCards with khard at the other end: the exported cards, one .vcf a card in a
# vdir, are all listed by `khard list` with their UIDs (none refused); a card
# that khard writes (`khard new`), the phone-style cards of the fixture and
# cards written by abook and python3-vobject are imported back (those without
# sex, birthday or state saved without them and named), and the client files
# stay sound.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1
if ! command -v khard >/dev/null; then
  echo "SKIP: khard is not installed (apt-get install -y khard)"
  exit 0
fi

WORK="$(mktemp -d -t clientdb-e2e-khard.XXXXXX)"
trap 'e2e_cleanup; rm -rf "$WORK"' EXIT
e2e_sample_home 5
export CLIENTDB_CLOCK='2026-12-22 09:00'
mkdir -p "$WORK/vdir"
cat >"$WORK/khard.conf" <<CONF
[addressbooks]
[[clients]]
path = $WORK/vdir/
[general]
default_action = list
[vcard]
preferred_version = 4.0
private_objects = Gender,
CONF
kh() { HOME="$WORK" khard -c "$WORK/khard.conf" "$@"; }

out="$("$BIN" --home "$E2E_HOME" export --vcard "$WORK/all.vcf" --all 2>&1)" || fail "export: $out"
# One card a file, as a vdir holds them.
awk -v dir="$WORK/vdir" 'BEGIN { RS = "END:VCARD\r\n" }
  NF { n++; f = sprintf("%s/card%d.vcf", dir, n); printf "%sEND:VCARD\r\n", $0 > f; close(f) }' \
  "$WORK/all.vcf"
[ "$(ls "$WORK/vdir" | wc -l)" = 5 ] || fail "not 5 card files"

list="$(kh list 2>"$WORK/khard.err")" || fail "khard list failed: $(cat "$WORK/khard.err")"
[ ! -s "$WORK/khard.err" ] || fail "khard complained: $(cat "$WORK/khard.err")"
[ "$(grep -c 'urn:uuid:' <<<"$list")" = 5 ] || fail "khard lists not 5 cards with UIDs:
$list"
for uid in $(grep -o '^UID:.*' "$WORK/all.vcf" | tr -d '\r' | cut -d: -f2-); do
  grep -q "$uid" <<<"$list" || fail "khard does not list $uid"
done
# The same client keeps its UID in the next export.
"$BIN" --home "$E2E_HOME" export --vcard "$WORK/again.vcf" --all >/dev/null 2>&1 || fail "export again"
cmp -s <(grep '^UID:' "$WORK/all.vcf") <(grep '^UID:' "$WORK/again.vcf") || fail "the UIDs changed"

# A card khard writes, imported back.
cat >"$WORK/new.yaml" <<'YAML'
Formatted name : Ann Lee
First name : Ann
Last name : Lee
Birthday : 1985-11-23
Phone :
    home : (530) 555-0142
Email :
    home : ann@example.com
Address :
    home :
        Street : 12 Oak St
        Code : 95616
        City : Davis
        Region : California
Private :
    Gender : Female
YAML
kh new -a clients -i "$WORK/new.yaml" >/dev/null 2>&1 || fail "khard new failed"
card="$(grep -l 'FN:Ann Lee' "$WORK"/vdir/*.vcf)" || fail "khard wrote no card for Ann Lee"
out="$("$BIN" --home "$E2E_HOME" import --vcard "$card" 2>&1)" || fail "import of khard's card: $out"
[ "$out" = "1 client imported from $card" ] || fail "import summary: $out"
out="$("$BIN" --home "$E2E_HOME" export --vcard - 2>/dev/null)" || fail "export to the standard output"
grep -q $'^ADR;TYPE=home:;;12 Oak St;Davis;CA;95616;\r$' <<<"$out" || fail "Ann Lee's address: $out"
grep -q $'^TEL;TYPE=home,voice;VALUE=text:(530) 555-0142\r$' <<<"$out" || fail "Ann Lee's phone: $out"

# Phone-style cards (2.1 with quoted-printable, 3.0 of a phone): all three
# in, the one without sex, age and state saved without them and named.
fixture="$(dirname "$0")/../shell/data/phone_contacts.vcf"
out="$("$BIN" --home "$E2E_HOME" import --vcard "$fixture" 2>"$WORK/import.err")" ||
  fail "phone import: $out $(cat "$WORK/import.err")"
# (Ann Lee's card of the phone replaces the one from khard.)
[ "$out" = "3 clients imported from $fixture; 1 client lacks Sex, Age and Home State: it is marked (complete it on the record screen)" ] ||
  fail "phone import: $out"
grep -q ':27: Bob Stone: saved without Sex, Age and Home State' "$WORK/import.err" ||
  fail "Bob Stone not named: $(cat "$WORK/import.err")"
"$BIN" --home "$E2E_HOME" export --vcard - --all 2>/dev/null | grep -q 'FN:Jürgen Müller' ||
  fail "the quoted-printable name did not come through"

# Cards that abook writes (no VERSION, bare 2.1 types) and python3-vobject
# writes (3.0), neither with a sex or a birthday.
if command -v abook >/dev/null; then
  cat >"$WORK/contacts.abook" <<'ABOOK'
[format]
program=abook
version=0.6.1

[0]
name=Carl Vega
email=carl@example.com
address=7 Pine Rd
city=Reno
state=NV
zip=89501
phone=(775) 555-0188
mobile=(775) 555-0199

[1]
name=Dora Fox
email=dora@example.com
mobile=+1 775 555 0111
ABOOK
  abook --convert --informat abook --infile "$WORK/contacts.abook" --outformat vcard \
    --outfile "$WORK/abook.vcf" || fail "abook --convert failed"
  out="$("$BIN" --home "$E2E_HOME" import --vcard "$WORK/abook.vcf" 2>"$WORK/abook.err")" ||
    fail "abook's cards: $out $(cat "$WORK/abook.err")"
  [ "$out" = "2 clients imported from $WORK/abook.vcf; 2 clients lack Sex, Age or Home State: they are marked (complete them on the record screen)" ] ||
    fail "abook's cards: $out"
  grep -q ': Carl Vega: saved without Sex and Age (the card has no GENDER of M or F, no BDAY)' \
    "$WORK/abook.err" || fail "Carl Vega: $(cat "$WORK/abook.err")"
else
  echo "abook is not installed: its cards are not tried (apt-get install -y abook)"
fi
if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import vobject' 2>/dev/null; then
  /usr/bin/python3 - "$WORK/vobject.vcf" <<'PY' || fail "vobject failed"
import sys, vobject
card = vobject.vCard()
card.add('n').value = vobject.vcard.Name(family='Gray', given='Eve')
card.add('fn').value = 'Eve Gray'
tel = card.add('tel'); tel.value = '(916) 555-0142'; tel.type_param = 'CELL'
adr = card.add('adr'); adr.value = vobject.vcard.Address(street='3 Elm St', city='Davis', region='CA', code='95616'); adr.type_param = 'HOME'
card.add('bday').value = '1990-04-02'
open(sys.argv[1], 'w').write(card.serialize())
PY
  out="$("$BIN" --home "$E2E_HOME" import --vcard "$WORK/vobject.vcf" 2>"$WORK/vobject.err")" ||
    fail "vobject's card: $out $(cat "$WORK/vobject.err")"
  grep -q ': Eve Gray: saved without Sex (the card has no GENDER of M or F)' "$WORK/vobject.err" ||
    fail "Eve Gray: $out $(cat "$WORK/vobject.err")"
  csv="$("$BIN" --home "$E2E_HOME" export --csv - --all 2>/dev/null)"
  grep -q '^Eve Gray,Eve,,040290,36,.*,3 Elm St,Davis,CA,95616,' <<<"$csv" ||
    fail "Eve Gray as stored: $(grep '^Eve' <<<"$csv")"
fi
e2e_check_data
echo PASS

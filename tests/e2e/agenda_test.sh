#!/usr/bin/env bash
# The agenda on a fixed clock over sample clients: [F6] with "Today" shows
# the lines `clientdb agenda` prints for the day, [Enter] opens the first
# client's record and [PgUp] comes back; `export --ical` writes a calendar
# that python3-icalendar reads and khal imports, with the events on their days.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

clock="2026-12-28 09:00"
e2e_sample_home 60
agenda="$(CLIENTDB_CLOCK="$clock" "$BIN" --home "$E2E_HOME" agenda --days 1)" || fail "agenda failed"
[ -n "$agenda" ] || fail "sample data changed: nothing is due on $clock"

e2e_start "CLIENTDB_CLOCK='$clock'"
e2e_past_logo
e2e_wait_for 'Clients Available:' 10 || fail "no client list"
e2e_row 25 | grep -q '\[F6\]Agenda' || fail "the footer does not offer [F6]Agenda"
e2e_keys F6
e2e_wait_for 'Agenda Span:' 5 || fail "[F6] showed no span menu"
e2e_keys Enter
e2e_wait_row 3 'December 28, 2026' 5 || fail "Today did not show the agenda of December 28, 2026"
row=5
while IFS= read -r line && [ "$row" -le 23 ]; do
  expected="$(printf '%s' "$line" | cut -c1-79 | sed 's/ *$//')"
  e2e_expect "agenda row $row" "$(e2e_row "$row" | cut -c1-79 | sed 's/ *$//')" "$expected"
  row=$((row + 1))
done <<<"$agenda"

first_name="$(printf '%s\n' "$agenda" | head -n 1 | cut -c33-49 | sed 's/ *$//')"
e2e_keys Enter
e2e_wait_for "Name: $first_name" 5 || fail "[Enter] did not open $first_name's record"
e2e_keys PageUp
e2e_wait_row 2 'AGENDA' 5 || fail "[PgUp] on the record did not come back to the agenda"
e2e_keys PageUp
e2e_wait_for 'Agenda Span:' 5 || fail "[PgUp] did not go back to the span menu"
e2e_keys PageUp
e2e_wait_for 'Clients Available:' 5 || fail "[PgUp] did not go back to the client list"
# While the program runs the commands refuse its files, as the other commands do.
CLIENTDB_CLOCK="$clock" "$BIN" --home "$E2E_HOME" agenda >/dev/null 2>&1 &&
  fail "agenda read the client files while the program held them"
e2e_keys PageUp
e2e_wait_for 'leave the Client Database' 5 || fail "no leaving question"
e2e_keys Enter
e2e_wait_for 'EXITED:0' 5 || fail "the program did not end"

# The calendar file, read by a real iCalendar reader and a real calendar.
ics="$E2E_HOME/agenda.ics"
CLIENTDB_CLOCK="$clock" "$BIN" --home "$E2E_HOME" export --ical "$ics" >/dev/null ||
  fail "export --ical failed"
if ! /usr/bin/python3 -c 'import icalendar' 2>/dev/null || ! command -v khal >/dev/null; then
  echo "SKIP: python3-icalendar or khal missing (apt-get install -y python3-icalendar khal)"
  exit 0
fi
/usr/bin/python3 - "$ics" <<'PY' || fail "python3-icalendar does not read the calendar"
import sys, icalendar
raw = open(sys.argv[1], 'rb').read()
assert b'\n' not in raw.replace(b'\r\n', b''), 'a line not ended by CR LF'
assert all(len(line) <= 75 for line in raw.split(b'\r\n')), 'a line longer than 75 octets'
cal = icalendar.Calendar.from_ical(raw)
assert str(cal['VERSION']) == '2.0' and cal.get('PRODID')
events = list(cal.walk('VEVENT'))
uids = [str(e['UID']) for e in events]
assert events and len(uids) == len(set(uids)), 'UIDs are missing or repeated'
for e in events:
    assert e.get('SUMMARY') and e.get('DTSTART') and e.get('DTSTAMP')
    if not str(e['SUMMARY']).startswith('Follow-up'):
        assert e['RRULE']['FREQ'] == ['YEARLY'], e['SUMMARY']
PY

khal_home="$E2E_HOME/khal"
mkdir -p "$khal_home/calendar"
cat >"$khal_home/config" <<KHAL
[calendars]
[[agenda]]
path = $khal_home/calendar
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
[default]
default_calendar = agenda
KHAL
khal_run() { XDG_DATA_HOME="$khal_home" XDG_CONFIG_HOME="$khal_home" khal -c "$khal_home/config" "$@"; }
khal_run import --batch "$ics" >/dev/null 2>&1 || fail "khal did not import the calendar"
# Every renewal and birthday of the next days falls on its day in khal (the
# yearly events of the file), named as the agenda names it.
for day in 2026-12-28 2026-12-31 2027-01-02; do
  listed="$(khal_run list --format '{title}' "$day" 1d 2>/dev/null)"
  while IFS='|' read -r kind name; do
    [ -n "$kind" ] || continue
    grep -qF "$kind: $name" <<<"$listed" || fail "khal does not list the $kind of $name on $day"
  done < <(CLIENTDB_CLOCK="$clock" "$BIN" --home "$E2E_HOME" agenda --from "$day" --days 1 \
    --kind renewal,birthday --tsv | cut -f4,5 | tr '\t' '|')
done
# A second import of the same file keeps one copy of each event.
before="$(ls "$khal_home/calendar" | wc -l)"
khal_run import --batch "$ics" >/dev/null 2>&1 || fail "khal did not import the calendar again"
e2e_expect "events after a second import" "$(ls "$khal_home/calendar" | wc -l)" "$before"
echo "PASS"

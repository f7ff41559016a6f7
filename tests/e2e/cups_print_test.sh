#!/usr/bin/env bash
# Printing to a real CUPS queue: a cupsd of its own (a private socket and
# spool, the system's filters and backends) with a cups-pdf queue, and the
# birthday letters of three sample clients printed through
# `LPT1: = pdf|lp -h SOCKET -d QUEUE` from the real program. CUPS must type
# the job as a PDF (a raw job was the blank page of old); the PDF that
# cups-pdf writes after CUPS's filters is read back with pdftotext: a page
# per letter, the letters' text with its accents, no printer code; the box
# characters are read in the PDF that lp was given.
# Skipped (77) when cupsd, lp, cups-pdf or pdftotext is missing or cupsd
# cannot run (cups-pdf needs root); under CI=true that is a failure.
BIN="$1"
source "$(dirname "$0")/tmux_harness.sh" || exit 1

skip() {
  if [ "${CI:-}" = true ]; then
    echo "FAIL: $* (CI=true: the CUPS test must run)" >&2
    exit 1
  fi
  echo "SKIP: $*"
  exit 77
}
for tool in /usr/sbin/cupsd lp lpadmin lpstat pdftotext pdfinfo; do
  command -v "$tool" >/dev/null || skip "$tool is missing (apt-get install -y cups printer-driver-cups-pdf poppler-utils)"
done
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd
[ -e /usr/lib/cups/backend/cups-pdf ] && [ -f "$ppd" ] ||
  skip "cups-pdf is missing (apt-get install -y printer-driver-cups-pdf)"
[ "$(id -u)" = 0 ] || skip "cups-pdf writes its PDFs only under a cupsd run by root"

WORK="$(mktemp -d -t clientdb-e2e-cups.XXXXXX)"
chmod 755 "$WORK"
queue="CLIENTDB_TEST_$$"
title="clientdb-cups-test-$$"
socket="$WORK/cups.sock"
stop_cupsd() {
  if [ -f "$WORK/cupsd.pid" ]; then
    kill "$(cat "$WORK/cupsd.pid")" 2>/dev/null
    wait "$(cat "$WORK/cupsd.pid")" 2>/dev/null
  fi
}
trap 'e2e_cleanup; stop_cupsd; rm -rf "$WORK"' EXIT

mkdir -p "$WORK/etc" "$WORK/spool/tmp" "$WORK/cache" "$WORK/state" "$WORK/log"
chmod 755 "$WORK/spool"
cat >"$WORK/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel info
WebInterface No
Browsing Off
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$WORK/etc/cups-files.conf" <<CONF
ServerRoot $WORK/etc
RequestRoot $WORK/spool
TempDir $WORK/spool/tmp
CacheDir $WORK/cache
StateDir $WORK/state
ErrorLog $WORK/log/error_log
AccessLog $WORK/log/access_log
PageLog $WORK/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User lp
Group lp
SystemGroup root
CONF
# In the foreground (-f), so that its pid is ours to end.
/usr/sbin/cupsd -f -c "$WORK/etc/cupsd.conf" -s "$WORK/etc/cups-files.conf" \
  >"$WORK/log/cupsd.out" 2>&1 &
echo $! >"$WORK/cupsd.pid"
for ((i = 0; i < 50; i++)); do
  lpstat -h "$socket" -r 2>/dev/null | grep -q 'is running' && break
  sleep 0.1
done
lpstat -h "$socket" -r 2>/dev/null | grep -q 'is running' ||
  skip "cupsd does not start: $(cat "$WORK/log/cupsd.out" "$WORK/log/error_log" 2>/dev/null | tail -3)"
lpadmin -h "$socket" -p "$queue" -E -v cups-pdf:/ -P "$ppd" 2>"$WORK/lpadmin.err" ||
  fail "lpadmin: $(cat "$WORK/lpadmin.err")"

# Where cups-pdf puts a job's PDF: its Out setting for the job's user.
user="$(id -un)"
home="$(getent passwd "$user" | cut -d: -f6)"
home_word='${HOME}'
user_word='${USER}'
out_dir="$(sed -n 's/^Out[[:space:]]\+//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -1)"
[ -n "$out_dir" ] || out_dir="/var/spool/cups-pdf/$user_word"
out_dir="${out_dir//"$home_word"/$home}"
out_dir="${out_dir//"$user_word"/$user}"

# The letters: the shipped birthday greeting with a closing line of accents
# and box characters (code page 437, as documents are).
e2e_sample_home 3
printf '\r\n\332\304\304\277 Caf\202 M\201ller, Stra\341e \263 \315\315 \311\273\r\n' \
  >>"$E2E_HOME/BIRTHDAY.MRG"
# (tee keeps the PDF that lp hands to CUPS. cups-pdf is a PostScript queue:
# poppler's PDF-to-PostScript keeps the text of cairo's pages as text, the
# default Ghostscript one draws it as outlines, which pdftotext cannot read.)
echo "LPT1: = pdf|tee '$WORK/sent.pdf' | lp -h '$socket' -d $queue -t $title -o pdftops-renderer=pdftops" \
  >"$E2E_HOME/clientdb.conf"
e2e_start
e2e_past_logo
e2e_print_birthday_letters

# The job goes through CUPS's filters to the cups-pdf backend.
for ((i = 0; i < 300; i++)); do
  [ -z "$(lpstat -h "$socket" -o "$queue" 2>/dev/null)" ] && break
  sleep 0.1
done
pdf=""
for ((i = 0; i < 100; i++)); do
  pdf="$(ls -t "$out_dir"/"$title"*.pdf 2>/dev/null | head -1)"
  [ -n "$pdf" ] && break
  sleep 0.1
done
[ -n "$pdf" ] || fail "cups-pdf wrote no PDF into $out_dir: $(grep -i 'job' "$WORK/log/error_log" | tail -5)"
cp "$pdf" "$WORK/printed.pdf"
rm -f "$pdf"
grep -q "File of type application/pdf queued" "$WORK/log/error_log" ||
  fail "CUPS did not take the job as a PDF: $(grep "File of type" "$WORK/log/error_log")"
e2e_expect "box characters in the PDF sent" \
  "$(pdftotext -layout "$WORK/sent.pdf" - | grep -c '┌──┐ Café Müller, Straße │ ══ ╔╗')" 3
# cups-pdf's PDF: the pages and the text. (Through PostScript the box
# characters lose their Unicode names: they are drawn, but pdftotext cannot
# name them.)
text="$(pdftotext -layout "$WORK/printed.pdf" -)"
e2e_expect "pages" "$(pdfinfo "$WORK/printed.pdf" | sed -n 's/^Pages: *//p')" 3
e2e_expect "letters" "$(grep -c 'Happy birthday!' <<<"$text")" 3
e2e_expect "accents" "$(grep -c 'Café Müller, Straße' <<<"$text")" 3
# No byte of the printer codes is printed: each page begins with the date.
e2e_expect "first lines of the pages" \
  "$(awk 'BEGIN { RS = "\f" } NF { sub(/^[ \n]*/, ""); split($0, l, "\n"); print l[1] }' <<<"$text" |
    sed 's/ *$//' | sort -u)" "December 22, 2026"
echo PASS

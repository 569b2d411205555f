#!/bin/sh
# The manual pages as built: man renders each without a warning, lexgrog reads a whole NAME line,
# and no section heading stands without text under it.
# Usage: manpages_test.sh MAN_DIR PROGRAM...
set -eu
dir="$1"
shift
status=0
for program in "$@"; do
  name=$(basename "$program")
  page="$dir/$name.1.gz"
  [ -f "$page" ] || { echo "$page: missing"; status=1; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "$name: man warns:"; echo "$warnings"; status=1
  fi
  # The NAME line is the program's whole summary: its --help text up to the first blank line.
  summary=$("$program" --help | awk 'NR == 1 { next } /^ *$/ { exit } { sub(/^ +/, ""); s = s == "" ? $0 : s " " $0 } END { sub(/\.$/, "", s); print tolower(substr(s, 1, 1)) substr(s, 2) }')
  line=$(lexgrog "$page" 2>&1 || true)
  case "$line" in
    *": \"$name - $summary\"") ;;
    *) echo "$name: NAME line not read whole: $line"; echo "  wanted: $summary"; status=1 ;;
  esac
  # A heading (.SH, or a .PP paragraph ending in a colon) followed by another heading or the end.
  empty=$(gzip -dc "$page" | awk '
    /^\.SH/ { if (open != "") print open; open = $0; next }
    /^\.PP$/ { next }
    /^\.(TP|IP)/ { open = ""; next }
    /:$/ { if (open ~ /:$/) print open; open = $0; next }
    { open = "" }
    END { if (open != "") print open }')
  if [ -n "$empty" ]; then
    echo "$name: headings without text:"; echo "$empty"; status=1
  fi
done
exit $status

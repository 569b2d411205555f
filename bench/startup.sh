#!/usr/bin/env bash
# Start-up of bedwise to its first painted frame (embedded record service with a set-up record)
# against a bare Qt Widgets window that shows and quits once its first frame is painted (both mark
# the frame the same way). From the second run on, bedwise's first frame is the launch frame kept by
# the run before (app/start/LaunchFrame.h); the row below it gives the home screen's own first frame, drawn
# by its widgets. Runs are interleaved; QT_QPA_PLATFORM=offscreen. Targets: at most 1.5x the time
# and 2x the peak resident memory of the bare window.
#   bench/startup.sh [BUILD_DIR]      (default: build-app, then build)   RUNS=N (default 15)
#   STRICT=1 makes a missed target the exit status.
#   LAUNCH_FRAME=0 removes the kept launch frame before each run: every first frame is then drawn by
#                  the widgets, as at a first start.
#   SERVICE=failing   bedwise talks to a local service that answers every request with 500
#   SERVICE=hanging   ... to one that accepts connections and never answers (both need python3);
#                     the window must still come up at once.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-}
if [ -z "$BUILD" ]; then
  for d in "$ROOT/build-app" "$ROOT/build"; do [ -x "$d/app/bedwise" ] && { BUILD=$d; break; }; done
fi
BEDWISE=$BUILD/app/bedwise
BARE=$BUILD/bench/bare_window
SEED=$BUILD/bench/bedwise-startup-seed
for f in "$BEDWISE" "$BARE" "$SEED"; do
  [ -x "$f" ] || { echo "missing $f: cmake --build $BUILD --target bedwise bare_window bedwise-startup-seed" >&2; exit 2; }
done
RUNS=${RUNS:-15}

DATA=$(mktemp -d)
trap 'rm -rf "$DATA"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$DATA/runtime XDG_CONFIG_HOME=$DATA/config
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset BEDWISE_SERVER BEDWISE_APP_ID BEDWISE_CLIENT_KEY BEDWISE_TRACE_STARTUP
export BEDWISE_DATA_DIR=$DATA/bedwise BEDWISE_EXIT_AT_FIRST_PAINT=1  # the bare window ignores them
"$SEED" --data-dir "$BEDWISE_DATA_DIR"

case "${SERVICE:-healthy}" in
  healthy) ;;
  failing | hanging)
    PORT_FILE=$DATA/port
    python3 - "$SERVICE" "$PORT_FILE" <<'PY' &
import socket, sys, threading, time
mode, port_file = sys.argv[1], sys.argv[2]
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(64)
open(port_file, "w").write(str(server.getsockname()[1]))
held = []
def serve(conn):
    conn.recv(65536)
    if mode == "failing":
        body = b'{"code":1,"error":"internal error"}'
        conn.sendall(b"HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n"
                     b"Content-Length: %d\r\nConnection: close\r\n\r\n%s" % (len(body), body))
        conn.close()
    else:
        held.append(conn)  # accepted, never answered
while True:
    c, _ = server.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
PY
    SERVICE_PID=$!
    trap 'kill $SERVICE_PID 2>/dev/null; rm -rf "$DATA"' EXIT
    for _ in $(seq 50); do [ -s "$PORT_FILE" ] && break; sleep 0.1; done
    export BEDWISE_SERVER=http://127.0.0.1:$(cat "$PORT_FILE")
    export BEDWISE_APP_ID=BenchAppId0123456789012345678901234567890 BEDWISE_CLIENT_KEY=BenchKey012345678901234567890123456789012
    ;;
  *) echo "SERVICE is healthy, failing or hanging" >&2; exit 2 ;;
esac

# One run: prints "<ms from exec to first paint> <wall s> <peak RSS KiB> <ms from main() to first paint>
# <processor ms of the window's thread to first paint>".
measure() {
  local t0 paint home wall rss inmain cpu
  t0=$EPOCHREALTIME
  /usr/bin/time -f '%e %M' -o "$DATA/time.txt" "$@" >"$DATA/out.txt" 2>/dev/null
  paint=$(awk '/^first-paint-epoch-us/ {print $2}' "$DATA/out.txt")
  home=$(awk '/^home-paint-epoch-us/ {print $2}' "$DATA/out.txt")
  home=${home:-$paint}  # the bare window has no other
  inmain=$(awk '/^first-paint-ms/ {print $2}' "$DATA/out.txt")
  cpu=$(awk '/^first-paint-ui-cpu-ms/ {print $2}' "$DATA/out.txt")
  read -r wall rss <"$DATA/time.txt"
  [ -n "$paint" ] || { echo "no first paint from $*" >&2; return 1; }
  awk -v p="$paint" -v h="$home" -v t="${t0/./}" -v w="$wall" -v r="$rss" -v m="$inmain" -v c="$cpu" \
    'BEGIN { printf "%.1f %s %s %s %s %.1f\n", (p - t) / 1000, w, r, m, c, (h - t) / 1000 }'
}

bare=() app=()
# A launch frame is kept only from a first frame without a notice about the service: with a failing
# or silent service it is the one kept when the service last answered (starts on the embedded one:
# the first lays out the set-up view, having none kept, and keeps the home view the record calls
# for; the second lays that out and keeps its frame).
if [ "${SERVICE:-healthy}" != healthy ] && [ "${LAUNCH_FRAME:-1}" != 0 ]; then
  for _ in 1 2; do env -u BEDWISE_SERVER -u BEDWISE_APP_ID -u BEDWISE_CLIENT_KEY "$BEDWISE" >/dev/null 2>&1 || true; done
fi
# Warm caches; bedwise keeps the view its record calls for, then a launch frame of that view.
measure "$BARE" >/dev/null; measure "$BEDWISE" >/dev/null; measure "$BEDWISE" >/dev/null
for ((i = 0; i < RUNS; i++)); do
  bare+=("$(measure "$BARE")")
  [ "${LAUNCH_FRAME:-1}" = 0 ] && rm -f "$BEDWISE_DATA_DIR/launch-frame"
  app+=("$(measure "$BEDWISE")")
done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
col() { local n=$1; shift; printf '%s\n' "$@" | awk -v n="$n" '{print $n}'; }
bp=$(col 1 "${bare[@]}" | median); ap=$(col 1 "${app[@]}" | median)
bw=$(col 2 "${bare[@]}" | median); aw=$(col 2 "${app[@]}" | median)
br=$(col 3 "${bare[@]}" | median); ar=$(col 3 "${app[@]}" | median)
bm=$(col 4 "${bare[@]}" | median); am=$(col 4 "${app[@]}" | median)
bc=$(col 5 "${bare[@]}" | median); ac=$(col 5 "${app[@]}" | median)
bh=$(col 6 "${bare[@]}" | median); ah=$(col 6 "${app[@]}" | median)

awk -v service="${SERVICE:-healthy}" -v bm="$bm" -v am="$am" -v bp="$bp" -v ap="$ap" -v bw="$bw" -v aw="$aw" -v br="$br" -v ar="$ar" -v bc="$bc" -v ac="$ac" -v bh="$bh" -v ah="$ah" -v runs="$RUNS" 'BEGIN {
  printf "start-up, median of %d interleaved runs (QT_QPA_PLATFORM=offscreen), %s record service\n", runs, service
  printf "%-34s %12s %12s %8s %8s\n", "", "bare window", "bedwise", "ratio", "target"
  printf "%-34s %12.1f %12.1f %7.2fx %7s\n", "exec to first painted frame (ms)", bp, ap, ap / bp, "1.5x"
  printf "%-34s %12.1f %12.1f %7.2fx %7s\n", "  of which main() to first frame", bm, am, am / bm, "-"
  printf "%-34s %12.1f %12.1f %7.2fx %7s\n", "  processor time of its thread (ms)", bc, ac, ac / bc, "-"
  printf "%-34s %12.1f %12.1f %7.2fx %7s\n", "exec to the home screen drawn", bh, ah, ah / bh, "-"
  printf "%-34s %12.0f %12.0f %7.2fx %7s\n", "wall time to exit (ms)", bw * 1000, aw * 1000, aw / bw, "-"
  printf "%-34s %12.1f %12.1f %7.2fx %7s\n", "peak resident memory (MiB)", br / 1024, ar / 1024, ar / br, "2x"
  ok = (ap / bp <= 1.5) && (ar / br <= 2.0)
  printf "%s\n", ok ? "targets met" : "TARGET MISSED"
  exit ok ? 0 : 3
}' && status=0 || status=$?
if [ "$status" -ne 0 ] && [ "${STRICT:-0}" = 1 ]; then exit 1; fi
exit 0

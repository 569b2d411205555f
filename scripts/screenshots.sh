#!/usr/bin/env bash
# Screenshots for the README: starts Bedwise under Xvfb on a throw-away data directory with the
# embedded record service and saves a PNG of each screen into docs/screenshots/.
#   scripts/screenshots.sh [BUILD_DIR]    (default: build-app, then build)
# Needs: xvfb-run; the targets bedwise and bedwise-startup-seed built.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-}
if [ -z "$BUILD" ]; then
  for d in "$ROOT/build-app" "$ROOT/build"; do [ -x "$d/app/bedwise" ] && { BUILD=$d; break; }; done
fi
BEDWISE=$BUILD/app/bedwise
SEED=$BUILD/bench/bedwise-startup-seed
for f in "$BEDWISE" "$SEED"; do
  [ -x "$f" ] || { echo "missing $f: cmake --build $BUILD --target bedwise bedwise-startup-seed" >&2; exit 2; }
done
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 2; }

OUT=$ROOT/docs/screenshots
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$OUT" "$TMP/config" "$TMP/runtime"
chmod 700 "$TMP/runtime"
export BEDWISE_DATA_DIR=$TMP/data XDG_CONFIG_HOME=$TMP/config XDG_RUNTIME_DIR=$TMP/runtime
export BEDWISE_SCREENSHOT_DIR=$OUT
unset BEDWISE_SERVER BEDWISE_APP_ID BEDWISE_CLIENT_KEY QT_QPA_PLATFORM QT_SCALE_FACTOR
# A fixed evening, so the pictures do not depend on when they were taken.
export TZ=${TZ:-America/New_York}

run() {  # tour
  BEDWISE_SCREENSHOT_TOUR=$1 xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$BEDWISE" 2>"$TMP/log" || {
    cat "$TMP/log" >&2
    return 1
  }
}

echo "first start: the set-up view"
run home:setup.png
echo "a set-up record: every screen"
"$SEED" --data-dir "$BEDWISE_DATA_DIR" 2>/dev/null
run all
echo "the history, with a late, a short and a left-out night"
"$SEED" --data-dir "$BEDWISE_DATA_DIR" --varied 2>/dev/null
run history:history.png
echo "sleep mode"
"$SEED" --data-dir "$BEDWISE_DATA_DIR" --sleeping 2>/dev/null
run home:sleep.png
ls -1 "$OUT"

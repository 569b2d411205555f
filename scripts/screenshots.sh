#!/usr/bin/env bash
# Screenshots for the README: starts Bedwise under Xvfb on a throw-away data directory with the
# embedded record service and saves a PNG of each screen into docs/screenshots/, then the same in
# each language, design and scale into docs/screenshots/<locale>-<design>-<scale>x/ (en_GB and de_DE,
# night and day, 1x and 2x on a 1280x1024 screen).
#   scripts/screenshots.sh [BUILD_DIR]    (default: build-app, then build)
#   SCREENSHOT_MATRIX=0 scripts/screenshots.sh    only the README's set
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

tour() {
  rm -rf "$BEDWISE_DATA_DIR"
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
}

tour
ls -1 "$OUT"

if [ "${SCREENSHOT_MATRIX:-1}" != 0 ]; then
  unset LC_ALL LC_TIME LC_MESSAGES LANGUAGE
  for locale in en_GB de_DE; do
    for design in night day; do
      for scale in 1 2; do
        dir=$OUT/$locale-$design-${scale}x
        mkdir -p "$dir"
        echo "== $locale, $design design, ${scale}x"
        LANG=$locale.UTF-8 BEDWISE_THEME=$design QT_SCALE_FACTOR=$scale BEDWISE_SCREENSHOT_DIR=$dir tour >/dev/null
      done
    done
  done
  ls -1d "$OUT"/*/
fi

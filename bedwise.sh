#!/usr/bin/env bash
# Bedwise: set up, build, run and test on Debian 12.
#   ./bedwise.sh run    install what is missing, build, start Bedwise on its embedded record service
#   ./bedwise.sh test   install what is missing, build, run every test
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${BEDWISE_BUILD_DIR:-$ROOT/build}
SAN_BUILD=${BEDWISE_SAN_BUILD_DIR:-$ROOT/build-san}
TSAN_BUILD=${BEDWISE_TSAN_BUILD_DIR:-$ROOT/build-tsan}
JOBS=${JOBS:-$(nproc)}

# What building and running need; the tests need the rest.
RUN_PACKAGES=(build-essential cmake pkg-config ccache
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libgl1-mesa-dev libfontconfig-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libmicrohttpd-dev libsqlite3-dev
  libpq-dev tzdata)
TEST_PACKAGES=(git googletest libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev sqlite3
  xvfb xauth imagemagick dbus-x11 dbus-daemon fonts-dejavu-core
  postgresql nodejs wrk openssl nginx-light
  dpkg-dev file lintian appstream desktop-file-utils clang-format clang-tidy clazy man-db)

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install_packages() {  # packages...
  local missing=()
  for p in "$@"; do
    installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_ apt-get update -qq
    sudo_ env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Line tables only (-g1): backtraces keep their files and lines, and a fresh machine compiles a
# quarter faster than with full debug information. The sanitizer trees build at -O1, as the
# sanitizers' own documentation advises.
configure() {  # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@" >/dev/null
}
configure_sanitized() {  # dir, extra cmake args...
  configure "$@" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
}

# A sanitizer tree's unit tests: each test program once, all its tests in one process (a
# sanitized program takes seconds to start, so one process per test would cost minutes), then
# the tests that are not a whole program (runs with their own environment) through ctest.
run_unit_programs() {  # build dir
  local dir=$1 program failed=0
  for program in $(cd "$dir" && ctest -N -V -L unit | sed -n 's/^.*Test command: \([^ ]*\) "--gtest_filter=[^"]*\.[^"]*" "--gtest_also_run_disabled_tests".*/\1/p' | sort -u); do
    echo "-- $program"
    (cd "$(dirname "$program")" && "$program" --gtest_brief=1) || failed=1
  done
  (cd "$dir" && ctest -L unit -E '[.]' --output-on-failure -j "$JOBS" --timeout 300) || failed=1
  return $failed
}

cmd=${1:-}
shift || true
case "$cmd" in
  run)
    install_packages "${RUN_PACKAGES[@]}"
    # The tests and benchmarks stay in the build when their packages are there, so switching
    # between run and test rebuilds nothing.
    tests=OFF bench=OFF
    installed libgtest-dev && installed libgmock-dev && tests=ON
    installed libbenchmark-dev && bench=ON
    configure "$BUILD" -DBEDWISE_BUILD_TESTS=$tests -DBEDWISE_BUILD_BENCH=$bench
    cmake --build "$BUILD" -j "$JOBS" --target bedwise
    exec "$BUILD/app/bedwise" "$@"
    ;;
  test)
    # NodeSource's nodejs carries npm and conflicts with Debian's npm package: ask for that one
    # only when no npm is on the machine.
    npm=()
    command -v npm >/dev/null 2>&1 || npm=(npm)
    install_packages "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${npm[@]}"
    configure "$BUILD" -DBEDWISE_BUILD_TESTS=ON -DBEDWISE_BUILD_BENCH=ON
    cmake --build "$BUILD" -j "$JOBS"
    # The tree's habits: every file as .clang-format writes it; clang-tidy and clazy over the
    # sources, each file read again only when it or what it includes changed (the verdicts are kept
    # in the build directory).
    echo "== style"
    JOBS=$JOBS scripts/check-style.sh "$BUILD"
    # The pure C++ core again under AddressSanitizer and UndefinedBehaviorSanitizer.
    configure_sanitized "$SAN_BUILD" -DBEDWISE_SANITIZE=ON -DBEDWISE_BUILD_GUI=OFF -DBEDWISE_BUILD_BENCH=OFF
    cmake --build "$SAN_BUILD" -j "$JOBS"
    echo "== unit tests under sanitizers"
    run_unit_programs "$SAN_BUILD"
    # The record store under ThreadSanitizer: its background saves and requests, with the stress
    # test that edits a record in place while it is being saved (and the wire's tables, whose
    # comma-locale run the unit label holds beside the store's).
    configure_sanitized "$TSAN_BUILD" -DBEDWISE_SANITIZE=thread -DBEDWISE_BUILD_GUI=OFF -DBEDWISE_BUILD_BENCH=OFF
    cmake --build "$TSAN_BUILD" -j "$JOBS" --target store_tests wire_tests
    echo "== store tests under ThreadSanitizer"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_unit_programs "$TSAN_BUILD"
    echo "== all tests"
    (cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 600 "$@")
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac

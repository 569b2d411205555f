#!/usr/bin/env bash
# The tree's habits, checked: every C++ file as .clang-format writes it, .clang-tidy's checks and
# clazy's clean.
#   scripts/check-style.sh BUILD_DIR          check (after a build: the analysis reads its
#                                             compile_commands.json)
#   scripts/check-style.sh --fix              rewrite the tree as .clang-format writes it
# clang-format reads every tracked file (seconds); the analysis (scripts/analyse.sh) takes some
# seconds of processor per file the first time and reads again only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${cxx[@]}"
  exit 0
fi
build=${1:?usage: scripts/check-style.sh BUILD_DIR | --fix}

echo "== clang-format (${#cxx[@]} files)"
if ! clang-format --dry-run -Werror "${cxx[@]}"; then
  echo "Some files are not as .clang-format writes them: run scripts/check-style.sh --fix" >&2
  exit 1
fi

# Qt Test's checking macros only return from the function they stand in: inside a GoogleTest test
# a failed QVERIFY or QTRY_COMPARE is not a failure. Tests wait with tests/support/WaitFor.h.
if git grep -nE '\b(QTRY_[A-Z_]+|QVERIFY[A-Z0-9_]*|QCOMPARE[A-Z_]*)\(' -- tests; then
  echo "Qt Test macros in GoogleTest tests cannot fail a test: use ASSERT_*/EXPECT_* and bedwise::testing::waitFor" >&2
  exit 1
fi

# clang-tidy over every source the build compiles and clazy over the Qt code, each file read again
# only when it or what it includes changed.
JOBS=${JOBS:-$(nproc)} scripts/analyse.sh "$build"

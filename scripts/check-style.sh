#!/usr/bin/env bash
# The tree's habits, checked: every C++ file as .clang-format writes it, and .clang-tidy's checks
# clean.
#   scripts/check-style.sh BUILD_DIR          the core and what changed since the branch left main
#   scripts/check-style.sh BUILD_DIR --all    every source file of the tree
#   scripts/check-style.sh --fix              rewrite the tree as .clang-format writes it
# clang-format reads every tracked file (seconds). clang-tidy needs the build's
# compile_commands.json and some seconds of processor per file, so by default it reads the plain C++
# core (the code every screen and the server stand on) and the sources changed since main.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cxx < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${cxx[@]}"
  exit 0
fi
build=${1:?usage: scripts/check-style.sh BUILD_DIR [--all] | --fix}
all=${2:-}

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

# Sources clang-tidy reads: translation units only (a header is read with the files that include
# it, as .clang-tidy's HeaderFilterRegex says).
if [ "$all" = --all ]; then
  mapfile -t units < <(git ls-files '*.cpp')
else
  core=$(git ls-files 'config/*.cpp' 'time/*.cpp' 'wire/*.cpp' 'store/*.cpp' 'service/*.cpp' 'record/*.cpp' 'logging/*.cpp' 'files/*.cpp')
  changed=""
  if base=$(git merge-base HEAD main 2>/dev/null) && [ "$base" != "$(git rev-parse HEAD)" ]; then
    changed=$(git diff --name-only --diff-filter=d "$base" -- '*.cpp')
  fi
  changed+=$'\n'$(git diff --name-only --diff-filter=d HEAD -- '*.cpp')
  mapfile -t units < <(printf '%s\n' $core $changed | sort -u | sed '/^$/d')
fi
# A file the build does not compile (a module left out, a benchmark not configured) is skipped.
mapfile -t units < <(for f in "${units[@]}"; do grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"; done)
echo "== clang-tidy (${#units[@]} files)"
jobs=${JOBS:-$(nproc)}
printf '%s\n' "${units[@]}" |
  xargs -P "$jobs" -I{} sh -c 'clang-tidy -p "$1" --quiet "$2" 2>/dev/null || { echo "clang-tidy: $2" >&2; exit 1; }' _ "$build" {}

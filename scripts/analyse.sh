#!/usr/bin/env bash
# Static analysis of the tree's own sources: clang-tidy (.clang-tidy's checks) over every C++ file
# the build compiles, and clazy's level-1 checks over the Qt code.
#   scripts/analyse.sh BUILD_DIR             every file of the tree the build compiles, tests aside
#   scripts/analyse.sh BUILD_DIR PATH...     only the files under these paths (tests/ too)
# The tests are left out of the whole run: ninety GoogleTest files would double its first run on
# a fresh machine, and a fault in a test's own code shows as that test failing.
# Needs the build's compile_commands.json and its dependency files, so run it after a build.
#
# Each verdict is kept in BUILD_DIR/analysis-cache, under a hash of everything that decides it: the
# tool and its version, its checks, the compile command, the source's content and, from the
# build's dependency file, the content of every header of the tree (and of the build's generated
# headers) it includes plus the size and time of every system header. An unchanged file is not
# read again: its verdict, and its findings if it had some, come from the cache. A file that is
# newer than its dependency file (edited since the last build) is checked without the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

# Findings in translation units under these folders are listed but do not fail the run (for a
# folder while its findings are being mended); none now.
REPORT_ONLY_DIRS=()

# clazy: the manual's level 0 and level 1 (checks that are almost never wrong), less:
#   qproperty-without-notify   a NOTIFY signal serves QML's bindings; the tree has no QML, and the
#                              widgets' properties are read when asked (by assistive technology,
#                              by tests), never bound
#   non-pod-global-static      the tree's file-scope constants are QStrings made by QStringLiteral
#                              (and small tables of them): each points at static data, so the
#                              start-up cost the check guards against is nothing here
# Its findings count in the tree's own headers (the header filter), never in Qt's.
CLAZY_CHECKS=level1,no-qproperty-without-notify,no-non-pod-global-static
HEADER_FILTER='/(app|bench|config|files|logging|platform|record|screens|service|store|time|wire|tests)/'

# The cache key of one file for one tool, or nothing when the build's dependency file cannot be
# trusted (missing, or older than the source or one of the tree's headers it names).
cache_key() {  # tool file dir obj command_hash build
  local tool=$1 file=$2 dir=$3 obj=$4 command_hash=$5 build=$6
  local depfile=$dir/$obj.d deps own=() sys=() d
  [ -n "$obj" ] && [ -f "$depfile" ] && ! [ "$file" -nt "$depfile" ] || return 0
  mapfile -t deps < <(sed -e '1s/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d')
  for d in "${deps[@]}"; do
    case $d in /usr/*) sys+=("$d") ;; *) own+=("$d") ;; esac
  done
  # A header of the tree edited since that build may include other files now.
  [ -z "$(cd "$dir" && find "${own[@]}" -newer "$depfile" -print -quit 2>/dev/null)" ] || return 0
  {
    cat "$build/analysis-cache/$tool.config"
    echo "$command_hash"
    (cd "$dir" && sha256sum -- "${own[@]}")
    [ ${#sys[@]} -eq 0 ] || stat -c '%n %s %Y' -- "${sys[@]}"
  } | sha256sum | cut -c1-40
}

# One file with one tool: its verdict ("pass" or "fail", then the findings) in OUT, from the cache
# when it is there.
analyse_unit() {  # tool file dir obj command_hash out build
  local tool=$1 file=$2 dir=$3 obj=$4 command_hash=$5 out=$6 build=$7
  local cache=$build/analysis-cache/$tool key result status=pass code=0
  key=$(cache_key "$tool" "$file" "$dir" "$obj" "$command_hash" "$build")
  if [ -n "$key" ] && [ -f "$cache/$key" ]; then
    cp "$cache/$key" "$out"
    echo "$key" >"$out.key"
    touch "$out.cached"
    return 0
  fi
  result=$(mktemp)
  case $tool in
    clang-tidy)
      # Findings go to standard output as errors (.clang-tidy's WarningsAsErrors), exit status 1;
      # the count of warnings left unshown in system headers goes to standard error.
      clang-tidy -p "$build" --quiet "$file" >"$result.log" 2>/dev/null || code=$?
      [ $code = 0 ] || status=fail
      ;;
    clazy)
      # Findings are warnings (the compiler's own are off), exit status 0; a file that does not
      # compile gives 1.
      clazy-standalone -p "$build/compile_commands.json" --checks="$CLAZY_CHECKS" \
        --header-filter="$HEADER_FILTER" --extra-arg=-Wno-everything "$file" >"$result.log" 2>&1 || code=$?
      { [ $code = 0 ] && ! grep -qE '(warning|error): ' "$result.log"; } || status=fail
      ;;
  esac
  { echo "$status"; cat "$result.log"; } >"$result"
  # Only a verdict on code that compiled is kept: a missing generated header (a build not finished)
  # or a crash of the tool is not the file's fault.
  if [ $code -gt 1 ] || { [ $tool = clazy ] && [ $code != 0 ]; } ||
    grep -qE 'clang-diagnostic-error|fatal error:' "$result.log"; then
    key=""
  fi
  rm -f "$result.log"
  if [ -n "$key" ]; then
    mkdir -p "$cache"
    cp "$result" "$cache/$key.tmp.$$" && mv "$cache/$key.tmp.$$" "$cache/$key"
    echo "$key" >"$out.key"
  fi
  mv "$result" "$out"
}

# The build's translation units that are files of the tree (not moc's or the resource compiler's)
# under the given paths, as file <tab> directory <tab> object file <tab> hash of the command <tab>
# 1 when it is built with Qt's headers. CMake writes compile_commands.json one key a line.
list_units() {  # build paths...
  local build=$1 file dir obj cmd qt
  shift
  awk -F'\t' 'NR == FNR { keep[$0] = 1; next } keep[$1]' \
    <(if [ $# -gt 0 ]; then git ls-files -- "$@"; else git ls-files -- . ':(exclude)tests/'; fi | grep '[.]cpp$') \
    <(awk -v root="$ROOT/" '
      /"directory":/ { sub(/^[^:]*: "/, ""); sub(/",?$/, ""); dir = $0 }
      /"command":/   { sub(/^[^:]*: "/, ""); sub(/",?$/, ""); cmd = $0 }
      /"file":/      { sub(/^[^:]*: "/, ""); sub(/",?$/, ""); file = $0
                       obj = cmd; sub(/.* -o /, "", obj); sub(/ .*/, "", obj)
                       if (index(file, root) == 1) print substr(file, length(root) + 1) "\t" dir "\t" obj "\t" dir " " cmd }
    ' "$build/compile_commands.json") |
    while IFS=$'\t' read -r file dir obj cmd; do
      qt=0
      [[ $cmd == */qt6* ]] && qt=1
      printf '%s\t%s\t%s\t%s\t%s\n' "$file" "$dir" "$obj" "$(echo "$cmd" | sha256sum | cut -c1-40)" $qt
    done | sort -u -t$'\t' -k1,1
}

main() {  # build paths...
  local build cache run jobs n tool file dir obj command_hash d
  local failed=0 reported=0 cached=0 report_only
  build=$(cd "${1:?usage: scripts/analyse.sh BUILD_DIR [PATH...]}" && pwd)
  shift
  [ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build first" >&2; return 1; }
  cache=$build/analysis-cache
  mkdir -p "$cache"
  run=$(mktemp -d)
  trap "rm -rf '$run'" EXIT

  # What decides each tool's verdict besides the file: its version and its checks.
  { clang-tidy --version; cat .clang-tidy; } >"$cache/clang-tidy.config"
  { clazy-standalone --version; echo "$CLAZY_CHECKS $HEADER_FILTER -Wno-everything"; } >"$cache/clazy.config"

  # Tasks: number, tool and the unit. clazy reads the Qt code.
  list_units "$build" "$@" >"$run/units"
  {
    sed 's/^/clang-tidy\t/' "$run/units"
    awk -F'\t' '$5 == 1' "$run/units" | sed 's/^/clazy\t/'
  } | awk '{ print NR "\t" $0 }' >"$run/tasks"
  echo "== static analysis: $(grep -c $'\tclang-tidy\t' "$run/tasks") files with clang-tidy," \
    "$(grep -c $'\tclazy\t' "$run/tasks") with clazy"

  jobs=${JOBS:-$(nproc)}
  while IFS=$'\t' read -r n tool file dir obj command_hash _; do
    printf '%s\0' "$tool" "$file" "$dir" "$obj" "$command_hash" "$run/$n" "$build"
  done <"$run/tasks" | xargs -0 -n 7 -P "$jobs" "$0" --unit

  while IFS=$'\t' read -r n tool file _; do
    [ -f "$run/$n.cached" ] && cached=$((cached + 1))
    [ "$(head -1 "$run/$n")" = pass ] && continue
    report_only=0
    for d in "${REPORT_ONLY_DIRS[@]}"; do [[ $file == "$d"* ]] && report_only=1; done
    if [ $report_only = 1 ]; then
      echo "-- $tool: $file (listed, not failing: ${REPORT_ONLY_DIRS[*]})"
      reported=$((reported + 1))
    else
      echo "-- $tool: $file"
      failed=$((failed + 1))
    fi
    tail -n +2 "$run/$n"
  done <"$run/tasks"

  # Verdicts no file of a whole run asked for belong to older versions of the files: dropped.
  if [ $# = 0 ]; then
    cat "$run"/*.key 2>/dev/null | sort -u >"$run/keys" || true
    for tool in clang-tidy clazy; do
      [ -d "$cache/$tool" ] || continue
      (cd "$cache/$tool" && ls | { grep -vxFf "$run/keys" || true; } | xargs -r rm -f)
    done
  fi

  echo "== static analysis: $failed failing, $reported listed only," \
    "$cached of $(wc -l <"$run/tasks") verdicts from the cache"
  [ $failed = 0 ]
}

if [ "${1:-}" = --unit ]; then
  shift
  analyse_unit "$@"
else
  main "$@"
fi

#!/usr/bin/env bash
# Static analysis of the tree's own sources: clang-tidy (.clang-tidy's checks) over every C++ file
# the build compiles, and clazy's level-1 checks over the Qt code.
#   scripts/analyse.sh BUILD_DIR             every file of the tree the build compiles
#   scripts/analyse.sh BUILD_DIR PATH...     only the files under these paths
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

# Findings in translation units under these folders are listed but do not fail the run. app/ is
# being reorganised; its findings are collected and mended after that lands, and then this list
# is emptied.
REPORT_ONLY_DIRS=(app/)

# clazy: the manual's level 0 and level 1 (checks that are almost never wrong), less:
#   qproperty-without-notify   a NOTIFY signal serves QML's bindings; the tree has no QML, and the
#                              widgets' properties are read when asked (by assistive technology,
#                              by tests), never bound
# Its findings count in the tree's own headers (the header filter), never in Qt's.
CLAZY_CHECKS=level1,no-qproperty-without-notify
HEADER_FILTER='/(app|bench|config|files|logging|platform|record|screens|service|store|time|wire|tests)/'

# --- one file with one tool, run by the loop below ------------------------------------------------
if [ "${1:-}" = --unit ]; then
  tool=$2 file=$3 dir=$4 obj=$5 command_hash=$6 out=$7 build=$8
  cache=$build/analysis-cache/$tool
  # The compiler wrote the file's dependencies next to its object file.
  depfile=$dir/$obj.d
  key=""
  if [ -n "$obj" ] && [ -f "$depfile" ] && ! [ "$file" -nt "$depfile" ]; then
    mapfile -t deps < <(sed -e '1s/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d')
    own=() sys=()
    for d in "${deps[@]}"; do
      case $d in /usr/*) sys+=("$d") ;; *) own+=("$d") ;; esac
    done
    # A header of the tree edited since that build may include other files now: no cache.
    if [ -z "$(cd "$dir" && find "${own[@]}" -newer "$depfile" -print -quit 2>/dev/null)" ]; then
      key=$({
        cat "$build/analysis-cache/$tool.config"
        echo "$command_hash"
        (cd "$dir" && sha256sum -- "${own[@]}")
        [ ${#sys[@]} -eq 0 ] || stat -c '%n %s %Y' -- "${sys[@]}"
      } | sha256sum | cut -c1-40)
    fi
  fi
  if [ -n "$key" ] && [ -f "$cache/$key" ]; then
    cp "$cache/$key" "$out"
    echo "$key" >"$out.key"
    touch "$out.cached"
    exit 0
  fi
  result=$(mktemp)
  status=pass
  case $tool in
    clang-tidy)
      # Findings (and errors) go to standard output; the count of warnings in system headers to
      # standard error.
      clang-tidy -p "$build" --quiet "$file" >"$result.log" 2>/dev/null || status=fail
      ;;
    clazy)
      # clazy prints its findings among the compiler's own warnings; only its own and errors count.
      clazy-standalone -p "$build/compile_commands.json" --checks="$CLAZY_CHECKS" \
        --header-filter="$HEADER_FILTER" --extra-arg=-Wno-everything "$file" >"$result.log" 2>&1 || status=fail
      grep -qE '(warning|error): ' "$result.log" && status=fail
      ;;
  esac
  { echo "$status"; cat "$result.log"; } >"$result"
  rm -f "$result.log"
  if [ -n "$key" ]; then
    mkdir -p "$cache"
    cp "$result" "$cache/$key.tmp.$$" && mv "$cache/$key.tmp.$$" "$cache/$key"
    echo "$key" >"$out.key"
  fi
  mv "$result" "$out"
  exit 0
fi

build=$(cd "${1:?usage: scripts/analyse.sh BUILD_DIR [PATH...]}" && pwd)
shift
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: build first" >&2; exit 1; }
cache=$build/analysis-cache
mkdir -p "$cache"

# The build's translation units that are files of the tree (not moc's or the resource compiler's),
# as file <tab> directory <tab> object file <tab> hash of the command. CMake writes one key per line.
awk -v root="$ROOT/" '
  /"directory":/ { sub(/^[^:]*: "/, ""); sub(/",?$/, ""); dir = $0 }
  /"command":/   { sub(/^[^:]*: "/, ""); sub(/",?$/, ""); cmd = $0 }
  /"file":/      { sub(/^[^:]*: "/, ""); sub(/",?$/, ""); file = $0
                   obj = cmd; sub(/.* -o /, "", obj); sub(/ .*/, "", obj)
                   if (index(file, root) == 1) print substr(file, length(root) + 1) "\t" dir "\t" obj "\t" dir " " cmd }
' "$build/compile_commands.json" >"$cache/units.all"
tracked=$(git ls-files -- "${@:-.}" | grep '[.]cpp$')
awk -F'\t' 'NR == FNR { keep[$0] = 1; next } keep[$1]' <(echo "$tracked") "$cache/units.all" |
  while IFS=$'\t' read -r file dir obj cmd; do
    printf '%s\t%s\t%s\t%s\n' "$file" "$dir" "$obj" "$(echo "$cmd" | sha256sum | cut -c1-40)"
  done | sort -u -t$'\t' -k1,1 >"$cache/units.tsv"

# What decides each tool's verdict besides the file: its version and its checks.
{ clang-tidy --version; cat .clang-tidy; } >"$cache/clang-tidy.config"
{ clazy-standalone --version; echo "$CLAZY_CHECKS $HEADER_FILTER -Wno-everything"; } >"$cache/clazy.config"

# clazy reads the Qt code: the files that include a Qt header, directly or through the tree's own.
qt_units() {
  while IFS=$'\t' read -r file dir obj _; do
    grep -q '/qt6/' "$dir/$obj.d" 2>/dev/null && echo "$file"
  done <"$cache/units.tsv"
}

run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
# Tasks: number, tool and the unit's line of units.tsv.
{
  sed 's/^/clang-tidy\t/' "$cache/units.tsv"
  awk -F'\t' 'NR == FNR { qt[$0] = 1; next } qt[$1]' <(qt_units) "$cache/units.tsv" | sed 's/^/clazy\t/'
} | awk '{ print NR "\t" $0 }' >"$run/tasks"
echo "== static analysis: $(grep -c $'\tclang-tidy\t' "$run/tasks") files with clang-tidy, $(grep -c $'\tclazy\t' "$run/tasks") with clazy"

export CLAZY_CHECKS HEADER_FILTER
jobs=${JOBS:-$(nproc)}
while IFS=$'\t' read -r n tool file dir obj command_hash; do
  printf '%s\0' "$tool" "$file" "$dir" "$obj" "$command_hash" "$run/$n" "$build"
done <"$run/tasks" | xargs -0 -n 7 -P "$jobs" "$0" --unit

failed=0 reported=0 cached=0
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
[ $# -gt 0 ] || for tool in clang-tidy clazy; do
  [ -d "$cache/$tool" ] || continue
  cat "$run"/*.key 2>/dev/null | sort -u >"$run/keys"
  (cd "$cache/$tool" && ls | grep -vxFf "$run/keys" | xargs -r rm -f)
done

echo "== static analysis: $failed failing, $reported listed only, $cached of $(wc -l <"$run/tasks") verdicts from the cache"
[ $failed = 0 ]

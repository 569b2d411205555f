#!/usr/bin/env bash
# Builds the Debian packages with CPack, unpacks them into a temporary root and checks them there:
# the file list, both programs' --version, Bedwise reaching the packaged bedwise-server through
# its HTTP module (found relative to the unpacked program), no build paths in the programs, the
# desktop file, no global autostart entry, the metainfo, the systemd unit's exposure, and lintian without errors.
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION EXPECTED_FILES
set -euo pipefail
BUILD=$1 SOURCE=$2 VERSION=$3 EXPECTED=$4
TMP=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

echo "== cpack"
(cd "$BUILD" && cpack -G DEB -B "$TMP/out" >"$TMP/cpack.log" 2>&1) || { cat "$TMP/cpack.log" >&2; fail "cpack"; }
arch=$(dpkg --print-architecture)
app_deb=$TMP/out/bedwise_${VERSION}_${arch}.deb
server_deb=$TMP/out/bedwise-server_${VERSION}_${arch}.deb
for deb in "$app_deb" "$server_deb"; do [ -f "$deb" ] || fail "no $(basename "$deb") in: $(ls "$TMP/out")"; done

echo "== control"
for deb in "$app_deb" "$server_deb"; do
  dpkg-deb -f "$deb" Package Version Depends
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends == *libc6* ]] || fail "$(basename "$deb") declares no dependencies: '$depends'"
done
[[ $(dpkg-deb -f "$app_deb" Depends) == *libqt6widgets6* ]] || fail "bedwise does not depend on Qt Widgets"

echo "== file list"
ROOT=$TMP/root
mkdir -p "$ROOT"
for deb in "$app_deb" "$server_deb"; do
  dpkg-deb -x "$deb" "$ROOT"
  dpkg-deb -c "$deb" | awk -v p="$(dpkg-deb -f "$deb" Package)" '$1 !~ /^d/ { sub(/^\./, "", $6); print p, $6 }'
done | sed "s#/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)/#/ARCH/#" | LC_ALL=C sort >"$TMP/files"
cat "$TMP/files"
LC_ALL=C sort "$EXPECTED" | diff -u - "$TMP/files" || fail "the packages' files differ from $EXPECTED"

echo "== --version from the unpacked root"
got=$(env -u BEDWISE_MODULE_DIR "$ROOT/usr/bin/bedwise" --version)
[ "$got" = "bedwise $VERSION" ] || fail "bedwise --version said '$got'"
got=$("$ROOT/usr/bin/bedwise-server" --version)
[ "$got" = "bedwise-server $VERSION" ] || fail "bedwise-server --version said '$got'"

echo "== bedwise against bedwise-server, both unpacked"
app_id=packagetestapplicationid0000000000000000
key=packagetestclientkey00000000000000000000
export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/config XDG_DATA_HOME=$TMP/home/data XDG_RUNTIME_DIR=$TMP/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset BEDWISE_SERVER BEDWISE_APP_ID BEDWISE_CLIENT_KEY BEDWISE_DATA_DIR BEDWISE_MODULE_DIR
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 40000))
  "$ROOT/usr/bin/bedwise-server" --listen "127.0.0.1:$port" --data-dir "$TMP/server" --app-id "$app_id" \
    --client-key "$key" 2>"$TMP/server.log" &
  server_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$server_pid" 2>/dev/null && break
  server_pid=
done
[ -n "$server_pid" ] || { cat "$TMP/server.log" >&2; fail "bedwise-server did not start"; }
QT_QPA_PLATFORM=offscreen BEDWISE_EXIT_AT_FIRST_PAINT=1 timeout 60 "$ROOT/usr/bin/bedwise" \
  --server "http://127.0.0.1:$port" --app-id "$app_id" --client-key "$key" --data-dir "$TMP/client" \
  >"$TMP/app.log" 2>&1 || { cat "$TMP/app.log" >&2; fail "the unpacked bedwise did not start"; }
grep -q '^first-paint-ms' "$TMP/app.log" || { cat "$TMP/app.log" >&2; fail "no first frame"; }
grep -q 'POST /1/classes/' "$TMP/server.log" || { cat "$TMP/server.log" >&2; fail "bedwise made no record on the server"; }

echo "== no build paths in the installed programs"
while IFS= read -r -d '' f; do
  if file -b "$f" | grep -q '^ELF'; then
    for dir in "$BUILD" "$SOURCE"; do
      ! grep -qaF "$dir" "$f" || fail "$f names $dir"
    done
  fi
done < <(find "$ROOT" -type f -print0)

echo "== desktop files and metainfo"
desktop-file-validate "$ROOT/usr/share/applications/org.bedwise.Bedwise.desktop"
# Nothing starts for every user of the machine: each person's autostart entry is their own.
[ ! -e "$ROOT/etc/xdg/autostart" ] || fail "the package starts Bedwise for every user: $(find "$ROOT/etc/xdg/autostart")"
! dpkg-deb -c "$app_deb" | grep -q 'etc/xdg/autostart' || fail "the package lists a global autostart entry"
appstreamcli validate --no-net "$ROOT/usr/share/metainfo/org.bedwise.Bedwise.metainfo.xml"

echo "== systemd units"
for unit in "$ROOT/usr/lib/systemd/system/bedwise-server.service" "$ROOT/usr/lib/systemd/user/bedwise.service"; do
  exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
  case $exec_start in
    /usr/bin/bedwise-server | /usr/bin/bedwise) [ -x "$ROOT$exec_start" ] || fail "$unit starts $exec_start, not in the package" ;;
    *) fail "$unit starts '$exec_start', not the packaged program" ;;
  esac
done
unit=$(find "$ROOT" -name bedwise-server.service)
exposure=$(systemd-analyze security --offline=yes --root="$ROOT" "$unit" 2>&1 | tee "$TMP/security" |
           sed -n 's/.*Overall exposure level for .*: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || { cat "$TMP/security" >&2; fail "systemd-analyze gave no exposure level"; }
echo "exposure $exposure"
awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }' || { cat "$TMP/security" >&2; fail "the unit is exposed: $exposure"; }

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$app_deb" "$server_deb" | tee "$TMP/lintian" || fail "lintian"
echo "OK"

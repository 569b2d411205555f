#!/usr/bin/env bash
# Starts and stops the peer: a throw-away PostgreSQL 15 cluster and parse-server (from this folder's
# package-lock.json) on loopback, with fresh random keys.
#
#   peer.sh start [ENV_FILE]   start both; print the settings as shell assignments and write them
#                              to ENV_FILE (mode 0600) when given
#   peer.sh stop  [ENV_FILE]   stop what that start started and remove its temporary folder
#
# Settings written: PEER_URL (http://127.0.0.1:PORT/1), PEER_APP_ID, PEER_CLIENT_KEY, PEER_MASTER_KEY,
# PEER_STATE_DIR, PEER_DATABASE_URI and PEER_SERVER_JS (for a second server on the same database). When PostgreSQL or node is missing and CI is not set, start writes only
# PEER_UNAVAILABLE="reason" and succeeds, so the tests can skip; under CI it fails.
#
# PEER_DURABLE=1: PostgreSQL with fsync and synchronous commit on (default: off, for speed).
# PEER_NPM_DIR: where `npm ci` installs parse-server (default ~/.cache/bedwise-peer); it is
# reinstalled only when the lockfile changed.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
PG_BIN=${PEER_PG_BIN:-/usr/lib/postgresql/15/bin}
NPM_DIR=${PEER_NPM_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/bedwise-peer}
case $NPM_DIR in /*) ;; *) NPM_DIR=$PWD/$NPM_DIR ;; esac
MARKER=.bedwise-peer

die() { echo "peer.sh: $*" >&2; exit 1; }

random_text() {  # length: letters and digits only
  local out=""
  while [ ${#out} -lt "$1" ]; do
    out+=$(head -c 256 /dev/urandom | tr -dc 'A-Za-z0-9')
  done
  printf '%s' "${out:0:$1}"
}

# The database server refuses to run as root; as root, run its programs as the postgres user.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
  node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{const p=s.address().port;s.close(()=>console.log(p))})'
}

write_settings() {  # file, lines...
  local file=$1; shift
  (umask 077; printf '%s\n' "$@" > "$file.tmp")
  mv "$file.tmp" "$file"
}

unavailable() {
  local reason=$1 env_file=$2
  if [ -n "${CI:-}" ]; then die "$reason (CI must run the peer tests)"; fi
  echo "peer.sh: $reason; the peer tests will be skipped" >&2
  if [ -n "$env_file" ]; then write_settings "$env_file" "PEER_UNAVAILABLE=\"$reason\""; fi
  exit 0
}

install_server() {
  if [ -f "$NPM_DIR/package-lock.json" ] && [ -d "$NPM_DIR/node_modules/parse-server" ] &&
     cmp -s "$HERE/package-lock.json" "$NPM_DIR/package-lock.json"; then
    cp "$HERE/server.js" "$NPM_DIR/server.js"
    return
  fi
  mkdir -p "$NPM_DIR"
  cp "$HERE/package.json" "$HERE/package-lock.json" "$HERE/server.js" "$NPM_DIR/"
  echo "peer.sh: npm ci in $NPM_DIR" >&2
  (cd "$NPM_DIR" && npm ci --no-audit --no-fund --loglevel=error >"$NPM_DIR/npm-ci.log" 2>&1) ||
    { tail -n 30 "$NPM_DIR/npm-ci.log" >&2; die "npm ci failed"; }
}

# Alive and not merely a zombie waiting for a parent that may never reap it.
alive() {
  kill -0 "$1" 2>/dev/null || return 1
  local state; state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
  [ "$state" != Z ]
}

stop_peer() {  # state dir
  local state=$1
  [ -f "$state/$MARKER" ] || return 0
  if [ -f "$state/node.pid" ]; then
    local pid; pid=$(cat "$state/node.pid")
    if alive "$pid"; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  if [ -f "$state/pg/data/postmaster.pid" ]; then
    as_pg "$PG_BIN/pg_ctl" -D "$state/pg/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$state"
}

settings_state_dir() {  # env file -> its PEER_STATE_DIR, or nothing
  [ -f "$1" ] || return 0
  sed -n 's/^PEER_STATE_DIR=//p' "$1" | tr -d '"'
}

start() {
  local env_file=${1:-}
  if [ -n "$env_file" ]; then
    env_file=$(cd "$(dirname "$env_file")" && pwd)/$(basename "$env_file")
    # A run that ended without its stop left its peer behind.
    local stale; stale=$(settings_state_dir "$env_file")
    if [ -n "$stale" ]; then stop_peer "$stale"; fi
    rm -f "$env_file"
  fi

  command -v node >/dev/null 2>&1 || unavailable "node is not installed" "$env_file"
  command -v npm >/dev/null 2>&1 || unavailable "npm is not installed" "$env_file"
  [ -x "$PG_BIN/initdb" ] || unavailable "PostgreSQL 15 is not installed ($PG_BIN/initdb)" "$env_file"
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    unavailable "there is no postgres user to run the database server as" "$env_file"
  fi

  install_server

  local state; state=$(mktemp -d "${TMPDIR:-/tmp}/bedwise-peer.XXXXXX")
  touch "$state/$MARKER"
  chmod 711 "$state"  # the postgres user reaches its own folder inside
  trap 'echo "peer.sh: start failed; logs:" >&2; tail -n 20 "$state"/pg/log "$state"/server.log >&2 2>/dev/null || true; stop_peer "$state"' ERR

  local pg_password app_id client_key master_key pg_port
  pg_password=$(random_text 32)
  app_id=$(random_text 40)
  client_key=$(random_text 40)
  master_key=$(random_text 40)

  mkdir -p "$state/pg"
  (umask 077; printf '%s\n' "$pg_password" > "$state/pg/pwfile")
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$state/pg"; fi
  chmod 700 "$state/pg"
  as_pg "$PG_BIN/initdb" -D "$state/pg/data" -U postgres --auth=scram-sha-256 \
    --pwfile="$state/pg/pwfile" -E UTF8 --locale=C.UTF-8 >"$state/pg/initdb.log" 2>&1 ||
    { cat "$state/pg/initdb.log" >&2; false; }
  rm -f "$state/pg/pwfile"

  pg_port=$(free_port)
  # Loopback only, its socket in the temporary folder; durability is of no use to a throw-away cluster,
  # except to a benchmark that compares durable writes with durable writes (PEER_DURABLE=1).
  local durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  if [ "${PEER_DURABLE:-0}" = 1 ]; then durability="-c fsync=on -c synchronous_commit=on -c full_page_writes=on"; fi
  as_pg "$PG_BIN/pg_ctl" -D "$state/pg/data" -l "$state/pg/log" -w -t 60 start -o \
    "-p $pg_port -k $state/pg -c listen_addresses=127.0.0.1 -c max_connections=200 $durability" \
    >/dev/null
  PGPASSWORD=$pg_password "$PG_BIN/createdb" -h 127.0.0.1 -p "$pg_port" -U postgres bedwise_peer

  (
    cd "$NPM_DIR"
    export PEER_APP_ID=$app_id PEER_CLIENT_KEY=$client_key PEER_MASTER_KEY=$master_key
    export PEER_DATABASE_URI="postgres://postgres:$pg_password@127.0.0.1:$pg_port/bedwise_peer"
    export PEER_STATE_DIR=$state
    setsid node server.js </dev/null >"$state/server.log" 2>&1 &
    echo $! > "$state/node.pid"
  )

  local node_pid port=""; node_pid=$(cat "$state/node.pid")
  for _ in $(seq 600); do
    [ -f "$state/port" ] && { port=$(cat "$state/port"); break; }
    alive "$node_pid" || break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "peer.sh: parse-server did not start" >&2; false; }
  local url="http://127.0.0.1:$port/1" healthy=""
  for _ in $(seq 300); do
    if curl -fsS --max-time 2 "$url/health" 2>/dev/null | grep -q '"ok"'; then healthy=1; break; fi
    sleep 0.1
  done
  [ -n "$healthy" ] || { echo "peer.sh: $url/health did not answer" >&2; false; }
  trap - ERR

  # The database address and the server script let a test run a second parse-server of its own.
  local lines=("PEER_URL=$url" "PEER_APP_ID=$app_id" "PEER_CLIENT_KEY=$client_key"
               "PEER_MASTER_KEY=$master_key" "PEER_STATE_DIR=$state"
               "PEER_DATABASE_URI=postgres://postgres:$pg_password@127.0.0.1:$pg_port/bedwise_peer"
               "PEER_SERVER_JS=$NPM_DIR/server.js")
  write_settings "$state/peer.env" "${lines[@]}"
  if [ -n "$env_file" ]; then write_settings "$env_file" "${lines[@]}"; fi
  printf '%s\n' "${lines[@]}"
}

stop() {
  local arg=${1:-} state=""
  if [ -z "$arg" ]; then die "stop needs the settings file or the state folder that start gave"; fi
  if [ -d "$arg" ]; then state=$arg; else state=$(settings_state_dir "$arg"); fi
  if [ -n "$state" ]; then stop_peer "$state"; fi
  if [ -f "$arg" ]; then rm -f "$arg"; fi
}

case "${1:-}" in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  *) echo "usage: $0 start [ENV_FILE] | stop ENV_FILE|STATE_DIR" >&2; exit 2 ;;
esac

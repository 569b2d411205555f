#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster on loopback for the tests of bedwise-server on PostgreSQL.
#
#   postgres.sh start ENV_FILE   make and start a cluster with a fresh random password; write its
#                                settings to ENV_FILE (mode 0600): PG_URI (postgresql://...),
#                                PG_STATE_DIR
#   postgres.sh pause ENV_FILE [fast|immediate]
#                                stop the database server (default: fast shutdown), keeping its data
#   postgres.sh resume ENV_FILE  start it again on the same port
#   postgres.sh stop ENV_FILE    stop it (and its standby) and remove its folder(s)
#
# A primary with a synchronous streaming standby, as a deployment runs them:
#   postgres.sh start-pair ENV_FILE
#                                PG_URI names both (target_session_attrs=read-write), also
#                                PG_STATE_DIR (the primary) and PG_STANDBY_DIR
#   postgres.sh kill-primary ENV_FILE     kill -9 the primary's processes, as a machine lost
#   postgres.sh promote ENV_FILE          promote the standby
#   postgres.sh stall-primary|wake-primary ENV_FILE
#                                SIGSTOP / SIGCONT every process of the primary
#   postgres.sh standby-down|standby-up ENV_FILE
#
# PG_DURABLE=1 keeps fsync on (for measurements); by default the throw-away cluster skips it.
# When PostgreSQL is missing and CI is not set, start writes only PG_UNAVAILABLE="reason" and
# succeeds, so the tests can skip; under CI it fails.
set -euo pipefail

PG_BIN=${PEER_PG_BIN:-/usr/lib/postgresql/15/bin}
MARKER=.bedwise-postgres

die() { echo "postgres.sh: $*" >&2; exit 1; }

random_text() {
  local out=""
  while [ ${#out} -lt "$1" ]; do out+=$(head -c 256 /dev/urandom | tr -dc 'A-Za-z0-9'); done
  printf '%s' "${out:0:$1}"
}

# The database server refuses to run as root; as root, run its programs as the postgres user.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

write_settings() {  # file, lines...
  local file=$1; shift
  (umask 077; printf '%s\n' "$@" > "$file.tmp")
  mv "$file.tmp" "$file"
}

setting() {  # env file, name
  [ -f "$1" ] || return 0
  sed -n "s/^$2=//p" "$1" | tr -d '"'
}

server_start() {  # state dir, port
  as_pg "$PG_BIN/pg_ctl" -D "$1/data" -l "$1/log" -w -t 60 start -o "-p $2 -k $1 $(cat "$1/options")" >/dev/null
}

server_stop() {  # state dir, mode
  if [ -f "$1/data/postmaster.pid" ]; then
    as_pg "$PG_BIN/pg_ctl" -D "$1/data" -m "${2:-fast}" -w -t 60 stop >/dev/null 2>&1 || true
  fi
}

# The postmaster's pid and its children's: every process of one database server.
server_pids() {  # state dir
  local pid
  [ -f "$1/data/postmaster.pid" ] || return 0
  pid=$(head -n 1 "$1/data/postmaster.pid")
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  echo "$pid"
  ps -o pid= --ppid "$pid" || true
}

signal_server() {  # state dir, signal
  local p
  for p in $(server_pids "$1"); do kill "-$2" "$p" 2>/dev/null || true; done
}

remove_cluster() {  # state dir
  local state=$1
  [ -n "$state" ] && [ -f "$state/$MARKER" ] || return 0
  signal_server "$state" CONT  # a stalled server cannot stop
  if [ -f "$state/data/postmaster.pid" ]; then
    as_pg "$PG_BIN/pg_ctl" -D "$state/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$state"
}

start() {
  local env_file=${1:?start needs the settings file}
  env_file=$(cd "$(dirname "$env_file")" && pwd)/$(basename "$env_file")
  remove_cluster "$(setting "$env_file" PG_STATE_DIR)"  # left behind by a run that did not stop it
  rm -f "$env_file"

  if [ ! -x "$PG_BIN/initdb" ]; then
    [ -z "${CI:-}" ] || die "PostgreSQL 15 is not installed ($PG_BIN/initdb)"
    write_settings "$env_file" "PG_UNAVAILABLE=\"PostgreSQL 15 is not installed\""
    return 0
  fi
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    [ -z "${CI:-}" ] || die "there is no postgres user to run the database server as"
    write_settings "$env_file" "PG_UNAVAILABLE=\"no postgres user\""
    return 0
  fi

  local state; state=$(mktemp -d "${TMPDIR:-/tmp}/bedwise-postgres.XXXXXX")
  touch "$state/$MARKER"
  chmod 711 "$state"
  trap 'tail -n 20 "$state/log" >&2 2>/dev/null || true; remove_cluster "$state"' ERR
  local password; password=$(random_text 32)
  (umask 077; printf '%s\n' "$password" > "$state/pwfile")
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$state"; fi
  as_pg "$PG_BIN/initdb" -D "$state/data" -U postgres --auth=scram-sha-256 --pwfile="$state/pwfile" \
    -E UTF8 --locale=C.UTF-8 >"$state/initdb.log" 2>&1 || { cat "$state/initdb.log" >&2; false; }
  rm -f "$state/pwfile"
  local options="-c listen_addresses=127.0.0.1 -c max_connections=200 ${PG_EXTRA_OPTIONS:-}"
  if [ "${PG_DURABLE:-0}" != 1 ]; then options+=" -c fsync=off -c full_page_writes=off"; fi
  printf '%s' "$options" > "$state/options"

  local port="" try
  for try in 1 2 3 4 5 6 7 8; do
    try=$((20000 + RANDOM % 40000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$try") 2>/dev/null; then continue; fi
    if server_start "$state" "$try" 2>/dev/null; then port=$try; break; fi
  done
  [ -n "$port" ] || { echo "postgres.sh: the database server did not start" >&2; false; }
  echo "$port" > "$state/port"
  PGPASSWORD=$password "$PG_BIN/createdb" -h 127.0.0.1 -p "$port" -U postgres bedwise_test
  trap - ERR
  write_settings "$env_file" "PG_URI=postgresql://postgres:$password@127.0.0.1:$port/bedwise_test" \
    "PG_STATE_DIR=$state" "PG_PASSWORD=$password" "PG_PORT=$port"
}

free_port() {
  local try
  while :; do
    try=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$try") 2>/dev/null; then echo "$try"; return; fi
  done
}

# A primary whose every commit waits for one synchronous standby, and that standby, streaming.
start_pair() {
  local env_file=${1:?start-pair needs the settings file}
  env_file=$(cd "$(dirname "$env_file")" && pwd)/$(basename "$env_file")
  remove_cluster "$(setting "$env_file" PG_STANDBY_DIR)"
  PG_EXTRA_OPTIONS="-c wal_sender_timeout=5s" start "$env_file"
  [ -z "$(setting "$env_file" PG_UNAVAILABLE)" ] || return 0
  local primary password port
  primary=$(setting "$env_file" PG_STATE_DIR)
  password=$(setting "$env_file" PG_PASSWORD)
  port=$(setting "$env_file" PG_PORT)
  local standby; standby=$(mktemp -d "${TMPDIR:-/tmp}/bedwise-standby.XXXXXX")
  touch "$standby/$MARKER"
  chmod 711 "$standby"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres: "$standby"; fi
  trap 'tail -n 20 "$standby/log" >&2 2>/dev/null || true; remove_cluster "$standby"; remove_cluster "$primary"' ERR
  # -R: standby.signal and primary_conninfo (with the password) written into the copy.
  as_pg env PGPASSWORD="$password" "$PG_BIN/pg_basebackup" -h 127.0.0.1 -p "$port" -U postgres \
    -D "$standby/data" -R -X stream -c fast >"$standby/basebackup.log" 2>&1 || { cat "$standby/basebackup.log" >&2; false; }
  cp "$primary/options" "$standby/options"
  local standby_port; standby_port=$(free_port)
  server_start "$standby" "$standby_port"
  echo "$standby_port" > "$standby/port"
  # Every commit on the primary waits for the standby from now on (set in the primary's own
  # postgresql.auto.conf, after the copy: once promoted, the standby runs alone and waits for none).
  PGPASSWORD=$password "$PG_BIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d bedwise_test -qtAc \
    "ALTER SYSTEM SET synchronous_standby_names = '*'" -c "SELECT pg_reload_conf()" >/dev/null
  local i
  for i in $(seq 1 100); do
    if [ "$(PGPASSWORD=$password "$PG_BIN/psql" -h 127.0.0.1 -p "$port" -U postgres -d bedwise_test -tAc \
      "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'")" = 1 ]; then break; fi
    sleep 0.1
  done
  trap - ERR
  write_settings "$env_file" \
    "PG_URI=postgresql://postgres:$password@127.0.0.1:$port,127.0.0.1:$standby_port/bedwise_test?target_session_attrs=read-write" \
    "PG_STATE_DIR=$primary" "PG_STANDBY_DIR=$standby" "PG_PASSWORD=$password" "PG_PORT=$port" \
    "PG_STANDBY_PORT=$standby_port"
}

case "${1:-}" in
  start) start "${2:-}" ;;
  start-pair) start_pair "${2:-}" ;;
  kill-primary) signal_server "$(setting "${2:?}" PG_STATE_DIR)" KILL ;;
  stall-primary) signal_server "$(setting "${2:?}" PG_STATE_DIR)" STOP ;;
  wake-primary) signal_server "$(setting "${2:?}" PG_STATE_DIR)" CONT ;;
  promote) as_pg "$PG_BIN/pg_ctl" -D "$(setting "${2:?}" PG_STANDBY_DIR)/data" -w -t 60 promote >/dev/null ;;
  standby-down) server_stop "$(setting "${2:?}" PG_STANDBY_DIR)" fast ;;
  standby-up) state=$(setting "${2:?}" PG_STANDBY_DIR); server_start "$state" "$(cat "$state/port")" ;;
  pause) server_stop "$(setting "${2:?}" PG_STATE_DIR)" "${3:-fast}" ;;
  resume) state=$(setting "${2:?}" PG_STATE_DIR); server_start "$state" "$(cat "$state/port")" ;;
  stop) remove_cluster "$(setting "${2:?}" PG_STANDBY_DIR)"; remove_cluster "$(setting "${2:?}" PG_STATE_DIR)"; rm -f "$2" ;;
  *) echo "usage: $0 start|start-pair|pause|resume|stop|kill-primary|promote|stall-primary|wake-primary|standby-down|standby-up ENV_FILE [fast|immediate]" >&2; exit 2 ;;
esac

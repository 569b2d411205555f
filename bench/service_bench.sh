#!/usr/bin/env bash
# bedwise-server under wrk over 16 keep-alive connections on loopback, for the requests the
# application makes (find first, count, update of one key, and the three mixed); side by side with
# nginx answering bedwise-server's own find answer as a constant (the machine's HTTP ceiling: no
# storage, no parsing) and with parse-server on PostgreSQL with fsync and synchronous commit on
# (durable writes compared with durable writes) when tests/peer/peer.sh can start it. Prints two
# tables; it is a measurement, not a pass/fail check.
#
#   bench/service_bench.sh [BUILD_DIR]      (default: build-service, then build)
#
# Throughput at saturation (first table): each connection sends its next request as soon as the
# answer is in, so the servers run flat out. That gives the most requests per second; its latency
# is mostly waiting: wrk and the server share the machine's cores, and a request that arrives
# while its server's thread is off the CPU waits for a scheduler slice. There even nginx answering
# a constant has a p99 of several milliseconds, so these percentiles say how the machine queues,
# not how long a server takes to answer.
#
# Latency at a steady load (second table): the same 16 connections, each pausing before every
# request (on average 16 / STEADY_RPS seconds; the pause is not counted as latency), so the load is
# a fixed rate well under the ceiling and a request rarely waits for another. Its p50, p99 and p99.9
# are what a client sees from a server that is busy but not overrun. The pause follows the answer,
# so the rate reached is a little under STEADY_RPS; a server that cannot reach the rate at all
# shows it in the req/s column, and its percentiles are then those of saturation again.
#
# With the peer, bedwise-server runs on that PostgreSQL too (bedwise-pg), with one server process
# and with two (bedwise-pg-x2: half the connections to each, counted together; saturated only).
#
# DURATION (default 5s) is the length of each run; KINDS (default "find count update mix") the kinds
# measured at saturation; STEADY_RPS (default 8000: one request every 2 ms per connection) the
# steady load, 0 for none; STEADY_KINDS (default "find count update") the kinds measured at it;
# PEER=0 skips the peer and PostgreSQL, NGINX=0 the ceiling.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-}
if [ -z "$BUILD" ]; then
  for b in "$ROOT/build-service" "$ROOT/build"; do [ -x "$b/service/bedwise-server" ] && { BUILD=$b; break; }; done
fi
SERVER=${BUILD:-}/service/bedwise-server
[ -x "$SERVER" ] || { echo "service_bench: build the bedwise-server target first" >&2; exit 1; }
command -v wrk >/dev/null || { echo "service_bench: wrk is not installed (apt-get install wrk)" >&2; exit 1; }

DURATION=${DURATION:-5s}
CONNECTIONS=16
read -r -a KINDS <<< "${KINDS:-find count update mix}"
STEADY_RPS=${STEADY_RPS:-8000}
read -r -a STEADY_KINDS <<< "${STEADY_KINDS:-find count update}"
[ "$STEADY_RPS" != 0 ] || STEADY_KINDS=()
# Each connection's mean pause in milliseconds, for the steady load.
STEADY_INTERVAL_MS=$(awk -v c=$CONNECTIONS -v r="$STEADY_RPS" 'BEGIN {if (r > 0) printf "%.4f", c * 1000 / r}')
LUA="$ROOT/bench/service_bench.lua"
CLASS=zBENCH0A1B2C3D4E5F60718293A4B5C6D7E8F9

WORK=$(mktemp -d "${TMPDIR:-/tmp}/bedwise-bench.XXXXXX")
SERVER_PID=""
NGINX_PID=""
SERVER2_PID=""
PEER_ENV="$WORK/peer.env"
PEER_STARTED=""
cleanup() {
  for pid in $SERVER_PID $SERVER2_PID; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  if [ -n "$NGINX_PID" ]; then kill -QUIT "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; fi
  if [ -n "$PEER_STARTED" ]; then "$ROOT/tests/peer/peer.sh" stop "$PEER_ENV" >/dev/null 2>&1 || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# What else the machine is doing: its load average and, where the kernel tells it, the share of the
# last minute in which some task waited for a CPU. Other work shows in every percentile.
machine_load() {
  local pressure
  pressure=$(sed -n 's/^some avg10=[0-9.]* avg60=\([0-9.]*\).*/\1/p' /proc/pressure/cpu 2>/dev/null || true)
  echo "load $(cut -d' ' -f1 /proc/loadavg)${pressure:+, CPU pressure ${pressure}%}"
}
LOAD_BEFORE=$(machine_load)

random_text() { head -c 300 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 40; }

# The device record as the application first saves it.
RECORD='{"autoSleep":0,"bedtimeAlerts":1,"snooze":10,"sleepDebt":0,"wantHrs":8,"wantMins":0,"isSetUp":0,'\
'"isSleeping":0,"bedtimeSet":0,"waketimeSet":0,"bedtimes":[],"waketimes":[],'\
'"alarms":["1130007300","1130007300","1130007300","1130007300","1130007300","1130007300","1130007300"],"alarmNo":0}'

# Creates the record; prints its objectId.
seed() {  # url-prefix app-id client-key
  curl -fsS -X POST -H "X-Parse-Application-Id: $2" -H "X-Parse-Client-Key: $3" \
    -H 'Content-Type: application/json; charset=utf-8' -d "$RECORD" "$1/classes/$CLASS" |
    sed -n 's/.*"objectId":"\([A-Za-z0-9]*\)".*/\1/p'
}

# The processor time (user and system, in clock ticks) of a process and its children (nginx's
# workers) so far; 0 without a process.
cpu_ticks() {  # pid
  local total=0 p t
  [ -n "$1" ] || { echo 0; return; }
  for p in "$1" $(pgrep -P "$1" 2>/dev/null); do
    t=$(awk '{print $14 + $15}' "/proc/$p/stat" 2>/dev/null || echo 0)
    total=$((total + ${t:-0}))
  done
  echo "$total"
}
TICKS_PER_SECOND=$(getconf CLK_TCK)

# Runs every kind against one server, flat out and then at the steady load; appends
# "name kind req/s p50 p99 errors p99.9 cpu-us" lines to results and to steady, the last being the
# server's processor time per answer (MEASURED_PID and its children; "-" when unset). Unlike the
# rates it hardly moves with other work on the machine.
measure() {  # name url-prefix app-id client-key
  local name=$1 url=$2 app=$3 key=$4 id ticks
  if [ "$name" = nginx ]; then id=constant; else id=$(seed "$url" "$app" "$key"); fi
  [ -n "$id" ] || { echo "service_bench: could not create the record on $name" >&2; return 1; }
  local host=${url%/1} prefix=${url#http://*/} run kind kinds interval out
  for run in results steady; do
    kinds=("${KINDS[@]}") interval=""
    [ "$run" = steady ] && { kinds=("${STEADY_KINDS[@]}"); interval=$STEADY_INTERVAL_MS; }
    for kind in "${kinds[@]}"; do
      ticks=$(cpu_ticks "${MEASURED_PID:-}")
      out=$(BENCH_KIND=$kind BENCH_PATH="/$prefix/classes/$CLASS" BENCH_OBJECT_ID=$id BENCH_APP_ID=$app \
            BENCH_CLIENT_KEY=$key BENCH_INTERVAL_MS=$interval \
            wrk -t2 -c$CONNECTIONS -d"$DURATION" -s "$LUA" "$host" 2>&1) ||
        { echo "$out" >&2; return 1; }
      ticks=$(( $(cpu_ticks "${MEASURED_PID:-}") - ticks ))
      echo "$name $kind $(echo "$out" | awk -v t="$ticks" -v hz="$TICKS_PER_SECOND" -v pid="${MEASURED_PID:-}" \
        '/^RESULT/ {cpu = (pid == "" || $2 == 0) ? "-" : sprintf("%.1f", t / hz * 1e6 / $2);
                    print $3, $4, $5, $6, $7, cpu}')" >> "$WORK/$run"
    done
  done
}

# Runs every kind against two servers at once, half the connections each, on one record;
# appends one line per kind: requests added up, the mean of the medians, the worse p99.
measure_pair() {  # name url-prefix-1 url-prefix-2 app-id client-key
  local name=$1 url1=$2 url2=$3 app=$4 key=$5 id
  id=$(seed "$url1" "$app" "$key")
  [ -n "$id" ] || { echo "service_bench: could not create the record on $name" >&2; return 1; }
  local prefix=${url1#http://*/}
  for kind in "${KINDS[@]}"; do
    local i=0 url pids=()
    for url in "$url1" "$url2"; do
      i=$((i + 1))
      BENCH_KIND=$kind BENCH_PATH="/$prefix/classes/$CLASS" BENCH_OBJECT_ID=$id BENCH_APP_ID=$app \
        BENCH_CLIENT_KEY=$key BENCH_INTERVAL_MS="" wrk -t1 -c$((CONNECTIONS / 2)) -d"$DURATION" -s "$LUA" "${url%/1}" \
        >"$WORK/pair$i" 2>&1 &
      pids+=($!)
    done
    # Only the two load generators: the servers run in the background of this shell too.
    wait "${pids[@]}"
    echo "$name $kind $(sed -n 's/^RESULT [0-9]* //p' "$WORK/pair1" "$WORK/pair2" |
      awk '{rps += $1; p50 += $2 / 2; if ($3 > p99) p99 = $3; errors += $4}
           END {printf "%.0f %.3f %.3f %d", rps, p50, p99, errors}')" >> "$WORK/results"
  done
}

# Starts bedwise-server with the given storage arguments; sets STARTED_PID and STARTED_PORT.
start_server() {  # name, storage args...
  local name=$1; shift
  "$SERVER" --listen 127.0.0.1:0 --app-id "$APP_ID" --client-key "$CLIENT_KEY" "$@" \
    >"$WORK/$name.out" 2>"$WORK/$name.log" &
  STARTED_PID=$!
  for _ in $(seq 200); do grep -q listening "$WORK/$name.out" 2>/dev/null && break; sleep 0.05; done
  STARTED_PORT=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$WORK/$name.out")
  [ -n "$STARTED_PORT" ] || { cat "$WORK/$name.log" >&2; exit 1; }
}

stop_servers() {
  for pid in $SERVER_PID $SERVER2_PID; do kill -TERM "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  SERVER_PID=""; SERVER2_PID=""
}

# bedwise-server on a fresh data directory.
APP_ID=$(random_text); CLIENT_KEY=$(random_text)
start_server sqlite --data-dir "$WORK/data"
SERVER_PID=$STARTED_PID
: > "$WORK/results"
: > "$WORK/steady"
PORT=$STARTED_PORT
MEASURED_PID=$SERVER_PID measure bedwise-server "http://127.0.0.1:$PORT/1" "$APP_ID" "$CLIENT_KEY"
# The find answer, for nginx to serve as its constant.
FIND_ANSWER=$(curl -fsS -X POST -H "X-Parse-Application-Id: $APP_ID" -H "X-Parse-Client-Key: $CLIENT_KEY" \
  -H 'Content-Type: application/json; charset=utf-8' -d '{"limit":"1","_method":"GET"}' \
  "http://127.0.0.1:$PORT/1/classes/$CLASS")
stop_servers

# nginx answering that text to every request: what this machine's HTTP stack gives at most.
NGINX_NOTE=""
if [ "${NGINX:-1}" != 0 ]; then
  NGINX_BIN=$(command -v nginx || echo /usr/sbin/nginx)
  if [ -x "$NGINX_BIN" ]; then
    mkdir -p "$WORK/nginx"
    NGINX_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    cat > "$WORK/nginx/nginx.conf" <<CONF
worker_processes $(nproc);
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    location / { default_type "application/json; charset=utf-8"; return 200 '$FIND_ANSWER'; }
  }
}
CONF
    "$NGINX_BIN" -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" 2>"$WORK/nginx/start.log" &
    NGINX_PID=$!
    for _ in $(seq 100); do curl -fsS "http://127.0.0.1:$NGINX_PORT/1/health" >/dev/null 2>&1 && break; sleep 0.05; done
    if curl -fsS "http://127.0.0.1:$NGINX_PORT/1/health" >/dev/null 2>&1; then
      MEASURED_PID=$NGINX_PID measure nginx "http://127.0.0.1:$NGINX_PORT/1" "$APP_ID" "$CLIENT_KEY"  # nothing to create there
    else
      NGINX_NOTE="nginx not measured: $(tail -n 1 "$WORK/nginx/start.log")"
    fi
    kill -QUIT "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; NGINX_PID=""
  else
    NGINX_NOTE="nginx not measured: not installed (apt-get install nginx-light)"
  fi
fi

# The peer, when it can be started here.
PEER_NOTE=""
if [ "${PEER:-1}" != 0 ]; then
  if PEER_DURABLE=1 "$ROOT/tests/peer/peer.sh" start "$PEER_ENV" >/dev/null 2>"$WORK/peer.err"; then
    PEER_STARTED=1
    # shellcheck disable=SC1090
    . "$PEER_ENV"
    if [ -n "${PEER_UNAVAILABLE:-}" ]; then PEER_NOTE="parse-server not measured: $PEER_UNAVAILABLE"
    else
      measure parse-server "$PEER_URL" "$PEER_APP_ID" "$PEER_CLIENT_KEY"
      # bedwise-server on the same PostgreSQL database (its tables are its own), then two of them.
      APP_ID=$PEER_APP_ID; CLIENT_KEY=$PEER_CLIENT_KEY
      start_server pg1 --database "$PEER_DATABASE_URI"
      SERVER_PID=$STARTED_PID; PORT1=$STARTED_PORT
      MEASURED_PID=$SERVER_PID measure bedwise-pg "http://127.0.0.1:$PORT1/1" "$APP_ID" "$CLIENT_KEY"
      start_server pg2 --database "$PEER_DATABASE_URI"
      SERVER2_PID=$STARTED_PID; PORT2=$STARTED_PORT
      measure_pair bedwise-pg-x2 "http://127.0.0.1:$PORT1/1" "http://127.0.0.1:$PORT2/1" "$APP_ID" "$CLIENT_KEY"
      stop_servers
    fi
  else
    PEER_NOTE="parse-server not measured: peer.sh start failed ($(tail -n 1 "$WORK/peer.err"))"
  fi
fi

echo "wrk -t2 -c$CONNECTIONS -d$DURATION on $(nproc) cores; bedwise-server fsyncs every write before answering (WAL, synchronous=FULL)"
echo "machine: $LOAD_BEFORE before the runs, $(machine_load) after (1-minute averages)"
[ -n "$PEER_STARTED" ] && [ -z "$PEER_NOTE" ] && echo "parse-server and bedwise-pg on one PostgreSQL 15 with fsync=on, synchronous_commit=on"
echo "nginx: the same find answer as a constant, for every kind (the machine's HTTP ceiling)"
echo
echo "Throughput at saturation: each connection sends again as soon as it has its answer"
printf '%-8s %-15s %10s %9s %9s %7s %8s %9s %11s\n' kind server req/s p50-ms p99-ms errors vs-peer vs-nginx cpu-us/req
for kind in "${KINDS[@]}"; do
  theirs=$(awk -v k="$kind" '$1=="parse-server" && $2==k {print $3}' "$WORK/results")
  ceiling=$(awk -v k="$kind" '$1=="nginx" && $2==k {print $3}' "$WORK/results")
  while read -r name k rps p50 p99 errors _ cpu; do
    [ "$k" = "$kind" ] || continue
    ratio="" toCeiling=""
    if [ "$name" != parse-server ] && [ "$name" != nginx ] && [ -n "$theirs" ] && [ "$theirs" != 0 ]; then
      ratio=$(awk -v a="$rps" -v b="$theirs" 'BEGIN {printf "%.1fx", a / b}')
    fi
    if [ "$name" != nginx ] && [ -n "$ceiling" ] && [ "$ceiling" != 0 ]; then
      toCeiling=$(awk -v a="$rps" -v b="$ceiling" 'BEGIN {printf "%.2fx", a / b}')
    fi
    printf '%-8s %-15s %10s %9s %9s %7s %8s %9s %11s\n' "$kind" "$name" "$rps" "$p50" "$p99" "$errors" "$ratio" \
      "$toCeiling" "${cpu:--}"
  done < "$WORK/results"
done
if [ ${#STEADY_KINDS[@]} -gt 0 ]; then
  echo
  echo "Latency at a steady load: $STEADY_RPS req/s offered, each connection pausing ${STEADY_INTERVAL_MS} ms on average before each request"
  printf '%-8s %-15s %10s %9s %9s %10s %7s\n' kind server req/s p50-ms p99-ms p99.9-ms errors
  for kind in "${STEADY_KINDS[@]}"; do
    while read -r name k rps p50 p99 errors p999 _; do
      [ "$k" = "$kind" ] || continue
      printf '%-8s %-15s %10s %9s %9s %10s %7s\n' "$kind" "$name" "$rps" "$p50" "$p99" "$p999" "$errors"
    done < "$WORK/steady"
  done
fi
[ -z "$PEER_NOTE" ] || echo "$PEER_NOTE"
[ -z "$NGINX_NOTE" ] || echo "$NGINX_NOTE"

#!/usr/bin/env bash
# The mock server's built-in health route (started through the headless driver, hit events
# and all) against nginx serving the same body without keep-alive, both loaded by
# `ab -n 20000 -c 64` on 127.0.0.1. Alternating rounds; the best of each and their ratio.
# Installs nginx-light and apache2-utils itself when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

driver=build/korvesta-driver
rounds=${ROUNDS:-3}
requests=20000
concurrency=64
# nginx's own default; NGINX_WORKERS=1 compares against a single worker.
nginx_workers=${NGINX_WORKERS:-auto}
[ -x "$driver" ] || { echo "mock_vs_nginx: $driver is not built" >&2; exit 1; }

source bench/lib/peers.sh
missing=()
for package in nginx-light apache2-utils; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
install_peers mock_vs_nginx "${missing[@]}"

work=$(mktemp -d)
driver_pid=
nginx_pid=
cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  [ -n "$driver_pid" ] && kill "$driver_pid" 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The mock, on a port the system chooses. Its first line (the start's reply) is kept; the hit
# events after it are only counted, so a busy disk does not slow the driver's writes.
mkfifo "$work/in"
env -i PATH="$PATH" HOME="$work/home" "$driver" <"$work/in" |
  { IFS= read -r first; echo "$first" >"$work/started"; wc -l >"$work/events"; } &
driver_pid=$!
exec 3>"$work/in"
echo '{"id":1,"cmd":"mock_start","args":{"port":0}}' >&3
mock_port=
for _ in $(seq 1 200); do
  mock_port=$(jq -r '.ok.port // empty' "$work/started" 2>/dev/null || true)
  [ -n "$mock_port" ] && break
  sleep 0.05
done
[ -n "$mock_port" ] || { echo "mock_vs_nginx: the mock did not start: $(cat "$work/started" 2>/dev/null)" >&2; exit 1; }
body=$(curl -s --max-time 5 "http://127.0.0.1:$mock_port/api/health")

# nginx on a free port, answering the same body from memory.
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$work/nginx/logs"
cat >"$work/nginx.conf" <<CONF
worker_processes $nginx_workers;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    location = /api/health {
      default_type application/json;
      add_header Access-Control-Allow-Origin *;
      add_header X-Mock-Engine Korvesta;
      return 200 '$body';
    }
  }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx.conf" 3>&- &
nginx_pid=$!
for _ in $(seq 1 100); do
  curl -s --max-time 1 "http://127.0.0.1:$nginx_port/api/health" >/dev/null && break
  sleep 0.05
done
[ "$(curl -s --max-time 5 "http://127.0.0.1:$nginx_port/api/health")" = "$body" ] ||
  { echo "mock_vs_nginx: nginx does not serve the mock's body" >&2; exit 1; }

# Requests per second of one ab run; fails when any request failed.
load() {
  local out
  out=$(ab -q -n "$requests" -c "$concurrency" "http://127.0.0.1:$1/api/health" 2>&1) ||
    { echo "mock_vs_nginx: ab failed against port $1: $out" >&2; exit 1; }
  local failed
  failed=$(awk '/^Failed requests:/ {print $3}' <<<"$out")
  [ "$failed" = 0 ] || { echo "mock_vs_nginx: $failed failed requests against port $1" >&2; exit 1; }
  awk '/^Requests per second:/ {print $4}' <<<"$out"
}
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (a > b ? a : b) }'; }

best_mock=0
best_nginx=0
for round in $(seq 1 "$rounds"); do
  mock=$(load "$mock_port")
  nginx=$(load "$nginx_port")
  echo "round $round: mock $mock req/s, nginx $nginx req/s"
  best_mock=$(best "$best_mock" "$mock")
  best_nginx=$(best "$best_nginx" "$nginx")
done
# End the driver's input; it stops the mock and exits, and the count is complete.
exec 3>&-
for _ in $(seq 1 100); do
  kill -0 "$driver_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$driver_pid" 2>/dev/null || true
driver_pid=
hits=$(cat "$work/events" 2>/dev/null || echo "?")
echo "mock_vs_nginx: ab -n $requests -c $concurrency, best of $rounds, nginx workers $nginx_workers"
printf '  mock server  %10.0f req/s  (%s hit events)\n' "$best_mock" "$hits"
printf '  nginx        %10.0f req/s\n' "$best_nginx"
awk -v m="$best_mock" -v n="$best_nginx" 'BEGIN { printf "  ratio mock/nginx %.2f (goal: at least 1.00)\n", m / n }'

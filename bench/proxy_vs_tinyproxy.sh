#!/usr/bin/env bash
# The capture proxy (headless driver, proxy_start) against tinyproxy and against no proxy,
# all on 127.0.0.1 in one run, with nginx as the upstream:
#   small requests without keep-alive: `ab -X` through the proxy vs through tinyproxy;
#   200 MB plain: curl through the proxy (and tinyproxy) vs direct;
#   200 MB over TLS: curl -p through the proxy's CONNECT tunnel vs direct TLS.
# Each figure is the best of a few rounds, the two sides of a ratio alternating. Installs its
# peers (nginx-light, apache2-utils, tinyproxy, curl, openssl) when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

name=proxy_vs_tinyproxy
driver=build/korvesta-driver
rounds=${ROUNDS:-3}
small_requests=${SMALL_REQUESTS:-5000}
concurrency=${CONCURRENCY:-16}
big_mb=${BIG_MB:-200}
[ -x "$driver" ] || { echo "$name: $driver is not built" >&2; exit 1; }

need=()
command -v nginx >/dev/null || need+=(nginx-light)
command -v ab >/dev/null || need+=(apache2-utils)
command -v tinyproxy >/dev/null || [ -x /usr/bin/tinyproxy ] || need+=(tinyproxy)
command -v curl >/dev/null || need+=(curl)
command -v openssl >/dev/null || need+=(openssl)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "$name: installing ${need[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
tinyproxy_bin=$(command -v tinyproxy || echo /usr/bin/tinyproxy)

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
await_port() {
  for _ in $(seq 1 200); do (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return; sleep 0.05; done
  echo "$name: nothing listens on 127.0.0.1:$1" >&2; exit 1
}

# Upstream files and a throwaway CA with a certificate for 127.0.0.1.
mkdir -p "$work/www"
printf '{"ok":true}' >"$work/www/small"
head -c $((big_mb * 1024 * 1024)) /dev/zero | tr '\0' 'k' >"$work/www/big"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=bench CA" -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$work/tls.key" -out "$work/tls.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' >"$work/san.ext"
openssl x509 -req -in "$work/tls.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 1 \
  -extfile "$work/san.ext" -out "$work/tls.pem" 2>/dev/null

http_port=$(free_port)
tls_port=$(free_port)
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user nobody nogroup;"
cat >"$work/nginx.conf" <<EOF
$user_line
worker_processes 2;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 100000;
  client_body_temp_path $work/tmp;
  server { listen 127.0.0.1:$http_port; root $work/www; }
  server {
    listen 127.0.0.1:$tls_port ssl;
    ssl_certificate $work/tls.pem;
    ssl_certificate_key $work/tls.key;
    root $work/www;
  }
}
EOF
chmod 755 "$work" "$work/www"
chmod 644 "$work/www/"*
nginx -c "$work/nginx.conf" -p "$work" & pids+=($!)

tiny_port=$(free_port)
cat >"$work/tinyproxy.conf" <<EOF
Port $tiny_port
Listen 127.0.0.1
Timeout 600
MaxClients 1024
LogLevel Critical
Allow 127.0.0.1
DisableViaHeader Yes
EOF
[ "$(id -u)" -eq 0 ] && printf 'User nobody\nGroup nogroup\n' >>"$work/tinyproxy.conf"
"$tinyproxy_bin" -d -c "$work/tinyproxy.conf" >/dev/null 2>&1 & pids+=($!)

# The driver reads commands from a pipe and writes its replies and events (one per recorded
# exchange) to a file, so its output never blocks it.
mkfifo "$work/driver.in"
env -i PATH="$PATH" HOME="$work/home" "$driver" <"$work/driver.in" >"$work/driver.out" & pids+=($!)
exec {to_driver}>"$work/driver.in"
echo '{"id":1,"cmd":"proxy_start","args":{"port":0}}' >&"$to_driver"
proxy_port=
for _ in $(seq 1 200); do
  proxy_port=$(jq -r 'select(.id == 1) | .ok.port' "$work/driver.out" 2>/dev/null || true)
  [ -n "$proxy_port" ] && break
  sleep 0.05
done
[ -n "$proxy_port" ] && [ "$proxy_port" != null ] || { echo "$name: proxy_start failed: $(cat "$work/driver.out")" >&2; exit 1; }

await_port "$http_port"
await_port "$tls_port"
await_port "$tiny_port"
await_port "$proxy_port"

small="http://127.0.0.1:$http_port/small"
best_rps() {  # best requests per second of `ab` through the given proxy
  local best=0 rps
  for _ in $(seq 1 "$rounds"); do
    rps=$(ab -q -n "$small_requests" -c "$concurrency" -X "127.0.0.1:$1" "$small" 2>/dev/null |
      awk '/Requests per second/ {print $4}')
    rps=${rps:-0}
    best=$(awk -v a="$best" -v b="$rps" 'BEGIN {print (b > a) ? b : a}')
  done
  echo "$best"
}
speed_of() {  # bytes per second of one curl download with the given arguments, checking the size
  local speed size
  read -r speed size < <(curl -s -o /dev/null -w '%{speed_download} %{size_download}\n' "$@")
  [ "$size" = $((big_mb * 1024 * 1024)) ] || { echo "$name: a download came short ($size bytes): $*" >&2; exit 1; }
  echo "$speed"
}
faster() { awk -v a="$1" -v b="$2" 'BEGIN {print (b > a) ? b : a}'; }
# The best speeds of two ways to fetch the same URL, rounds alternating between them, so a
# change in the machine's load falls on both alike. Prints "first second".
best_speeds() {  # URL, then the first way's curl arguments, "--", the second way's
  local url=$1 first=() second=() best_first=0 best_second=0
  shift
  while [ "$1" != -- ]; do first+=("$1"); shift; done
  shift
  second=("$@")
  for _ in $(seq 1 "$rounds"); do
    best_first=$(faster "$best_first" "$(speed_of "${first[@]}" "$url")")
    best_second=$(faster "$best_second" "$(speed_of "${second[@]}" "$url")")
  done
  echo "$best_first $best_second"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}'; }
mbps() { awk -v a="$1" 'BEGIN {printf "%.0f MB/s", a / 1048576}'; }

echo "$name: machine load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; best of $rounds rounds"
ours_rps=$(best_rps "$proxy_port")
tiny_rps=$(best_rps "$tiny_port")
printf '  small requests, ab -X -n %s -c %s, no keep-alive: proxy %s req/s, tinyproxy %s req/s, ratio %s (goal >= 1)\n' \
  "$small_requests" "$concurrency" "$ours_rps" "$tiny_rps" "$(ratio "$ours_rps" "$tiny_rps")"

big="http://127.0.0.1:$http_port/big"
read -r direct ours < <(best_speeds "$big" -- -x "http://127.0.0.1:$proxy_port")
read -r _ tiny < <(best_speeds "$big" -- -x "http://127.0.0.1:$tiny_port")
printf '  %s MB plain: direct %s, proxy %s (%s of direct, goal >= 0.5), tinyproxy %s (%s)\n' "$big_mb" \
  "$(mbps "$direct")" "$(mbps "$ours")" "$(ratio "$ours" "$direct")" "$(mbps "$tiny")" "$(ratio "$tiny" "$direct")"

secure="https://127.0.0.1:$tls_port/big"
read -r direct_tls tunnel < <(best_speeds "$secure" --cacert "$work/ca.pem" -- \
  --cacert "$work/ca.pem" -p -x "http://127.0.0.1:$proxy_port")
printf '  %s MB TLS: direct %s, CONNECT tunnel %s (%s of direct, goal >= 0.8)\n' "$big_mb" \
  "$(mbps "$direct_tls")" "$(mbps "$tunnel")" "$(ratio "$tunnel" "$direct_tls")"

exec {to_driver}>&-

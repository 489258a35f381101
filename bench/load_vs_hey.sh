#!/usr/bin/env bash
# run_benchmark (2,000 requests, 64 at once, through the headless driver) against hey and
# ab -k, all three in the same run against the same loopback nginx (keep-alive on, a small
# body): requests per second, p50 and p99 latency, and the connections nginx accepted.
# Installs nginx-light, apache2-utils and hey when they are missing. ROUNDS (default 5)
# rounds, tools interleaved, the median of each figure.
set -euo pipefail
cd "$(dirname "$0")/.."

driver=build/korvesta-driver
rounds=${ROUNDS:-5}
requests=2000
concurrency=64
[ -x "$driver" ] || { echo "load_vs_hey: $driver is not built" >&2; exit 1; }

source bench/lib/peers.sh
missing=()
command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx-light)
command -v ab >/dev/null 2>&1 || missing+=(apache2-utils)
command -v hey >/dev/null 2>&1 || missing+=(hey)
install_peers load_vs_hey "${missing[@]}"
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
chmod 755 "$work"  # nginx's workers may run as another user
cleanup() {
  [ -s "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/www" "$work/tmp"
printf 'hello, bench\n' >"$work/www/index.html"
cat >"$work/nginx.conf" <<CONF
worker_processes 4;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 65;
  keepalive_requests 100000;
  client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
  uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    location = /nginx-status { stub_status; }
  }
}
CONF
"$nginx_bin" -p "$work" -c "$work/nginx.conf"
url="http://127.0.0.1:$port/"
for _ in $(seq 1 100); do curl -fs "$url" >/dev/null 2>&1 && break; sleep 0.05; done
curl -fs "$url" >/dev/null || { echo "load_vs_hey: nginx did not answer on $url" >&2; exit 1; }

# Connections nginx has accepted so far, this query's own included.
accepted() { curl -fs "http://127.0.0.1:$port/nginx-status" | awk 'NR == 3 { print $1 }'; }

request="{\"id\":1,\"cmd\":\"run_benchmark\",\"args\":{\"config\":{\"request\":{\"id\":\"b\",\"name\":\"b\",
  \"method\":\"GET\",\"url\":\"$url\"},\"concurrency\":$concurrency,\"totalRequests\":$requests,\"envVariables\":[]},
  \"onProgress\":{\"__channel\":1}}}"
request=$(tr -d '\n' <<<"$request")

# Each prints "requests-per-second p50-ms p99-ms".
run_korvesta() {
  env -i PATH="$PATH" HOME="$work/home" "$driver" <<<"$request" | jq -r 'select(.id == 1) | .ok |
    if .completed == '"$requests"' and .succeeded == .completed then "\(.qps) \(.p50Ms) \(.p99Ms)"
    else error("run_benchmark: \(.)") end'
}
run_hey() {
  hey -n "$requests" -c "$concurrency" "$url" | awk '
    /Requests\/sec:/ { rps = $2 }
    /  50% in / { p50 = $3 * 1000 }
    /  99% in / { p99 = $3 * 1000 }
    /^  \[[0-9]+\][ \t]+[0-9]+ responses/ && !/\[200\]/ { bad = 1 }
    /Error distribution/ { bad = 1 }
    END { if (bad || rps == "") exit 1; printf "%s %.2f %.2f\n", rps, p50, p99 }'
}
run_ab() {
  ab -q -k -n "$requests" -c "$concurrency" "$url" 2>/dev/null | awk '
    /^Requests per second:/ { rps = $4 }
    /^Failed requests:/ { failed = $3 }
    /^  50% / { p50 = $2 }
    /^  99% / { p99 = $2 }
    END { if (failed != 0 || rps == "") exit 1; printf "%s %s %s\n", rps, p50, p99 }'
}

tools=(korvesta hey ab)
for tool in "${tools[@]}"; do "run_$tool" >/dev/null; done  # warm-up
for round in $(seq 1 "$rounds"); do
  for tool in "${tools[@]}"; do
    before=$(accepted)
    figures=$("run_$tool")
    after=$(accepted)
    echo "$figures $((after - before - 1))" >>"$work/$tool.txt"
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
column_median() { awk -v c="$2" '{ print $c }' "$work/$1.txt" | median; }
printf '%s requests, %s at once, against nginx on 127.0.0.1 (median of %s rounds; ab prints whole ms)\n' \
  "$requests" "$concurrency" "$rounds"
printf '%-22s %12s %10s %10s %12s\n' tool "requests/s" "p50 ms" "p99 ms" connections
declare -A rps
for tool in "${tools[@]}"; do
  rps[$tool]=$(column_median "$tool" 1)
  label=$tool
  [ "$tool" = korvesta ] && label="korvesta run_benchmark"
  [ "$tool" = ab ] && label="ab -k"
  printf '%-22s %12.0f %10s %10s %12s\n' "$label" "${rps[$tool]}" "$(column_median "$tool" 2)" \
    "$(column_median "$tool" 3)" "$(column_median "$tool" 4)"
done
awk -v k="${rps[korvesta]}" -v h="${rps[hey]}" -v a="${rps[ab]}" \
  'BEGIN { printf "run_benchmark / hey: %.2f (goal: at least 1.00)   run_benchmark / ab -k: %.2f\n", k / h, k / a }'

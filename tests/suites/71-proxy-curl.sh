#!/usr/bin/env bash
# The capture proxy end to end through the headless driver, with curl as its client:
# `curl -x` through the proxy gets what a direct fetch gets, `curl -p -x` tunnels TLS to a
# local server with a throwaway CA, and every exchange is recorded as it should be.
set -euo pipefail
cd "$(dirname "$0")/../.."

name=71-proxy-curl
driver=build/korvesta-driver
[ -x "$driver" ] || { echo "$name: FAILED: $driver is not built" >&2; exit 1; }

home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT
fail() { echo "$name: FAILED: $*" >&2; exit 1; }

# Writes the port a helper listens on to a file; waits for it.
await_port() {
  for _ in $(seq 1 200); do [ -s "$1" ] && { cat "$1"; return; }; sleep 0.05; done
  fail "a helper did not start ($1)"
}

# The upstream: fixed answers by path, on an ephemeral port.
cat >"$home/upstream.py" <<'PY'
import gzip, http.server, json, sys
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def answer(self, status, body=b"", headers=(), send_body=True):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if send_body and status not in (204, 304):
            self.wfile.write(body)
    def route(self, send_body):
        p = self.path
        if p.startswith("/size/"):
            n = int(p[6:])
            return self.answer(200, bytes((97 + i % 26) for i in range(n)), [("Content-Type", "text/plain")], send_body)
        if p == "/204":
            return self.answer(204, headers=[("X-Kind", "none")])
        if p == "/304":
            return self.answer(304, headers=[("ETag", '"v1"')])
        if p == "/gzip":
            plain = b"squeezed " * 1000
            if "gzip" in self.headers.get("Accept-Encoding", ""):
                return self.answer(200, gzip.compress(plain), [("Content-Encoding", "gzip")], send_body)
            return self.answer(200, plain, [], send_body)
        if p in ("/r1", "/r2"):
            return self.answer(302, headers=[("Location", "/r2" if p == "/r1" else "/final")])
        if p == "/final":
            return self.answer(200, b"final answer", [], send_body)
        if p == "/headers":
            seen = {k.lower(): v for k, v in self.headers.items()}
            return self.answer(200, json.dumps(seen, sort_keys=True).encode(), [("Content-Type", "application/json")], send_body)
        return self.answer(404, b"no such path")
    def do_GET(self):
        self.route(True)
    def do_HEAD(self):
        self.route(False)
    def do_POST(self):
        # The server's own "100 Continue" goes out when the body is read.
        length = int(self.headers.get("Content-Length", "0"))
        received = len(self.rfile.read(length))
        seen = {"length": received, "expect": self.headers.get("Expect")}
        self.answer(200, json.dumps(seen).encode(), [("Content-Type", "application/json")])
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
open(sys.argv[1], "w").write(str(server.server_address[1]))
server.serve_forever()
PY

# A counting relay in front of the TLS server: what passes each way is what the tunnel carried.
cat >"$home/relay.py" <<'PY'
import socket, sys, threading
target = int(sys.argv[2])
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
open(sys.argv[1], "w").write(str(listener.getsockname()[1]))
def pump(src, dst, counts, key):
    while True:
        data = src.recv(65536)
        if not data:
            break
        counts[key] += len(data)
        dst.sendall(data)
    try:
        dst.shutdown(socket.SHUT_WR)
    except OSError:
        pass
while True:
    client, _ = listener.accept()
    upstream = socket.create_connection(("127.0.0.1", target))
    counts = {"tx": 0, "rx": 0}
    a = threading.Thread(target=pump, args=(client, upstream, counts, "tx"))
    b = threading.Thread(target=pump, args=(upstream, client, counts, "rx"))
    a.start(); b.start(); a.join(); b.join()
    client.close(); upstream.close()
    open(sys.argv[3], "w").write("%d %d" % (counts["tx"], counts["rx"]))
PY

python3 "$home/upstream.py" "$home/upstream.port" & pids+=($!)
up=$(await_port "$home/upstream.port")
base="http://127.0.0.1:$up"

# A throwaway CA and a certificate for 127.0.0.1, served by openssl s_server on a free port.
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Korvesta Test CA" \
  -keyout "$home/ca.key" -out "$home/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$home/server.key" -out "$home/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' >"$home/san.ext"
openssl x509 -req -in "$home/server.csr" -CA "$home/ca.pem" -CAkey "$home/ca.key" -CAcreateserial -days 1 \
  -extfile "$home/san.ext" -out "$home/server.pem" 2>/dev/null
tls_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
openssl s_server -quiet -accept "127.0.0.1:$tls_port" -cert "$home/server.pem" -key "$home/server.key" -www \
  </dev/null >/dev/null 2>&1 & pids+=($!)
python3 "$home/relay.py" "$home/relay.port" "$tls_port" "$home/relay.counts" & pids+=($!)
relay=$(await_port "$home/relay.port")
for _ in $(seq 1 100); do curl -s --cacert "$home/ca.pem" -o /dev/null "https://127.0.0.1:$tls_port/" && break; sleep 0.1; done

# The driver: replies go to the caller, events to a file.
coproc DRIVER { env -i PATH="$PATH" HOME="$home" timeout 120 "$driver"; }
pids+=("$DRIVER_PID")
call() {
  local id=$1 line
  echo "$2" >&"${DRIVER[1]}"
  while IFS= read -r line <&"${DRIVER[0]}"; do
    if jq -e --argjson id "$id" '.id == $id' >/dev/null <<<"$line"; then printf '%s' "$line"; return; fi
    printf '%s\n' "$line" >>"$home/events"
  done
  fail "the driver gave no answer to $2"
}
expect() {
  jq -e "$2" >/dev/null <<<"$1" || fail "$3; the answer was: $(head -c 2000 <<<"$1")"
}

started=$(call 1 '{"id":1,"cmd":"proxy_start","args":{"port":0}}')
expect "$started" '.ok.running and .ok.port > 0 and .ok.capturedCount == 0' "proxy_start reports the chosen port"
proxy="http://127.0.0.1:$(jq -r .ok.port <<<"$started")"

# Same bytes and status through the proxy as directly.
same() {
  local what=$1 path=$2; shift 2
  local direct proxied
  direct=$(curl -s "$@" -o "$home/direct" -w '%{http_code}' "$base$path")
  proxied=$(curl -s "$@" -x "$proxy" -o "$home/proxied" -w '%{http_code}' "$base$path")
  [ "$direct" = "$proxied" ] || fail "$what: status $proxied through the proxy, $direct directly"
  cmp -s "$home/direct" "$home/proxied" || fail "$what: the bodies differ"
}
same "65,536 bytes" /size/65536
same "65,537 bytes" /size/65537
head_direct=$(curl -s -I -o /dev/null -w '%{http_code}' "$base/size/10")
head_proxied=$(curl -s -I -o "$home/proxied" -w '%{http_code}' -x "$proxy" "$base/size/10")
[ "$head_direct" = "$head_proxied" ] || fail "HEAD: status $head_proxied through the proxy, $head_direct directly"
grep -qi '^content-type: text/plain' "$home/proxied" || fail "HEAD: the upstream head is relayed"
same "204" /204
same "304" /304
same "gzip upstream" /gzip --compressed
grep -q "squeezed" "$home/proxied" || fail "the gzip body is relayed decoded"
curl -s -D "$home/head" -o /dev/null -x "$proxy" "$base/size/65537"
grep -qi '^content-length' "$home/head" && fail "an answer above 64 KiB streams without a length"
curl -s -D "$home/head" -o /dev/null -x "$proxy" "$base/size/65536"
grep -qi '^content-length: 65536' "$home/head" || fail "an answer of 64 KiB carries its length"

redirected=$(curl -s -x "$proxy" "$base/r1")
[ "$redirected" = "final answer" ] || fail "the proxy follows the redirect chain: $redirected"

seen=$(curl -s -x "$proxy" -U "proxyuser:proxypass" -H "Authorization: Bearer origin-token" -H "Cookie: c=1" \
  -H "Proxy-Connection: keep-alive" -H "Accept-Encoding: zstd" "$base/headers")
expect "$seen" '.authorization == "Bearer origin-token" and .cookie == "c=1"' "credentials for the origin go up"
expect "$seen" '(has("proxy-authorization") | not) and (has("proxy-connection") | not)' "the proxy's credentials and hop-by-hop headers stay"
expect "$seen" '."accept-encoding" == "gzip, deflate, br"' "only the encodings the proxy decodes are asked for"

status=$(curl -s -o "$home/bad" -w '%{http_code}' -x "$proxy" "http://127.0.0.1:9/")
[ "$status" = 502 ] || fail "a closed port gives 502, not $status"
grep -q '^Korvesta Proxy Upstream Error: ' "$home/bad" || fail "the 502 body names the upstream error"

tls=$(curl -s -p -x "$proxy" --cacert "$home/ca.pem" "https://127.0.0.1:$relay/")
grep -q "s_server" <<<"$tls" || fail "the TLS answer came through the tunnel: $(head -c 200 <<<"$tls")"
for _ in $(seq 1 100); do [ -s "$home/relay.counts" ] && break; sleep 0.05; done
read -r tx rx <"$home/relay.counts" || true

sleep 0.3
entries=$(call 2 '{"id":2,"cmd":"proxy_list_entries"}')
expect "$entries" '.ok | length == 12' "one entry per exchange"
expect "$entries" ".ok[0] | .method == \"CONNECT\" and .url == \"127.0.0.1:$relay\" and .status == 200" "the tunnel is recorded"
expect "$entries" ".ok[0] | .responseHeaders == [{\"key\":\"X-Tunnel-Bytes\",\"value\":\"tx=${tx}B, rx=${rx}B\",\"enabled\":true}] and .sizeBytes == ($tx + $rx)" "the tunnel's exact byte counts (tx $tx, rx $rx)"
expect "$entries" '.ok[1] | .status == 502 and .sizeBytes == (.responseBodyPreview | length)' "the upstream failure is recorded"
expect "$entries" ".ok[3] | .url == \"$base/r1\" and .status == 200" "the redirect chain keeps the first URL"
expect "$entries" '.ok[2].requestHeaders | map(select(.key == "Authorization" or .key == "Cookie" or .key == "Proxy-Authorization") | .value) == ["[REDACTED]","[REDACTED]","[REDACTED]"]' "credentials are recorded redacted"
expect "$entries" '[.ok[] | select(.method == "HEAD")] | length == 1 and .[0].sizeBytes == 0' "HEAD records no body"
events=$(grep -c '"korvesta://proxy-entry"' "$home/events" || true)
[ "$events" = 12 ] || fail "one proxy-entry event per entry, got $events"

stopped=$(call 3 '{"id":3,"cmd":"proxy_stop"}')
expect "$stopped" '.ok == {"running":false,"port":8899,"capturedCount":12}' "proxy_stop reports the default port"
curl -s -o /dev/null -x "$proxy" "$base/size/1" && fail "the stopped proxy still answers"
cleared=$(call 4 '{"id":4,"cmd":"proxy_clear_entries"}')
expect "$cleared" '.ok.capturedCount == 0' "proxy_clear_entries empties the list"

# Uploads above 1 MB carry curl's own "Expect: 100-continue": the proxy answers it at once
# instead of letting curl wait for its time-out. Best of three on each side.
restarted=$(call 5 '{"id":5,"cmd":"proxy_start","args":{"port":0}}')
expect "$restarted" '.ok.running' "proxy_start again"
proxy="http://127.0.0.1:$(jq -r .ok.port <<<"$restarted")"
head -c $((2 * 1024 * 1024)) /dev/zero | tr '\0' 'u' >"$home/upload"
best() {
  local fastest=""
  for _ in 1 2 3; do
    local took
    took=$(curl -s "$@" --data-binary @"$home/upload" -o "$home/uploaded" -w '%{time_total}' "$base/upload")
    fastest=$(awk -v a="$took" -v b="${fastest:-$took}" 'BEGIN { print (a < b ? a : b) }')
  done
  echo "$fastest"
}
direct_upload=$(best)
expect "$(cat "$home/uploaded")" '.length == 2097152 and .expect == "100-continue"' "curl sends its Expect directly"
proxied_upload=$(best -x "$proxy")
expect "$(cat "$home/uploaded")" '.length == 2097152 and .expect == null' "the whole body goes up, without the Expect"
awk -v p="$proxied_upload" -v d="$direct_upload" 'BEGIN { exit !(p < 3 * d) }' ||
  fail "a 2 MB upload took ${proxied_upload}s through the proxy, ${direct_upload}s directly (goal: under 3x)"
echo "$name: 2 MB upload ${proxied_upload}s through the proxy, ${direct_upload}s directly"
call 6 '{"id":6,"cmd":"proxy_stop"}' >/dev/null

exec {DRIVER[1]}>&-
wait "$DRIVER_PID" || fail "the driver did not exit cleanly"
echo "$name: passed"

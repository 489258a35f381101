#!/usr/bin/env bash
# A 20 MiB JSON body fetched from a loopback server and judged by one json_path extractor
# and one json_field_equals assertion through send_http_request (headless driver), against
# `curl -o` plus `jq` of the same path. Best of a few rounds each, then the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."

driver=build/korvesta-driver
rounds=${ROUNDS:-5}
[ -x "$driver" ] || { echo "json_eval_vs_jq: $driver is not built" >&2; exit 1; }
command -v jq >/dev/null && command -v curl >/dev/null || { echo "json_eval_vs_jq: needs curl and jq" >&2; exit 1; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Just under the 20 MiB body limit, so nothing is cut.
python3 - "$work/body.json" <<'PY'
import json, sys
limit = 20 * 1024 * 1024
items, size, i = [], 40, 0
while True:
    item = {"id": i, "name": "item %d" % i, "price": i * 0.25, "tags": ["a", "b", "c"], "ok": i % 2 == 0}
    size += len(json.dumps(item, separators=(",", ":"))) + 1
    if size > limit - 200: break
    items.append(item); i += 1
doc = {"items": items, "meta": {"total": len(items), "owner": {"name": "bench"}}}
open(sys.argv[1], "w").write(json.dumps(doc, separators=(",", ":")))
PY
size=$(stat -c %s "$work/body.json")
(cd "$work" && exec python3 -m http.server 0 --bind 127.0.0.1 >"$work/server.log" 2>&1) &
server_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(grep -o 'port [0-9]*' "$work/server.log" 2>/dev/null | head -1 | cut -d' ' -f2 || true)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "json_eval_vs_jq: the loopback server did not start" >&2; exit 1; }
url="http://127.0.0.1:$port/body.json"
expected=$(jq -r '.meta.owner.name' "$work/body.json")

request="{\"id\":1,\"cmd\":\"send_http_request\",\"args\":{\"request\":{\"id\":\"b\",\"name\":\"b\",\"method\":\"GET\",\"url\":\"$url\",
  \"extractors\":[{\"id\":\"e\",\"source\":\"json_path\",\"expression\":\"\$.meta.owner.name\",\"targetVar\":\"owner\"}],
  \"assertions\":[{\"id\":\"a\",\"kind\":\"json_field_equals\",\"target\":\"meta.owner.name\",\"expected\":\"$expected\"}]},
  \"envVariables\":[]}}"
request=$(tr -d '\n' <<<"$request")

now_ms() { date +%s%3N; }
best_driver=
best_jq=
for _ in $(seq 1 "$rounds"); do
  start=$(now_ms)
  env -i PATH="$PATH" HOME="$work/home" "$driver" <<<"$request" >"$work/reply.json"
  took=$(($(now_ms) - start))
  [ -z "$best_driver" ] || [ "$took" -lt "$best_driver" ] && best_driver=$took

  start=$(now_ms)
  curl -s -o "$work/curl.json" "$url"
  value=$(jq -r '.meta.owner.name' "$work/curl.json")
  took=$(($(now_ms) - start))
  [ -z "$best_jq" ] || [ "$took" -lt "$best_jq" ] && best_jq=$took
done

jq -e --arg v "$expected" '.ok.extractedVars[0].value == $v and .ok.assertions[0].passed and (.ok.truncated | not)' \
  "$work/reply.json" >/dev/null || { echo "json_eval_vs_jq: the driver's answer is wrong" >&2; exit 1; }
[ "$value" = "$expected" ] || { echo "json_eval_vs_jq: jq found '$value'" >&2; exit 1; }

echo "$size-byte JSON body, one json_path extractor and one json_field_equals assertion (best of $rounds)"
printf '  send_http_request (driver)  %6d ms\n' "$best_driver"
printf '  curl -o + jq                %6d ms\n' "$best_jq"
awk -v a="$best_driver" -v b="$best_jq" 'BEGIN { printf "  ratio driver/(curl+jq)      %6.2fx  (goal: within 0.25x)\n", a / b }'

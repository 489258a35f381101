#!/usr/bin/env bash
# send_http_request end to end through the headless driver against a loopback server, in a
# fresh HOME: the response record, the history entry, and no entry after a failure.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/suites/lib/driver.sh
need_driver

fresh_home

start_loopback_server <<'PY'
import http.server, sys
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        if self.path.startswith("/large"):
            # A JSON body past the size from which the answer is built away from the engine.
            items = ",".join('{"id":%d,"name":"item %d"}' % (i, i) for i in range(60000))
            body = ('{"items":[%s],"last":{"id":"end"},"last":{"id":"final"}}' % items).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if self.path.startswith("/old"):
            self.send_response(302, "Moved Elsewhere")
            self.send_header("Location", "/hello?from=old")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body = ('{"path":"%s","token":"%s"}' % (self.path, self.headers.get("x-token", ""))).encode()
        self.send_response(200, "Fine")
        self.send_header("Content-Type", "application/json")
        self.send_header("Set-Cookie", "sid=abc; Path=/")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
PY

# One call at a time: each line goes in only after the previous answer came out.
coproc DRIVER { run_driver; }
call() {
  echo "$1" >&"${DRIVER[1]}"
  local line
  IFS= read -r line <&"${DRIVER[0]}" || fail "the driver gave no answer to $1"
  printf '%s' "$line"
}
expect() {
  local line=$1 filter=$2 what=$3
  jq -e "$filter" >/dev/null <<<"$line" || fail "$what; the answer was: $line"
}

request='{"id":"r1","name":"Hello","method":"get","url":"{{base}}/old","headers":[{"key":"X-Token","value":"{{token}}"}],
  "extractors":[{"id":"e1","source":"header","expression":"set-cookie","targetVar":"sid"}],
  "assertions":[{"id":"a1","kind":"json_field_equals","target":"token","expected":"t-1"}]}'
variables="[{\"key\":\"base\",\"value\":\"$base\"},{\"key\":\"token\",\"value\":\"t-1\",\"secret\":true}]"
args="{\"request\":$(jq -c . <<<"$request"),\"envVariables\":$variables}"

sent=$(call "{\"id\":1,\"cmd\":\"send_http_request\",\"args\":$args}")
expect "$sent" '.id == 1 and .ok.status == 200 and .ok.statusText == "OK"' "send_http_request answers the response record"
expect "$sent" ".ok.finalUrl == \"$base/hello?from=old\" and .ok.body == \"{\\\"path\\\":\\\"/hello?from=old\\\",\\\"token\\\":\\\"t-1\\\"}\"" "the redirect is followed with the interpolated header"
expect "$sent" '.ok.headers | map(select(.key == "set-cookie")) == [{"key":"set-cookie","value":"[REDACTED]","enabled":true}]' "set-cookie is redacted in the headers"
expect "$sent" '.ok.extractedVars[0].value == "sid=abc; Path=/" and .ok.assertions[0].passed' "the rules see the response as received"
expect "$sent" '.ok | keys_unsorted == ["status","statusText","durationMs","sizeBytes","headers","body","contentType","finalUrl","assertions","extractedVars","truncated"]' "the record keys in order"

history=$(call '{"id":2,"cmd":"list_history"}')
expect "$history" '.ok | length == 1' "one history entry"
expect "$history" ".ok[0].method == \"get\" and .ok[0].url == \"$base/hello?from=old\" and .ok[0].status == 200" "the entry has the typed method and the final URL"
expect "$history" '.ok[0].request | .url == "{{base}}/old" and .method == "get" and .headers[0].value == "{{token}}" and .extractors[0].id == "e1"' "the entry keeps the request as sent, before interpolation"

refused=$(call '{"id":3,"cmd":"send_http_request","args":{"request":{"id":"r2","name":"x","method":"GET","url":"http://127.0.0.1:9/"},"envVariables":[]}}')
expect "$refused" '.error.code == "HTTP_ERROR" and (.error.message | startswith("HTTP error: "))' "a refused port is an HTTP_ERROR"
file=$(call '{"id":4,"cmd":"send_http_request","args":{"request":{"id":"r3","name":"x","method":"GET","url":"file:///etc/hostname"},"envVariables":[]}}')
expect "$file" '.error.code == "HTTP_ERROR"' "a file URL is an HTTP_ERROR"
second=$(call "{\"id\":5,\"cmd\":\"send_http_request\",\"args\":{\"request\":{\"id\":\"r4\",\"name\":\"x\",\"method\":\"GET\",\"url\":\"$base/second\"},\"envVariables\":[]}}")
expect "$second" '.ok.status == 200' "a second send"
history=$(call '{"id":6,"cmd":"list_history"}')
expect "$history" '(.ok | length == 2) and .ok[0].request.id == "r4" and .ok[1].request.id == "r1"' "failures add nothing; the newest entry comes first"

large_request="{\"id\":\"r5\",\"name\":\"x\",\"method\":\"GET\",\"url\":\"$base/large\",
  \"extractors\":[{\"id\":\"e\",\"source\":\"json_path\",\"expression\":\"\$.items[-1].name\",\"targetVar\":\"v\"}],
  \"assertions\":[{\"id\":\"a\",\"kind\":\"json_field_equals\",\"target\":\"last.id\",\"expected\":\"final\"}]}"
large=$(call "{\"id\":7,\"cmd\":\"send_http_request\",\"args\":{\"request\":$(tr -d '\n' <<<"$large_request"),\"envVariables\":[]}}")
expect "$large" '.ok.sizeBytes > 1048576 and (.ok.body | length) == .ok.sizeBytes and (.ok.truncated | not)' "a large body is answered whole"
expect "$large" '.ok.extractedVars[0].value == "item 59999" and .ok.assertions[0].passed' "its rules read the last of repeated keys"
history=$(call '{"id":8,"cmd":"list_history"}')
expect "$history" '(.ok | length == 3) and .ok[0].request.id == "r5"' "a large answer is recorded too"

finish_driver
echo "45-http-driver: passed"

#!/usr/bin/env bash
# The mock server end to end through the headless driver: mock_start on an ephemeral port,
# an answer and its hit event, a restart on the same port, a bind failure as the interface
# receives it, all in a fresh HOME.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/suites/lib/driver.sh
need_driver

fresh_home

coproc DRIVER { run_driver; }
# Sends one line and returns the next line the driver writes (a reply or an event).
call() {
  echo "$1" >&"${DRIVER[1]}"
  next
}
next() {
  local line
  IFS= read -r -t 20 line <&"${DRIVER[0]}" || fail "the driver wrote nothing more"
  printf '%s' "$line"
}
expect() {
  local line=$1 filter=$2 what=$3
  jq -e "$filter" >/dev/null <<<"$line" || fail "$what; the line was: $line"
}

started=$(call '{"id":1,"cmd":"mock_start","args":{"port":0}}')
expect "$started" '.id == 1 and .ok.running and .ok.port > 0 and (.ok.rules | map(.id)) == ["mock-health","mock-items"]' "mock_start answers the running status with the chosen port"
port=$(jq -r .ok.port <<<"$started")

body=$(curl -s --max-time 10 "http://127.0.0.1:$port/api/health")
[ "$body" = '{"status":"ok","service":"korvesta-mock","version":"0.2.1"}' ] || fail "the health route answered: $body"
hit=$(next)
expect "$hit" '. == {"event":"korvesta://mock-hit","payload":{"ruleId":"mock-health","hitCount":1}}' "one hit event with the rule and its count"

restarted=$(call "{\"id\":2,\"cmd\":\"mock_start\",\"args\":{\"port\":$port}}")
expect "$restarted" ".id == 2 and .ok.running and .ok.port == $port and .ok.rules[0].hitCount == 1" "a restart on the same port keeps the port and the count"
code=$(curl -s --max-time 10 -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/api/items/7")
[ "$code" = 201 ] || fail "the prefix rule answered $code"
expect "$(next)" '.payload == {"ruleId":"mock-items","hitCount":1}' "the prefix rule's hit event"

# A port held by another process: the error as the interface receives it.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(1)
open(sys.argv[1], "w").write(str(s.getsockname()[1])); time.sleep(60)' "$home/held" &
background_pids+=("$!")
wait_for_port_file "$home/held" || true
held=$(cat "$home/held")
refused=$(call "{\"id\":3,\"cmd\":\"mock_start\",\"args\":{\"port\":$held}}")
expect "$refused" ".id == 3 and .error == {\"code\":\"SERVER_ERROR\",\"message\":\"Server error: mock bind 127.0.0.1:$held failed: Address already in use (os error 98)\"}" "a bind failure is a SERVER_ERROR with the system's text"
status=$(call '{"id":4,"cmd":"mock_status"}')
expect "$status" '.ok.running == false and .ok.port == 9099' "after a failed bind the mock is stopped"
# The old listener closes once its loop sees the stop; give it a moment on a loaded machine.
for _ in $(seq 1 50); do
  curl -s --max-time 2 "http://127.0.0.1:$port/api/health" >/dev/null || break
  sleep 0.1
done
curl -s --max-time 2 "http://127.0.0.1:$port/api/health" >/dev/null && fail "the old server still answers after the failed restart"

finish_driver
echo "50-mock-driver: passed"

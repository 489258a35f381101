#!/usr/bin/env bash
# Collection runs end to end through the headless driver against a loopback server, in a fresh
# HOME: variables carried from step to step and masked, progress before the answer, stop on
# failure, cancel between steps and during a delay, persistence into the active profile only.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/suites/lib/driver.sh
need_driver

fresh_home
workspace="$home/.local/share/dev.trevalis.korvesta/workspace"

# /login hands out a token, /echo shows the x-token header it got, /slow answers after 1 s,
# /missing is a 404.
start_loopback_server <<'PY'
import http.server, json, sys, time
TOKEN = "tok-Zq81-secret-value"
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        status, body = 200, {}
        if self.path.startswith("/login"):
            body = {"token": TOKEN}
        elif self.path.startswith("/echo"):
            body = {"path": self.path, "token": self.headers.get("x-token", "")}
        elif self.path.startswith("/slow"):
            time.sleep(1)
        elif self.path.startswith("/missing"):
            status = 404
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
PY
token="tok-Zq81-secret-value"

coproc DRIVER { run_driver 120; }
send() { echo "$1" >&"${DRIVER[1]}"; }
# Reads the driver's lines until the answer with the given id; all lines read stay in `lines`.
lines=()
await_answer() {
  lines=()
  local line
  while IFS= read -r -t 60 line <&"${DRIVER[0]}"; do
    lines+=("$line")
    jq -e --argjson id "$1" '.id == $id' >/dev/null <<<"$line" && return 0
  done
  fail "no answer to call $1"
}
answer() { printf '%s' "${lines[-1]}"; }
events() { printf '%s\n' "${lines[@]}" | jq -c 'select(.event == "korvesta://runner-progress") | .payload'; }
expect() {
  local text=$1 filter=$2 what=$3
  jq -e "$filter" >/dev/null <<<"$text" || fail "$what; got: $text"
}
call() { send "$2"; await_answer "$1"; }

step() {  # id, path, then optional extra JSON members
  printf '{"id":"%s","name":"Step %s","method":"GET","url":"{{base}}%s"%s}' "$1" "$1" "$2" "${3:-}"
}
run_args() {  # requests JSON, extra members of the run request
  printf '{"request":{"collectionId":"adhoc","collectionName":"Chain","requests":%s%s}}' "$1" "${2:-}"
}
vars="[{\"key\":\"base\",\"value\":\"$base\"}]"

call 1 '{"id":1,"cmd":"init_workspace","args":{}}'
environments="{\"activeId\":\"qa\",\"profiles\":[
  {\"id\":\"other\",\"name\":\"Other\",\"variables\":[{\"key\":\"keep\",\"value\":\"me\",\"secret\":false,\"enabled\":true}]},
  {\"id\":\"qa\",\"name\":\"QA\",\"variables\":[{\"key\":\"base\",\"value\":\"$base\",\"secret\":false,\"enabled\":true}]}]}"
call 2 "{\"id\":2,\"cmd\":\"save_environments\",\"args\":{\"environments\":$(jq -c . <<<"$environments")}}"

# A three-step chain: the token extracted in step 1 is sent by steps 2 and 3.
login=$(step login /login ',"extractors":[{"id":"x1","source":"json_path","expression":"$.token","targetVar":"token","secret":true}]')
check=$(step check '/echo?t={{token}}' ',"assertions":[{"id":"a1","kind":"json_field_equals","target":"path","expected":"nope"}]')
use=$(step use /echo ',"headers":[{"key":"X-Token","value":"{{token}}"}],"assertions":[{"id":"a2","kind":"status_equals","expected":"200"}]')
call 3 "{\"id\":3,\"cmd\":\"run_collection\",\"args\":$(run_args "[$login,$check,$use]" ",\"envVariables\":$vars,\"persistExtractedVars\":true")}"
report=$(answer | jq -c .ok)
progress=$(events)
expect "$report" '.totalSteps == 3 and .executedSteps == 3 and .passedSteps == 2 and .failedSteps == 1 and (.cancelled | not)' "the chain runs all three steps"
expect "$report" '.steps[2].responsePreview == "{\"path\": \"/echo\", \"token\": \"••••••••\"}"' "step 3 received the extracted token, shown masked"
expect "$report" '.steps[1].resolvedUrl | endswith("/echo?t=••••••••")' "the resolved URL masks the token"
expect "$report" '.steps[1].assertions[0].actual == "/echo?t=••••••••"' "an assertion's actual text masks the token"
expect "$report" '.steps[0].extractedVars[0].value == "••••••••"' "the extracted value is masked in the step"
expect "$report" ".finalVars == [{\"key\":\"base\",\"value\":\"$base\",\"secret\":false,\"enabled\":true},{\"key\":\"token\",\"value\":\"$token\",\"secret\":true,\"enabled\":true}]" "finalVars keep the token in the clear"
expect "$report" "[.steps, .markdownReport, .junitXml] | tostring | contains(\"$token\") | not" "no step result and no report holds the token"
expect "$report" '.junitXml | contains("actual &apos;/echo?t=••••••••&apos;")' "the JUnit failure message shows the masked actual text"
[ "$(wc -l <<<"$progress")" = 3 ] || fail "three progress events before the answer, got: $progress"
expect "$(jq -s -c . <<<"$progress")" "(map(.stepIndex) == [0,1,2]) and (map(.runId) | unique == [\"$(jq -r .runId <<<"$report")\"]) and (map(.passed) == [true,false,true]) and (map(.totalSteps) | unique == [3])" "progress carries each step's values"

call 4 '{"id":4,"cmd":"load_environments","args":{}}'
expect "$(answer)" ".ok.profiles[1].variables == $(jq -c .finalVars <<<"$report")" "the active profile holds the final variables"
expect "$(answer)" '.ok.profiles[0] == {"id":"other","name":"Other","variables":[{"key":"keep","value":"me","secret":false,"enabled":true}]} and .ok.activeId == "qa"' "the other profile is untouched"

# Stop on failure after a 404 without assertions.
call 5 "{\"id\":5,\"cmd\":\"run_collection\",\"args\":$(run_args "[$(step a /missing),$(step b /login),$(step c /login)]" ",\"envVariables\":$vars,\"stopOnFailure\":true")}"
expect "$(answer)" '.ok.executedSteps == 1 and .ok.totalSteps == 3 and .ok.failedSteps == 1 and .ok.steps[0].status == 404' "stop on failure ends the run after the failed step"
expect "$(answer)" '.ok.junitXml | contains("<failure message=\"HTTP status 404\">HTTP status 404</failure>") and contains("tests=\"3\"")' "the JUnit report names the 404"

# Cancel between steps: the first step is in flight when every run is cancelled.
send "{\"id\":6,\"cmd\":\"run_collection\",\"args\":$(run_args "[$(step s1 /slow),$(step s2 /login),$(step s3 /login)]" ",\"envVariables\":$vars")}"
sleep 0.3
call 7 '{"id":7,"cmd":"cancel_collection_run","args":{"runId":null}}'
expect "$(answer)" '.ok == true' "cancel without an id finds the running run"
await_answer 6
expect "$(answer)" '.ok.cancelled and .ok.executedSteps == 1 and .ok.steps[0].status == 200 and (.ok.markdownReport | contains("`CANCELLED`"))' "the step in flight ends and no other runs"

# Cancel during a delay, by the id the first progress event names.
send "{\"id\":8,\"cmd\":\"run_collection\",\"args\":$(run_args "[$(step d1 /login),$(step d2 /login),$(step d3 /login)]" ",\"envVariables\":$vars,\"delayMs\":1500")}"
IFS= read -r -t 30 first <&"${DRIVER[0]}" || fail "no progress event for the delayed run"
expect "$first" '.event == "korvesta://runner-progress" and .payload.stepIndex == 0' "the first step's progress"
run_id=$(jq -r .payload.runId <<<"$first")
call 9 "{\"id\":9,\"cmd\":\"cancel_collection_run\",\"args\":{\"runId\":\"$run_id\"}}"
expect "$(answer)" '.ok == true' "cancel by id finds the run"
await_answer 8
expect "$(answer)" ".ok.cancelled and .ok.executedSteps == 1 and .ok.runId == \"$run_id\"" "a run cancelled during its delay runs no further step"
call 10 "{\"id\":10,\"cmd\":\"cancel_collection_run\",\"args\":{\"runId\":\"$run_id\"}}"
expect "$(answer)" '.ok == false' "a finished run is no longer registered"

# The workspace's own collection and the active profile's variables, with an activeId that
# names no profile: the run starts from the first profile and persists nothing.
collection="{\"id\":\"col-w\",\"name\":\"Workspace Run\",\"fileName\":\"\",\"description\":\"\",\"requests\":[$login,$(step other /echo)]}"
call 11 "{\"id\":11,\"cmd\":\"save_collection\",\"args\":{\"collection\":$collection}}"
ghost=$(jq -c '.activeId = "ghost" | .profiles |= reverse' <<<"$environments")
call 12 "{\"id\":12,\"cmd\":\"save_environments\",\"args\":{\"environments\":$ghost}}"
before=$(cat "$workspace/environments.yaml")
call 13 '{"id":13,"cmd":"run_collection","args":{"request":{"collectionId":"workspace-run.yaml","selectedRequestIds":["login"],"persistExtractedVars":true}}}'
expect "$(answer)" '.ok.collectionName == "Workspace Run" and .ok.collectionId == "workspace-run.yaml" and .ok.totalSteps == 1 and .ok.steps[0].status == 200' "a workspace collection runs by file name with the first profile's variables"
[ "$(cat "$workspace/environments.yaml")" = "$before" ] || fail "an activeId naming no profile must leave environments.yaml as it was"

# Errors named by the command; neither emits progress.
call 14 '{"id":14,"cmd":"run_collection","args":{"request":{"collectionId":"nope"}}}'
expect "$(answer)" '.error == {"code":"WORKSPACE_ERROR","message":"Workspace error: collection not found: nope"}' "an unknown collection"
call 15 '{"id":15,"cmd":"run_collection","args":{"request":{"collectionId":"col-w","selectedRequestIds":["none"]}}}'
expect "$(answer)" '.error == {"code":"INVALID_INPUT","message":"Invalid input: no requests selected to run"}' "a selection naming no request"
[ "${#lines[@]}" = 1 ] || fail "a rejected run emits nothing: ${lines[*]}"

finish_driver
echo "50-runner-driver: passed"

#!/usr/bin/env bash
# The workspace commands end to end through the headless driver, in a fresh HOME.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/suites/lib/driver.sh
need_driver skip

fresh_home
data="$home/.local/share"
workspace="$data/dev.trevalis.korvesta/workspace"

environments='{"activeId":"qa","profiles":[{"id":"qa","name":"QA","variables":[
  {"key":"baseUrl","value":"http://127.0.0.1:9","secret":false,"enabled":true},
  {"key":"token","value":"line one\nline two","secret":true,"enabled":false}]}]}'

replies=$(run_driver <<EOF
{"id":1,"cmd":"init_workspace","args":{}}
{"id":2,"cmd":"save_collection","args":{"collection":{"id":"","name":"My API v2","fileName":"","description":"","requests":[]}}}
{"id":3,"cmd":"trash_collection","args":{"fileName":"my-api-v2.yaml"}}
{"id":4,"cmd":"save_environments","args":{"environments":$(jq -c . <<<"$environments")}}
{"id":5,"cmd":"load_environments","args":{}}
{"id":6,"cmd":"list_collections","args":{}}
{"id":7,"cmd":"trash_collection","args":{"fileName":"../x"}}
{"id":8,"cmd":"parse_curl_command","args":{"command":"curl -d a=1 '10.0.0.5/form?x=1'"}}
{"id":9,"cmd":"export_curl_command","args":{"request":{"id":"r","name":"n","method":"GET","url":"{{baseUrl}}/u","headers":[{"key":"X-Token","value":"{{t}}"}]},"envVariables":[{"key":"baseUrl","value":"http://127.0.0.1:9"},{"key":"t","value":"s3","secret":true}],"maskSecrets":true}}
EOF
)

expect_reply 1 ".ok.workspacePath == \"$workspace\"" "init_workspace opens the data folder's workspace"
expect_reply 1 '.ok.collections | map(.name) == ["Starter API"]' "init_workspace returns the starter collection"
expect_reply 1 '.ok.collections[0].fileName == "starter-api.yaml"' "the starter collection's file name"
expect_reply 1 '.ok.environments.activeId == "dev" and (.ok.environments.profiles | map(.id) == ["dev","staging","prod"])' \
  "init_workspace returns the starter environments"
[ -f "$workspace/collections/starter-api.yaml" ] || fail "starter-api.yaml was not written"
[ -f "$workspace/environments.yaml" ] || fail "environments.yaml was not written"

expect_reply 2 '.ok.fileName == "my-api-v2.yaml" and .ok.name == "My API v2"' "save_collection names the file after the collection"
expect_reply 2 '.ok.id | test("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")' "save_collection gives a new id"

expect_reply 3 'has("ok") and .ok == null' "trash_collection answers nothing"
[ ! -e "$workspace/collections/my-api-v2.yaml" ] || fail "my-api-v2.yaml is still in the workspace"
[ -f "$data/Trash/files/my-api-v2.yaml" ] || fail "my-api-v2.yaml did not reach the trash"

expect_reply 4 ".ok == $(jq -c . <<<"$environments")" "save_environments returns the record written"
expect_reply 5 ".ok == $(jq -c . <<<"$environments")" "load_environments reads back what was saved"
expect_reply 6 '.ok | map(.fileName) == ["starter-api.yaml"]' "the trashed collection is no longer listed"
expect_reply 7 '.error == {"code":"WORKSPACE_ERROR","message":"Workspace error: invalid collection filename: ../x"}' \
  "trash_collection refuses a path outside the collections folder"
expect_reply 8 '.ok.method == "POST" and .ok.url == "https://10.0.0.5/form" and .ok.params[0].key == "x"' "parse_curl_command"
expect_reply 9 ".ok == \"curl 'http://127.0.0.1:9/u' -H 'X-Token: \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022'\"" "export_curl_command masks"

echo "40-workspace-driver: passed"

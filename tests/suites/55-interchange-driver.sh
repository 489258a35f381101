#!/usr/bin/env bash
# Spec import, collection export and saving an export, end to end through the headless driver.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/suites/lib/driver.sh
need_driver skip

fresh_home
workspace="$home/.local/share/dev.trevalis.korvesta/workspace"
samples=tests/fixtures/interchange

spec=$(jq -Rs . <"$samples/greenhouse.openapi.yaml")
saved="$home/out/specs/starter.postman_collection.json"

replies=$(run_driver <<EOF
{"id":1,"cmd":"import_spec_collection","args":{"rawSpec":"{a:"}}
{"id":2,"cmd":"import_spec_collection","args":{"rawSpec":$spec}}
{"id":3,"cmd":"import_spec_collection","args":{"rawSpec":$spec}}
{"id":4,"cmd":"export_collection_spec","args":{"collectionId":"starter-api.yaml","format":"postman_v21","maskSecrets":true}}
{"id":5,"cmd":"export_collection_spec","args":{"collectionId":"nope","format":"markdown","maskSecrets":false}}
{"id":6,"cmd":"export_collection_spec","args":{"collectionId":"starter-api","format":"pdf","maskSecrets":false}}
{"id":7,"cmd":"save_exported_spec","args":{"filePath":"  $saved ","content":"{}"}}
{"id":8,"cmd":"save_exported_spec","args":{"filePath":"   ","content":"{}"}}
{"id":9,"cmd":"save_exported_spec","args":{"filePath":"$home","content":"{}"}}
EOF
)

expect_reply 1 '.error.code == "INVALID_INPUT" and (.error.message | startswith("Invalid input: not valid JSON or YAML: "))' \
  "an unbalanced text is neither JSON nor YAML"
expect_reply 2 '.ok.fileName == "greenhouse-sensors.yaml" and (.ok.requests | length) == 5' "the first import"
first_id=$(reply 2 | jq -r .ok.id)
expect_reply 3 ".ok.fileName == \"greenhouse-sensors-2.yaml\" and .ok.id != \"$first_id\"" \
  "the second import gets a file of its own"
[ -f "$workspace/collections/greenhouse-sensors.yaml" ] && [ -f "$workspace/collections/greenhouse-sensors-2.yaml" ] ||
  fail "both imported files are kept"
expect_reply 4 '.ok.format == "postman_v21" and .ok.suggestedFilename == "starter-api.postman_collection.json"' \
  "the Postman export's name"
jq -j .ok.content <<<"$(reply 4)" | cmp -s - "$samples/starter-api.postman_collection.json" ||
  fail "the Postman export equals its golden file"
expect_reply 5 '.error == {"code":"WORKSPACE_ERROR","message":"Workspace error: collection not found: nope"}' \
  "an unknown collection"
expect_reply 6 '.error | type == "string"' "an unknown format is refused by the argument reader"
expect_reply 7 ".ok == \"$saved\"" "save_exported_spec answers the trimmed path"
[ "$(cat "$saved")" = "{}" ] || fail "the export was written with its folders"
expect_reply 8 '.error == {"code":"INVALID_INPUT","message":"Invalid input: file path is empty"}' "an empty path"
expect_reply 9 '.error.code == "IO_ERROR"' "a folder is no file"
echo "55-interchange-driver: passed"

#!/usr/bin/env bash
# Spec import, collection export and saving an export, end to end through the headless driver.
set -euo pipefail
cd "$(dirname "$0")/../.."

driver=build/korvesta-driver
if [ ! -x "$driver" ]; then
  echo "55-interchange-driver: skipped, $driver is not built"
  exit 0
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
workspace="$home/.local/share/dev.trevalis.korvesta/workspace"
samples=tests/fixtures/interchange

fail() {
  echo "55-interchange-driver: FAILED: $*" >&2
  exit 1
}

run_driver() {
  env -i PATH="$PATH" HOME="$home" timeout 60 "$driver"
}

reply() {
  jq -c --argjson id "$1" 'select(.id == $id)' <<<"$replies"
}

expect() {
  local id=$1 filter=$2 what=$3
  jq -e "$filter" >/dev/null <<<"$(reply "$id")" || fail "$what; reply $id was: $(reply "$id")"
}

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

expect 1 '.error.code == "INVALID_INPUT" and (.error.message | startswith("Invalid input: not valid JSON or YAML: "))' \
  "an unbalanced text is neither JSON nor YAML"
expect 2 '.ok.fileName == "greenhouse-sensors.yaml" and (.ok.requests | length) == 5' "the first import"
first_id=$(reply 2 | jq -r .ok.id)
expect 3 ".ok.fileName == \"greenhouse-sensors-2.yaml\" and .ok.id != \"$first_id\"" \
  "the second import gets a file of its own"
[ -f "$workspace/collections/greenhouse-sensors.yaml" ] && [ -f "$workspace/collections/greenhouse-sensors-2.yaml" ] ||
  fail "both imported files are kept"
expect 4 '.ok.format == "postman_v21" and .ok.suggestedFilename == "starter-api.postman_collection.json"' \
  "the Postman export's name"
jq -j .ok.content <<<"$(reply 4)" | cmp -s - "$samples/starter-api.postman_collection.json" ||
  fail "the Postman export equals its golden file"
expect 5 '.error == {"code":"WORKSPACE_ERROR","message":"Workspace error: collection not found: nope"}' \
  "an unknown collection"
expect 6 '.error | type == "string"' "an unknown format is refused by the argument reader"
expect 7 ".ok == \"$saved\"" "save_exported_spec answers the trimmed path"
[ "$(cat "$saved")" = "{}" ] || fail "the export was written with its folders"
expect 8 '.error == {"code":"INVALID_INPUT","message":"Invalid input: file path is empty"}' "an empty path"
expect 9 '.error.code == "IO_ERROR"' "a folder is no file"
echo "55-interchange-driver: passed"

#!/usr/bin/env bash
# Hostile workspace and settings files through the headless driver: each case runs in a fresh
# HOME, answers with the defaults or an error naming the file, and the driver lives on.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/suites/lib/driver.sh
need_driver

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

deep_collection() {
  printf 'id: deep\nname: deep\nx: '
  head -c 60000 /dev/zero | tr '\0' '['
  head -c 60000 /dev/zero | tr '\0' ']'
  printf '\n'
}

# name | set-up (run with $data, $ws and $outside set) | command | jq filter on its reply
cases=$(cat <<'TABLE'
settings.json is a folder|mkdir -p "$data/settings.json"|get_settings|.ok.theme == "light" and .ok.workspacePath == "\($data)/workspace"
settings.json links to /dev/zero|ln -s /dev/zero "$data/settings.json"|get_settings|.ok.locale == "zh-CN" and .ok.workspacePath == "\($data)/workspace"
settings.json links to /proc/self/mem|ln -s /proc/self/mem "$data/settings.json"|get_settings|.ok.theme == "light" and .ok.mockPort == 9099
environments.yaml is a folder|mkdir -p "$ws/collections" "$ws/environments.yaml"|load_environments|.error == {"code":"IO_ERROR","message":"I/O error: \($ws)/environments.yaml: not a regular file"}
environments.yaml is a folder at start-up|mkdir -p "$ws/collections" "$ws/environments.yaml"|init_workspace|.error.message == "I/O error: \($ws)/environments.yaml: not a regular file"
environments.yaml links to /dev/zero|mkdir -p "$ws"; ln -s /dev/zero "$ws/environments.yaml"|load_environments|.error.message == "I/O error: \($ws)/environments.yaml: not a regular file"
a collection links to /proc/self/mem|mkdir -p "$ws/collections"; ln -s /proc/self/mem "$ws/collections/mem.yaml"|list_collections|.error == {"code":"IO_ERROR","message":"I/O error: \($ws)/collections/mem.yaml: Input/output error (os error 5)"}
a collection links to /proc/self/mem at start-up|mkdir -p "$ws/collections"; ln -s /proc/self/mem "$ws/collections/mem.yaml"|init_workspace|.error.message == "I/O error: \($ws)/collections/mem.yaml: Input/output error (os error 5)"
a collection links to /dev/zero|mkdir -p "$ws/collections"; ln -s /dev/zero "$ws/collections/zero.yaml"|list_collections|.ok | map(.fileName) == ["starter-api.yaml"]
a 65 MiB collection|mkdir -p "$ws/collections"; truncate -s 65M "$ws/collections/huge.yaml"|list_collections|.error.message == "I/O error: \($ws)/collections/huge.yaml: file is larger than 67108864 bytes"
temporary names link outside|mkdir -p "$ws/collections"; ln -s "$outside" "$ws/collections/starter-api.yaml.tmp"; ln -s "$outside" "$ws/environments.yaml.tmp"|init_workspace|.ok.collections | map(.fileName) == ["starter-api.yaml"]
60,000-deep flow nesting|mkdir -p "$ws/collections"; deep_collection >"$ws/collections/deep.yaml"|list_collections|.error == {"code":"YAML_ERROR","message":"YAML error: recursion limit exceeded at line 3 column 131"}
TABLE
)

while IFS='|' read -r name setup cmd filter; do
  home="$scratch/$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '-')"
  data="$home/.local/share/dev.trevalis.korvesta"
  ws="$data/workspace"
  outside="$scratch/outside-$RANDOM"
  mkdir -p "$data"
  printf 'kept secret\n' >"$outside"
  chmod 0644 "$outside"
  eval "$setup"

  # Each reply line carries the moment it came out, so the command's own time shows.
  stamped=$(printf '%s\n' '{"id":1,"cmd":"get_app_info"}' "{\"id\":2,\"cmd\":\"$cmd\",\"args\":{}}" \
      '{"id":3,"cmd":"get_app_info"}' |
    { run_driver && echo "driver-status 0" || echo "driver-status $?"; } |
    while IFS= read -r line; do printf '%s %s\n' "${EPOCHREALTIME/./}" "$line"; done)
  grep -q ' driver-status 0$' <<<"$stamped" || fail "$name: the driver did not end normally: $(tail -n 1 <<<"$stamped")"
  reply_of() { sed -n "s/^[0-9]* \(.*\"id\":$1,.*\)$/\1/p" <<<"$stamped"; }
  time_of() { sed -n "s/^\([0-9]*\) .*\"id\":$1,.*$/\1/p" <<<"$stamped"; }
  reply=$(reply_of 2)
  jq -e --arg data "$data" --arg ws "$ws" "$filter" >/dev/null <<<"$reply" || fail "$name: reply was: $reply"
  jq -e '.ok.name == "Korvesta"' >/dev/null <<<"$(reply_of 3)" || fail "$name: the driver did not answer after it"
  [ "$(cat "$outside")" = "kept secret" ] || fail "$name: the outside file was changed"
  [ "$(stat -c %a "$outside")" = 644 ] || fail "$name: the outside file was re-moded"
  if [ "$cmd" = list_collections ] && [[ "$name" == *deep* ]]; then
    elapsed_us=$(($(time_of 2) - $(time_of 1)))
    [ "$elapsed_us" -lt 100000 ] || fail "$name: refused after $((elapsed_us / 1000)) ms"
  fi
done <<<"$cases"

echo "80-hostile-workspace: passed"

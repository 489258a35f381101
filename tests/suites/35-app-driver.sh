#!/usr/bin/env bash
# The application commands end to end through the headless driver, in a fresh HOME.
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/suites/lib/driver.sh
need_driver

fresh_home
data="$home/.local/share/dev.trevalis.korvesta"

settings='{"theme":"dark","locale":"en","workspacePath":"  /tmp/x  ","defaultTimeoutMs":5000,"followRedirects":false,"proxyPort":8900,"mockPort":9100,"proxyExcludeHosts":[]}'
replies=$(run_driver <<EOF2
{"id":1,"cmd":"get_app_info"}
{"id":2,"cmd":"get_settings"}
{"id":3,"cmd":"save_settings","args":{"settings":$settings}}
{"id":4,"cmd":"get_app_info"}
{"id":5,"cmd":"list_history"}
{"id":6,"cmd":"clear_history"}
{"id":7,"cmd":"save_settings","args":{}}
EOF2
)

expect_reply 1 '.ok == {"name":"Korvesta","version":"0.2.1","identifier":"dev.trevalis.korvesta","workspacePath":"'"$data"'/workspace"}' "get_app_info names the product and the seeded workspace"
expect_reply 2 '.ok.theme == "light" and .ok.proxyExcludeHosts == ["trevalis.dev","*.local"]' "get_settings gives the defaults"
expect_reply 3 ".ok == $settings" "save_settings returns what it saved"
expect_reply 4 '.ok.workspacePath == "  /tmp/x  "' "get_app_info reports the saved path with its blanks"
expect_reply 5 '.ok == []' "list_history starts empty"
expect_reply 6 '.ok == null' "clear_history answers null"
expect_reply 7 '.error == "invalid args `settings` for command `save_settings`: command save_settings missing required key settings"' "a missing argument is refused"
[ "$(cat "$data/settings.json")" = "$(jq . <<<"$settings")" ] || fail "settings.json is not the pretty form of the saved settings"

# Plain files as input and output (no poller takes them); blank and malformed lines are
# skipped; the last line needs no newline.
printf '{"id":1,"cmd":"nope"}\n\n  \nnot json\n{"cmd":"get_settings"}\n{"id":2,"cmd":"get_settings"}' >"$home/in"
run_driver <"$home/in" >"$home/out" 2>"$home/err" || fail "the driver failed on file input and output"
[ "$(jq -c '[.id, has("ok")]' "$home/out" | paste -sd' ')" = '[1,false] [2,true]' ] ||
  fail "file input gave: $(cat "$home/out")"
[ "$(grep -c 'skipped a line' "$home/err")" = 2 ] || fail "the two malformed lines were not reported: $(cat "$home/err")"

# Descriptors shared with the caller are left blocking, as they were given.
blocking='import fcntl, os, sys; sys.exit(bool(fcntl.fcntl(int(sys.argv[1]), fcntl.F_GETFL) & os.O_NONBLOCK))'
{
  run_driver >/dev/null 2>&1
  python3 -c "$blocking" 0 || fail "the driver left its shared input non-blocking"
} <"$home/in"
{
  run_driver <"$home/in" 2>/dev/null
  python3 -c "$blocking" 1 || fail "the driver left its shared output non-blocking"
} | cat >/dev/null
echo "35-app-driver: passed"

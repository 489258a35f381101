# Helpers the driver suites share; sourced after the suite has cd'ed to the repository root.
# Lives below tests/suites/ so that scripts/test.sh does not run it as a suite.

suite=$(basename "$0" .sh)
driver=build/korvesta-driver

fail() { echo "$suite: FAILED: $*" >&2; exit 1; }

# Ends the suite when the driver is not built: as a failure, or as a skip when given `skip`.
need_driver() {
  [ -x "$driver" ] && return 0
  if [ "${1:-}" = skip ]; then
    echo "$suite: skipped, $driver is not built"
    exit 0
  fi
  fail "$driver is not built"
}

# A fresh HOME in $home; on exit it is removed and every pid in background_pids is stopped.
background_pids=()
fresh_home() {
  home=$(mktemp -d)
  trap 'for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$home"' EXIT
}

# Runs the driver in $home on stdin's JSON lines; $1 bounds its life in seconds (default 60).
run_driver() {
  env -i PATH="$PATH" HOME="$home" timeout "${1:-60}" "$driver"
}

# Closes the driver started as `coproc DRIVER` and checks that it exited cleanly.
finish_driver() {
  exec {DRIVER[1]}>&-
  wait "$DRIVER_PID" || fail "the driver did not exit cleanly"
}

# Waits up to 5 s for a background process to write its port into the file $1.
wait_for_port_file() {
  for _ in $(seq 1 100); do [ -s "$1" ] && return 0; sleep 0.05; done
  [ -s "$1" ]
}

# Starts a Python loopback server on an ephemeral port; sets $base to its URL. Stdin is the
# script up to its request handler class `Handler` (it imports http.server and sys); the rest,
# which tells this shell the port through a file once listening, is added here.
start_loopback_server() {
  {
    cat
    cat <<'PY'
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[1], "w") as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
  } >"$home/server.py"
  python3 "$home/server.py" "$home/port" &
  background_pids+=("$!")
  wait_for_port_file "$home/port" || fail "the loopback server did not start"
  base="http://127.0.0.1:$(cat "$home/port")"
}

# The reply with the given id among the driver's $replies.
reply() {
  jq -c --argjson id "$1" 'select(.id == $id)' <<<"$replies"
}

# Checks the reply with id $1 against the jq filter $2; $3 says what it shows.
expect_reply() {
  local id=$1 filter=$2 what=$3
  jq -e "$filter" >/dev/null <<<"$(reply "$id")" || fail "$what; reply $id was: $(reply "$id")"
}

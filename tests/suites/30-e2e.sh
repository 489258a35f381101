#!/usr/bin/env bash
# Real-window tests: the built program driven through WebKitWebDriver under Xvfb and a private
# session bus.
set -euo pipefail
cd "$(dirname "$0")/../e2e"

if [ ! -x ../../build/korvesta ]; then
  echo "30-e2e: build/korvesta is not built; run cmake --build build first" >&2
  exit 1
fi

stamp=node_modules/.korvesta-lock
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

# The session bus and the portals talk a lot on stderr; a failing test prints its own story.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
    node --test --test-concurrency=1 --test-reporter=spec ./*.test.mjs >"$log" 2>&1; then
  grep -v '^dbus-daemon\|^$\|WARNING \*\*\|pw.conf\|^(/usr/libexec' "$log" >&2 || true
  echo "30-e2e: failed" >&2
  exit 1
fi
grep -E '^(✔|✖|ℹ)' "$log" || true
passed=$(grep -Eo '^ℹ pass [0-9]+' "$log" | grep -Eo '[0-9]+' || echo 0)
failed=$(grep -Eo '^ℹ fail [0-9]+' "$log" | grep -Eo '[0-9]+' || echo 0)
echo "e2e: $passed passed, $failed failed"

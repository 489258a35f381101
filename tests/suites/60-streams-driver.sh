#!/usr/bin/env bash
# The driver tests in tests/driver: SSE and WebSocket sessions end to end through the headless
# driver, and hostile servers, against loopback servers each test starts itself (Node's http
# and Debian's node-ws).
set -euo pipefail
cd "$(dirname "$0")/../.."

[ -x build/korvesta-driver ] || { echo "60-streams-driver: FAILED: build/korvesta-driver is not built" >&2; exit 1; }
if ! node --test --test-concurrency=1 --test-reporter=spec tests/driver/*.test.mjs; then
  echo "60-streams-driver: FAILED" >&2
  exit 1
fi
echo "60-streams-driver: passed"

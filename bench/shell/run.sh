#!/usr/bin/env bash
# Shell benchmark under Xvfb: the program against a bare WebKitGTK window, same run, same driver.
set -euo pipefail
cd "$(dirname "$0")/../.."
for binary in build/korvesta build/korvesta-shell-floor; do
  [ -x "$binary" ] || { echo "shell bench: $binary is not built" >&2; exit 1; }
done
if [ ! -d tests/e2e/node_modules ]; then (cd tests/e2e && npm ci --no-audit --no-fund); fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/shell/shell_bench.mjs >"$out" 2>/dev/null ||
  { cat "$out"; exit 1; }
grep -E '\|' "$out"

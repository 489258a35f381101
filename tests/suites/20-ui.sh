#!/usr/bin/env bash
# The interface: type check, production build, unit tests (vitest) and the browser-preview
# checks in Debian's Chromium against the built interface.
set -euo pipefail
cd "$(dirname "$0")/../../ui"

[ -d node_modules ] || npm ci --no-audit --no-fund

echo "-- ui: type check"
npx --no-install tsc --noEmit -p tsconfig.json
echo "typecheck: no errors"

echo "-- ui: build"
npm run --silent build 2>&1 | tail -n 12

echo "-- ui: vitest"
npx --no-install vitest run

echo "-- ui: browser preview in Chromium"
node e2e/run.mjs

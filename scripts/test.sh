#!/usr/bin/env bash
# Builds everything and runs every test suite: GoogleTest through CTest (plain and
# sanitizer builds), then each tests/suites/*.sh in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

jobs=$(nproc)
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300

if [ "${KORVESTA_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake --preset asan >/dev/null
  cmake --build --preset asan
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
fi

for suite in tests/suites/*.sh; do
  [ -e "$suite" ] || continue
  echo "== $suite"
  bash "$suite"
done
echo "test: all suites passed"

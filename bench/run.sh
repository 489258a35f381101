#!/usr/bin/env bash
# Runs every built benchmark (build/korvesta-*-bench) and prints their figures; builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
found=0
for bench in "$build_dir"/korvesta-*-bench; do
  [ -x "$bench" ] || continue
  found=1
  "$bench"
done
if [ "$found" = 0 ]; then
  echo "no benchmarks in $build_dir (build first: cmake --build $build_dir)" >&2
  exit 1
fi

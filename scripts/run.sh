#!/usr/bin/env bash
# Builds Korvesta and launches its window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ ! -x build/korvesta ]; then
  echo "run: the desktop window is not built yet; the core, its tests and build/korvesta-driver are."
  exit 0
fi
exec build/korvesta "$@"

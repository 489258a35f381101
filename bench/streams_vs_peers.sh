#!/usr/bin/env bash
# SSE events and WebSocket echoes through the headless driver against curl -N and a Node ws
# client; installs its peers when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

[ -x build/korvesta-driver ] || { echo "streams_vs_peers: build/korvesta-driver is not built" >&2; exit 1; }
source bench/lib/peers.sh
missing=()
command -v curl >/dev/null || missing+=(curl)
[ -d /usr/share/nodejs/ws ] || node -e 'require("ws")' 2>/dev/null || missing+=(node-ws)
install_peers streams_vs_peers "${missing[@]}"
exec node bench/streams_vs_peers.mjs

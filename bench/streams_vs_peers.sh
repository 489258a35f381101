#!/usr/bin/env bash
# SSE events and WebSocket echoes through the headless driver against curl -N and a Node ws
# client; installs its peers when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

[ -x build/korvesta-driver ] || { echo "streams_vs_peers: build/korvesta-driver is not built" >&2; exit 1; }
missing=()
command -v curl >/dev/null || missing+=(curl)
[ -d /usr/share/nodejs/ws ] || node -e 'require("ws")' 2>/dev/null || missing+=(node-ws)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
exec node bench/streams_vs_peers.mjs

#!/usr/bin/env bash
# Installs what is missing on a Debian 12 machine, then configures and builds build/.
# Usage: scripts/setup.sh [--no-build]
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libboost1.81-dev libcurl4-openssl-dev nlohmann-json3-dev libyaml-dev libre2-dev libicu-dev
  libbrotli-dev zlib1g-dev libssl-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei chromium xvfb xauth dbus dbus-x11 libgl1-mesa-dri xclip curl jq
  python3-yaml python3-venv
  minisign desktop-file-utils
  node-ws
  libsimdjson-dev
  clang openssl
)

missing=()
for package in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Interface packages come from the lock file only.
if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.korvesta-lock
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund)
    cp ui/package-lock.json "$stamp"
  fi
fi

# The OpenAPI export tests validate with openapi-spec-validator, which Debian does not package:
# a Python without it gets it in an environment of the tests' own.
openapi_venv=tests/tools/openapi-venv
validator_check="import openapi_spec_validator, yaml"
if ! python3 -c "$validator_check" 2>/dev/null &&
  ! { [ -x "$openapi_venv/bin/python3" ] && "$openapi_venv/bin/python3" -c "$validator_check" 2>/dev/null; }; then
  python3 -m venv "$openapi_venv"
  "$openapi_venv/bin/pip" install --quiet openapi-spec-validator pyyaml
fi

[ "${1:-}" = "--no-build" ] && exit 0
cmake --preset default >/dev/null
cmake --build --preset default

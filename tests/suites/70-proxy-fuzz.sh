#!/usr/bin/env bash
# Fuzzes the capture proxy's request reader for about a minute with libFuzzer (clang), from
# the seed requests in tests/fuzz. The reader's sources build alone, without the core.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "70-proxy-fuzz: FAILED: $*" >&2; exit 1; }
command -v clang++ >/dev/null 2>&1 || fail "clang++ is not installed (scripts/setup.sh installs it)"

seconds=${KORVESTA_FUZZ_SECONDS:-60}
out=build/fuzz
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc \
  tests/fuzz/proxy_request_reader_fuzz.cpp src/net/proxy/proxy_request_reader.cpp src/util/utf8.cpp \
  src/util/unicode_space.cpp -lsimdjson -o "$out/proxy-request-reader-fuzz" || fail "the fuzzer did not build"

# New inputs go to a scratch folder; the seeds in the tree stay as they are.
cp tests/fuzz/proxy_request_reader_corpus/* "$work/"
"$out/proxy-request-reader-fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$out/" "$work" >"$out/proxy-request-reader-fuzz.log" 2>&1 ||
  { tail -40 "$out/proxy-request-reader-fuzz.log" >&2; fail "the reader failed under fuzzing (see $out)"; }
echo "70-proxy-fuzz: $(grep -Eo '^#[0-9]+' "$out/proxy-request-reader-fuzz.log" | tail -1 | tr -d '#') runs in ${seconds}s, no crash"

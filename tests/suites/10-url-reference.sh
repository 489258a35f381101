#!/usr/bin/env bash
# Regenerates the URL expectations with Node's URL and checks that the committed file still
# matches, so the reference the C++ parser is tested against stays honest.
set -euo pipefail
cd "$(dirname "$0")/../.."

fixtures=tests/fixtures/url
fresh=$(mktemp)
trap 'rm -f "$fresh"' EXIT

node tools/url-reference/reference.js "$fixtures/corpus.jsonl" >"$fresh"
if ! diff -u "$fixtures/expectations.jsonl" "$fresh"; then
  echo "url-reference: $fixtures/expectations.jsonl differs from Node's answers;" \
    "regenerate it with tools/url-reference/reference.js" >&2
  exit 1
fi
echo "url-reference: $(wc -l <"$fixtures/corpus.jsonl") inputs agree with Node"

#!/usr/bin/env bash
# `cmake --install` into a temporary prefix places the program, a valid desktop entry that
# starts it, and the icon the entry names.
set -euo pipefail
cd "$(dirname "$0")/../.."

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix/with space" >/dev/null
root="$prefix/with space"
entry="$root/share/applications/dev.trevalis.korvesta.desktop"

fail() { echo "85-install: $*" >&2; exit 1; }
cmp -s build/korvesta "$root/bin/korvesta" || fail "the installed program differs from build/korvesta"
[ -x "$root/bin/korvesta" ] || fail "the installed program is not executable"
[ -f "$root/share/icons/hicolor/128x128/apps/dev.trevalis.korvesta.png" ] || fail "no icon"
desktop-file-validate "$entry" || fail "the desktop entry is not valid"
grep -qx "Exec=\"$root/bin/korvesta\"" "$entry" || fail "the desktop entry does not start the installed program"
grep -qx "Icon=dev.trevalis.korvesta" "$entry" || fail "the desktop entry names another icon"
echo "install: 5 passed, 0 failed"

#!/usr/bin/env bash
# The save file across the desktop and browser builds, whose records differ in size: both write
# the same 2,055,816 bytes for the same game (references cleared, since they hold each process's
# addresses), each loads the other's file and writes it back unchanged, and each loads a file the
# other wrote with its addresses in it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The game's own log (waves, the computer's purchases) is left out; the tools' lines stay.
native() { build/kelvo-savecheck "$@" > /dev/null; }
wasm() { node build-web/kelvo-savecheck.js "$@" > /dev/null; }
fail() { echo "FAILED: $*"; exit 1; }

native write "$scratch/native.save"
wasm write "$scratch/wasm.save"
size=$(stat -c %s "$scratch/wasm.save")
[ "$size" -eq 2055816 ] || fail "the browser build's file is $size bytes"
cmp "$scratch/native.save" "$scratch/wasm.save" || fail "the two builds wrote different files"
echo "both builds write the same 2055816-byte file"

wasm resave "$scratch/native.save" "$scratch/native-via-wasm.save"
cmp "$scratch/native.save" "$scratch/native-via-wasm.save" || fail "the browser build changed the desktop file"
native resave "$scratch/wasm.save" "$scratch/wasm-via-native.save"
cmp "$scratch/wasm.save" "$scratch/wasm-via-native.save" || fail "the desktop build changed the browser file"
echo "each build loads the other's file and writes it back unchanged"

native write "$scratch/native-addresses.save" --keep-references
wasm write "$scratch/wasm-addresses.save" --keep-references
wasm resave "$scratch/native-addresses.save" "$scratch/a.save"
native resave "$scratch/wasm-addresses.save" "$scratch/b.save"
cmp "$scratch/a.save" "$scratch/native.save" || fail "a desktop file with addresses loads differently in the browser build"
cmp "$scratch/b.save" "$scratch/native.save" || fail "a browser file with addresses loads differently in the desktop build"
echo "each build loads the other's file as written by the game, addresses and all"

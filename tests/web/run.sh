#!/usr/bin/env bash
# The web tests, run by scripts/web.sh --test (and so by scripts/test.sh): the wasm simulator
# against the native one, the save file and replays across the two builds, and the page in headless
# Chromium.
# Needs build/ (the desktop build) and build-web/. Stops at the first failure.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
for t in sim_matches_native save_across_builds replay_across_builds; do
  start=$SECONDS
  bash "tests/web/$t.sh"
  echo "[web test] $t passed in $((SECONDS - start)) s"
done
start=$SECONDS
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
build/kelvo-savecheck write "$scratch/desktop.save" --keep-references > /dev/null 2>&1
# A replay recorded by the desktop build, for the page to add (the web build's loader must take it).
build/kelvo-sim --record-replay "$scratch/desktop-battle0001.replay" > /dev/null
node tests/web/browser.mjs build-web "$scratch/desktop.save" "$scratch/desktop-battle0001.replay" "$scratch/page.replay"
echo "[web test] browser passed in $((SECONDS - start)) s"
# The replay of the battle fought in the page (Normal Mode switched in the battle, won with "I am a
# pot") verifies in the desktop build.
build/kelvo-sim --replay "$scratch/page.replay"

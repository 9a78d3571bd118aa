#!/usr/bin/env bash
# The simulator compiled to wasm and run under node prints, byte for byte, the native simulator's
# report (the game's own log lines included) for several seeds, both modes and two speeds.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failed=0
for args in "--seed 3 --battles 3" "--seed 3 --battles 3 --normal" "--seed 7 --battles 2 --reroll --speed 8" \
            "--seed 11 --battles 2 --normal --speed 8 --shop upgrade"; do
  # shellcheck disable=SC2086
  build/kelvo-sim $args > "$scratch/native.txt"
  # shellcheck disable=SC2086
  node build-web/kelvo-sim.js $args > "$scratch/wasm.txt"
  lines=$(wc -l < "$scratch/native.txt")
  if cmp -s "$scratch/native.txt" "$scratch/wasm.txt"; then
    echo "same report ($lines lines): kelvo-sim $args"
  else
    echo "DIFFERENT report: kelvo-sim $args"
    diff "$scratch/native.txt" "$scratch/wasm.txt" | head -n 20
    failed=1
  fi
done
exit "$failed"

#!/usr/bin/env bash
# A replay is the same file in every build: the same battle recorded by the native simulator and by
# the wasm one under node gives the same bytes (all but the date, the build id and the checksum that
# covers them), and each build re-simulates the other's replay to its recorded hash.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$ROOT"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# Under node the game's own log lines reach standard output too: the simulator's lines are its last.
build/kelvo-sim --record-replay "$scratch/desktop.replay"
node build-web/kelvo-sim.js --record-replay "$scratch/web.replay" > "$scratch/out.txt"
tail -n 1 "$scratch/out.txt"
# The header's date (bytes 72-79), build id (16-47) and checksum (120-127) differ; nothing else may.
strip() { python3 -c 'import sys; b=open(sys.argv[1],"rb").read(); sys.stdout.buffer.write(b[:16]+b[48:72]+b[80:120]+b[128:])' "$1"; }
strip "$scratch/desktop.replay" > "$scratch/desktop.bytes"
strip "$scratch/web.replay" > "$scratch/web.bytes"
if ! cmp "$scratch/desktop.bytes" "$scratch/web.bytes"; then
  echo "DIFFERENT replay files from the native and the wasm simulator"
  exit 1
fi
echo "same replay ($(stat -c %s "$scratch/desktop.replay") bytes) from both builds"
node build-web/kelvo-sim.js --replay "$scratch/desktop.replay" > "$scratch/out.txt"
tail -n 2 "$scratch/out.txt"
build/kelvo-sim --replay "$scratch/web.replay"
# A damaged file is refused by both, with the same exit status.
python3 -c 'import sys; b=bytearray(open(sys.argv[1],"rb").read()); b[len(b)//2]^=1; open(sys.argv[2],"wb").write(b)' \
  "$scratch/desktop.replay" "$scratch/damaged.replay"
for sim in "build/kelvo-sim" "node build-web/kelvo-sim.js"; do
  status=0
  $sim --replay "$scratch/damaged.replay" 2> "$scratch/err.txt" || status=$?
  if [ "$status" -ne 1 ] || ! grep -q damaged "$scratch/err.txt"; then
    echo "$sim did not refuse a damaged replay (status $status): $(cat "$scratch/err.txt")"
    exit 1
  fi
done

#!/usr/bin/env bash
# Replays across the Linux and the Windows builds: the same battle recorded by the Linux simulator
# and by the Windows one under wine gives the same file (all but the date, the build id and the
# checksum that covers them), and each build re-simulates the other's replay to its recorded hash.
# Headless (no display).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine.bash"
need_windows_build kelvo-sim.exe
unset DISPLAY

linux() { "$LINUX_BUILD/kelvo-sim" "$@" 2>> "$TMP/linux.log"; }
windows() { wine "$WIN_BUILD/kelvo-sim.exe" "$@" 2>> "$TMP/wine.log"; }

cd "$TMP"
linux --record-replay linux.replay > /dev/null || fail "the Linux simulator could not record a replay"
windows --record-replay windows.replay > /dev/null || fail "the Windows simulator could not record a replay"
# The header's build id (bytes 16-47), date (72-79) and checksum (120-127) may differ; nothing else.
strip() { python3 -c 'import sys; b=open(sys.argv[1],"rb").read(); sys.stdout.buffer.write(b[:16]+b[48:72]+b[80:120]+b[128:])' "$1"; }
strip linux.replay > linux.bytes
strip windows.replay > windows.bytes
cmp linux.bytes windows.bytes || fail "the two builds recorded different replays of the same battle"
echo "same replay ($(stat -c %s linux.replay) bytes) from both builds"

# Each build plays the other's replay to its recorded end (exit 0 only when the hashes match).
linux --replay windows.replay || fail "the Linux simulator did not verify the Windows replay"
windows --replay linux.replay | tr -d '\r' || fail "the Windows simulator did not verify the Linux replay"

# A damaged replay is refused by both with the same status and one line.
python3 -c 'import sys; b=bytearray(open(sys.argv[1],"rb").read()); b[len(b)//2]^=1; open(sys.argv[2],"wb").write(b)' \
  linux.replay damaged.replay
for sim in "$LINUX_BUILD/kelvo-sim" "wine $WIN_BUILD/kelvo-sim.exe"; do
  status=0
  # shellcheck disable=SC2086
  $sim --replay damaged.replay > /dev/null 2> err.txt || status=$?
  [ "$status" -eq 1 ] && grep -q damaged err.txt ||
    fail "$sim did not refuse a damaged replay (status $status): $(cat err.txt)"
done
echo "PASS: each build verifies the other's replay, and both refuse a damaged one"

#!/usr/bin/env bash
# Save files across the Linux and the Windows builds: kelvo-savecheck plays the same battle on both
# and writes the same save file, byte for byte (2,055,816 bytes); each build's loader takes the
# other's file and writes it back unchanged. Headless (no display).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine.bash"
need_windows_build kelvo-savecheck.exe
unset DISPLAY
SAVE_BYTES=2055816

linux() { "$LINUX_BUILD/kelvo-savecheck" "$@" > /dev/null 2>> "$TMP/linux.log"; }
windows() { wine "$WIN_BUILD/kelvo-savecheck.exe" "$@" > /dev/null 2>> "$TMP/wine.log"; }

cd "$TMP"
linux write linux.save || fail "the Linux build could not write its save"
windows write windows.save || fail "the Windows build could not write its save"
[ "$(stat -c %s windows.save)" = "$SAVE_BYTES" ] || fail "the Windows save is $(stat -c %s windows.save) bytes, not $SAVE_BYTES"
cmp linux.save windows.save || fail "the two builds wrote different saves of the same battle"
echo "same save from both builds ($SAVE_BYTES bytes)"

# A Linux save loaded by the Windows game's loader, and the other way round.
windows resave linux.save linux-in-windows.save || fail "the Windows build refused the Linux save"
cmp linux.save linux-in-windows.save || fail "the Windows build changed the Linux save on loading it"
linux resave windows.save windows-in-linux.save || fail "the Linux build refused the Windows save"
cmp windows.save windows-in-linux.save || fail "the Linux build changed the Windows save on loading it"
echo "PASS: each build loads the other's save and writes it back byte for byte"

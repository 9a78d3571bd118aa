#!/usr/bin/env bash
# The Windows installer under wine on a virtual display: a silent install puts the game, its assets,
# the Start-menu entries and the uninstaller in place; the installed game, started from another
# folder, saves into the player's folder %APPDATA%\Kelvo and never beside itself; the silent
# uninstall removes everything it installed and leaves the player's save.
# Runs inside xvfb-run in the repository root.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$HERE/../window/x_input.bash"
source "$HERE/wine.bash"
need_windows_build kelvo.exe
SAVE_BYTES=2055816

setup="$(ls "$WIN_BUILD"/kelvo-*-windows-x64-setup.exe 2>/dev/null | head -n1 || true)"
[ -n "$setup" ] || fail "no installer in $WIN_BUILD (bash scripts/windows.sh makes it)"
wine "$setup" /S >> "$TMP/wine.log" 2>&1 || fail "the silent install failed"
wineserver -w
DRIVE="$WINEPREFIX/drive_c"
INSTALLED="$DRIVE/Program Files/Kelvo"
MENU="$DRIVE/ProgramData/Microsoft/Windows/Start Menu/Programs/Kelvo"
for f in kelvo.exe kelvo-sim.exe README.txt kelvo.installed uninstall.exe assets/units.png licences/raylib.txt; do
  [ -f "$INSTALLED/$f" ] || fail "the installer did not install $f"
done
for f in Kelvo.lnk "Uninstall Kelvo.lnk"; do
  [ -f "$MENU/$f" ] || fail "the Start menu has no $f"
done
echo "installed under Program Files with its Start-menu entries"

# Started from another folder, as the Start menu does. Without a save, SPACE goes from the title
# through the story to the first setup, which is saved.
(cd "$TMP" && exec wine 'C:\Program Files\Kelvo\kelvo.exe') > "$TMP/game.log" 2>&1 &
GAME_PID=$!
disown "$GAME_PID"
WIN=""
for _ in $(seq 240); do
  WIN="$(xdotool search --onlyvisible --name '^Kelvo$' 2>/dev/null | head -n1 || true)"
  [ -n "$WIN" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "the installed kelvo.exe exited before its window opened"
  sleep 0.5
done
[ -n "$WIN" ] || fail "the installed kelvo.exe opened no window within 120 s"
xdotool windowfocus "$WIN" 2>/dev/null || true
drawn() { [ "$(convert "$1" -format %k info:)" -gt 16 ]; }
SEEN="$TMP/seen.png"
WAIT=120 poll seen drawn || fail "the installed kelvo.exe drew no title within 120 s"
sleep 1
USER_DATA="$(ls -d "$DRIVE"/users/*/AppData/Roaming | head -n1)/Kelvo"
saved() { [ -f "$USER_DATA/game.save" ]; }
for _ in $(seq 14); do
  key space
  WAIT=2 poll saved && break
done
saved || fail "SPACE through the story saved nothing in %APPDATA%\\Kelvo"
WAIT=10 poll eval '[ "$(stat -c %s "$USER_DATA/game.save")" = "$SAVE_BYTES" ]' ||
  fail "the save in %APPDATA%\\Kelvo is not $SAVE_BYTES bytes"
[ ! -e "$INSTALLED/game.save" ] || fail "the installed game saved beside itself"
echo "the installed game saved in %APPDATA%\\Kelvo"
wineserver -k

wine 'C:\Program Files\Kelvo\uninstall.exe' /S >> "$TMP/wine.log" 2>&1 || fail "the silent uninstall failed"
# The uninstaller copies itself away and runs from there: wait for it to end.
wineserver -w
[ ! -e "$INSTALLED" ] || fail "the uninstaller left $(ls "$INSTALLED" | tr '\n' ' ')"
[ ! -e "$MENU" ] || fail "the uninstaller left the Start-menu folder"
[ -f "$USER_DATA/game.save" ] || fail "the uninstaller removed the player's save"
echo "PASS: installed, saved in the player's folder, uninstalled; the save stays"

#!/usr/bin/env bash
# The Windows game from the zip, under wine on a virtual display: it draws its title (screenshot
# windows-title.png), loads a save written by the Linux build with "Load Saved Game" (the shop),
# saves over that file at the next screen, places two units and fights a battle at x8
# (windows-battle.png); the save it wrote loads in the Linux build.
# Runs inside xvfb-run in the repository root.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Under wine on a loaded machine a frame can take most of a second: keys and buttons stay down for
# a whole second so that press and release fall in different frames.
HOLD="${HOLD:-1}"
source "$HERE/../window/x_input.bash"
source "$HERE/wine.bash"
need_windows_build kelvo.exe
SHOTS="$LINUX_BUILD/screenshots"
mkdir -p "$SHOTS"
SEEN="$TMP/seen.png"
SAVE_BYTES=2055816

zip="$(ls "$WIN_BUILD"/kelvo-*-windows-x64.zip 2>/dev/null | head -n1 || true)"
[ -n "$zip" ] || fail "no zip in $WIN_BUILD (bash scripts/windows.sh packs it)"
unzip -q "$zip" -d "$TMP/unzipped"
GAME="$(echo "$TMP"/unzipped/kelvo-*)"
[ -f "$GAME/kelvo.exe" ] && [ -d "$GAME/assets" ] || fail "the zip holds no kelvo.exe with its assets"
[ ! -e "$GAME/kelvo.installed" ] || fail "the zip's copy must keep its files beside itself"
SAVE="$GAME/game.save"
"$LINUX_BUILD/kelvo-savecheck" write "$SAVE" > /dev/null 2>&1 || fail "the Linux build could not write a save"
saved_stage() { od -An -t d4 -j 8196 -N 4 "$SAVE" | tr -d ' '; }
saved_is() { [ "$(saved_stage)" = "$1" ]; }
saved_is 6 || fail "the Linux save is not at the shop (stage $(saved_stage))"

# Started from another folder, as a shortcut would: the game finds its assets beside itself.
(cd "$TMP" && exec wine "$GAME/kelvo.exe") > "$TMP/game.log" 2>&1 &
GAME_PID=$!
disown "$GAME_PID" # stopped with the prefix's wine server at the end, without a job report
# Searched by name: wine also makes an invisible 1 x 1 window for the process.
WIN=""
for _ in $(seq 240); do
  WIN="$(xdotool search --onlyvisible --name '^Kelvo$' 2>/dev/null | head -n1 || true)"
  [ -n "$WIN" ] && break
  kill -0 "$GAME_PID" 2>/dev/null || fail "kelvo.exe exited before its window opened"
  sleep 0.5
done
[ -n "$WIN" ] || fail "kelvo.exe opened no window named Kelvo within 120 s"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
WIN_X="$X"; WIN_Y="$Y"
SCALE="$(awk -v h="$HEIGHT" 'BEGIN { print h / 2160 }')"
echo "window ${WIDTH}x${HEIGHT} at ($WIN_X, $WIN_Y)"
xdotool windowfocus "$WIN" 2>/dev/null || true
move 3000 1900

# The title: more than a loading bar's few colours, in the title's place the gold of "Kelvo".
drawn() { [ "$(convert "$1" -format %k info:)" -gt 16 ]; }
WAIT=120 poll seen drawn || fail "kelvo.exe drew no title within 120 s"
sleep 2
shot "$SHOTS/windows-title.png"
echo "screenshot: $SHOTS/windows-title.png"
left_bar_shown() { [ "$(pixel "$1" 154 1200)" = "85,85,119" ]; }
TITLE="$(region "$SHOTS/windows-title.png" 1700 900 500 200)"
title_left() { [ "$(region "$1" 1700 900 500 200)" != "$TITLE" ]; }

# "Load Saved Game" takes the Linux save: the shop, a screen without the battle's left bar. The
# pointer is parked after the click, so that the button's hover colour is not taken for a new screen.
click_load() { click 1840 1060; move 3000 1900; }
until_seen click_load seen title_left || fail "\"Load Saved Game\" did not leave the title"
sleep 1
shot "$SEEN"
left_bar_shown "$SEEN" && fail "the loaded Linux save did not open the shop"
kill -0 "$GAME_PID" 2>/dev/null || fail "kelvo.exe exited after loading the Linux save"
echo "the Windows game loaded the Linux save"

# SPACE leaves the shop for the crossover screen and saves over the file: Windows' rename cannot
# replace a file, so this is the save that must go through the platform layer.
until_seen "key space" saved_is 7 || fail "the shop's SPACE did not save the crossover stage (stage $(saved_stage))"
[ "$(stat -c %s "$SAVE")" = "$SAVE_BYTES" ] || fail "the Windows game's save is $(stat -c %s "$SAVE") bytes"
! ls "$GAME"/*.tmp > /dev/null 2>&1 || fail "temporary files were left behind: $(ls "$GAME"/*.tmp)"
"$LINUX_BUILD/kelvo-savecheck" resave "$SAVE" "$TMP/resaved.save" > /dev/null 2> "$TMP/resave.log" ||
  fail "the Linux build refused the save written by the Windows game: $(cat "$TMP/resave.log")"
echo "the Linux build loaded the save written by the Windows game"

# Crossover, mutation, setup, then a battle at x8.
until_seen "key space" saved_is 8 || fail "SPACE did not leave the crossover screen"
until_seen "key space" saved_is 3 || fail "SPACE did not leave the mutation screen"
WAIT=15 poll seen left_bar_shown || fail "the army setup does not show the battle screen"
# Two roster units onto the army grid, so that the battle is fought by both sides (with no army the
# game asks first whether to fight at all).
drag 74 304 235 759
drag 74 304 365 759
move 3000 1900
SETUP_BOTTOM="$(region "$SEEN" 3090 2080 640 60)"
battle_started() { [ "$(region "$1" 3090 2080 640 60)" != "$SETUP_BOTTOM" ]; }
until_seen "key space" seen battle_started || fail "SPACE did not start the battle"
key 4
sleep 20
kill -0 "$GAME_PID" 2>/dev/null || fail "kelvo.exe exited during the battle"
shot "$SHOTS/windows-battle.png"
echo "screenshot: $SHOTS/windows-battle.png"
left_bar_shown "$SHOTS/windows-battle.png" || fail "the battle screen is not drawn"
echo "PASS: kelvo.exe under wine drew the title, loaded the Linux save, saved, and fought a battle"

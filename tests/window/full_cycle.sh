#!/usr/bin/env bash
# Window test of the whole game cycle, driven by X input like a player: a new game from the title
# through the intro to the first army setup, a battle won with "I am a pot" and X, the result, the
# shop (a unit picked and upgraded), the crossover screen (a unit saved, one banned), the mutation
# screen with a child's marks beside its parents, "Crossover Again" with a bred unit's marks on the
# crossover screen (the shop, crossover and mutation screens also in a 4:3 window), and the next
# army setup. After each between-battle stage the save file must hold that
# stage; then the game is closed, started again, and "Load Saved Game" must return to the setup.
# A screenshot of every screen goes to screenshots/ beside the binary (KELVO_SHOTS=docs/screenshots
# refreshes the committed ones).
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
# The game runs in a scratch folder, so no save file of the repository is touched.
set -euo pipefail

# --- Input and screen helpers, the scratch folder TMP and fail(); positions in UI canvas units ---
# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
RUN="$TMP/run"
SAVE="$RUN/game.save"

# The pointer rests where no screen of the cycle has a widget.
park() { move 3000 1900; sleep 0.2; }
# Clicks with button $3 (default left) at canvas point ($1, $2), then parks the pointer, so that
# the clicked roster cell shows its mark without the hover look.
click_park() { click "$1" "$2" "${3:-1}"; park; }
# Screenshot of the current screen into docs/screenshots/full_cycle-$1.png.
record() { shot "$SHOTS/full_cycle-$1.png"; echo "screenshot: $SHOTS/full_cycle-$1.png"; }
# True when the battle screen's left bar is drawn (setup and battle).
left_bar_shown() { [ "$(pixel "$1" 154 1200)" = "85,85,119" ]; }
# True when the colour at canvas point ($2, $3) of screenshot $1 is within 3 of "r,g,b" $4.
near_colour() {
  awk -v a="$(pixel "$1" "$2" "$3")" -v b="$4" 'BEGIN {
    split(a, p, ","); split(b, q, ",")
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d > 3 || d < -3) exit 1 }
  }'
}
# True when the result overlay darkens the left bar to half (85, 85, 119 at 50% black).
result_shown() { near_colour "$1" 154 1200 "43,43,60"; }
# True when neither the battle screen nor the result is shown: a between-battle screen.
between_shown() { ! left_bar_shown "$1" && ! result_shown "$1"; }
# The stage stored in the save file (int32 at byte 8196), or "none".
saved_stage() {
  [ -f "$SAVE" ] || { echo none; return; }
  od -An -t d4 -j 8196 -N 4 "$SAVE" | tr -d ' '
}
saved_is() { [ "$(saved_stage)" = "$1" ]; }
# The save file holds stage $1, whole ($2 says after what).
expect_saved() {
  saved_is "$1" || fail "after $2 the save file holds stage $(saved_stage), not $1"
  echo "save file holds stage $1 (after $2)"
  local size
  size="$(stat -c %s "$SAVE")"
  [ "$size" = 2055816 ] || fail "the save file is $size bytes"
}

# Starts the game in the scratch folder and finds its window; sets WIN_X, WIN_Y, SCALE, W_PX.
start_game() {
  (cd "$RUN" && exec stdbuf -oL "$BIN") >> "$TMP/game.log" 2>&1 &
  GAME_PID=$!
  WIN="$(game_window "$GAME_PID")"
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited during start-up"
  [ -n "$WIN" ] || fail "no window belongs to the game process"
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  WIN_X="$X"; WIN_Y="$Y"; W_PX="$WIDTH"
  SCALE="$(awk -v h="$HEIGHT" 'BEGIN { print h / 2160 }')"
  echo "window ${WIDTH}x${HEIGHT} at ($WIN_X, $WIN_Y), canvas scale $SCALE"
  xdotool windowfocus "$WIN" 2>/dev/null || true
  park
  WAIT=60 poll seen drawn || fail "the game drew no title within 60 s"
  sleep 1
}
# True when screenshot $1 holds more than 16 colours: the game has drawn the title (the loading bar
# shown before it has only a few).
drawn() { [ "$(convert "$1" -format %k info:)" -gt 16 ]; }
alive() { kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited $1"; }
# Resizes the game's window to $1 x $2 pixels and waits until a frame of that width is drawn. The
# height stays 1080, so the canvas scale and every canvas position stay as they were.
resize() {
  xdotool windowsize "$WIN" "$1" "$2" || fail "the window could not be resized to $1 x $2"
  sleep 3
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  [ "$WIDTH" = "$1" ] || fail "the window is $WIDTH wide after resizing to $1"
  W_PX="$WIDTH"
  echo "window resized to ${WIDTH}x${HEIGHT}"
}

# The main buttons of the shop, crossover and mutation screens stand right of the rightmost roster
# column, in canvas units whatever the window's size: "Next!" at (400, 1512), "Crossover!" at
# (400, 1080), "Next Battle!" at (1128, 1080) with "Crossover Again" below it. These are points
# inside each button.
NEXT_X=460; NEXT_Y=1542
CROSSOVER_X=460; CROSSOVER_Y=1110
NEXT_BATTLE_X=1188; NEXT_BATTLE_Y=1110
CROSSOVER_AGAIN_X=1188; CROSSOVER_AGAIN_Y=1190

# Signature of the bottom right of the battle screen, where the difficulty and "I am a pot" buttons
# stand in battle only (the "Quit" button is left out).
bottom_right() { region "$1" 3090 2080 640 60; }
# Centre height of roster slot $1 in the columns of the between-battle screens (from y 216).
slot_y() { echo $(( 216 + 138 * $1 + 64 )); }
# A point inside a roster cell near its top-left corner, where a unit's picture leaves the fill.
CELL_CORNER_X=44
corner_y() { echo $(( 216 + 138 * $1 + 4 )); }

mkdir "$RUN"
ln -s "$ROOT/assets" "$RUN/assets"
SEEN="$TMP/seen.png"
start_game

# --- Title, intro, first setup ---------------------------------------------------------------------
record 01-title
[ "$(saved_stage)" = none ] || fail "a save file exists before the game began"
shot "$TMP/title.png"
TITLE="$(region "$TMP/title.png" 1700 900 500 200)"
title_left() { [ "$(region "$1" 1700 900 500 200)" != "$TITLE" ]; }
until_seen "click 1900 960" seen title_left || fail "\"Start\" did not leave the title screen"  # at (1840, 930)
record 02-intro
# Without a save file SPACE goes through the seven slides, then enters the first setup and saves.
reached=0
for press in $(seq 12); do
  key space
  if WAIT=3 poll saved_is 2; then reached=1; echo "first setup after $press SPACE presses"; break; fi
done
[ "$reached" = 1 ] || fail "SPACE did not lead through the intro to the first setup (saved stage 2)"
expect_saved 2 "the intro"
WAIT=15 poll seen left_bar_shown || fail "the first setup does not show the battle screen"
SETUP_BOTTOM="$(bottom_right "$SEEN")"
drag 74 304 235 759    # roster slot 0 onto army cell (3, 0)
park
record 03-first-setup

# --- The battle, won with "I am a pot" and X -------------------------------------------------------
battle_started() { [ "$(bottom_right "$1")" != "$SETUP_BOTTOM" ]; }
until_seen "key space" seen battle_started || fail "SPACE did not start the battle"
POT="$(bottom_right "$SEEN")"
win_offered() { [ "$(bottom_right "$1")" != "$POT" ]; }
until_seen "click 3600 2110" seen win_offered || fail "\"I am a pot\" did not offer the win button"  # right-aligned left of "Quit"
park
record 04-battle
until_seen "key x" seen result_shown || fail "X did not end the battle with the result screen"
record 05-result
[ "$(saved_stage)" = 2 ] || fail "the battle or its result was saved (stage $(saved_stage))"

# --- Result -> shop ---------------------------------------------------------------------------------
until_seen "click 1920 1270" saved_is 6 || fail "\"Salvage!\" (centred at (1920, 1240)) did not enter the shop"
expect_saved 6 "\"Salvage!\""
park
WAIT=15 poll seen between_shown || fail "the shop is not drawn"
cp "$SEEN" "$TMP/shop.png"
record 06-shop

# Pick roster slot 0, then "Upgrade 1 random characteristic" and "Buy".
SHOP_MIDDLE="$(region "$TMP/shop.png" 400 340 900 900)"
unit_picked() { [ "$(region "$1" 400 340 900 900)" != "$SHOP_MIDDLE" ]; }
until_seen "click 104 $(slot_y 0)" seen unit_picked || fail "picking a roster unit showed nothing to buy"
park
sleep 1
shot "$TMP/shop-selected.png"
record 07-shop-selected
OPTION="$(region "$TMP/shop-selected.png" 400 756 700 60)"
option_chosen() { [ "$(region "$1" 400 756 700 60)" != "$OPTION" ]; }
until_seen "click 600 786" seen option_chosen || fail "the first upgrade option (at (400, 756)) was not chosen"
COUNT="$(region "$TMP/shop-selected.png" 400 1236 600 40)"
bought() { [ "$(region "$1" 400 1236 600 40)" != "$COUNT" ]; }
until_seen "click 450 1186" seen bought || fail "the purchase count did not change after \"Buy\" (at (400, 1156))"
park
sleep 1
record 08-shop-bought
# The same shop in a 4:3 window: "Next!" stays beside the roster column.
resize 1440 1080
park
record 08b-shop-bought-4x3
resize 1920 1080
move 104 "$(slot_y 1)"   # the unit under the mouse shows its info panel
sleep 2
record 09-shop-hover
[ "$(saved_stage)" = 6 ] || fail "a purchase changed the saved stage"

until_seen "click $NEXT_X $NEXT_Y" saved_is 7 || fail "\"Next!\" did not enter the crossover screen"
expect_saved 7 "\"Next!\""

# --- Crossover: save slot 0, ban slot 3 ---------------------------------------------------------------
park
sleep 2
record 10-crossover
slot_saved() { near_colour "$1" "$CELL_CORNER_X" "$(corner_y "$2")" "0,121,241"; }
slot_banned() { near_colour "$1" "$CELL_CORNER_X" "$(corner_y "$2")" "190,33,55"; }
slot0_saved() { slot_saved "$1" 0; }
slot3_banned() { slot_banned "$1" 3; }
until_seen "click_park 104 $(slot_y 0)" seen slot0_saved || fail "a left click did not mark slot 0 saved (BLUE)"
until_seen "click_park 104 $(slot_y 3) 3" seen slot3_banned || fail "a right click did not mark slot 3 banned (MAROON)"
park
sleep 1
record 11-crossover-marked
move 104 "$(slot_y 1)"
sleep 2
record 12-crossover-hover
until_seen "click $CROSSOVER_X $CROSSOVER_Y" saved_is 8 || fail "\"Crossover!\" did not breed the roster"
expect_saved 8 "\"Crossover!\""

# --- Mutation ---------------------------------------------------------------------------------------
park
old_marks() { slot_saved "$1" 0 && slot_banned "$1" 3; }
WAIT=15 poll seen old_marks || fail "the old generation does not show its saved and banned marks"
record 13-mutation
move 832 "$(slot_y 1)"
sleep 2
record 14-mutation-parents
# "Crossover Again": the crossover screen shows a bred unit's marks on hover; breeding again
# returns to the mutation screen.
until_seen "click $CROSSOVER_AGAIN_X $CROSSOVER_AGAIN_Y" saved_is 7 || fail "\"Crossover Again\" did not return to the crossover screen"
move 104 "$(slot_y 2)"
sleep 2
record 14b-crossover-again-hover
# The crossover and mutation screens in a 4:3 window, "Crossover!" clicked at its canvas place.
resize 1440 1080
move 104 "$(slot_y 2)"
sleep 2
record 14c-crossover-again-hover-4x3
until_seen "click $CROSSOVER_X $CROSSOVER_Y" saved_is 8 || fail "the second \"Crossover!\" did not breed the roster"
move 832 "$(slot_y 2)"
sleep 2
record 14d-mutation-parents-4x3
resize 1920 1080
park
sleep 1
until_seen "click $NEXT_BATTLE_X $NEXT_BATTLE_Y" saved_is 3 || fail "\"Next Battle!\" did not prepare the setup"
expect_saved 3 "\"Next Battle!\""
park
WAIT=15 poll seen left_bar_shown || fail "\"Next Battle!\" did not lead to the army setup"
sleep 1
shot "$TMP/setup.png"
record 15-setup
ROSTER="$(region "$TMP/setup.png" 10 240 128 1650)"

# --- Quit, start again, "Load Saved Game" -------------------------------------------------------------
game_gone() { ! kill -0 "$GAME_PID" 2>/dev/null; }
until_seen "click 3780 2110" game_gone || fail "\"Quit\" did not end the game"  # lower right corner
wait "$GAME_PID" || true
GAME_PID=""
[ "$(saved_stage)" = 3 ] || fail "quitting changed the saved stage"

start_game
record 16-title-with-save
until_seen "click 1840 1060" seen left_bar_shown ||
  fail "\"Load Saved Game\" (at (1740, 1030)) did not return to the army setup"
park
sleep 1
shot "$TMP/loaded.png"
[ "$(region "$TMP/loaded.png" 10 240 128 1650)" = "$ROSTER" ] || fail "the loaded roster differs from the saved one"
record 17-loaded-setup
alive "after loading"
kill -TERM "$GAME_PID"
wait "$GAME_PID" || true
GAME_PID=""
echo "full cycle test passed"

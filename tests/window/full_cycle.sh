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
# --- The scratch folder RUN, start_game, screen probes, the saved stage; see cycle.bash ------------
SEEN="$TMP/seen.png"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"

# Clicks with button $3 (default left) at canvas point ($1, $2), then parks the pointer, so that
# the clicked roster cell shows its mark without the hover look.
click_park() { click "$1" "$2" "${3:-1}"; park; }
# Screenshot of the current screen into docs/screenshots/full_cycle-$1.png.
record() { shot "$SHOTS/full_cycle-$1.png"; echo "screenshot: $SHOTS/full_cycle-$1.png"; }
# The save file holds stage $1, whole ($2 says after what).
expect_saved() {
  saved_is "$1" || fail "after $2 the save file holds stage $(saved_stage), not $1"
  echo "save file holds stage $1 (after $2)"
  local size
  size="$(stat -c %s "$SAVE")"
  [ "$size" = 2055816 ] || fail "the save file is $size bytes"
}

# A point inside a roster cell near its top-left corner, where a unit's picture leaves the fill.
CELL_CORNER_X=44
corner_y() { echo $(( 216 + 138 * $1 + 4 )); }

start_game

# --- Title, intro, first setup ---------------------------------------------------------------------
record 01-title
[ "$(saved_stage)" = none ] || fail "a save file exists before the game began"
leave_title
record 02-intro
intro_to_first_setup
expect_saved 2 "the intro"
SETUP_BOTTOM="$(bottom_right "$SEEN")"
drag 74 304 235 759    # roster slot 0 onto army cell (3, 0)
park
record 03-first-setup

# --- The battle, won with "I am a pot" and X -------------------------------------------------------
start_battle_and_offer_win
record 04-battle
win_with_x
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

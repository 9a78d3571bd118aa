#!/usr/bin/env bash
# Window test of the battle report, driven by X input like a player: a battle with two units fought
# at speed x8 until the third wave, then won with "I am a pot" and X; the result screen must show
# the report (both sides' top-unit panels) and, with SHIFT held, the full table. In the shop and on
# the crossover screen, hovering a roster unit must add its figures from that battle above its info
# panel; after the game is closed and its save loaded the last battle's ledger comes back from its
# side file, so the same hover must show the same figures. Screenshots go to screenshots/ beside the binary (KELVO_SHOTS=docs/screenshots
# refreshes the committed ones).
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
SEEN="$TMP/seen.png"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"

record() { shot "$SHOTS/report-$1.png"; echo "screenshot: $SHOTS/report-$1.png"; }
PLAYER_BLUE="102,191,255"
COMPUTER_RED="255,109,94"
wait_for_output() {
  local text="$1" seconds="$2" i
  for i in $(seq $((seconds * 4))); do
    grep -q -- "$text" "$TMP/game.log" && return 0
    alive "while waiting for \"$text\""
    sleep 0.25
  done
  return 1
}

# The hovered unit's figures stand in a box above its info panel: from 54 right of the pointer and
# 62 above it, one 40-unit line. Hovering roster slot 1 puts the pointer at (104, slot_y 1).
HOVER_X=104
figures_gold() { count_colour "$1" $(( HOVER_X + 54 )) $(( $(slot_y 1) - 62 )) 700 52 "$GOLD"; }
# Hovers roster slot 1, keeps the screenshot as report-$1.png and prints the count of gold pixels in
# the figures line.
hover_figures() {
  move "$HOVER_X" "$(slot_y 1)"
  sleep 2
  shot "$SHOTS/report-$1.png"
  echo "screenshot: $SHOTS/report-$1.png" >&2
  figures_gold "$SHOTS/report-$1.png"
}

start_game
leave_title
intro_to_first_setup
SETUP_BOTTOM="$(bottom_right "$SEEN")"
drag 74 304 235 759    # roster slot 0 onto army cell (3, 0)
drag 74 442 235 897    # roster slot 1 onto army cell (4, 0)
park

# --- A short battle: both armies meet, then X wins it -------------------------------------------------
start_battle_and_offer_win
key 4                  # speed x8
wait_for_output "==== Round 2 ====" 300 || fail "no second wave within 300 s of the battle's start"
echo "second wave spawned"
win_with_x
park
sleep 2
record 01-victory
shot "$TMP/result.png"
# The top-unit panels: each side's heading in its colour, the player's above the computer's.
blue="$(count_colour "$TMP/result.png" 50 50 1300 120 "$PLAYER_BLUE")"
red="$(count_colour "$TMP/result.png" 50 1105 1300 120 "$COMPUTER_RED")"
echo "report headings: $blue player-blue pixels, $red computer-red pixels"
[ "$blue" -gt 100 ] || fail "the result screen shows no panel of the player's top units"
[ "$red" -gt 100 ] || fail "the result screen shows no panel of the computer's top units"
# The win came from "I am a pot" + X: said in gold under "Victory", and the sentence on why the
# battle went as it did stands in white over the middle, above the result.
x_mark="$(count_colour "$TMP/result.png" 1500 1166 840 50 "$GOLD")"
sentence="$(count_colour "$TMP/result.png" 1420 700 1000 300 "255,255,255")"
echo "result: $x_mark gold pixels in the X-win line, $sentence white pixels in the sentence"
[ "$x_mark" -gt 100 ] || fail "the result of an X win does not say it was won with \"I am a pot\" + X"
[ "$sentence" -gt 300 ] || fail "the result screen shows no sentence on why the battle went as it did"
# The full table's header row is gold and runs across the middle of the canvas, where the panels
# leave the darkened battlefield.
header_gold() { count_colour "$1" 600 100 1800 120 "$GOLD"; }
[ "$(header_gold "$TMP/result.png")" -lt 20 ] || fail "gold header text shows before SHIFT is held"
xdotool keydown Shift_L
sleep 1
table_shown() { [ "$(header_gold "$1")" -gt 200 ]; }
WAIT=10 poll seen table_shown || { xdotool keyup Shift_L; fail "SHIFT did not show the full table"; }
record 02-victory-table
xdotool keyup Shift_L
# The same report in smaller windows: the charts and the tables fit each one (kept as screenshots).
for size in 1366x768 1280x720 1024x600; do
  resize_window "${size%x*}" "${size#*x}"
  park
  sleep 1
  shot_window "$SHOTS/report-01-victory-$size.png"
  xdotool keydown Shift_L
  sleep 1
  shot_window "$SHOTS/report-02-victory-table-$size.png"
  xdotool keyup Shift_L
  sleep 1
done
resize_window 1920 1080
[ "$(saved_stage)" = 2 ] || fail "the battle or its result was saved (stage $(saved_stage))"

# --- Shop and crossover: the hovered unit's figures --------------------------------------------------
until_seen "click 1920 1270" saved_is 6 || fail "\"Salvage!\" did not enter the shop"
park
WAIT=15 poll seen between_shown || fail "the shop is not drawn"
sleep 1
gold="$(hover_figures 03-shop-hover)"
echo "shop hover: $gold gold pixels in the figures line"
[ "$gold" -gt 100 ] || fail "hovering a roster unit in the shop showed no figures of the last battle"
xdotool keydown Shift_L
sleep 1
record 04-shop-shift
xdotool keyup Shift_L
park

until_seen "click $NEXT_X $NEXT_Y" saved_is 7 || fail "\"Next!\" did not enter the crossover screen"
park
sleep 2
gold="$(hover_figures 05-crossover-hover)"
echo "crossover hover: $gold gold pixels in the figures line"
[ "$gold" -gt 100 ] || fail "hovering a roster unit on the crossover screen showed no figures"
park

# --- Closed and loaded: the last battle's figures come back with the save ----------------------------
quit_game
start_game
crossover_back() { between_shown "$1" && saved_is 7; }
until_seen "click 1840 1060" seen crossover_back ||
  fail "\"Load Saved Game\" (at (1740, 1030)) did not return to the crossover screen"
park
sleep 2
gold="$(hover_figures 06-loaded-crossover-hover)"
echo "after loading: $gold gold pixels in the figures line"
[ "$gold" -gt 100 ] || fail "after Quit and Load the hovered unit no longer shows its figures from the last battle"
stop_game "after loading"
echo "report window test passed"

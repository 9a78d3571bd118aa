#!/usr/bin/env bash
# Window test of the sandbox, driven by X input like a player: a short battle won with "I am a pot"
# and X; "Watch Again" plays it, a click on the timeline seeks, and a click on "Play from here" takes
# the battle over: the "SANDBOX" label shows, a roster unit dragged onto an empty army cell is
# bought, and at x8 "I am a pot" wins it; the result compares it with the original, "Keep as
# Replay" writes a replay that kelvo-sim verifies, and "Back to Campaign" returns to the result
# screen with the save and its side files as they were. The sandbox and its result are also shot at
# 1280 x 720. Then the "Replays [H]" buttons of the shop and (at 1280 x 720) the mutation screen open
# the list, and the setup shows its own. Screenshots (sandbox-*.png) go to screenshots/ beside the
# binary.
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
SEEN="$TMP/seen.png"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"

record() { shot_window "$SHOTS/sandbox-$1.png"; }
ORANGE="255,161,0"
# The "REPLAY" label: gold letters in the box at the top right of the battlefield.
replay_shown() { [ "$(count_colour "$1" 3000 100 800 90 "$GOLD")" -gt 200 ] && left_bar_shown "$1"; }
# The "SANDBOX" label in the same place, in orange, over the battle screen.
sandbox_shown() { [ "$(count_colour "$1" 3000 100 800 90 "$ORANGE")" -gt 200 ] && left_bar_shown "$1"; }
# The comparison's orange frame and title in the middle of the canvas.
comparison_shown() { [ "$(count_colour "$1" 1100 400 1700 700 "$ORANGE")" -gt 400 ]; }
# The list's gold "Replays" heading at its top left, with no battle screen behind it.
list_shown() { [ "$(count_colour "$1" 300 80 300 80 "$GOLD")" -gt 200 ] && ! left_bar_shown "$1"; }
# The timeline's plot spans x 1187 to 3780 of the canvas at 16:9; the canvas x of fraction $1.
timeline_x() { awk -v f="$1" 'BEGIN { printf "%d", 1187 + f * 2593 }'; }
TIMELINE_Y=1900
# "Play from here [F]" ends the replay label's row of buttons at the label's right edge (x 3780).
PLAY_X=3700; PLAY_Y=290
# Army cell (row 0, column 2) of the left bar; roster slot 0.
CELL_X=495; CELL_Y=345
ROSTER_X=74; ROSTER_Y=304
# The campaign: the save and its side files.
sums() {
  local f
  for f in "$SAVE" "$RUN/game.lineage" "$RUN/game.mode" "$RUN/game.ledger" "$RUN/game.commit"; do
    [ -f "$f" ] && md5sum "$f" | awk '{ printf "%s ", $1 }'
  done
}
# Takes the watched replay over at a click on the timeline at fraction $1, buys roster slot 0 onto
# the empty army cell, and wins at x8 with "I am a pot" (or X once it is offered).
take_over_and_win() {
  key p
  click "$(timeline_x "$1")" "$TIMELINE_Y"
  sleep 0.5
  until_seen "click $PLAY_X $PLAY_Y" seen sandbox_shown || fail "\"Play from here\" did not start a sandbox"
  echo "sandbox started"
  shot "$TMP/before-buy.png"
  drag "$ROSTER_X" "$ROSTER_Y" "$CELL_X" "$CELL_Y"
  park
  shot "$TMP/after-buy.png"
  [ "$(region "$TMP/before-buy.png" 430 280 128 128)" != "$(region "$TMP/after-buy.png" 430 280 128 128)" ] ||
    fail "a unit dragged onto an empty army cell in the sandbox was not bought"
  key 4                  # speed x8
  key p                  # on
  sleep 2
}

first_setup_with_two_units
record 00-first-setup   # the setup with its "Replays [H]" button
start_battle_and_offer_win
key 4
sleep 4
win_with_x
park
BEFORE="$(sums)"
echo "campaign: $BEFORE"

# --- Watch Again, seek, Play from here --------------------------------------------------------------------
until_seen "key v" seen replay_shown || fail "V on the result screen did not start the replay"
sleep 0.5
record 01-replay        # the replay's label with "Play from here [F]"
take_over_and_win 0.3
key p                   # paused for the pictures at both sizes
record 02-sandbox       # the battle taken over, labelled SANDBOX, the unit bought
resize_window 1280 720
record 02-sandbox-1280x720
resize_window 1920 1080
key p
until_seen "click 3605 2112" seen comparison_shown || fail "the sandbox did not end with the comparison"
sleep 0.5
record 03-result
resize_window 1280 720
record 03-result-1280x720
resize_window 1920 1080
[ "$(sums)" = "$BEFORE" ] || fail "the sandbox changed the save or a side file"

# --- Keep as Replay, verified headless; back to the campaign -------------------------------------------------
# The buttons' row: "Keep as Replay [K]" first; K is its key.
kept_written() { ls "$RUN/replays/"*sandbox*.replay > /dev/null 2>&1; }
until_seen "key k" kept_written || fail "\"Keep as Replay\" wrote no replay"
kept="$(ls "$RUN/replays/"*sandbox*.replay | head -n 1)"
echo "kept: $(basename "$kept")"
sleep 0.5
record 04-kept
"$(dirname "$BIN")/kelvo-sim" --replay "$kept" > "$TMP/sim.out" || { cat "$TMP/sim.out"; fail "kelvo-sim does not verify the kept sandbox run"; }
cat "$TMP/sim.out"
until_seen "key Escape" seen result_shown || fail "\"Back to Campaign\" did not return to the result screen"
echo "back to the campaign"
[ "$(sums)" = "$BEFORE" ] || fail "the save or a side file changed after the sandbox"

# --- The Replays buttons between battles ------------------------------------------------------------------
until_seen "click 1920 1270" saved_is 6 || fail "the result did not lead to the shop"
park
sleep 0.5
record 05-shop
until_seen "click 120 2020" seen list_shown || fail "\"Replays [H]\" on the shop did not open the list"
record 06-list          # the kept run, marked as a sandbox run
key Escape
until_seen "click $NEXT_X $NEXT_Y" saved_is 7 || fail "\"Next!\" did not enter the crossover"
park
sleep 0.5
record 07-crossover
until_seen "click $CROSSOVER_X $CROSSOVER_Y" saved_is 8 || fail "\"Crossover!\" did not breed"
park
sleep 0.5
record 08-mutation

# --- At 1280 x 720: the mutation screen's button, the list, the setup ------------------------------------------
resize_window 1280 720
record 09-mutation-1280x720
until_seen "click 420 2020" seen list_shown || fail "\"Replays [H]\" on the mutation screen did not open the list"
record 10-list-1280x720
key Escape
until_seen "click $NEXT_BATTLE_X $NEXT_BATTLE_Y" saved_is 3 || fail "\"Next Battle!\" did not enter the setup"
park
WAIT=15 poll seen left_bar_shown || fail "the setup does not show the battle screen"
record 11-setup-1280x720
alive "after the sandbox"
echo "PASS"

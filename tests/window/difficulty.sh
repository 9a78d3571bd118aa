#!/usr/bin/env bash
# Window test of the difficulty as a new player meets it: the first army setup of a new campaign
# says "Difficulty: Easy Mode" in gold under "Mute", with a button that switches it; a click there
# makes it Normal Mode, saved at once beside the save file (game.mode); after Quit, a new start and
# "Load Saved Game" the setup still says Normal Mode. The panel is also shot in a 1280 x 720 window.
# Screenshots go to screenshots/ beside the binary.
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
SEEN="$TMP/seen.png"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"

# Screenshot of the game's window as difficulty-$1.png; the whole screen stays in $TMP/root.png.
record() { shot_window "$SHOTS/difficulty-$1.png"; }
# The difficulty saved beside the save file: 0 Easy, 1 Normal, "none" without a whole file.
saved_mode() {
  local f="$RUN/game.mode"
  [ -f "$f" ] && [ "$(stat -c %s "$f")" = 24 ] || { echo none; return; }
  od -An -t d4 -j 12 -N 4 "$f" | tr -d ' '
}
mode_is() { [ "$(saved_mode)" = "$1" ]; }
# Gold pixels of the panel's title line ("Difficulty: Easy Mode" is shorter than "... Normal Mode"),
# read across the top right of the canvas where the panel stands.
title_gold() { count_colour "$1" 2300 125 1530 75 "$GOLD"; }
# The switch button stands at the panel's foot, right-aligned 30 units inside the canvas edge.
SWITCH_X=3600; SWITCH_Y=300

start_game
leave_title
intro_to_first_setup
park
sleep 1
record 01-first-setup-easy
easy="$(title_gold "$TMP/root.png")"
echo "first setup: $easy gold pixels in the difficulty title"
[ "$easy" -gt 300 ] || fail "the first setup does not say the difficulty under Mute"
mode_is 0 || fail "the first setup's save point holds difficulty $(saved_mode), not Easy Mode (0)"

until_seen "click $SWITCH_X $SWITCH_Y" mode_is 1 || fail "the switch button did not save Normal Mode (game.mode: $(saved_mode))"
park
sleep 1
record 02-first-setup-normal
normal="$(title_gold "$TMP/root.png")"
echo "after the switch: $normal gold pixels in the difficulty title"
[ "$normal" -gt $(( easy + 40 )) ] || fail "the title did not change to the longer \"Difficulty: Normal Mode\""

# --- Quit, start again, load: the setup comes back in Normal Mode ---------------------------------------
quit_game
start_game
until_seen "click 1840 1060" seen left_bar_shown || fail "\"Load Saved Game\" did not return to the setup"
park
sleep 1
record 03-loaded-setup
loaded="$(title_gold "$TMP/root.png")"
echo "after loading: $loaded gold pixels in the difficulty title"
[ "$loaded" -gt $(( easy + 40 )) ] || fail "after Quit and Load the setup no longer says Normal Mode"
mode_is 1 || fail "loading changed the saved difficulty"

# --- The same setup in a 1280 x 720 window --------------------------------------------------------------
resize_window 1280 720
park
sleep 1
record 04-loaded-setup-1280x720
small="$(title_gold "$TMP/root.png")"
echo "at 1280 x 720: $small gold pixels in the difficulty title"
[ "$small" -gt 100 ] || fail "at 1280 x 720 the setup does not say the difficulty"
stop_game "at 1280 x 720"
echo "difficulty window test passed"

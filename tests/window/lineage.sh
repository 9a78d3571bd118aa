#!/usr/bin/env bash
# Window test of the family tree: a new game plays two battles (won with "I am a pot" and X) through
# two crossovers; the tree is opened from the mutation screen with its button and from the army setup
# with the key L, a unit is hovered and clicked, and Escape or the key returns to the same screen
# with the saved game untouched. Screenshots go to screenshots/ beside the binary (lineage-*.png).
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
SEEN="$TMP/seen.png"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"
LINEAGE="$RUN/game.lineage"

record() { shot "$SHOTS/lineage-$1.png"; echo "screenshot: $SHOTS/lineage-$1.png"; }
# The tree's heading band.
tree_shown() { near_colour "$1" 3000 150 "28,28,36"; }
tree_gone() { ! tree_shown "$1"; }
# The pixels of the tree's newest column, to see a hover or a click change them.
newest_column() { region "$1" 3160 250 640 1600; }

start_game
leave_title
intro_to_first_setup
SETUP_BOTTOM="$(bottom_right "$SEEN")"

battle_and_crossover 1
until_seen "click $NEXT_BATTLE_X $NEXT_BATTLE_Y" saved_is 3 || fail "\"Next Battle!\" did not prepare the setup"
WAIT=15 poll seen left_bar_shown || fail "the second setup is not drawn"
battle_and_crossover 2

# --- From the mutation screen, by its button -------------------------------------------------------
shot "$TMP/mutation.png"
SAVE_BEFORE="$(md5sum < "$SAVE")"
LINEAGE_BEFORE="$(md5sum < "$LINEAGE")"
until_seen "click 120 2020" seen tree_shown || fail "the Lineage button did not open the tree"
park
sleep 1
record 1-from-mutation
COLUMN="$(newest_column "$SEEN")"
move 3400 440
sleep 1.5
shot "$TMP/hover.png"
[ "$(newest_column "$TMP/hover.png")" != "$COLUMN" ] || fail "hovering a unit showed nothing"
record 2-hover
click 3400 440
park
sleep 1
record 3-clicked
until_seen "key Escape" seen tree_gone || fail "Escape did not close the tree"
saved_is 8 || fail "the tree changed the saved stage"
[ "$(md5sum < "$SAVE")" = "$SAVE_BEFORE" ] || fail "the tree changed the save file"
[ "$(md5sum < "$LINEAGE")" = "$LINEAGE_BEFORE" ] || fail "the tree changed the lineage file"

# --- From the army setup, by the key L ---------------------------------------------------------------
until_seen "click $NEXT_BATTLE_X $NEXT_BATTLE_Y" saved_is 3 || fail "\"Next Battle!\" did not prepare the third setup"
WAIT=15 poll seen left_bar_shown || fail "the third setup is not drawn"
park
until_seen "key l" seen tree_shown || fail "L did not open the tree from the setup"
move 3400 700
sleep 1
click 3400 700
move 3400 830
sleep 1.5
record 4-from-setup
until_seen "key l" seen left_bar_shown || fail "L did not return to the setup"
record 5-back-to-setup
saved_is 3 || fail "the tree changed the saved stage"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited"
echo "PASS"

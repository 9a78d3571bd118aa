#!/usr/bin/env bash
# Window test of a locked roster unit, driven by X input like a player: two battles won with
# "I am a pot" and X (through the shop, the crossover and the mutation screen each time) unlock the
# tier-2 roster row; on the next army setup, before the tier upgrade is bought in battle, a tier-2
# unit dragged onto the army grid must be held crossed out with "Locked: needs tier 2" beside the
# pointer, and its drop must buy nothing and leave the same words where it was let go. Screenshots at 1920 x 1080 and 1280 x 720 go to
# screenshots/ beside the binary.
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
SEEN="$TMP/seen.png"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"

# The colour of the refusal's words beside the pointer.
REFUSED="255,120,90"
# Roster slot 4 (the first of tier 2) on the battle screen's left bar, and army cell (3, 2).
SLOT4_X=74; SLOT4_Y=856
CELL_X=495; CELL_Y=759

# "Next Battle!" from the mutation screen, until the army setup is drawn.
next_battle() {
  until_seen "click $NEXT_BATTLE_X $NEXT_BATTLE_Y" saved_is 3 || fail "\"Next Battle!\" did not prepare the setup"
  park
  WAIT=15 poll seen left_bar_shown || fail "\"Next Battle!\" did not lead to the army setup"
  sleep 1
}
# Presses on roster slot 4 and carries it over army cell (3, 2) without letting go; screenshot $1.
hold_locked_over_grid() {
  move "$SLOT4_X" "$SLOT4_Y"
  xdotool mousedown 1
  sleep "$HOLD"
  move $(( (SLOT4_X + CELL_X) / 2 )) $(( (SLOT4_Y + CELL_Y) / 2 ))
  sleep "$HOLD"
  move "$CELL_X" "$CELL_Y"
  sleep 1
  shot_window "$1"
}
# Pixels of the refusal's colour right of the pointer at army cell (3, 2) in the root screenshot.
refusal_words() { count_colour "$TMP/root.png" $(( CELL_X + 60 )) $(( CELL_Y - 40 )) 700 90 "$REFUSED"; }
# White pixels of the note the drop leaves right of army cell (3, 2).
drop_note() { count_colour "$TMP/root.png" $(( CELL_X + 60 )) $(( CELL_Y - 30 )) 700 90 "255,255,255"; }
# Signature of army cell (3, 2) left of where the note starts: a bought unit would be drawn there.
cell_look() { region "$1" $(( CELL_X - 64 )) $(( CELL_Y - 64 )) 110 128; }

start_game
leave_title
intro_to_first_setup
SETUP_BOTTOM="$(bottom_right "$SEEN")"
battle_and_crossover 1
next_battle
battle_and_crossover 2
next_battle
echo "battle 2 fought: the tier-2 row is unlocked, the tier upgrade not yet bought"
shot "$TMP/before.png"
EMPTY_CELL="$(cell_look "$TMP/before.png")"

hold_locked_over_grid "$SHOTS/locked-01-held-over-grid.png"
words="$(refusal_words)"
echo "held over the grid: $words pixels of the refusal's words"
xdotool mouseup 1
sleep "$HOLD"
[ "$words" -gt 150 ] || fail "a locked tier-2 unit dragged onto the grid does not say \"Locked: needs tier 2\""
park
shot_window "$SHOTS/locked-02-dropped.png"
note="$(drop_note)"
echo "after the drop: $note white pixels of the note"
[ "$note" -gt 150 ] || fail "the drop of a locked unit does not say why it was refused"
sleep 4
shot "$TMP/after.png"
[ "$(cell_look "$TMP/after.png")" = "$EMPTY_CELL" ] || fail "the drop of a locked unit changed the army cell"
[ "$(saved_stage)" = 3 ] || fail "the refused drop changed the saved stage"

resize_window 1280 720
park
sleep 1
hold_locked_over_grid "$SHOTS/locked-03-held-over-grid-1280x720.png"
words="$(refusal_words)"
echo "at 1280 x 720: $words pixels of the refusal's words"
xdotool mouseup 1
sleep "$HOLD"
[ "$words" -gt 50 ] || fail "at 1280 x 720 the locked unit does not say why it is refused"
stop_game "after the refused drops"
echo "locked window test passed"

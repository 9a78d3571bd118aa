#!/usr/bin/env bash
# Window test of the battle screen driven by X input: buy by drag, move, sell, fight, first wave,
# pause, single steps and speeds, checked on the game's output and on regions of screenshots; the
# battle, won at the end, is kept as a replay that the simulator re-simulates to its recorded hash.
#
# From the title, SPACE leads through the story to the first army setup. Runs inside xvfb-run
# (DISPLAY is set) in the repository root; KELVO_BIN is the game binary. The game runs in a scratch
# folder with the repository's assets, so no save file is left behind. The pictures of the setup
# and of a battle go to the build folder's screenshots/ (KELVO_SHOTS=docs/screenshots: the docs).
set -euo pipefail

# --- Input and screen helpers, the scratch folder TMP and fail(); positions in UI canvas units ---
# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
# Scratch screenshots are uncompressed: much quicker to write and read than PNG on a busy machine.
SEEN="$TMP/seen.ppm"

# The pointer rests on the battlefield, away from every HUD element, so no hover look is drawn.
park() { move 2600 1300; sleep "$HOLD"; }

# Layout of the HUD (canvas units): roster slot i, army cell (row, column), and HUD regions.
roster_x() { echo 74; }
roster_y() { echo $(( 240 + 138 * $1 + 64 )); }
cell_x() { echo $(( 170 + 130 * $2 + 64 )); }
cell_y() { echo $(( 304 + 130 * $1 + 64 )); }
# Signature of army cell (row $2, column $3) in screenshot $1.
cell_region() { region "$1" $(( 170 + 130 * $3 )) $(( 304 + 130 * $2 )) 128 128; }
money_region() { region "$1" 10 30 520 40; }
status_region() { region "$1" 10 1896 1000 40; }
timer_region() { region "$1" 170 240 780 40; }
speed_region() { region "$1" 725 30 290 60; }
pause_region() { region "$1" 800 160 200 60; }
# Right end, in pixels from the bar's left edge, of the orange fill of the wave timer bar in $1,
# read on a pixel row below the bar's text.
timer_fill() {
  convert "$1" -crop "$(to_geometry 170 276 780 2)" +repage -depth 8 txt:- |
    awk -F'[ ,:()]+' 'NR > 1 && $3 > 110 && $5 < 100 { if ($1 > end) end = $1 } END { print end + 0 }'
}
# True when the left bar is drawn: the panel colour shows between the roster and the grid.
setup_shown() { [ "$(pixel "$1" 154 1200)" = "85,85,119" ]; }
# True when region function $1 of screenshot $3 differs from signature $2.
differs() { [ "$($1 "$3")" != "$2" ]; }
# True when region function $1 of screenshot $3 equals signature $2.
shows() { [ "$($1 "$3")" = "$2" ]; }
# True when the wave bar of screenshot $3 is narrower (-lt) or wider (-gt) than $2 pixels.
bar() { [ "$(timer_fill "$3")" "$1" "$2" ]; }
wait_for_output() {
  local text="$1" seconds="$2" i
  for i in $(seq $((seconds * 4))); do
    grep -q -- "$text" "$TMP/game.log" && return 0
    kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited while waiting for \"$text\""
    sleep 0.25
  done
  return 1
}

# --- Start the game in a scratch folder (no save file) with the repository's assets --------------
mkdir "$TMP/run"
ln -s "$ROOT/assets" "$TMP/run/assets"
(cd "$TMP/run" && exec stdbuf -oL "$BIN") > "$TMP/game.log" 2>&1 &
GAME_PID=$!
WIN="$(game_window "$GAME_PID")"
[ -n "$WIN" ] || fail "no window belongs to the game process"
eval "$(xdotool getwindowgeometry --shell "$WIN")"
WIN_X="$X"; WIN_Y="$Y"
SCALE="$(awk -v h="$HEIGHT" 'BEGIN { print h / 2160 }')"
echo "window ${WIDTH}x${HEIGHT} at ($WIN_X, $WIN_Y), canvas scale $SCALE"
xdotool windowfocus "$WIN" 2>/dev/null || true

# The window opens before the assets are loaded; input counts only once frames are drawn.
title_drawn() { [ "$(convert "$1" -format %k info:)" -gt 16 ]; }
WAIT=60 poll seen title_drawn || fail "the title screen was not drawn within 60 s"
park
if seen setup_shown; then fail "the left bar is drawn on the title screen"; fi

# --- Title and story: SPACE until the army setup shows --------------------------------------------
reached=0
for press in $(seq 14); do
  key space
  sleep "$HOLD"
  if seen setup_shown; then reached=1; echo "army setup after $press SPACE presses"; break; fi
done
[ "$reached" = 1 ] || fail "SPACE did not lead from the title through the story to the army setup"

# --- Setup: buy by dragging, move, sell ------------------------------------------------------------
shot "$TMP/setup0.ppm"
MONEY0="$(money_region "$TMP/setup0.ppm")"
STATUS0="$(status_region "$TMP/setup0.ppm")"
EMPTY_A="$(cell_region "$TMP/setup0.ppm" 2 1)"
EMPTY_B="$(cell_region "$TMP/setup0.ppm" 5 4)"
[ "$EMPTY_A" = "$EMPTY_B" ] || fail "two empty army cells look different"

drag "$(roster_x)" "$(roster_y 0)" "$(cell_x 2 1)" "$(cell_y 2 1)"
park
shot "$TMP/setup1.ppm"
[ "$(cell_region "$TMP/setup1.ppm" 2 1)" != "$EMPTY_A" ] || fail "the dragged roster unit did not land in cell (2, 1)"
MONEY1="$(money_region "$TMP/setup1.ppm")"
[ "$MONEY1" != "$MONEY0" ] || fail "buying a unit did not change the money line"
[ "$(status_region "$TMP/setup1.ppm")" != "$STATUS0" ] || fail "the army size line did not change after buying"
echo "bought a unit into cell (2, 1)"

drag "$(cell_x 2 1)" "$(cell_y 2 1)" "$(cell_x 5 4)" "$(cell_y 5 4)"
park
shot "$TMP/setup2.ppm"
[ "$(cell_region "$TMP/setup2.ppm" 2 1)" = "$EMPTY_A" ] || fail "cell (2, 1) is not empty after the move"
[ "$(cell_region "$TMP/setup2.ppm" 5 4)" = "$(cell_region "$TMP/setup1.ppm" 2 1)" ] ||
  fail "the moved unit does not show in cell (5, 4)"
[ "$(money_region "$TMP/setup2.ppm")" = "$MONEY1" ] || fail "moving a unit changed the money"
echo "moved it to cell (5, 4)"

right_click "$(cell_x 5 4)" "$(cell_y 5 4)"
park
shot "$TMP/setup3.ppm"
[ "$(cell_region "$TMP/setup3.ppm" 5 4)" = "$EMPTY_B" ] || fail "the right click did not sell the unit in cell (5, 4)"
[ "$(money_region "$TMP/setup3.ppm")" = "$MONEY0" ] || fail "selling before the first wave did not refund the full price"
[ "$(status_region "$TMP/setup3.ppm")" = "$STATUS0" ] || fail "the army size line did not return to 0"
echo "sold it for the full price"

# An army for the fight: two units, low in the grid so that the info panel of the roster unit
# under the pointer in the picture of the setup does not hide them.
drag "$(roster_x)" "$(roster_y 0)" "$(cell_x 8 2)" "$(cell_y 8 2)"
drag "$(roster_x)" "$(roster_y 1)" "$(cell_x 8 3)" "$(cell_y 8 3)"
move "$(roster_x)" "$(roster_y 2)"
sleep "$HOLD"
shot "$SHOTS/battle_ui-setup.png"
echo "screenshot: $SHOTS/battle_ui-setup.png"
park

# --- The fight: SPACE, the first wave ---------------------------------------------------------------
if grep -q "==== Round" "$TMP/game.log"; then fail "a wave spawned before the fight started"; fi
# The speed buttons show only in battle.
shot "$TMP/setup4.ppm"
SETUP_LOOK="$(speed_region "$TMP/setup4.ppm")"
until_seen "key space" seen differs speed_region "$SETUP_LOOK" || fail "SPACE did not start the battle"
declare -a SPEED_LOOK
BATTLE_LOOK="$(speed_region "$SEEN")"
# x8 first, so that the first wave comes soon even on a slow machine.
until_seen "key 4" seen differs speed_region "$BATTLE_LOOK" || fail "key 4 did not change the speed"
SPEED_LOOK[4]="$(speed_region "$SEEN")"
wait_for_output "==== Round 1 ====" 120 || fail "no \"==== Round 1 ====\" within 120 s of SPACE"
echo "first wave spawned"
sleep "$HOLD"
shot "$TMP/battle0.ppm"
setup_shown "$TMP/battle0.ppm" || fail "the left bar is missing in battle"
WAIT=20 poll seen differs timer_region "$(timer_region "$TMP/battle0.ppm")" ||
  fail "the wave timer stands still while the battle runs"

# --- Pause (P) ----------------------------------------------------------------------------------------
PAUSE_LABEL="$(pause_region "$SEEN")"
until_seen "key p" seen differs pause_region "$PAUSE_LABEL" || fail "P did not turn the pause button into \"Unpause\""
shot "$TMP/paused0.ppm"
sleep 2
shot "$TMP/paused1.ppm"
[ "$(timer_region "$TMP/paused1.ppm")" = "$(timer_region "$TMP/paused0.ppm")" ] || fail "the wave timer moved while paused"
echo "paused"

# --- Speeds 1-4: each key lights its own button; the "x2" button does what key 2 does -------------------
previous="${SPEED_LOOK[4]}"
for k in 1 2 3; do
  until_seen "key $k" seen differs speed_region "$previous" || fail "key $k did not change the speed"
  SPEED_LOOK[$k]="$(speed_region "$SEEN")"
  previous="${SPEED_LOOK[$k]}"
done
for a in 1 2 3; do
  for b in $(seq $((a + 1)) 4); do
    if [ "${SPEED_LOOK[$a]}" = "${SPEED_LOOK[$b]}" ]; then fail "speed keys $a and $b light the same button"; fi
  done
done
# The pointer leaves the button before the look is compared: a hovered button is drawn lighter.
click_x2() { click 822 60; park; }
until_seen click_x2 seen shows speed_region "${SPEED_LOOK[2]}" || fail "the x2 button did not select speed x2"
echo "speed keys and button"

# --- Single steps (]) while paused: each runs one frame of sim_speed steps --------------------------------
# Twelve single steps at x1 (12 steps) and at x8 (96 steps) shrink the wave bar by amounts in the
# ratio of the speeds, whatever the frame rate. A wave in between refills the bar: measured again.
park
set_speed() {  # speed key $1
  until_seen "key $1" seen shows speed_region "${SPEED_LOOK[$1]}" || fail "key $1 did not select its speed"
}
steps_drop() {
  local a b try
  for try in 1 2 3; do
    shot "$TMP/step-a.ppm"
    for _ in $(seq 12); do key bracketright; done
    sleep 1
    shot "$TMP/step-b.ppm"
    a="$(timer_fill "$TMP/step-a.ppm")"; b="$(timer_fill "$TMP/step-b.ppm")"
    if [ "$b" -le "$a" ]; then echo $((a - b)); return; fi
  done
  echo -1
}
set_speed 1
SLOW="$(steps_drop)"
set_speed 4
FAST="$(steps_drop)"
echo "twelve single steps shrink the wave bar by $SLOW px at x1 and $FAST px at x8 (expected about 2.6 and 21)"
[ "$SLOW" -ge 1 ] || fail "single steps at x1 did not advance the paused battle"
[ "$FAST" -ge $((SLOW * 3)) ] || fail "single steps at x8 did not run about eight times as many steps ($FAST vs $SLOW px)"
shot "$TMP/stepped0.ppm"
sleep 2
shot "$TMP/stepped1.ppm"
[ "$(timer_region "$TMP/stepped1.ppm")" = "$(timer_region "$TMP/stepped0.ppm")" ] ||
  fail "the battle kept running after the single steps"

# SPACE resumes in battle.
until_seen "key space" seen shows pause_region "$PAUSE_LABEL" || fail "SPACE did not resume the battle"
echo "single steps and resume"

# --- A battle in progress, for the record ------------------------------------------------------------
# Money earned since the fight began buys more units for the next wave; the picture is taken a
# third of the way into that wave, when the armies have met. The wave line is printed before the
# frame that shows the refilled bar, so the refill is awaited first.
set_speed 4
for c in 0 1 2 3; do drag "$(roster_x)" "$(roster_y 0)" "$(cell_x 6 "$c")" "$(cell_y 6 "$c")"; done
park
wait_for_output "==== Round 2 ====" 150 || fail "no second wave within 150 s"
WAIT=60 poll seen bar -gt 300 || fail "the wave bar did not refill after the second wave"
WAIT=120 poll seen bar -lt 260 || fail "the wave bar did not shrink after the second wave"
shot "$SHOTS/battle_ui-battle.png"
echo "screenshot: $SHOTS/battle_ui-battle.png"
kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited during the battle"

# --- The battle kept as a replay ----------------------------------------------------------------------
# Won at once ("I am a pot", then X): the game writes the battle's replay, with the purchases, the
# move, the sale, the pauses, speeds and single steps above and every click's sound; the simulator
# re-simulates it headless to its recorded hash.
REPLAY=""
for _ in 1 2 3 4 5; do
  click 3605 2112
  sleep 0.5
  key x
  sleep 1
  REPLAY="$(find "$TMP/run/replays" -name '*.replay' 2>/dev/null | head -n 1)"
  [ -n "$REPLAY" ] && break
done
[ -n "$REPLAY" ] || fail "the battle won in the window left no replay in replays/"
"$(dirname "$BIN")/kelvo-sim" --replay "$REPLAY" || fail "the window's replay did not re-simulate to its recorded hash"
echo "the battle's replay ($(stat -c %s "$REPLAY") bytes) re-simulates to its recorded hash"
kill -TERM "$GAME_PID"
wait "$GAME_PID" || true
GAME_PID=""
echo "battle UI test passed"

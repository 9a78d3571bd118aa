#!/usr/bin/env bash
# Window test of the replays, driven by X input like a player: a short battle won with "I am a pot"
# and X, then on the result screen "Watch Again" plays it on the battlefield with the "REPLAY" label
# and the timeline; a click on the timeline and a drag along it seek (the battle clock under the
# left bar changes while the replay is paused); Escape leaves it back to the result, with the save
# and the family tree file as they were. H opens the Replays list from the result screen: a click
# on the row watches it, Escape goes back to the list and again to the result; the pin mark writes
# and removes the pin file; a damaged replay clicked in the list shows its one red line and the
# game runs on. Screenshots go to screenshots/ beside the binary (or KELVO_SHOTS).
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
SEEN="$TMP/seen.png"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"

record() { shot "$SHOTS/replay-$1.png"; echo "screenshot: $SHOTS/replay-$1.png"; }
# The "REPLAY" label: gold letters in the box at the top right of the battlefield.
replay_shown() { [ "$(count_colour "$1" 3000 100 800 90 "$GOLD")" -gt 200 ] && left_bar_shown "$1"; }
# The list's gold "Replays" heading at its top left, with no battle screen behind it.
list_shown() { [ "$(count_colour "$1" 300 80 300 80 "$GOLD")" -gt 200 ] && ! left_bar_shown "$1"; }
# The battle clock "Battle N | Round R | Time: MM:SS" at the top of the left bar.
CLOCK="10 30 580 40"
clock() { region "$1" $CLOCK; }
# The timeline's plot spans x 1187 to 3780 of the canvas at 16:9 (left bar 27% of the width), y
# 1790 to 1980: the canvas x of fraction $1 of the battle.
timeline_x() { awk -v f="$1" 'BEGIN { printf "%d", 1187 + f * 2593 }'; }
TIMELINE_Y=1900
sums() { md5sum "$SAVE" "$RUN"/*.lineage 2>/dev/null | awk '{ print $1 }' | tr '\n' ' '; }

first_setup_with_two_units
cp "$TMP/title.png" "$SHOTS/replay-00-title.png"   # the title with its "Replays [H]" button
start_battle_and_offer_win
key 4                  # speed x8
sleep 6                # a few seconds of battle at x8 (the first wave is on the field)
win_with_x
park
sleep 1
record 01-result
ls "$RUN/replays/"*.replay > /dev/null 2>&1 || fail "the battle left no replay in replays/"
echo "replays: $(ls "$RUN/replays")"
BEFORE="$(sums)"

# --- Watch Again: the battle on the battlefield, labelled, with the timeline ----------------------------
until_seen "key v" seen replay_shown || fail "V on the result screen did not start the replay"
echo "replay started"
sleep 1
record 02-watching
key p                  # pause: the clock then moves only by seeking
sleep 0.5
click "$(timeline_x 0.1)" "$TIMELINE_Y"
sleep 1
shot "$TMP/seek0.png"
c0="$(clock "$TMP/seek0.png")"
click "$(timeline_x 0.9)" "$TIMELINE_Y"
sleep 1
shot "$TMP/seek1.png"
c1="$(clock "$TMP/seek1.png")"
[ "$c1" != "$c0" ] || fail "clicks near the start and near the end of the timeline showed the same moment"
replay_shown "$TMP/seek1.png" || fail "the replay label went away after seeking"
record 03-seek-end
# A drag from near the start to the middle seeks as it goes and stays where it was let go.
drag "$(timeline_x 0.05)" "$TIMELINE_Y" "$(timeline_x 0.5)" "$TIMELINE_Y"
sleep 1
shot "$TMP/seek2.png"
c2="$(clock "$TMP/seek2.png")"
[ "$c2" != "$c1" ] || fail "a drag on the timeline did not move the replay"
record 04-seek-middle
# Commands that would change the battle are not taken: X (the win the recording offered at this
# point) neither ends the paused replay nor moves it.
key x
sleep 1
shot "$TMP/x.png"
replay_shown "$TMP/x.png" || fail "X ended the replay"
[ "$(clock "$TMP/x.png")" = "$c2" ] || fail "X moved the paused replay"
[ "$(count_colour "$TMP/x.png" 3000 200 800 50 "0,228,48")" -lt 50 ] || fail "X made the replay end"

key Escape
WAIT=10 poll seen result_shown || fail "Escape did not leave the replay for the result screen"
echo "left the replay"
[ "$(sums)" = "$BEFORE" ] || fail "watching a replay changed the save or the family tree file"

# --- The Replays list from the result screen ---------------------------------------------------------------
until_seen "key h" seen list_shown || fail "H on the result screen did not open the Replays list"
sleep 0.5
record 05-list
move 500 405           # the first row
until_seen "click 500 405" seen replay_shown || fail "a click on the list's row did not play its replay"
echo "replay from the list"
key Escape
WAIT=10 poll seen list_shown || fail "leaving a replay opened from the list did not go back to the list"
# The pin mark writes the pin file beside the replay, and a second click removes it.
click 1950 405
WAIT=5 poll ls "$RUN/replays/"*.pin > /dev/null 2>&1 || fail "the pin mark did not pin the replay"
record 06-list-pinned
click 1950 405
sleep 1
! ls "$RUN/replays/"*.pin > /dev/null 2>&1 || fail "a second click on the pin mark did not unpin the replay"
key Escape
WAIT=10 poll seen result_shown || fail "Escape did not close the list back to the result screen"

# --- A damaged replay: one red line in the list, and the game goes on --------------------------------------
file="$(ls "$RUN/replays/"*.replay | head -n 1)"
size="$(stat -c %s "$file")"
printf '\xff' | dd of="$file" bs=1 seek=$((size - 5)) conv=notrunc status=none
until_seen "key h" seen list_shown || fail "H did not open the Replays list again"
click 500 405
sleep 1
shot "$TMP/damaged.png"
list_shown "$TMP/damaged.png" || fail "a damaged replay left the list"
red="$(count_colour "$TMP/damaged.png" 300 1840 2000 50 "230,41,55")"
echo "damaged replay: $red red pixels in the error line"
[ "$red" -gt 100 ] || fail "a damaged replay shows no error line"
record 07-list-damaged
alive "after a damaged replay"
key Escape
WAIT=10 poll seen result_shown || fail "the result screen did not come back after a damaged replay"
[ "$(sums)" = "$BEFORE" ] || fail "the save or the family tree file changed"
echo "PASS"

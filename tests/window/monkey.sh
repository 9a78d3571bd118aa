#!/usr/bin/env bash
# Monkey test: the game built with AddressSanitizer and UndefinedBehaviorSanitizer runs in a real
# window and is played for minutes by random clicks, drags, wheel turns and keys from a fixed seed,
# biased towards the widgets of every screen so that it goes round the cycle (title, intro, army
# setups, battles, results, shop, crossover, mutation, and the story scenes when enough battles are
# fought). Fails on a crash, a sanitizer report, an exit nobody asked for, or a save file that is
# ever anything but a whole 2,055,816-byte image of a between-battle stage; also when the game
# stops drawing, draws fewer than 2000 frames in all, or never goes once round the cycle of the
# stages that save. Now and then it clicks "Quit" on purpose and starts the game again (which then
# usually loads the save).
# Runs inside xvfb-run (DISPLAY is set) in the repository root. It builds build-asan itself
# (KELVO_BIN, the plain build, is not used); KELVO_MONKEY_BIN names another binary to play instead.
# The game runs in a scratch folder with a link to assets/, so the repository's game.save is safe.
# KELVO_MONKEY_SEED: seed of the input (default 8); KELVO_MONKEY_SECONDS: playing time (default 240).
set -euo pipefail

# The game draws with Mesa's software renderer, whose cost grows with the window: on a 960 x 540
# screen it draws about three times the frames it draws on 1920 x 1080 in the same time, so the
# monkey plays on a virtual display of its own of that size (KELVO_MONKEY_SCREEN: another size).
if [ -z "${KELVO_MONKEY_DISPLAY:-}" ]; then
  export KELVO_MONKEY_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 ${KELVO_MONKEY_SCREEN:-960x540}x24" bash "${BASH_SOURCE[0]}"
fi

ROOT="$(pwd)"
SEED="${KELVO_MONKEY_SEED:-8}"
PLAY_SECONDS="${KELVO_MONKEY_SECONDS:-240}"
MIN_FRAMES=2000
SAVE_SIZE=2055816
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

TMP="$(mktemp -d)"
RUN="$TMP/run"
SAVE="$RUN/game.save"
GAME_PID=""
GAMES=0          # games started
LOG=""           # the current game's output
CHAIN=()         # the current input batch, as xdotool arguments
# Stops the game if it still runs, lets go of every key and button, removes the scratch folder.
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -KILL "$GAME_PID" 2>/dev/null || true; fi
  xdotool keyup Shift_L mouseup 1 mouseup 3 2>/dev/null || true
  rm -rf "$TMP"
}
trap cleanup EXIT

# Prints the end of the current game's output and fails the test with message $1.
fail() {
  echo "FAIL: $1"
  echo "--- last input: xdotool ${CHAIN[*]:-} ---"
  echo "--- game output (game $GAMES) ---"
  tail -n 60 "$LOG" 2>/dev/null || true
  exit 1
}

if [ -n "${KELVO_MONKEY_BIN:-}" ]; then
  BIN="$(cd "$(dirname "$KELVO_MONKEY_BIN")" && pwd)/$(basename "$KELVO_MONKEY_BIN")"
else
  bash "$ROOT/tests/soak/build_asan.sh"
  BIN="${KELVO_ASAN_DIR:-$ROOT/build-asan}/kelvo"
fi
[ -x "$BIN" ] || fail "no game binary at $BIN"

# Mesa's software GL driver leaks two small blocks and is unloaded before the leak check at exit,
# which then cannot name their owner. Loading it ahead (after the sanitizer runtime, which must
# come first) keeps it mapped, so that the suppression by its name in lsan.supp applies.
DRI_DRIVER="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)"
ASAN_RUNTIME="$(ldd "$BIN" | awk '/libasan/ { print $3; exit }')"
PRELOAD=""
[ -n "$DRI_DRIVER" ] && PRELOAD="${ASAN_RUNTIME:+$ASAN_RUNTIME }$DRI_DRIVER"
export LSAN_OPTIONS="suppressions=$ROOT/tests/soak/lsan.supp"

# --- Reading the running game's memory: frames drawn and the current stage -------------------------
# The frame counter is the last field of raylib's CORE record, after the target frame time (1/60 s,
# which confirms the layout); the stage's offset in the game record comes from the game's header.
# Where /proc/PID/mem cannot be read, the test goes on without frame counts and stage samples.
read -r CORE_VALUE CORE_SIZE <<< "$(nm -S "$BIN" | awk '$4 == "CORE" { print $1, $2; exit }')" || true
GAME_VALUE="$(nm "$BIN" | awk '$3 == "game" { print $1; exit }')" || true
printf '#include <cstddef>\n#include <cstdio>\n#include "game/game.h"\nint main() { std::printf("%%zu\\n", offsetof(Game, stage)); }\n' > "$TMP/offsets.cpp"
STAGE_OFFSET="$(c++ -std=c++17 -Wno-invalid-offsetof -I"$ROOT/src" -I"$ROOT/deps/prefix/include" "$TMP/offsets.cpp" \
  -o "$TMP/offsets" 2>/dev/null && "$TMP/offsets")" || STAGE_OFFSET=""
MEM=0           # 1 once the addresses of the running game are known and confirmed
FRAMES_AT=0
STAGE_AT=0
# Prints $2 bytes at address $1 of the game as od type $3; empty when they cannot be read.
mem() {
  dd if="/proc/$GAME_PID/mem" iflag=skip_bytes,count_bytes skip="$1" count="$2" bs="$2" status=none 2>/dev/null |
    od -An -t "$3" | tr -d ' '
}
# Finds the frame counter and the stage of the game just started; MEM=1 when both check out.
locate_memory() {
  local base target stage
  MEM=0
  [ -n "$CORE_VALUE" ] && [ -n "$GAME_VALUE" ] && [ -n "$STAGE_OFFSET" ] || return 0
  base="$(awk -v b="$(readlink -f "$BIN")" '$6 == b { split($1, a, "-"); print a[1]; exit }' "/proc/$GAME_PID/maps" 2>/dev/null)"
  [ -n "$base" ] || return 0
  FRAMES_AT=$((16#$base + 16#$CORE_VALUE + 16#$CORE_SIZE - 8))
  STAGE_AT=$((16#$base + 16#$GAME_VALUE + STAGE_OFFSET))
  target="$(mem $((FRAMES_AT - 16)) 8 f8)"
  stage="$(mem "$STAGE_AT" 4 d4)"
  if awk -v t="$target" 'BEGIN { exit !(t != "" && t - 1 / 60 < 1e-12 && 1 / 60 - t < 1e-12) }' &&
     [ -n "$stage" ] && [ "$stage" -ge 0 ] && [ "$stage" -le 10 ]; then
    MEM=1
  fi
}
frames_now() { if [ "$MEM" = 1 ]; then mem "$FRAMES_AT" 4 u4; else echo 0; fi; }

# --- Starting, watching and ending the game ----------------------------------------------------------
BATCHES=0        # input batches sent
QUITS=0          # deliberate "Quit" clicks that ended a game
FRAMES_DONE=0    # frames of the games that have ended
GAME_FRAMES=0    # frames of the current game at the last sample
QUIT_AT=-9       # the input batch that last clicked "Quit"
STILL=0          # samples in a row in which the current game drew no frame

# Prints the id of the window of process $1, waiting up to 30 s; empty when none came.
game_window() {
  local win="" i
  for i in $(seq 120); do
    win="$(xdotool search --pid "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$win" ] && break
    running "$1" || break
    sleep 0.25
  done
  echo "$win"
}
# Starts the game in the scratch folder; waits for its window and its first frame.
start_game() {
  local i
  GAMES=$((GAMES + 1))
  LOG="$TMP/game-$GAMES.log"
  (cd "$RUN" && LD_PRELOAD="$PRELOAD" exec "$BIN") > "$LOG" 2>&1 &
  GAME_PID=$!
  QUIT_AT=-9
  GAME_FRAMES=0
  STILL=0
  WIN="$(game_window "$GAME_PID")"
  if [ -z "$WIN" ]; then
    running "$GAME_PID" || check_exit
    fail "no window belongs to the game process"
  fi
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  WIN_X="$X"; WIN_Y="$Y"; WIN_H="$HEIGHT"
  # Asset loading takes a while under the sanitizers; the frame counter says when it is done.
  for i in $(seq 240); do
    running "$GAME_PID" || { check_exit; fail "the game ended during start-up"; }
    locate_memory
    [ "$MEM" = 1 ] && [ "$(frames_now)" -gt 0 ] 2>/dev/null && break
    [ "$MEM" = 0 ] && [ "$i" -ge 60 ] && break   # no frame counter: give it 15 s
    sleep 0.25
  done
  echo "game $GAMES started (${WIDTH}x${HEIGHT}; frame counter and stage $([ "$MEM" = 1 ] && echo readable || echo not readable))"
  xdotool windowfocus "$WIN" 2>/dev/null || true
}
# Succeeds while process $1 runs (a finished child that is not yet reaped does not count).
running() {
  local state
  state="$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}
SANITIZER_REPORT='ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer'
# Fails on a sanitizer report in the current game's output.
no_sanitizer_report() {
  if grep -Eq "$SANITIZER_REPORT" "$LOG"; then
    echo "--- sanitizer report (game $GAMES) ---"
    grep -E -m1 -A60 "$SANITIZER_REPORT" "$LOG"
    fail "sanitizer report"
  fi
}
# The game has ended: collects its status and fails unless it ended cleanly after "Quit".
check_exit() {
  local status=0
  wait "$GAME_PID" || status=$?
  GAME_PID=""
  no_sanitizer_report
  [ "$status" -eq 0 ] || fail "the game exited with status $status"
  # Leaving takes the game a moment (closing, the leak check): "Quit" counts for two more batches.
  [ $((BATCHES - QUIT_AT)) -le 2 ] || fail "the game exited with status 0 although \"Quit\" was not clicked"
  FRAMES_DONE=$((FRAMES_DONE + GAME_FRAMES))
  QUITS=$((QUITS + 1))
}

# --- Checks between input batches ---------------------------------------------------------------------
declare -A STAGE_SAMPLES=()   # stage -> samples of the running game's stage
declare -A SAVED_STAGES=()    # stage -> save-file checks that found it
SAVE_CHECKS=0
MAX_BATTLES=0
# The save file, when present, is a whole image of a setup, shop, crossover or mutation stage.
check_save() {
  local size battles stage
  [ -f "$SAVE" ] || return 0
  size="$(stat -c %s "$SAVE")"
  [ "$size" = "$SAVE_SIZE" ] || fail "the save file is $size bytes, not $SAVE_SIZE"
  read -r battles stage <<< "$(od -An -t d4 -j 8192 -N 8 "$SAVE")"
  case "$stage" in
    2 | 3 | 6 | 7 | 8) ;;
    *) fail "the save file holds stage $stage" ;;
  esac
  [ "$battles" -ge 0 ] || fail "the save file holds $battles battles"
  [ "$battles" -gt "$MAX_BATTLES" ] && MAX_BATTLES="$battles"
  SAVED_STAGES[$stage]=$(( ${SAVED_STAGES[$stage]:-0} + 1 ))
  SAVE_CHECKS=$((SAVE_CHECKS + 1))
}
# Samples the running game's frame counter and stage; fails when no frame has been drawn over ten
# input batches (half a minute): the game hangs.
sample_game() {
  local frames stage
  [ "$MEM" = 1 ] || return 0
  frames="$(frames_now)"
  stage="$(mem "$STAGE_AT" 4 d4)"
  if [ -n "$frames" ]; then
    if [ "$frames" = "$GAME_FRAMES" ]; then STILL=$((STILL + 1)); else STILL=0; fi
    [ "$STILL" -lt 10 ] || fail "the game has drawn no frame for ten input batches (frame $frames, stage $stage)"
    GAME_FRAMES="$frames"
  fi
  [ -n "$stage" ] && STAGE_SAMPLES[$stage]=$(( ${STAGE_SAMPLES[$stage]:-0} + 1 ))
  return 0
}

# --- Random input -----------------------------------------------------------------------------------
# Input goes into CHAIN as one xdotool command line per batch. Positions are UI canvas units
# (3840 x 2160 over the window height); the slide screens' buttons, placed in window pixels, are
# given at their canvas equivalents.
rnd() { R=$((RANDOM % $1)); }
# Appends a pointer move to canvas point ($1, $2).
to() { CHAIN+=(mousemove $((WIN_X + $1 * WIN_H / 2160)) $((WIN_Y + $2 * WIN_H / 2160))); }
# Appends a pause of $1 to $2 hundredths of a second.
pause() { rnd $(($2 - $1 + 1)); CHAIN+=(sleep "$(printf '0.%02d' $(($1 + R)))"); }
# Appends a press and release of mouse button $1 held long enough to span a frame.
press() { CHAIN+=(mousedown "$1"); pause 6 20; CHAIN+=(mouseup "$1"); }
# Appends a key press of $1, held $2 to $3 hundredths of a second.
key_press() { CHAIN+=(keydown "$1"); pause "$2" "$3"; CHAIN+=(keyup "$1"); }
# A random canvas point in P_X, P_Y, away from "Quit" in the bottom right corner.
random_point() {
  rnd 3840; P_X=$R
  rnd 2160; P_Y=$R
  if [ "$P_X" -ge 3680 ] && [ "$P_Y" -ge 2030 ]; then P_Y=$((P_Y - 400)); fi
}
# Widgets of the screens: title, slides, battle screen, result, shop, crossover and mutation.
HOT_SPOTS=(
  "1880 955" "1900 1055"                                  # "Start", "Load Saved Game"
  "3640 2060" "3400 2060" "3560 2060" "1920 1000"         # "Next", "Skip", "To the Dungeon", the picture
  "60 1960" "60 2020" "60 2075"                           # "Reroll Units" / "Fight!" / tier and income
  "757 55" "832 55" "907 55" "982 55" "850 185"           # speed buttons, pause
  "680 2105" "950 2105" "3600 2105" "3220 2105" "3760 35" # camera, "Info", "I am a pot", difficulty, mute
  "1920 1270"                                             # "Salvage!" / "Cut to the scene!" / "Finale!"
  "640 404" "450 1186"                                    # the selected unit, "Buy"
  "464 612" "602 612" "740 612" "878 612"                 # the four offers
  "600 786" "600 866" "600 946" "600 1026" "600 1106"     # the five upgrade options
)
# The main buttons of the shop, crossover and mutation screens stand right of the roster column, in
# canvas units whatever the window's size: "Next!" at (400, 1512), "Crossover!" and "Next Battle!"
# at (400, 1080) and (1128, 1080), "Crossover Again" one button (80 units) below "Next Battle!".
add_main_buttons() {
  HOT_SPOTS+=("460 1542" "460 1110" "1188 1110" "1188 1190")
}
KEYS=(space p bracketright 1 2 3 4 w a s d Up Down Left Right c x r Escape Return q Tab)
# A roster cell centre in P_X, P_Y: battle screen column, between-battle column, or the new
# generation's column of the mutation screen.
roster_cell() {
  rnd 12; local k=$R
  rnd 3
  case "$R" in
    0) P_X=74; P_Y=$((304 + 138 * k)) ;;
    1) P_X=104; P_Y=$((280 + 138 * k)) ;;
    *) P_X=832; P_Y=$((280 + 138 * k)) ;;
  esac
}
# An army grid cell centre in P_X, P_Y.
army_cell() { rnd 6; P_X=$((234 + 130 * R)); rnd 12; P_Y=$((368 + 130 * R)); }
# Appends a jitter of up to 15 units each way to P_X, P_Y.
jitter() { rnd 31; P_X=$((P_X + R - 15)); rnd 31; P_Y=$((P_Y + R - 15)); }

# Appends one random action.
random_action() {
  local n spot
  rnd 1000
  if [ "$R" -lt 160 ]; then                                 # left click anywhere
    random_point; to "$P_X" "$P_Y"; press 1
  elif [ "$R" -lt 420 ]; then                               # left click on a widget
    rnd ${#HOT_SPOTS[@]}; spot="${HOT_SPOTS[$R]}"
    P_X="${spot% *}"; P_Y="${spot#* }"; jitter; to "$P_X" "$P_Y"; press 1
  elif [ "$R" -lt 490 ]; then                               # left click on a roster cell
    roster_cell; to "$P_X" "$P_Y"; press 1
  elif [ "$R" -lt 570 ]; then                               # drag: roster to army, or army to army
    rnd 3
    if [ "$R" -lt 2 ]; then P_X=74; rnd 12; P_Y=$((304 + 138 * R)); else army_cell; fi
    to "$P_X" "$P_Y"; CHAIN+=(mousedown 1); pause 6 15
    army_cell; to $(((P_X + 74) / 2)) "$P_Y"; pause 3 10
    to "$P_X" "$P_Y"; pause 6 15; CHAIN+=(mouseup 1)
  elif [ "$R" -lt 630 ]; then                               # right click: sell, ban, or anywhere
    rnd 3
    case "$R" in 0) roster_cell ;; 1) army_cell ;; *) random_point ;; esac
    to "$P_X" "$P_Y"; press 3
  elif [ "$R" -lt 660 ]; then                               # right-button drag: the free camera
    random_point; to "$P_X" "$P_Y"; CHAIN+=(mousedown 3); pause 5 10
    random_point; to "$P_X" "$P_Y"; pause 5 15; CHAIN+=(mouseup 3)
  elif [ "$R" -lt 710 ]; then                               # wheel notches up or down
    random_point; to "$P_X" "$P_Y"
    rnd 4; n=$((R + 1)); rnd 2
    CHAIN+=(click --repeat "$n" --delay 40 $((4 + R)))
  elif [ "$R" -lt 810 ]; then                               # SPACE: every stage's main action
    key_press space 6 20
  elif [ "$R" -lt 930 ]; then                               # another key, panning keys held longer
    rnd ${#KEYS[@]}
    case "${KEYS[$R]}" in
      w | a | s | d | Up | Down | Left | Right | bracketright) key_press "${KEYS[$R]}" 10 60 ;;
      *) key_press "${KEYS[$R]}" 6 20 ;;
    esac
  elif [ "$R" -lt 960 ]; then                               # SHIFT held over the roster columns
    CHAIN+=(keydown Shift_L); roster_cell; to "$P_X" "$P_Y"; pause 20 50
    roster_cell; to "$P_X" "$P_Y"; pause 20 50; CHAIN+=(keyup Shift_L)
  elif [ "$R" -lt 998 ]; then                               # "I am a pot", then X: a quick win
    to 3600 2105; press 1; pause 5 15; key_press x 6 20
  else                                                      # "Quit"
    to 3790 2105; press 1; QUIT_AT=$BATCHES
  fi
  pause 2 12
}

# --- The run ----------------------------------------------------------------------------------------
mkdir "$RUN"
ln -s "$ROOT/assets" "$RUN/assets"
RANDOM="$SEED"
echo "monkey: seed $SEED, $PLAY_SECONDS s of input, game $BIN"
start_game
add_main_buttons
ACTIONS=0
END=$((SECONDS + PLAY_SECONDS))
while [ "$SECONDS" -lt "$END" ]; do
  CHAIN=()
  BATCHES=$((BATCHES + 1))
  for _ in 1 2 3 4 5 6; do random_action; done
  ACTIONS=$((ACTIONS + 6))
  xdotool "${CHAIN[@]}" 2>> "$TMP/xdotool.log" || { xdotool keyup Shift_L mouseup 1 mouseup 3 || true; }
  if running "$GAME_PID"; then
    sample_game
    no_sanitizer_report
  else
    check_exit
    echo "game $GAMES ended by \"Quit\" after $ACTIONS actions"
    start_game
  fi
  check_save
done

# The end: close the window as a window manager would (or click "Quit"), so that the leak check
# runs at exit, and the game must end with status 0.
sample_game
echo "closing the game"
if [ -n "${KELVO_CLOSE_WINDOW:-}" ]; then
  "$KELVO_CLOSE_WINDOW" "$WIN" || fail "could not send the close request"
else
  xdotool mousemove $((WIN_X + 3790 * WIN_H / 2160)) $((WIN_Y + 2105 * WIN_H / 2160)) mousedown 1 sleep 0.2 mouseup 1
fi
QUIT_AT=$BATCHES
for _ in $(seq 120); do running "$GAME_PID" || break; sleep 0.25; done
running "$GAME_PID" && fail "the game did not end when asked to close"
check_exit
QUITS=$((QUITS - 1))   # the closing is not one of the random "Quit" clicks
check_save

# --- Report -----------------------------------------------------------------------------------------
NAMES=(title intro first-setup setup battle result shop crossover mutation cutscene finale)
stages_seen=""
for s in "${!NAMES[@]}"; do
  [ -n "${STAGE_SAMPLES[$s]:-}" ] && stages_seen+=" ${NAMES[$s]}:${STAGE_SAMPLES[$s]}"
done
saved_seen=""
for s in 2 3 6 7 8; do [ -n "${SAVED_STAGES[$s]:-}" ] && saved_seen+=" ${NAMES[$s]}:${SAVED_STAGES[$s]}"; done
echo "actions: $ACTIONS in $BATCHES batches over $PLAY_SECONDS s; games started: $GAMES ($QUITS ended by \"Quit\")"
echo "save file checks: $SAVE_CHECKS, stages found:${saved_seen:- none}; most battles fought: $MAX_BATTLES"
if [ "$MEM" = 1 ] || [ "$FRAMES_DONE" -gt 0 ]; then
  echo "frames drawn: $FRAMES_DONE; stage samples:${stages_seen}"
  [ "$FRAMES_DONE" -ge "$MIN_FRAMES" ] || fail "only $FRAMES_DONE frames were drawn (at least $MIN_FRAMES wanted)"
else
  echo "frames drawn: unknown (the game's memory cannot be read here)"
fi
# The input must have taken the game round the cycle at least once: every stage that saves.
for s in 2 6 7 8 3; do
  [ -n "${SAVED_STAGES[$s]:-}" ] || fail "the monkey never reached the ${NAMES[$s]} stage (by the save file)"
done
echo "monkey test passed"

# Shared steps of the window tests that play the game's cycle (sourced after x_input.bash, not
# run): the game started in a scratch folder, probes that tell the screens apart, the saved stage,
# the way from the title to the first army setup and a battle won at once with "I am a pot" and X.
# x_input.bash sets BIN and ROOT; the caller sets SEEN.

RUN="$TMP/run"
SAVE="$RUN/game.save"
mkdir -p "$RUN"
ln -sfn "$ROOT/assets" "$RUN/assets"

# The pointer rests where no screen of the cycle has a widget.
park() { move 3000 1900; sleep 0.2; }
# True when the battle screen's left bar is drawn (setup and battle).
left_bar_shown() { [ "$(pixel "$1" 154 1200)" = "85,85,119" ]; }
# True when the colour at canvas point ($2, $3) of screenshot $1 is within 3 of "r,g,b" $4.
near_colour() {
  awk -v a="$(pixel "$1" "$2" "$3")" -v b="$4" 'BEGIN {
    split(a, p, ","); split(b, q, ",")
    for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d > 3 || d < -3) exit 1 }
  }'
}
# True when the result overlay darkens the left bar to half (85, 85, 119 at 50% black), read at its
# foot, under the battle report's panels.
result_shown() { near_colour "$1" 154 2140 "43,43,60"; }
# True when neither the battle screen nor the result is shown: a between-battle screen.
between_shown() { ! left_bar_shown "$1" && ! result_shown "$1"; }
# Pixels of canvas rectangle ($2, $3, $4 x $5) in screenshot $1 whose colour is within 12 of "r,g,b"
# $6 on every channel.
count_colour() {
  convert "$1" -crop "$(to_geometry "$2" "$3" "$4" "$5")" +repage -depth 8 txt:- |
    awk -v c="$6" 'BEGIN { split(c, q, ",") }
      NR > 1 {
        if (!match($0, /\([0-9]+,[0-9]+,[0-9]+/)) next
        split(substr($0, RSTART + 1, RLENGTH - 1), p, ",")
        ok = 1
        for (i = 1; i <= 3; i++) { d = p[i] - q[i]; if (d > 12 || d < -12) ok = 0 }
        n += ok
      }
      END { print n + 0 }'
}
GOLD="255,203,0"
# The stage stored in the save file (int32 at byte 8196), or "none".
saved_stage() {
  [ -f "$SAVE" ] || { echo none; return; }
  od -An -t d4 -j 8196 -N 4 "$SAVE" | tr -d ' '
}
saved_is() { [ "$(saved_stage)" = "$1" ]; }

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

# Signature of the bottom right of the battle screen, where the difficulty and "I am a pot" buttons
# stand in battle only (the "Quit" button is left out).
bottom_right() { region "$1" 3090 2080 640 60; }
# Centre height of roster slot $1 in the columns of the between-battle screens (from y 216).
slot_y() { echo $(( 216 + 138 * $1 + 64 )); }
# The main buttons of the shop, crossover and mutation screens stand right of the rightmost roster
# column, in canvas units whatever the window's size: "Next!" at (400, 1512), "Crossover!" at
# (400, 1080), "Next Battle!" at (1128, 1080) with "Crossover Again" below it. These are points
# inside each button.
NEXT_X=460; NEXT_Y=1542
CROSSOVER_X=460; CROSSOVER_Y=1110
NEXT_BATTLE_X=1188; NEXT_BATTLE_Y=1110
CROSSOVER_AGAIN_X=1188; CROSSOVER_AGAIN_Y=1190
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

# "Start" on the title screen, until the title is gone.
leave_title() {
  shot "$TMP/title.png"
  TITLE="$(region "$TMP/title.png" 1700 900 500 200)"
  title_left() { [ "$(region "$1" 1700 900 500 200)" != "$TITLE" ]; }
  until_seen "click 1900 960" seen title_left || fail "\"Start\" did not leave the title screen"  # at (1840, 930)
}
# Without a save file SPACE goes through the seven slides, then enters the first setup and saves;
# returns once the setup is drawn.
intro_to_first_setup() {
  local reached=0 press
  for press in $(seq 12); do
    key space
    if WAIT=3 poll saved_is 2; then reached=1; echo "first setup after $press SPACE presses"; break; fi
  done
  [ "$reached" = 1 ] || fail "SPACE did not lead through the intro to the first setup (saved stage 2)"
  WAIT=15 poll seen left_bar_shown || fail "the first setup does not show the battle screen"
}
# From the army setup: SPACE starts the battle (SETUP_BOTTOM is the setup's bottom right, taken
# before), then "I am a pot" offers the win button. X is left to the caller.
start_battle_and_offer_win() {
  battle_started() { [ "$(bottom_right "$1")" != "$SETUP_BOTTOM" ]; }
  until_seen "key space" seen battle_started || fail "SPACE did not start the battle"
  # The offer turns the grey "I am a pot" into the gold "PRESS [X] TO WIN"; the colour is read, not
  # a change of the region, because the battlefield behind the buttons moves with the camera.
  win_offered() { [ "$(count_colour "$1" 3090 2080 640 60 "$GOLD")" -gt 30 ]; }
  # "I am a pot" stands left of "Quit", placed by its width: about x 3510 to 3700, y 2084 to 2142.
  until_seen "click 3605 2112" seen win_offered || fail "\"I am a pot\" did not offer the win button"
  park
}
# X wins the offered battle: the result screen shows.
win_with_x() {
  until_seen "key x" seen result_shown || fail "X did not end the battle with the result screen"
}
# "Quit" in the lower right corner, until the game has ended.
quit_game() {
  game_gone() { ! kill -0 "$GAME_PID" 2>/dev/null; }
  until_seen "click 3780 2110" game_gone || fail "\"Quit\" did not end the game"
  wait "$GAME_PID" || true
  GAME_PID=""
}
# Ends a game that must still run ($1 says when), as the window's owner would.
stop_game() {
  alive "$1"
  kill -TERM "$GAME_PID"
  wait "$GAME_PID" || true
  GAME_PID=""
}
# Resizes the game's window to $1 x $2 pixels of any shape and takes its new origin and canvas scale,
# so that canvas positions keep pointing at the same widgets.
resize_window() {
  xdotool windowsize "$WIN" "$1" "$2" || fail "the window could not be resized to $1 x $2"
  sleep 3
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ] || fail "the window is ${WIDTH}x${HEIGHT} after resizing to $1 x $2"
  WIN_X="$X"; WIN_Y="$Y"; W_PX="$WIDTH"
  SCALE="$(awk -v h="$HEIGHT" 'BEGIN { print h / 2160 }')"
  echo "window resized to ${WIDTH}x${HEIGHT}, canvas scale $SCALE"
}
# Screenshot of the root window into $TMP/root.png and of the game's window alone into $1.
shot_window() {
  shot "$TMP/root.png"
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  convert "$TMP/root.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1" || fail "cropping $1 failed"
  echo "screenshot: $1"
}

# One battle from the setup: a unit bought, "Fight!", the win button and X, then the result's button
# to the shop, "Next!" and "Crossover!" to the mutation screen.
battle_and_crossover() {
  drag 74 304 235 759
  park
  start_battle_and_offer_win
  win_with_x
  until_seen "click 1920 1270" saved_is 6 || fail "the result did not lead to the shop after battle $1"
  park
  until_seen "click $NEXT_X $NEXT_Y" saved_is 7 || fail "\"Next!\" did not enter the crossover"
  park
  until_seen "click $CROSSOVER_X $CROSSOVER_Y" saved_is 8 || fail "\"Crossover!\" did not breed after battle $1"
  park
  sleep 1
}

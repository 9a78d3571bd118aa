# Shared helpers of the window tests (sourced, not run): the binary and screenshot paths, X input in UI canvas units, screenshots and
# pixel probes, a scratch folder and the failure report. The caller sets SCALE (window height / 2160),
# WIN_X and WIN_Y (the window's origin on the root window), SEEN (a scratch screenshot file) and
# GAME_PID once the game runs. HOLD is how long a key or button stays down, so that press and
# release fall in different frames even when a loaded machine draws few frames a second.
HOLD="${HOLD:-0.5}"

# For the tests of the built game (KELVO_BIN names it; the package test runs an installed copy
# instead): the binary as an absolute path, the repository root (the working directory) and the
# screenshot folder, screenshots/ beside the binary or KELVO_SHOTS (docs/screenshots refreshes the
# committed pictures).
if [ -n "${KELVO_BIN:-}" ]; then
  BIN="$(cd "$(dirname "$KELVO_BIN")" && pwd)/$(basename "$KELVO_BIN")"
  ROOT="$(pwd)"
  SHOTS="${KELVO_SHOTS:-$(dirname "$BIN")/screenshots}"
  mkdir -p "$SHOTS"
fi

# Scratch folder of the test, removed at exit together with the game if it still runs.
TMP="$(mktemp -d)"
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then kill -KILL "$GAME_PID" 2>/dev/null || true; fi
  rm -rf "$TMP"
}
trap cleanup EXIT

# Prints the game's output and fails the test with message $1.
fail() {
  echo "FAIL: $1"
  echo "--- game output ---"
  tail -n 40 "$TMP/game.log" 2>/dev/null || true
  exit 1
}

# Canvas point ($1, $2) as root-window pixels "x y".
to_px() {
  awk -v x="$1" -v y="$2" -v s="$SCALE" -v ox="$WIN_X" -v oy="$WIN_Y" 'BEGIN { printf "%d %d", ox + x * s, oy + y * s }'
}
# Canvas rectangle ($1, $2, $3 x $4) as an ImageMagick geometry in pixels.
to_geometry() {
  awk -v x="$1" -v y="$2" -v w="$3" -v h="$4" -v s="$SCALE" -v ox="$WIN_X" -v oy="$WIN_Y" \
    'BEGIN { printf "%dx%d+%d+%d", w * s, h * s, ox + x * s, oy + y * s }'
}
move() {
  local px py
  read -r px py <<< "$(to_px "$1" "$2")"
  xdotool mousemove "$px" "$py"
  sleep 0.15
}
# Clicks canvas point ($1, $2) with mouse button $3 (default 1, the left one).
click() { move "$1" "$2"; xdotool mousedown "${3:-1}"; sleep "$HOLD"; xdotool mouseup "${3:-1}"; sleep "$HOLD"; }
right_click() { click "$1" "$2" 3; }
# Press and release are HOLD apart, so they fall in different frames.
key() { xdotool keydown "$1"; sleep "$HOLD"; xdotool keyup "$1"; sleep "$HOLD"; }
# Drags with the left button from canvas point ($1, $2) to ($3, $4), passing the midpoint.
drag() {
  move "$1" "$2"
  xdotool mousedown 1
  sleep "$HOLD"
  move $(( ($1 + $3) / 2 )) $(( ($2 + $4) / 2 ))
  sleep "$HOLD"
  move "$3" "$4"
  sleep "$HOLD"
  xdotool mouseup 1
  sleep "$HOLD"
}
shot() { import -window root "$1" || fail "screenshot $1 failed"; }
# Signature of the pixels of canvas rectangle ($2, $3, $4 x $5) in screenshot $1.
region() { convert "$1" -crop "$(to_geometry "$2" "$3" "$4" "$5")" +repage -format '%#' info:; }
# Colour of the pixel at canvas point ($2, $3) in screenshot $1, as "r,g,b".
pixel() {
  local px py
  read -r px py <<< "$(to_px "$2" "$3")"
  convert "$1" -format "%[fx:int(255*p{$px,$py}.r)],%[fx:int(255*p{$px,$py}.g)],%[fx:int(255*p{$px,$py}.b)]" info:
}
# Takes a screenshot into $SEEN and runs the check "$@" with that file as its last argument.
seen() { shot "$SEEN"; "$@" "$SEEN"; }
# Runs the command "$@" until it succeeds, for up to $WAIT seconds (default 10).
poll() {
  local i
  for i in $(seq $(( ${WAIT:-10} * 4 ))); do
    "$@" && return 0
    sleep 0.25
  done
  return 1
}
# Repeats the action "$1" (a click or key command line, split on spaces) until the command "${@:2}"
# succeeds, at most three times: on a loaded machine an input can fall between two frames that are
# far apart. Only for inputs whose effect the command sees, so a repeat never undoes the first one.
until_seen() {
  local action="$1" try
  shift
  for try in 1 2 3; do
    $action
    poll "$@" && return 0
  done
  return 1
}
# Waits up to 10 s for a window of process $1 and prints its id; empty when none came.
game_window() {
  local win="" i
  for i in $(seq 40); do
    win="$(xdotool search --pid "$1" 2>/dev/null | head -n1 || true)"
    [ -n "$win" ] && break
    kill -0 "$1" 2>/dev/null || break
    sleep 0.25
  done
  echo "$win"
}

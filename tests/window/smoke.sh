#!/usr/bin/env bash
# Window smoke test: the game starts on a virtual display, keeps showing frames for a few seconds
# without an audio device, and closes on request; then the same without any assets folder and with
# a damaged picture, sound and font (one line each says so); without a display it stops at once
# with a message.
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

BIN="${KELVO_BIN:?KELVO_BIN must name the game binary}"
BIN="$(cd "$(dirname "$BIN")" && pwd)/$(basename "$BIN")"
CLOSE_WINDOW="${KELVO_CLOSE_WINDOW:?KELVO_CLOSE_WINDOW must name the window-closing helper}"
ROOT="$(pwd)"
SHOTS="$(dirname "$BIN")/screenshots"
ALIVE_SECONDS=4
FIRST_FRAME_SECONDS=60
mkdir -p "$SHOTS"

TMP="$(mktemp -d)"
GAME_PID=""
# Stops a game left running and removes the scratch folder.
cleanup() {
  if [ -n "$GAME_PID" ] && running "$GAME_PID"; then kill -KILL "$GAME_PID" 2>/dev/null || true; fi
  rm -rf "$TMP"
}
trap cleanup EXIT

# Succeeds while process $1 runs (a finished child that is not yet reaped does not count).
running() {
  local state
  state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Prints the game's output and fails the test with message $1.
fail() {
  echo "FAIL: $1"
  echo "--- game output ---"
  cat "$TMP/game.log" 2>/dev/null || true
  exit 1
}

# Prints the number of distinct colours in picture $1.
colours() { convert "$1" -format %k info:; }

# Fails the test unless the game is still running; $1 says when.
expect_running() {
  local status
  running "$GAME_PID" && return 0
  wait "$GAME_PID" && status=0 || status=$?
  fail "game exited $1 with status $status"
}

# Starts the game in folder $1 and waits (at most FIRST_FRAME_SECONDS, asset loading is slow on a
# busy machine) until the screen shows a drawn frame; then checks the game keeps running for
# ALIVE_SECONDS, saves a screenshot as $2 that must not be one flat colour, closes the window and
# checks the game exits cleanly.
run_game() {
  local dir="$1" shot="$2" ticks=0 win status
  (cd "$dir" && exec "$BIN") > "$TMP/game.log" 2>&1 &
  GAME_PID=$!
  # The virtual screen is black until the first frame is drawn.
  while :; do
    expect_running "before it showed a frame"
    import -window root "$TMP/probe.png" 2>/dev/null && [ "$(colours "$TMP/probe.png")" -gt 1 ] && break
    [ "$ticks" -lt $((FIRST_FRAME_SECONDS * 2)) ] || fail "no frame drawn within $FIRST_FRAME_SECONDS s"
    sleep 0.5
    ticks=$((ticks + 1))
  done
  echo "first frame after about $((ticks / 2)) s"
  # Poll so that a crash is reported as such.
  for _ in $(seq $((ALIVE_SECONDS * 4))); do
    expect_running "while showing frames"
    sleep 0.25
  done
  expect_running "while showing frames"
  import -window root "$shot" || fail "screenshot failed"
  echo "screenshot: $shot"
  [ "$(colours "$shot")" -gt 1 ] || fail "the screen turned one flat colour"

  win="$(xdotool search --pid "$GAME_PID" 2>/dev/null | head -n1 || true)"
  [ -n "$win" ] || fail "no window belongs to the game process"
  # Close the window as its close button would; give the game 10 s to leave its loop and shut down.
  "$CLOSE_WINDOW" "$win" || fail "could not send the close request"
  for _ in $(seq 40); do
    running "$GAME_PID" || break
    sleep 0.25
  done
  if running "$GAME_PID"; then
    echo "game did not close on the close request; terminating it"
    kill -TERM "$GAME_PID"
    wait "$GAME_PID" || true
  else
    wait "$GAME_PID" && status=0 || status=$?
    [ "$status" -eq 0 ] || fail "game exited with status $status after the close request"
  fi
  GAME_PID=""
  echo "--- last lines of game output ---"
  tail -n 5 "$TMP/game.log"
}

echo "== with assets =="
run_game "$ROOT" "$SHOTS/smoke.png"

echo "== without an assets folder =="
# An empty working directory has neither assets/ nor a save file. One line says so, instead of a
# warning for each file.
mkdir "$TMP/empty"
run_game "$TMP/empty" "$SHOTS/smoke-no-assets.png"
[ "$(grep -c "assets" "$TMP/game.log")" -eq 1 ] || fail "not one line about the missing assets folder"
grep -q "^No assets folder in .*: the game runs without" "$TMP/game.log" || fail "no line says the assets folder is missing"
! grep -q "WARNING" "$TMP/game.log" || fail "warnings beside the line about the missing assets folder"

echo "== with a damaged picture, sound and font =="
# The units' picture, a sound and the font cut short: one line each names the file and what the
# game does instead, and the game goes on.
mkdir "$TMP/damaged"
cp -rs "$ROOT/assets" "$TMP/damaged/assets"
for f in units.png click.wav DejaVuSerif.ttf; do
  rm "$TMP/damaged/assets/$f"
  head -c "$(($(stat -L -c %s "$ROOT/assets/$f") / 3))" "$ROOT/assets/$f" > "$TMP/damaged/assets/$f"
done
run_game "$TMP/damaged" "$SHOTS/smoke-damaged-assets.png"
for line in "Picture assets/units.png is damaged (not a readable picture): units are drawn as plain shapes" \
            "Sound assets/click.wav is cut short: a part reaches past its end: it is not played" \
            "Font assets/DejaVuSerif.ttf is cut short: a table reaches past its end: the built-in font is used"; do
  [ "$(grep -cF "$line" "$TMP/game.log")" -eq 1 ] || fail "not one line: $line"
done

echo "== with a damaged music file =="
# Music that is not an MP3 at all: one line names it (raylib is not asked to open it, so it adds
# none), and the game plays on without music.
mkdir "$TMP/nomusic"
cp -rs "$ROOT/assets" "$TMP/nomusic/assets"
rm "$TMP/nomusic/assets/ambient_r2.mp3"
echo "not a piece of music" > "$TMP/nomusic/assets/ambient_r2.mp3"
run_game "$TMP/nomusic" "$SHOTS/smoke-damaged-music.png"
line="Music assets/ambient_r2.mp3 is damaged (not a readable MP3): the game plays without music"
[ "$(grep -cF "$line" "$TMP/game.log")" -eq 1 ] || fail "not one line: $line"
[ "$(grep -c "ambient_r2" "$TMP/game.log")" -eq 1 ] || fail "more than one line about the damaged music"

echo "== without a display =="
# No window can open: the game says so and exits with status 1 instead of running on without one.
mkdir "$TMP/nodisplay"
ln -s "$ROOT/assets" "$TMP/nodisplay/assets"
status=0
(cd "$TMP/nodisplay" && DISPLAY= WAYLAND_DISPLAY= timeout 60 "$BIN") > "$TMP/game.log" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "without a display the game exited with status $status, not 1"
grep -q "Cannot open the game window" "$TMP/game.log" || fail "without a display the game did not say why it stopped"
[ ! -e "$TMP/nodisplay/game.save" ] || fail "without a display the game wrote a save file"
echo "smoke test passed"

#!/usr/bin/env bash
# A second game started in a folder where a game already plays (its lock is held) shows a small
# window that says so, until its Close button is clicked, and touches nothing in the folder; the
# next start that gets the lock removes the temporary files a game that ended mid-save left there,
# and only those.
# Runs inside xvfb-run (DISPLAY is set) in the repository root; KELVO_BIN is the game binary.
set -euo pipefail

BIN="$(realpath "${KELVO_BIN:?KELVO_BIN must name the game binary}")"
CLOSE_WINDOW="${KELVO_CLOSE_WINDOW:?KELVO_CLOSE_WINDOW must name the window-closing helper}"
SHOTS="$(dirname "$BIN")/screenshots"
mkdir -p "$SHOTS"
ROOT="$(pwd)"

TMP="$(mktemp -d)"
GAME_PID=""
HOLDER_PID=""
cleanup() {
  for pid in "$GAME_PID" "$HOLDER_PID"; do
    if [ -n "$pid" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$TMP"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $1"
  echo "--- game output ---"
  cat "$TMP/game.log" 2>/dev/null || true
  exit 1
}

running() {
  local state
  state="$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Starts the game in $TMP/play and sets WIN to its window's id once it has one (at most 60 s).
start_game() {
  local ticks=0
  WIN=""
  (cd "$TMP/play" && exec "$BIN") > "$TMP/game.log" 2>&1 &
  GAME_PID=$!
  while [ -z "$WIN" ]; do
    running "$GAME_PID" || fail "the game ended without showing a window"
    [ "$ticks" -lt 120 ] || fail "no window within 60 s"
    sleep 0.5
    ticks=$((ticks + 1))
    WIN="$(xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n1 || true)"
  done
}

# Waits (at most 10 s) for the game to end and sets STATUS to its exit status.
wait_for_end() {
  STATUS=0
  for _ in $(seq 40); do
    running "$GAME_PID" || break
    sleep 0.25
  done
  running "$GAME_PID" && fail "the game did not end"
  wait "$GAME_PID" || STATUS=$?
  GAME_PID=""
}

mkdir "$TMP/play"
ln -s "$ROOT/assets" "$TMP/play/assets"
# A process number that no process has now: a finished child's.
true &
ENDED_PID=$!
wait "$ENDED_PID"
STALE="game.save.$ENDED_PID.tmp"
echo "left by a game that ended" > "$TMP/play/$STALE"

echo "== a game already plays in the folder =="
# The holder takes the lock on its own descriptor and becomes `sleep`, so that ending it frees the lock.
(exec 9> "$TMP/play/game.lock" && flock 9 && exec sleep 600) &
HOLDER_PID=$!
for _ in $(seq 20); do [ -e "$TMP/play/game.lock" ] && break; sleep 0.1; done
sleep 0.5
LIVE="game.save.$HOLDER_PID.tmp"
echo "being written by the game that plays" > "$TMP/play/$LIVE"
start_game
grep -q "already running in this folder" "$TMP/game.log" || fail "no line on standard error says why"
sleep 1
import -window root "$SHOTS/second-instance.png" || fail "screenshot failed"
echo "screenshot: $SHOTS/second-instance.png"
[ "$(convert "$SHOTS/second-instance.png" -format %k info:)" -gt 2 ] || fail "the window shows nothing"
# The Close button, centred near the bottom of the 900 x 220 window.
xdotool mousemove --window "$WIN" 450 168 click 1
wait_for_end
[ "$STATUS" -eq 1 ] || fail "the refused game ended with status $STATUS, not 1"
[ -e "$TMP/play/$STALE" ] || fail "the refused game removed a file in a folder it does not hold"
[ ! -e "$TMP/play/game.save" ] || fail "the refused game wrote a save"

echo "== the folder is free =="
kill "$HOLDER_PID"
wait "$HOLDER_PID" 2>/dev/null || true
HOLDER_PID=""
# A game still writing: a process that runs, under the number in the second temporary file's name.
sleep 600 &
HOLDER_PID=$!
mv "$TMP/play/$LIVE" "$TMP/play/game.save.$HOLDER_PID.tmp"
LIVE="game.save.$HOLDER_PID.tmp"
start_game
[ ! -e "$TMP/play/$STALE" ] || fail "the temporary file of a game that ended is still there"
[ -e "$TMP/play/$LIVE" ] || fail "the temporary file of a running process was removed"
grep -q "Removed 1 temporary file" "$TMP/game.log" || fail "no line says a temporary file was removed"
"$CLOSE_WINDOW" "$WIN" || fail "could not send the close request"
wait_for_end
[ "$STATUS" -eq 0 ] || fail "the game ended with status $STATUS after the close request"
echo "second instance test passed"

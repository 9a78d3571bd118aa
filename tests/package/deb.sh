#!/usr/bin/env bash
# Package test: builds the Debian package, checks its declared dependencies and its files, unpacks
# it into a scratch root (dpkg-deb -x, nothing is installed on the machine), starts the launcher from
# there with a scratch HOME, reaches the title, goes through the intro to the first army setup
# (which saves), closes the window, and checks that the user's data folder then holds only the save,
# its side files (game.lineage, the family tree; game.mode, the difficulty; game.ledger, the last
# battle's figures), the save point's commit record (game.commit), the lock that keeps a
# second copy of the game out of the folder (game.lock) and the link to the assets, that nothing was written into the
# unpacked package or the folder the launcher was started from, and that kelvo-sim runs from the package too.
# Runs inside xvfb-run (DISPLAY is set); KELVO_BUILD_DIR is the configured build folder.
set -euo pipefail

BUILD="${KELVO_BUILD_DIR:?KELVO_BUILD_DIR must name the build folder}"
CLOSE_WINDOW="${KELVO_CLOSE_WINDOW:?KELVO_CLOSE_WINDOW must name the window-closing helper}"
# The scratch folder TMP, fail(), poll() and key() of the window tests.
# shellcheck source=../window/x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/../window/x_input.bash"

# --- The package -----------------------------------------------------------------------------------
cmake --build "$BUILD" --target package > "$TMP/package.log" 2>&1 || { cat "$TMP/package.log"; fail "cpack failed"; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
DEB="$BUILD/kelvo_${version}_amd64.deb"
[ -f "$DEB" ] || fail "no package $DEB"
echo "package: $DEB, $(stat -c %s "$DEB") bytes"

INFO="$(dpkg-deb --info "$DEB")"
depends="$(sed -n 's/^ Depends: //p' <<< "$INFO")"
echo "Depends: $depends"
# The libraries the game links (C and C++ run-times, X11, GL) are declared with their packages.
names="$(tr ',' '\n' <<< "$depends" | awk '{print $1}')"
for pkg in libc6 libstdc++6 libgcc-s1 libx11-6 libgl1; do
  grep -qxF "$pkg" <<< "$names" || fail "the dependencies do not name $pkg"
done

dpkg-deb --contents "$DEB" | awk '{print $NF}' > "$TMP/contents"
for f in ./usr/bin/kelvo ./usr/bin/kelvo-sim ./usr/lib/kelvo/kelvo ./usr/share/applications/kelvo.desktop \
         ./usr/share/icons/hicolor/256x256/apps/kelvo.png ./usr/share/metainfo/kelvo.metainfo.xml \
         ./usr/share/kelvo/assets/DejaVuSerif.ttf ./usr/share/kelvo/assets/bg1.jpg \
         ./usr/share/kelvo/assets/powerpoint/a1.jpg ./usr/share/kelvo/assets/finale/c3.jpg \
         ./usr/share/kelvo/assets/ambient_r2.mp3; do
  grep -qxF "$f" "$TMP/contents" || fail "the package lacks $f"
done

ROOT="$TMP/root"
dpkg-deb -x "$DEB" "$ROOT"
desktop="$ROOT/usr/share/applications/kelvo.desktop"
grep -qx 'Exec=kelvo' "$desktop" || fail "the desktop entry does not start the launcher kelvo"
grep -qx 'Icon=kelvo' "$desktop" || fail "the desktop entry does not name the icon kelvo"
grep -qx 'Categories=Game;StrategyGame;' "$desktop" || fail "the desktop entry is not in the Game menu"
[ "$(identify -format %wx%h "$ROOT/usr/share/icons/hicolor/256x256/apps/kelvo.png")" = 256x256 ] ||
  fail "the icon is not a 256 x 256 picture"

"$ROOT/usr/bin/kelvo-sim" --battles 1 --quiet > "$TMP/sim.log" 2>&1 || { cat "$TMP/sim.log"; fail "kelvo-sim failed"; }

# --- The launcher, as a user with an empty HOME, started from another folder -----------------------
HOME_DIR="$TMP/home"
START="$TMP/start"
mkdir -p "$HOME_DIR" "$START"
find "$ROOT" -printf '%P %s %T@ %l\n' | sort > "$TMP/root-before"
DATA="$HOME_DIR/.local/share/kelvo"

(cd "$START" && exec env -u XDG_DATA_HOME HOME="$HOME_DIR" "$ROOT/usr/bin/kelvo") > "$TMP/game.log" 2>&1 &
GAME_PID=$!

window() { xdotool search --pid "$GAME_PID" 2>/dev/null | head -n1; }
WAIT=60 poll window > /dev/null || fail "the game opened no window"
WIN="$(window)"
# The title is drawn (more colours than the loading bar shown before it has).
title() { import -window root "$TMP/seen.png" 2>/dev/null && [ "$(convert "$TMP/seen.png" -format %k info:)" -gt 16 ]; }
WAIT=120 poll title || fail "the title was not drawn"
echo "title reached"
xdotool windowfocus "$WIN" 2>/dev/null || true

# SPACE starts a new game on the title, then goes through the seven intro slides into the first
# army setup, which saves the game.
saved() { [ -f "$DATA/game.save" ]; }
for press in $(seq 14); do
  kill -0 "$GAME_PID" 2>/dev/null || fail "the game exited"
  key space
  if WAIT=3 poll saved; then echo "saved after $press SPACE presses"; break; fi
done
saved || fail "no save appeared in $DATA"
sleep 1

"$CLOSE_WINDOW" "$WIN" || fail "could not send the close request"
WAIT=30 poll eval '! kill -0 "$GAME_PID" 2>/dev/null' || fail "the game did not close"
status=0
wait "$GAME_PID" || status=$?
GAME_PID=""
[ "$status" -eq 0 ] || fail "the game exited with status $status"

# --- What the game left behind ---------------------------------------------------------------------
size="$(stat -c %s "$DATA/game.save")"
[ "$size" = 2055816 ] || fail "the save file is $size bytes"
left="$(cd "$DATA" && find . -mindepth 1 | sort | tr '\n' ' ')"
# The save, its side files and commit record written with it, the lock and the assets link: nothing
# else (no temporary or waiting file is left behind by a save point that landed).
[ "$left" = "./assets ./game.commit ./game.ledger ./game.lineage ./game.lock ./game.mode ./game.save " ] ||
  fail "the data folder holds more than the save, its side files, commit record, lock and the assets link: $left"
[ -L "$DATA/assets" ] || fail "assets in the data folder is not a link"
[ "$(readlink -f "$DATA/assets")" = "$(readlink -f "$ROOT/usr/share/kelvo/assets")" ] ||
  fail "the assets link points to $(readlink "$DATA/assets"), not the package's assets"
[ -z "$(ls -A "$START")" ] || fail "the game wrote into the folder it was started from: $(ls -A "$START")"
find "$ROOT" -printf '%P %s %T@ %l\n' | sort > "$TMP/root-after"
diff "$TMP/root-before" "$TMP/root-after" > /dev/null || fail "the game changed files of the unpacked package"
other="$(cd "$HOME_DIR" && find . -mindepth 1 -not -path './.local' -not -path './.local/share' \
  -not -path './.local/share/kelvo' -not -path './.local/share/kelvo/*' | sort | tr '\n' ' ')"
[ -z "$other" ] || echo "note: other programs wrote under HOME: $other"
echo "package test passed"

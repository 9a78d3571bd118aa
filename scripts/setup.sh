#!/usr/bin/env bash
# Prepares a Debian 12 machine and builds Kelvo: system packages, GLFW 3.4 and raylib 6.0 built
# from Debian source packages into deps/prefix, the font asset, the project itself, generated assets.
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export DEBIAN_FRONTEND=noninteractive

PREFIX="$ROOT/deps/prefix"
DEPS_WORK="$ROOT/deps/build"
# Bump when the way GLFW/raylib are fetched or configured changes, so the prefix is rebuilt.
DEPS_RECIPE="glfw3=3.4-3 raylib=6.0+ds-2 static desktop jpg fp-contract-off alias-fix r3"
JOBS="$(nproc)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

log() { echo "[setup ${SECONDS}s] $*"; }
warn() { echo "[setup] WARNING: $*" >&2; }
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"

# One set-up at a time: a second run waits here instead of building into the same folders.
mkdir -p "$ROOT/deps"
exec 9> "$ROOT/deps/.setup.lock"
flock 9

# --- 1. Debian packages --------------------------------------------------------------------------
PACKAGES=(
  build-essential cmake pkg-config
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxi-dev libgl-dev libglvnd-dev
  xvfb xauth libgl1-mesa-dri fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  lame xdotool imagemagick x11-apps
  debian-archive-keyring dpkg-dev clang
  libasound2  # ALSA: the sound player's tests open its silent null device
)

# Prints the packages of PACKAGES that are not installed.
missing_packages() {
  local p status
  for p in "${PACKAGES[@]}"; do
    status="$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)"
    [ "$status" = "installed" ] || echo "$p"
  done
}

mapfile -t MISSING < <(missing_packages)
if [ "${#MISSING[@]}" -gt 0 ]; then
  log "installing: ${MISSING[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${MISSING[@]}"
else
  log "system packages present"
fi

# --- 2. GLFW and raylib from Debian source packages ----------------------------------------------

build_deps() {
  local glfw_dir raylib_dir
  rm -rf "$DEPS_WORK" "$PREFIX"
  log "fetching glfw3 and raylib sources"
  init_private_apt
  fetch_source glfw3 "$GLFW_SRC_VERSION"
  fetch_source raylib "$RAYLIB_SRC_VERSION"
  glfw_dir="$(unpack_source glfw3)"
  raylib_dir="$(unpack_source raylib)"

  log "building GLFW (static, X11 only)"
  quiet "$DEPS_WORK/glfw-configure.log" cmake -S "$glfw_dir" -B "$DEPS_WORK/glfw-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_WAYLAND=OFF -DGLFW_BUILD_X11=ON \
    -DGLFW_BUILD_DOCS=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_EXAMPLES=OFF
  quiet "$DEPS_WORK/glfw-build.log" cmake --build "$DEPS_WORK/glfw-build" -j"$JOBS"
  quiet "$DEPS_WORK/glfw-install.log" cmake --install "$DEPS_WORK/glfw-build"

  # JPG loading is off in raylib's defaults and the game loads JPG pictures; MP3 and WAV are on.
  # No fused multiply-adds in raylib's own arithmetic either (camera and text measuring).
  log "building raylib (static, desktop platform on the GLFW above)"
  quiet "$DEPS_WORK/raylib-configure.log" cmake -S "$raylib_dir" -B "$DEPS_WORK/raylib-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DCMAKE_PREFIX_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF \
    -DPLATFORM=Desktop -DUSE_EXTERNAL_GLFW=ON -DCMAKE_C_FLAGS="-DSUPPORT_FILEFORMAT_JPG=1 -ffp-contract=off"
  quiet "$DEPS_WORK/raylib-build.log" cmake --build "$DEPS_WORK/raylib-build" -j"$JOBS"
  quiet "$DEPS_WORK/raylib-install.log" cmake --install "$DEPS_WORK/raylib-build"

  {
    echo "$DEPS_RECIPE"
    echo "glfw3 source: $(basename "$(ls -t "$DEPS_WORK/src/glfw3_"*.dsc | head -n1)")"
    echo "raylib source: $(basename "$(ls -t "$DEPS_WORK/src/raylib_"*.dsc | head -n1)")"
  } > "$PREFIX/.kelvo-deps"
  log "GLFW and raylib installed in deps/prefix"
  rm -rf "$DEPS_WORK"
}

if [ -f "$PREFIX/.kelvo-deps" ] && [ "$(head -n1 "$PREFIX/.kelvo-deps")" = "$DEPS_RECIPE" ] \
   && [ -f "$PREFIX/lib/libraylib.a" ] && [ -f "$PREFIX/lib/libglfw3.a" ]; then
  log "GLFW and raylib present in deps/prefix"
else
  build_deps
fi

# --- 3. Font ---------------------------------------------------------------------------------------
mkdir -p assets
FONT_SRC=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
if ! cmp -s "$FONT_SRC" assets/DejaVuSerif.ttf; then
  cp "$FONT_SRC" assets/DejaVuSerif.ttf
fi

# --- 4. The project --------------------------------------------------------------------------------
# In CI (CI=true, set by .ci/run) a warning in the project's own code fails the build.
WERROR=OFF
if [ "${CI:-}" = true ]; then WERROR=ON; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKELVO_WERROR="$WERROR" > /dev/null
cmake --build build -j"$JOBS"

# --- 5. Generated assets: the generator decides itself what is missing ----------------------------
if [ -x build/kelvo-assets ]; then
  build/kelvo-assets assets
fi

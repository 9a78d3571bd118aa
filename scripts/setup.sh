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
DEPS_RECIPE="glfw3=3.4-3 raylib=6.0+ds-2 static desktop jpg fp-contract-off r2"
GLFW_SRC_VERSION="3.4-3"
RAYLIB_SRC_VERSION="6.0+ds-2"
JOBS="$(nproc)"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

log() { echo "[setup ${SECONDS}s] $*"; }
warn() { echo "[setup] WARNING: $*" >&2; }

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

# Prints the URI of the machine's main Debian archive (not the security one), from its apt sources.
debian_archive_uri() {
  local uri=""
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri="$(awk 'tolower($1)=="uris:" { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")"
    [ -n "$uri" ] && break
  done
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri="$(awk '$1=="deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z+]+:\/\//) { if ($i !~ /security/) print $i; break } }' \
      /etc/apt/sources.list | head -n1)"
  fi
  [ -n "$uri" ] || { echo "[setup] no Debian archive found in the machine's apt sources" >&2; return 1; }
  echo "${uri%/}"
}

# Runs apt-get with a private configuration under $DEPS_WORK/apt, leaving the machine's own apt alone.
private_apt() {
  local a="$DEPS_WORK/apt"
  apt-get -q \
    -o Dir::Etc::sourcelist="$a/sources.list" -o Dir::Etc::sourceparts=- \
    -o Dir::State::Lists="$a/lists" -o Dir::Cache="$a/cache" \
    -o APT::Sandbox::User=root "$@"
}

# Downloads the source package $1, version $2 if the archive still has it, else the newest one.
fetch_source() {
  local pkg="$1" version="$2"
  cd "$DEPS_WORK/src"
  if ! private_apt source --download-only "$pkg=$version" > "$DEPS_WORK/fetch-$pkg.log" 2>&1; then
    warn "$pkg $version is no longer in the archive; using the newest $pkg source instead"
    quiet "$DEPS_WORK/fetch-$pkg.log" private_apt source --download-only "$pkg"
  fi
  cd "$ROOT"
}

# Unpacks the downloaded source package $1 and prints the directory it went to.
unpack_source() {
  local pkg="$1" dsc dir
  dsc="$(ls -t "$DEPS_WORK/src/${pkg}_"*.dsc | head -n1)"
  dir="$DEPS_WORK/src/$pkg"
  rm -rf "$dir"
  dpkg-source --no-check -x "$dsc" "$dir" >&2
  echo "$dir"
}

# Runs a command with its output in log file $1; on failure shows the end of the log and stops.
quiet() {
  local logfile="$1"; shift
  if ! "$@" > "$logfile" 2>&1; then
    tail -n 40 "$logfile" >&2
    echo "[setup] failed: $* (full log: $logfile)" >&2
    exit 1
  fi
}

build_deps() {
  local uri glfw_dir raylib_dir
  uri="$(debian_archive_uri)"
  rm -rf "$DEPS_WORK" "$PREFIX"
  mkdir -p "$DEPS_WORK/apt/lists/partial" "$DEPS_WORK/apt/cache/archives/partial" "$DEPS_WORK/src"
  {
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri sid main"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main"
  } > "$DEPS_WORK/apt/sources.list"

  log "fetching glfw3 and raylib sources"
  quiet "$DEPS_WORK/apt-update.log" private_apt update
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
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$JOBS"

# --- 5. Generated assets: the generator decides itself what is missing ----------------------------
if [ -x build/kelvo-assets ]; then
  build/kelvo-assets assets
fi

#!/usr/bin/env bash
# Builds Kelvo for the browser: Debian's emscripten, raylib 6.0 for the web from Debian's source
# package into deps/web-prefix (once), then the game into build-web/site/ (index.html, kelvo.js,
# kelvo.wasm, kelvo.data, kelvo-rest.js, kelvo-rest.data, favicon.png: the page's files alone), and
# the simulator, the save tool and the battle step benchmark for node into build-web/ (Google
# Benchmark, built for the web into the same prefix):
#   node build-web/kelvo_bench.js --benchmark_filter=StepAllWalking/510
#   bash scripts/web.sh            install what is missing and build
#   bash scripts/web.sh --serve    build, then serve build-web/site/ on http://127.0.0.1:8080/ (PORT=...)
#   bash scripts/web.sh --test     build, then run the web tests (node and headless Chromium)
# Every step is skipped when its result is already there. Needs the desktop build (scripts/setup.sh)
# only for --test, which compares against it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export DEBIAN_FRONTEND=noninteractive
# Debian's emcc finds its acorn module only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs

PREFIX="$ROOT/deps/web-prefix"
DEPS_WORK="$ROOT/deps/web-build"
# The recipes below: bump one when the way its library is fetched or configured changes.
JOBS=2

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

log() { echo "[web ${SECONDS}s] $*"; }
warn() { echo "[web] WARNING: $*" >&2; }
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"

MODE="build"
case "${1:-}" in
  "") ;;
  --serve) MODE="serve" ;;
  --test) MODE="test" ;;
  *) echo "usage: bash scripts/web.sh [--serve | --test]" >&2; exit 2 ;;
esac

mkdir -p "$ROOT/deps"
exec 8> "$ROOT/deps/.web.lock"
flock 8

# --- 1. Debian packages --------------------------------------------------------------------------
PACKAGES=(emscripten node-acorn nodejs python3 chromium imagemagick fonttools)
MISSING=()
for p in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)"
  [ "$status" = "installed" ] || MISSING+=("$p")
done
if [ "${#MISSING[@]}" -gt 0 ]; then
  log "installing: ${MISSING[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${MISSING[@]}"
fi

# --- 2. raylib and Google Benchmark for the web, from Debian's source packages --------------------
RAYLIB_RECIPE="raylib=6.0+ds-2 web jpg fp-contract-off glfw-shim alias-fix r2"
BENCH_RECIPE="benchmark=1.9.1-1 web r1"

# Builds Debian source package $1 (version $2, else the newest) for the web with the CMake options
# that follow $5 and installs it into $PREFIX, unless the stamp file $3 there already records recipe
# $4 and the library $5 is installed.
web_dependency() {
  local pkg="$1" version="$2" stamp="$PREFIX/$3" recipe="$4" lib="$PREFIX/lib/$5" dir
  shift 5
  if [ -f "$stamp" ] && [ "$(head -n1 "$stamp")" = "$recipe" ] && [ -f "$lib" ]; then
    log "$pkg for the web present in deps/web-prefix"
    return
  fi
  rm -rf "$DEPS_WORK"
  log "fetching the $pkg source"
  init_private_apt
  fetch_source "$pkg" "$version"
  dir="$(unpack_source "$pkg")"
  log "building $pkg for the web"
  quiet "$DEPS_WORK/$pkg-configure.log" emcmake cmake -S "$dir" -B "$DEPS_WORK/$pkg-build" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib "$@"
  quiet "$DEPS_WORK/$pkg-build.log" cmake --build "$DEPS_WORK/$pkg-build" -j"$JOBS"
  quiet "$DEPS_WORK/$pkg-install.log" cmake --install "$DEPS_WORK/$pkg-build"
  echo "$recipe" > "$stamp"
  rm -rf "$DEPS_WORK"
  log "$pkg for the web installed in deps/web-prefix"
}

# A new raylib recipe starts the prefix afresh.
if [ ! -f "$PREFIX/.kelvo-deps" ] || [ "$(head -n1 "$PREFIX/.kelvo-deps")" != "$RAYLIB_RECIPE" ]; then
  rm -rf "$PREFIX"
fi
# JPG on as on the desktop; no fused multiply-adds; the GLFW shim for emscripten's GLFW.
web_dependency raylib "6.0+ds-2" .kelvo-deps "$RAYLIB_RECIPE" libraylib.a -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_EXAMPLES=OFF -DPLATFORM=Web \
  -DCMAKE_C_FLAGS="-DSUPPORT_FILEFORMAT_JPG=1 -ffp-contract=off -include $ROOT/web/glfw_shim.h"
# The source package has no git history to read its version from.
web_dependency benchmark "1.9.1-1" .kelvo-benchmark "$BENCH_RECIPE" libbenchmark.a \
  -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
  -DBENCHMARK_ENABLE_LIBPFM=OFF -DGIT_VERSION=v0.0.0

# --- 3. The game ---------------------------------------------------------------------------------
# In CI (CI=true) a warning in the project's own code fails the build, as in the desktop build.
WERROR=OFF
if [ "${CI:-}" = true ]; then WERROR=ON; fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DKELVO_WERROR="$WERROR" > /dev/null
log "building the web targets"
cmake --build build-web -j"$JOBS" --target kelvo kelvo-sim kelvo-savecheck kelvo_bench
log "built build-web/site/ (index.html, kelvo.js, kelvo.wasm, kelvo.data, kelvo-rest.js, kelvo-rest.data, favicon.png)"

case "$MODE" in
  serve)
    PORT="${PORT:-8080}"
    log "serving build-web/site/ on http://127.0.0.1:$PORT/ (Ctrl-C stops)"
    exec python3 -m http.server "$PORT" --bind 127.0.0.1 --directory build-web/site
    ;;
  test)
    exec bash "$ROOT/tests/web/run.sh"
    ;;
esac

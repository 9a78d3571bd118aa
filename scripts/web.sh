#!/usr/bin/env bash
# Builds Kelvo for the browser: Debian's emscripten, raylib 6.0 for the web from Debian's source
# package into deps/web-prefix (once), then the game into build-web/ (index.html, kelvo.js,
# kelvo.wasm, kelvo.data), and the simulator, the save tool and the battle step benchmark for node
# (Google Benchmark, built for the web into the same prefix):
#   node build-web/kelvo_bench.js --benchmark_filter=StepAllWalking/510
#   bash scripts/web.sh            install what is missing and build
#   bash scripts/web.sh --serve    build, then serve build-web/ on http://127.0.0.1:8080/ (PORT=...)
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
# Bump when the way raylib is fetched or configured for the web changes, so the prefix is rebuilt.
DEPS_RECIPE="raylib=6.0+ds-2 web jpg fp-contract-off glfw-shim r1"
RAYLIB_SRC_VERSION="6.0+ds-2"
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
PACKAGES=(emscripten node-acorn nodejs python3 chromium imagemagick)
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

# --- 2. raylib for the web -----------------------------------------------------------------------
build_web_raylib() {
  local raylib_dir
  rm -rf "$DEPS_WORK" "$PREFIX"
  log "fetching the raylib source"
  init_private_apt
  fetch_source raylib "$RAYLIB_SRC_VERSION"
  raylib_dir="$(unpack_source raylib)"
  # JPG on as on the desktop; no fused multiply-adds; the GLFW shim for emscripten's GLFW.
  log "building raylib for the web"
  quiet "$DEPS_WORK/raylib-configure.log" emcmake cmake -S "$raylib_dir" -B "$DEPS_WORK/raylib-build" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF -DPLATFORM=Web \
    -DCMAKE_C_FLAGS="-DSUPPORT_FILEFORMAT_JPG=1 -ffp-contract=off -include $ROOT/web/glfw_shim.h"
  quiet "$DEPS_WORK/raylib-build.log" cmake --build "$DEPS_WORK/raylib-build" -j"$JOBS"
  quiet "$DEPS_WORK/raylib-install.log" cmake --install "$DEPS_WORK/raylib-build"
  echo "$DEPS_RECIPE" > "$PREFIX/.kelvo-deps"
  rm -rf "$DEPS_WORK"
  log "raylib for the web installed in deps/web-prefix"
}

if [ -f "$PREFIX/.kelvo-deps" ] && [ "$(head -n1 "$PREFIX/.kelvo-deps")" = "$DEPS_RECIPE" ] \
   && [ -f "$PREFIX/lib/libraylib.a" ]; then
  log "raylib for the web present in deps/web-prefix"
else
  build_web_raylib
fi

# --- 3. Google Benchmark for the web (the battle step benchmark under node) ---------------------
BENCH_RECIPE="benchmark=1.9.1-1 web r1"
build_web_benchmark() {
  local bench_dir
  rm -rf "$DEPS_WORK"
  log "fetching the Google Benchmark source"
  init_private_apt
  fetch_source benchmark "1.9.1-1"
  bench_dir="$(unpack_source benchmark)"
  # The source package has no git history to read its version from.
  log "building Google Benchmark for the web"
  quiet "$DEPS_WORK/benchmark-configure.log" emcmake cmake -S "$bench_dir" -B "$DEPS_WORK/benchmark-build" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
    -DBENCHMARK_ENABLE_LIBPFM=OFF -DGIT_VERSION=v0.0.0
  quiet "$DEPS_WORK/benchmark-build.log" cmake --build "$DEPS_WORK/benchmark-build" -j"$JOBS"
  quiet "$DEPS_WORK/benchmark-install.log" cmake --install "$DEPS_WORK/benchmark-build"
  echo "$BENCH_RECIPE" > "$PREFIX/.kelvo-benchmark"
  rm -rf "$DEPS_WORK"
  log "Google Benchmark for the web installed in deps/web-prefix"
}

if [ -f "$PREFIX/.kelvo-benchmark" ] && [ "$(head -n1 "$PREFIX/.kelvo-benchmark")" = "$BENCH_RECIPE" ] \
   && [ -f "$PREFIX/lib/libbenchmark.a" ]; then
  log "Google Benchmark for the web present in deps/web-prefix"
else
  build_web_benchmark
fi

# --- 4. The game ---------------------------------------------------------------------------------
if [ ! -f build-web/CMakeCache.txt ]; then
  emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
log "building the web targets"
cmake --build build-web -j"$JOBS" --target kelvo kelvo-sim kelvo-savecheck kelvo_bench
log "built build-web/index.html, kelvo.js, kelvo.wasm, kelvo.data"

case "$MODE" in
  serve)
    PORT="${PORT:-8080}"
    log "serving build-web/ on http://127.0.0.1:$PORT/ (Ctrl-C stops)"
    exec python3 -m http.server "$PORT" --bind 127.0.0.1 --directory build-web
    ;;
  test)
    exec bash "$ROOT/tests/web/run.sh"
    ;;
esac

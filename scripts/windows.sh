#!/usr/bin/env bash
# Builds Kelvo for Windows on Debian 12 with MinGW-w64: GLFW 3.4 and raylib 6.0 cross-built
# statically from Debian's source packages into deps/win-prefix (once), then kelvo.exe,
# kelvo-sim.exe and kelvo-savecheck.exe into build-win/, and the two things a Windows player gets:
#   build-win/kelvo-<version>-windows-x64.zip        unpack anywhere and run kelvo.exe
#   build-win/kelvo-<version>-windows-x64-setup.exe  installer: Start-menu entry, uninstaller
# Runs scripts/setup.sh first (packages, the Linux build and the generated assets, which the Windows
# game uses as they are). Every step is skipped when its result is already there.
#   bash scripts/windows.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
export DEBIAN_FRONTEND=noninteractive

PREFIX="$ROOT/deps/win-prefix"
DEPS_WORK="$ROOT/deps/win-build"
BUILD="$ROOT/build-win"
TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
JOBS=2

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

log() { echo "[windows ${SECONDS}s] $*"; }
warn() { echo "[windows] WARNING: $*" >&2; }
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"

# Bump when the way GLFW/raylib are fetched or configured for Windows changes.
DEPS_RECIPE="glfw3=$GLFW_SRC_VERSION raylib=$RAYLIB_SRC_VERSION mingw-w64 static win32 jpg fp-contract-off alias-fix r2"

bash "$ROOT/scripts/setup.sh"

mkdir -p "$ROOT/deps"
exec 7> "$ROOT/deps/.windows.lock"
flock 7

# --- 1. Debian packages --------------------------------------------------------------------------
# The cross compilers with the posix thread model (std::thread), wine to run the programs in the
# tests, NSIS for the installer, zip, ImageMagick for the icon.
PACKAGES=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 nsis zip imagemagick)
MISSING=()
for p in "${PACKAGES[@]}"; do
  status="$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)"
  [ "$status" = "installed" ] || MISSING+=("$p")
done
if [ "${#MISSING[@]}" -gt 0 ]; then
  log "installing: ${MISSING[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${MISSING[@]}"
fi

# --- 2. GLFW and raylib for Windows --------------------------------------------------------------
build_deps() {
  local glfw_dir raylib_dir
  rm -rf "$DEPS_WORK" "$PREFIX"
  log "fetching glfw3 and raylib sources"
  init_private_apt
  fetch_source glfw3 "$GLFW_SRC_VERSION"
  fetch_source raylib "$RAYLIB_SRC_VERSION"
  glfw_dir="$(unpack_source glfw3)"
  raylib_dir="$(unpack_source raylib)"

  log "building GLFW for Windows (static, win32)"
  quiet "$DEPS_WORK/glfw-configure.log" cmake -S "$glfw_dir" -B "$DEPS_WORK/glfw-build" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DGLFW_BUILD_WIN32=ON -DGLFW_BUILD_DOCS=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_EXAMPLES=OFF
  quiet "$DEPS_WORK/glfw-build.log" cmake --build "$DEPS_WORK/glfw-build" -j"$JOBS"
  quiet "$DEPS_WORK/glfw-install.log" cmake --install "$DEPS_WORK/glfw-build"

  # As on Linux: JPG loading on, no fused multiply-adds in raylib's own arithmetic.
  log "building raylib for Windows (static, desktop platform on the GLFW above)"
  quiet "$DEPS_WORK/raylib-configure.log" cmake -S "$raylib_dir" -B "$DEPS_WORK/raylib-build" \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_EXAMPLES=OFF \
    -DPLATFORM=Desktop -DUSE_EXTERNAL_GLFW=ON -DCMAKE_C_FLAGS="-DSUPPORT_FILEFORMAT_JPG=1 -ffp-contract=off"
  quiet "$DEPS_WORK/raylib-build.log" cmake --build "$DEPS_WORK/raylib-build" -j"$JOBS"
  quiet "$DEPS_WORK/raylib-install.log" cmake --install "$DEPS_WORK/raylib-build"

  # The licences that go into the zip and the installer with the programs.
  mkdir -p "$PREFIX/licences"
  cp "$raylib_dir/LICENSE" "$PREFIX/licences/raylib.txt"
  cp "$glfw_dir/LICENSE.md" "$PREFIX/licences/glfw.txt"

  echo "$DEPS_RECIPE" > "$PREFIX/.kelvo-deps"
  log "GLFW and raylib for Windows installed in deps/win-prefix"
  rm -rf "$DEPS_WORK"
}

if [ -f "$PREFIX/.kelvo-deps" ] && [ "$(head -n1 "$PREFIX/.kelvo-deps")" = "$DEPS_RECIPE" ] \
   && [ -f "$PREFIX/lib/libraylib.a" ] && [ -f "$PREFIX/lib/libglfw3.a" ]; then
  log "GLFW and raylib for Windows present in deps/win-prefix"
else
  build_deps
fi

# --- 3. The programs ------------------------------------------------------------------------------
mkdir -p "$BUILD"
# The window and program icon, from the generated application icon.
if [ ! -f "$BUILD/kelvo.ico" ] || [ assets/kelvo.png -nt "$BUILD/kelvo.ico" ]; then
  convert assets/kelvo.png -define icon:auto-resize=256,64,48,32,16 "$BUILD/kelvo.ico"
fi
# In CI (CI=true) a warning in the project's own code fails the build, as on Linux.
WERROR=OFF
if [ "${CI:-}" = true ]; then WERROR=ON; fi
cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DKELVO_WERROR="$WERROR" > /dev/null
log "building kelvo.exe, kelvo-sim.exe, kelvo-savecheck.exe"
cmake --build "$BUILD" -j"$JOBS" --target kelvo kelvo-sim kelvo-savecheck

# --- 4. The zip and the installer ----------------------------------------------------------------
VERSION="$(sed -n 's/^project(kelvo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
NAME="kelvo-$VERSION-windows-x64"
STAGE="$BUILD/package/$NAME"
rm -rf "$BUILD/package"
mkdir -p "$STAGE/licences"
x86_64-w64-mingw32-strip -o "$STAGE/kelvo.exe" "$BUILD/kelvo.exe"
x86_64-w64-mingw32-strip -o "$STAGE/kelvo-sim.exe" "$BUILD/kelvo-sim.exe"
# Everything the game loads; the contact sheet, the generator's stamp and the icon picture stay out.
cp -r assets "$STAGE/assets"
rm -f "$STAGE/assets/contact-sheet.png" "$STAGE/assets/.assets-version" "$STAGE/assets/kelvo.png"
# Windows' Notepad and friends expect CRLF line ends in a readme.
sed 's/$/\r/' packaging/windows-readme.txt > "$STAGE/README.txt"
cp "$PREFIX/licences/"*.txt "$STAGE/licences/"
sed 's/$/\r/' /usr/share/doc/fonts-dejavu-core/copyright > "$STAGE/licences/dejavu-fonts.txt"
sed 's/$/\r/' /usr/share/doc/mingw-w64-x86-64-dev/copyright > "$STAGE/licences/mingw-w64-runtime.txt"
sed 's/$/\r/' /usr/share/doc/gcc-mingw-w64-base/copyright > "$STAGE/licences/gcc-runtime.txt"

rm -f "$BUILD/$NAME.zip"
(cd "$BUILD/package" && zip -q -r -9 "$BUILD/$NAME.zip" "$NAME")
log "built build-win/$NAME.zip ($(du -k "$BUILD/$NAME.zip" | cut -f1) KiB)"

cp "$BUILD/kelvo.ico" "$BUILD/package/kelvo.ico"
makensis -V2 -DVERSION="$VERSION" -DSTAGE="$STAGE" -DICON="$BUILD/package/kelvo.ico" \
  -DOUTFILE="$BUILD/$NAME-setup.exe" packaging/kelvo.nsi
log "built build-win/$NAME-setup.exe ($(du -k "$BUILD/$NAME-setup.exe" | cut -f1) KiB)"

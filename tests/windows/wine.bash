# Shared steps of the Windows tests (sourced, not run): the Windows build's folder, a scratch folder
# with its own wine prefix, and the failure report. Runs in the repository root; KELVO_WIN_BUILD
# names the Windows build folder (build-win) and KELVO_BUILD_DIR the Linux one (build).
# A test whose Windows build is missing exits with 77, which ctest reports as skipped, except in CI
# (CI=true), where scripts/test.sh has built it and a missing build is a failure.
WIN_BUILD="${KELVO_WIN_BUILD:?KELVO_WIN_BUILD must name the Windows build folder}"
LINUX_BUILD="${KELVO_BUILD_DIR:?KELVO_BUILD_DIR must name the Linux build folder}"
ROOT="$(pwd)"

# Fails the test with message $1, after the end of the wine log.
fail() {
  echo "FAIL: $1"
  local log
  for log in wine.log game.log; do
    [ -s "${TMP:-/nonexistent}/$log" ] || continue
    echo "--- $log ---"
    tail -n 30 "$TMP/$log"
  done
  exit 1
}

# Exits the test as skipped (or failed in CI) unless every program named in "$@" is in build-win.
need_windows_build() {
  local exe
  for exe in "$@"; do
    [ -f "$WIN_BUILD/$exe" ] && continue
    if [ "${CI:-}" = true ]; then fail "$WIN_BUILD/$exe is missing: scripts/windows.sh did not build it"; fi
    echo "SKIP: $WIN_BUILD/$exe is missing (bash scripts/windows.sh builds it)"
    exit 77
  done
  command -v wine > /dev/null || fail "wine is not installed (bash scripts/windows.sh installs it)"
}

# Scratch folder with its own wine prefix: programs under wine that share a prefix share one wine
# server, and a game window could not be opened in a prefix where headless runs had started.
# wine's first start there makes the prefix; mono and gecko are not wanted (their installers would
# ask). The scratch folder and the prefix's wine server go when the test ends.
# A test that drives the game sources tests/window/x_input.bash first; its scratch folder is used.
TMP="${TMP:-$(mktemp -d)}"
export WINEPREFIX="$TMP/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup_wine() {
  wineserver -k > /dev/null 2>&1 || true
  if declare -F cleanup > /dev/null; then cleanup; fi
  rm -rf "$TMP"
}
trap cleanup_wine EXIT

# The Windows path of Linux path $1 (wine maps the Linux root to drive Z:).
win_path() { echo "Z:${1//\//\\}"; }

#!/usr/bin/env bash
# Configures and builds the sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer) of
# the game, the simulator and the test binary in build-asan (or the folder KELVO_ASAN_DIR names).
# The test binary holds only the save-file fuzz test, which is all the soak runs of it; that keeps
# the build short. Shared by the soak test and the monkey test; a second caller waits.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DIR="${KELVO_ASAN_DIR:-$ROOT/build-asan}"
TARGETS=(kelvo kelvo-sim kelvo_tests)

mkdir -p "$DIR"
exec 8> "$DIR/.build.lock"
flock 8

start=$SECONDS
# Runs a command with its output in log file $1; on failure shows the end of the log and stops.
logged() {
  local logfile="$1"; shift
  if ! "$@" > "$logfile" 2>&1; then
    tail -n 60 "$logfile"
    echo "sanitizer build failed: $* (full log: $logfile)"
    exit 1
  fi
}
logged "$DIR/configure.log" cmake -S "$ROOT" -B "$DIR" -DCMAKE_BUILD_TYPE=Release -DKELVO_SANITIZE=ON \
  -DKELVO_TEST_SOURCES=test_save_fuzz.cpp
logged "$DIR/build.log" cmake --build "$DIR" -j"$(nproc)" --target "${TARGETS[@]}"
echo "sanitizer build of ${TARGETS[*]} in $DIR ready after $((SECONDS - start)) s"

#!/usr/bin/env bash
# Builds everything (scripts/setup.sh) and runs the whole suite: the GoogleTest cases and the
# window tests under Xvfb. ctest closes with "N% tests passed, N tests failed out of N".
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cd "$ROOT"
exec ctest --test-dir build --output-on-failure

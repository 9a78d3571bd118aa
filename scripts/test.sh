#!/usr/bin/env bash
# Builds everything (scripts/setup.sh) and runs the whole suite: the web tests (scripts/web.sh
# --test: the browser build against the desktop one, and the page in headless Chromium), the
# Windows build (scripts/windows.sh), then the GoogleTest cases, the window tests under Xvfb and the
# Windows programs under wine. ctest closes with "N% tests passed, N tests
# failed out of N"; a failing web test stops the run before it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cd "$ROOT"
bash "$ROOT/scripts/web.sh" --test
# The Windows build (build-win/), whose programs the windows.* tests below run under wine.
bash "$ROOT/scripts/windows.sh"
# ctest itself runs on a virtual display too, so that GoogleTest cases which draw into a real
# window run instead of skipping; each window test still starts its own display.
exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir build --output-on-failure

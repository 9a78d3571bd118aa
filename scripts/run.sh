#!/usr/bin/env bash
# Builds everything (scripts/setup.sh) and starts the game in the repository root.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cd "$ROOT"
exec build/kelvo

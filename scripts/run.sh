#!/usr/bin/env bash
# Builds everything (scripts/setup.sh) and starts the game in the repository root.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cd "$ROOT"
# glibc's malloc asks for huge pages for the large blocks it maps: with a software OpenGL renderer
# the window's multisampled buffers and each battle background's texture (52 MB) are zero-filled in
# the game's memory, and faulting them in 4 KiB at a time was the slowest part of start-up (the first
# frame came about 0.2 s sooner). Set here, for the game alone, so that the binary itself runs
# unchanged under a debugger or valgrind; a setting of the player's own is kept.
case "${GLIBC_TUNABLES:-}" in
  *glibc.malloc.hugetlb*) ;;
  *) export GLIBC_TUNABLES="glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES}" ;;
esac
exec build/kelvo

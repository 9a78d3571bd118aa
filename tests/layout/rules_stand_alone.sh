#!/usr/bin/env bash
# The rules (src/units, src/battle, src/players) include nothing of the game shell or the screens,
# and the game without a window (library kelvo_game) calls nothing that the screens define: the
# direction of knowledge is rules <- game <- screens. Run from the repository root with the build
# folder as $1 (for the libraries' symbol tables).
set -euo pipefail
build="${1:-build}"
status=0

# 1. Includes: every #include of a game/ or ui/ header under the rules' folders.
if hits="$(grep -rnE '^\s*#\s*include\s*[<"](game|ui)/' src/units src/battle src/players)"; then
  echo "rules include the game shell or the screens:"
  echo "$hits"
  status=1
fi

# 2. Symbols: what kelvo_game's objects need that only kelvo_core's (screens, window) define.
core="$build/libkelvo_core.a"
game="$build/libkelvo_game.a"
rules="$build/libkelvo_rules.a"
for lib in "$core" "$game" "$rules"; do
  [ -f "$lib" ] || { echo "missing $lib: build the project first"; exit 2; }
done
defined() { nm --defined-only "$1" 2>/dev/null | awk 'NF == 3 && $2 ~ /[TDBRW]/ { print $3 }' | sort -u; }
undefined() { nm -u "$1" 2>/dev/null | awk '$1 == "U" { print $2 }' | sort -u; }
screens_only="$(comm -23 <(defined "$core") <(sort -u <(defined "$game") <(defined "$rules")))"
for lib in "$game" "$rules"; do
  needs="$(comm -12 <(undefined "$lib") <(echo "$screens_only"))"
  if [ -n "$needs" ]; then
    echo "$(basename "$lib") calls into the screens:"
    echo "$needs" | c++filt
    status=1
  fi
done
[ "$status" = 0 ] && echo "the rules and the game without a window stand alone"
exit "$status"

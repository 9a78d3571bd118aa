#!/usr/bin/env bash
# The simulator built for Windows and run under wine writes, byte for byte, what the Linux simulator
# writes: its report, the CSV of battles, the units CSV, the family-tree CSV and the PNG chart, for
# several seeds, both modes, rerolled rosters, the shop rule and three speeds. Headless (no display).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine.bash"
need_windows_build kelvo-sim.exe
unset DISPLAY

# Each run writes every output file; the runs cover the options that change a battle's course.
RUNS=(
  "--seed 3 --battles 4"
  "--seed 7 --battles 3 --reroll --normal --speed 8 --shop upgrade"
  "--seed 11 --battles 3 --normal --speed 2 --quiet"
  "--seed 4000000000 --battles 2 --reroll"
)
failed=0
for args in "${RUNS[@]}"; do
  for side in linux windows; do
    mkdir -p "$TMP/$side"
    files=(--csv battles.csv --units-csv units.csv --lineage lineage.csv --chart chart.png)
    if [ "$side" = linux ]; then
      # shellcheck disable=SC2086
      (cd "$TMP/$side" && "$LINUX_BUILD/kelvo-sim" $args "${files[@]}" > report.txt) \
        || fail "the Linux kelvo-sim failed: $args"
    else
      # shellcheck disable=SC2086
      (cd "$TMP/$side" && wine "$WIN_BUILD/kelvo-sim.exe" $args "${files[@]}" > report.txt 2>> "$TMP/wine.log") \
        || fail "kelvo-sim.exe under wine failed: $args"
    fi
  done
  for f in report.txt battles.csv units.csv lineage.csv chart.png; do
    if cmp -s "$TMP/linux/$f" "$TMP/windows/$f"; then
      echo "same $f ($(wc -c < "$TMP/linux/$f") bytes): kelvo-sim $args"
    else
      echo "DIFFERENT $f: kelvo-sim $args"
      if [ "$f" != chart.png ]; then diff "$TMP/linux/$f" "$TMP/windows/$f" | head -n 10 || true; fi
      failed=1
    fi
  done
  rm -rf "$TMP/linux" "$TMP/windows"
done
[ "$failed" = 0 ] || fail "the Windows simulator's output differs from the Linux one"
echo "PASS: kelvo-sim.exe under wine wrote the Linux simulator's bytes in ${#RUNS[@]} runs"

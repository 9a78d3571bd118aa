#!/usr/bin/env bash
# Soak test under AddressSanitizer and UndefinedBehaviorSanitizer: the headless simulator plays
# long runs of battles through the whole between-battle cycle (two different set-ups, each run
# twice), then the save-file fuzz test runs. Fails on any sanitizer report or bad exit status, on a
# pool count above its capacity, on a run that stops short, and when the two runs of one set-up
# differ by a single byte (report, CSV or chart).
# Runs in the repository root; builds build-asan (KELVO_ASAN_DIR) itself.
# KELVO_SOAK_BATTLES: battles per run (default 100).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
DIR="${KELVO_ASAN_DIR:-$ROOT/build-asan}"
BATTLES="${KELVO_SOAK_BATTLES:-100}"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# Pool capacities: army units per side, projectiles per side, explosions, floating notes.
CAP_UNITS=512
CAP_SHOTS=2048
CAP_EXPLOSIONS=1024
CAP_NOTES=1024

# The simulator set-ups, name|options: a new game exactly as the game starts it; another seed at
# speed 2; rerolled rosters with shop upgrades in normal mode at speed 8 (the frame-dependent sounds
# and explosion retirement, the other buying rules); a low step cap, so that every battle is cut
# short and the cycle goes on from a battlefield still full of units, shots and effects.
SETUPS=(
  "new-game|--seed 3"
  "seed1-x2|--seed 1 --speed 2"
  "reroll-upgrade-normal-x8|--seed 20240607 --reroll --shop upgrade --normal --speed 8"
  "step-cap|--seed 5 --reroll --max-steps 9000 --speed 4"
)

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

SANITIZER_REPORT='ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: [A-Za-z]*Sanitizer'
# Fails when file $1 holds a sanitizer report, showing it; $2 says which run wrote it.
no_sanitizer_report() {
  if grep -Eq "$SANITIZER_REPORT" "$1"; then
    grep -E -m1 -A40 "$SANITIZER_REPORT" "$1"
    fail "sanitizer report from $2"
  fi
}

# Runs the simulator with options "$@" for the run named $1; its report, standard error, CSV and
# chart go to $TMP/$1.{out,err,csv,png}.
run_sim() {
  local name="$1" status=0 t0=$SECONDS
  shift
  (cd "$TMP" && "$DIR/kelvo-sim" "$@" --csv "$name.csv" --chart "$name.png") \
    > "$TMP/$name.out" 2> "$TMP/$name.err" || status=$?
  no_sanitizer_report "$TMP/$name.err" "kelvo-sim $*"
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$TMP/$name.err"
    fail "kelvo-sim $* exited with status $status"
  fi
  echo "  $name: kelvo-sim $* ($((SECONDS - t0)) s)"
}

# Checks the report $1 of a run of $2 battles: one line per battle, the summary, the capacities
# the simulator measured against, and every peak pool size within its capacity.
check_pools() {
  local out="$1" battles="$2" lines peaks
  lines="$(grep -c '^battle ' "$out" || true)"
  [ "$lines" = "$battles" ] || fail "$out: $lines battle lines, expected $battles"
  grep -q '^summary: ' "$out" || fail "$out: no summary line"
  grep -q "peak units [0-9]*/[0-9]* (of $CAP_UNITS), peak shots [0-9]*/[0-9]* (of $CAP_SHOTS), peak explosions [0-9]* (of $CAP_EXPLOSIONS), peak notes [0-9]* (of $CAP_NOTES)" "$out" ||
    fail "$out: the summary does not measure against the capacities $CAP_UNITS/$CAP_SHOTS/$CAP_EXPLOSIONS/$CAP_NOTES"
  # Per battle: units player/computer, shots player/computer, explosions; notes from the summary.
  peaks="$(sed -nE 's#^battle +[0-9]+ .*peak units +([0-9]+)/([0-9]+) +peak shots +([0-9]+)/([0-9]+) +explosions [0-9]+ \(peak ([0-9]+)\).*#\1 \2 \3 \4 \5#p' "$out")"
  [ "$(printf '%s\n' "$peaks" | grep -c .)" = "$battles" ] || fail "$out: cannot read the peak pool sizes of every battle"
  printf '%s\n' "$peaks" | awk -v u="$CAP_UNITS" -v s="$CAP_SHOTS" -v e="$CAP_EXPLOSIONS" \
      -v notes="$(sed -nE 's/.*peak notes ([0-9]+) \(of.*/\1/p' "$out")" '
    function top(v, cap, what) {
      if (v + 0 > cap + 0) { printf "FAIL: battle %d: %s %d above capacity %d\n", NR, what, v, cap; bad = 1 }
      return v + 0 > max[what] ? v + 0 : max[what]
    }
    {
      max["units"] = top($1, u, "units"); max["units"] = top($2, u, "units")
      max["shots"] = top($3, s, "shots"); max["shots"] = top($4, s, "shots")
      max["explosions"] = top($5, e, "explosions")
      full += ($1 == u || $2 == u || $3 == s || $4 == s || $5 == e)
    }
    END {
      if (notes == "" || notes + 0 > 1024) { printf "FAIL: peak notes \"%s\" missing or above capacity\n", notes; bad = 1 }
      printf "  peak pools: units %d/%d, projectiles %d/%d, explosions %d/%d, notes %d/%d; battles with a full pool: %d\n",
        max["units"], u, max["shots"], s, max["explosions"], e, notes, 1024, full
      exit bad
    }' || fail "$out: a pool went above its capacity"
}

echo "== sanitizer build =="
bash "$ROOT/tests/soak/build_asan.sh"

SOAK_START=$SECONDS
for setup in "${SETUPS[@]}"; do
  name="${setup%%|*}"
  read -r -a opts <<< "${setup#*|}"
  echo "== simulator, $name: $BATTLES battles, twice =="
  run_sim "$name-1" --battles "$BATTLES" "${opts[@]}"
  run_sim "$name-2" --battles "$BATTLES" "${opts[@]}"
  check_pools "$TMP/$name-1.out" "$BATTLES"
  for ext in out csv png err; do
    cmp -s "$TMP/$name-1.$ext" "$TMP/$name-2.$ext" || {
      diff "$TMP/$name-1.$ext" "$TMP/$name-2.$ext" | head -n 20 || true
      fail "$name: the two runs with the same options differ in their .$ext output"
    }
  done
  echo "  identical output of both runs ($(wc -c < "$TMP/$name-1.out") bytes of report)"
  grep -A3 '^summary: ' "$TMP/$name-1.out" | sed 's/^/  /'
done

echo "== save-file fuzz test =="
t0=$SECONDS
status=0
"$DIR/tests/kelvo_tests" --gtest_filter='SaveFuzz.*' > "$TMP/fuzz.log" 2>&1 || status=$?
no_sanitizer_report "$TMP/fuzz.log" "the save-file fuzz test"
passed="$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$TMP/fuzz.log")"
if [ "$status" -ne 0 ] || [ -z "$passed" ] || [ "$passed" -lt 1 ]; then
  tail -n 40 "$TMP/fuzz.log"
  fail "the save-file fuzz test under the sanitizers (status $status)"
fi
echo "  $passed SaveFuzz test(s) passed ($((SECONDS - t0)) s)"

echo "soak passed: $((SECONDS - SOAK_START)) s after the build"

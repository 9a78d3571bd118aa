#!/usr/bin/env bash
# Window test of the title and the story language: the title with the game's name and the language
# choice, the first intro slide in Russian (the default) and, after "English" is clicked on the
# title, in English; the choice is written to kelvo.cfg and still holds after a restart; then a
# paused battle shows its PAUSED banner. Runs inside xvfb-run (DISPLAY is set) in the repository
# root; KELVO_BIN is the game binary. The game runs in a scratch folder with the repository's
# assets; the pictures go to the build folder's screenshots/ (KELVO_SHOTS overrides).
set -euo pipefail

# shellcheck source=x_input.bash
source "$(dirname "${BASH_SOURCE[0]}")/x_input.bash"
SEEN="$TMP/seen.ppm"
# shellcheck source=cycle.bash
source "$(dirname "${BASH_SOURCE[0]}")/cycle.bash"

# Title layout (canvas units): the name, the language buttons; the slide text band; the banner
# over a paused battle; a battlefield point away from every HUD element.
name_region() { region "$1" 1600 360 640 300; }
# Share of GOLD (255, 203, 0) pixels in canvas rectangle ($2, $3, $4 x $5) of screenshot $1.
gold_share() {
  convert "$1" -crop "$(to_geometry "$2" "$3" "$4" "$5")" +repage -fuzz 6% -fill black +opaque "rgb(255,203,0)" \
    -fill white -opaque "rgb(255,203,0)" -colorspace gray -format '%[fx:mean]' info:
}
# Which language button of screenshot $1 is the chosen one: drawn in gold (text and border).
chosen_language() {
  awk -v ru="$(gold_share "$1" 1792 1160 176 60)" -v en="$(gold_share "$1" 2008 1160 157 60)" \
    'BEGIN { if (ru > 0.05 && en < 0.01) print "ru"; else if (en > 0.05 && ru < 0.01) print "en"; else print "none" }'
}
is_chosen() { [ "$(chosen_language "$2")" = "$1" ]; }
ENGLISH_X=2086; LANGUAGE_Y=1190
band_region() { region "$1" 960 1880 2880 200; }
# Share of the pixels of the PAUSED banner's box that are the title's GOLD (255, 203, 0).
paused_gold() { gold_share "$1" 2173 70 530 220; }
gold_above() { awk -v v="$(paused_gold "$2")" -v t="$1" 'BEGIN { exit !(v > t) }'; }
gold_below() { awk -v v="$(paused_gold "$2")" -v t="$1" 'BEGIN { exit !(v < t) }'; }
# The pointer rests in the middle of the field, away from the title's and the slides' widgets
# (start_game parks it here too).
park() { move 2600 1300; sleep "$HOLD"; }
differs() { [ "$($1 "$3")" != "$2" ]; }
shows() { [ "$($1 "$3")" = "$2" ]; }

stop_game() {
  kill -TERM "$GAME_PID" 2>/dev/null || true
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
}
# SPACE on the title opens the first slide; the picture fades in within a second.
first_slide() {
  shot "$TMP/before-space.ppm"
  until_seen "key space" seen differs name_region "$(name_region "$TMP/before-space.ppm")" ||
    fail "SPACE did not leave the title"
  sleep 1.5
  shot "$1"
}

# --- First run: Russian by default ------------------------------------------------------------------
start_game
shot "$SHOTS/title_story-title.png"
echo "screenshot: $SHOTS/title_story-title.png"
shot "$TMP/title-ru.ppm"
is_chosen ru "$TMP/title-ru.ppm" || fail "Russian is not the chosen story language on a first start"
[ ! -e "$RUN/kelvo.cfg" ] || fail "kelvo.cfg was written before any choice"
first_slide "$SHOTS/title_story-slide1-ru.png"
echo "screenshot: $SHOTS/title_story-slide1-ru.png"
stop_game

# --- Second run: choose English on the title --------------------------------------------------------
start_game
click_english() { click "$ENGLISH_X" "$LANGUAGE_Y"; park; }
until_seen click_english seen is_chosen en || fail "clicking English did not choose it ($(chosen_language "$SEEN"))"
[ "$(cat "$RUN/kelvo.cfg")" = "story=en" ] || fail "kelvo.cfg does not hold story=en: $(cat "$RUN/kelvo.cfg")"
[ ! -e "$RUN/kelvo.cfg.tmp" ] || fail "the temporary settings file was left behind"
shot "$SHOTS/title_story-title-en.png"
echo "screenshot: $SHOTS/title_story-title-en.png"
stop_game

# --- Third run: English is remembered; the first slide in English ------------------------------------
start_game
seen is_chosen en || fail "the English choice was not remembered after a restart ($(chosen_language "$SEEN"))"
first_slide "$SHOTS/title_story-slide1-en.png"
echo "screenshot: $SHOTS/title_story-slide1-en.png"
[ "$(band_region "$SHOTS/title_story-slide1-en.png")" != "$(band_region "$SHOTS/title_story-slide1-ru.png")" ] ||
  fail "the first slide shows the same text in English and in Russian"

# --- Through the story to the army setup, then a paused battle ----------------------------------------
reached=0
for press in $(seq 14); do
  key space
  sleep "$HOLD"
  if seen left_bar_shown; then reached=1; break; fi
done
[ "$reached" = 1 ] || fail "SPACE did not lead through the story to the army setup"
park
# "Fight!" with an empty army asks first: the question in gold over the middle, no battle yet; SPACE
# again fights. (The wait keeps the press off the guard that stops the story's SPACE acting here.)
sleep 1.5
question_shown() { [ "$(count_colour "$1" 1300 860 1240 200 "$GOLD")" -gt 200 ]; }
until_seen "key space" seen question_shown || fail "SPACE with an empty army did not ask \"Fight with no army?\""
shot "$SHOTS/title_story-fight-no-army.png"
echo "screenshot: $SHOTS/title_story-fight-no-army.png"
seen left_bar_shown || fail "the first SPACE with an empty army left the setup"
key space   # confirmed: Fight! (the pause below needs the battle)
sleep 1
shot "$SHOTS/title_story-fight-confirmed.png"
echo "screenshot: $SHOTS/title_story-fight-confirmed.png"
question_shown "$SHOTS/title_story-fight-confirmed.png" && fail "the question stayed after SPACE confirmed it"
seen gold_below 0.01 || fail "gold in the banner's place before the pause ($(paused_gold "$SEEN"))"
# P pauses: "PAUSED" in gold over the top of the battlefield, for as long as the pause lasts.
until_seen "key p" seen gold_above 0.03 || fail "no PAUSED banner after P ($(paused_gold "$SEEN"))"
sleep 3
seen gold_above 0.03 || fail "the PAUSED banner went away while paused"
echo "PAUSED banner: $(paused_gold "$SEEN") of its box in gold"
shot "$SHOTS/title_story-paused.png"
echo "screenshot: $SHOTS/title_story-paused.png"
# SPACE resumes and the banner goes.
until_seen "key space" seen gold_below 0.01 || fail "the PAUSED banner stayed after SPACE"
stop_game
echo "title and story test passed"

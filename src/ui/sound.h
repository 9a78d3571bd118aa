// The one way sound effects are played: a random pitch through a bounded pool of aliases.
#pragma once

#include "raylib.h"

// Plays `sound` with a pitch in [1 - pitch_variation, 1 + pitch_variation]; always draws one random number.
void play_sound(Sound sound, float volume, float pitch_variation);
// The "Not enough money" warning with one of its two sounds.
void not_enough_money();

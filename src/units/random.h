// The one game-wide random sequence: seedable, values 0 to 32767, shared by every rule that draws.
#pragma once

#include <cstdint>

enum { GAME_RAND_MAX = 32767 };

// Restarts the sequence from `seed`.
void game_srand(uint32_t seed);

// Next value of the sequence, 0 to 32767.
int game_rand();

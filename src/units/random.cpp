// The game-wide random sequence: a 32-bit linear congruential generator whose bits 16..30 are the result.
#include "units/random.h"

#include "battle/state.h"

// The state lives in the battle state record, so a snapshot carries it.
static uint32_t& random_state = battle_state.random_state;

void game_srand(uint32_t seed) { random_state = seed; }

// The same constants on every platform, so a seed gives the same units on every build.
int game_rand() {
    random_state = random_state * 214013u + 2531011u;
    return (int)((random_state >> 16) & 0x7fffu);
}

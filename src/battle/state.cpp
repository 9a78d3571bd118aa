// Storage of the battle state outside the game record, and its reset.
#include "battle/state.h"

#include <cstring>

BattleState battle_state = {1, 0, 1, 0, {}, {}};

// Zeroes the record but for the generator's and the position copies' starting values.
void reset_battle_state() {
    memset((void*)&battle_state, 0, sizeof battle_state);
    battle_state.random_state = 1;
    battle_state.positions_epoch = 1;
}

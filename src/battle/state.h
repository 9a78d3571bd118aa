// The battle state that lives outside the game record: the game's random generator, behaviour's
// copies of the unit positions, the death counter that keeps them right and the ledger's book.
// With the game record and the ledger it is everything a battle's course depends on, so copying
// the three (see game/snapshot.h) is a snapshot from which the battle goes on exactly as it would.
#pragma once

#include <cstdint>

#include "battle/behaviour.h"
#include "battle/ledger.h"

struct BattleState {
    uint32_t random_state;              // the game's generator (units/random.cpp); 1 before any seed
    uint32_t unit_deaths;               // times a unit's hp fell to 0 or below; keeps the position copies' dead marks right
    uint32_t positions_epoch;           // bumped whenever units move: older position copies are stale
    int32_t next_copy;                  // which of the two copies a third side would replace
    UnitPositions position_copies[2];   // both sides' positions, made on first use in a step
    LedgerBook ledger_book;             // the ledger's serials, live bits and caster marks
};

extern BattleState battle_state;

// Puts the battle state back to where start-up finds it (a new game starts from here).
void reset_battle_state();

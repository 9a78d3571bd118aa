// Unit behaviour in battle: targets, attacks, walking, separation and spreading.
#pragma once

#include "players/player.h"
#include "units/unit.h"

// One behaviour step of one live unit.
void update_unit(Unit& unit, float dt);
// update_unit for every live unit of the player, base and tower included.
void update_units(Player& player, float dt);
// Moves the player's units, runs its projectiles, recounts units_in_enemy_half.
void move_units(Player& player, float dt);
// Resolves overlaps among the player's live army units.
void spread_units(Player& player, float dt);

// Slots of a pool rounded up to whole groups of 16, for scans that work on several units at a time.
enum { POOL_LANES = MAX_UNITS + 16 };

// Compact copy of one side's unit positions and radii, for the scans over a whole pool.
struct UnitPositions {
    const Player* player;
    int n;
    uint32_t epoch;                           // of the positions when copied
    uint64_t now;                             // game clock when copied
    uint32_t deaths;                          // battle_state.unit_deaths when `dead` was filled
    alignas(64) float x[POOL_LANES];          // room for the spare lanes of a last group of 16
    alignas(64) float y[POOL_LANES];
    alignas(64) float radius[POOL_LANES];
    alignas(64) int32_t dead[POOL_LANES];     // all bits set for a unit with hp <= 0
};
// Positions of the side's units as they stand. The copy is kept while no unit moves (units move
// only in move_units and spread_units) and the clock stands; the dead marks are kept up to date.
const UnitPositions& unit_positions(const Player& player);
// Drops the kept copies; for code that moves units, or changes hp, by hand between unit updates.
void forget_unit_positions();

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

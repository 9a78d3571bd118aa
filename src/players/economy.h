// Operations on one side: buildings, roster, tiers, waves, dead-unit removal, income and progress.
#pragma once

#include "players/player.h"

// Empties the battle pool and creates the base and the tower in slots 0 and 1.
void setup_base(Player& p);
// Stamps owner, roster_slot and id on all 12 roster slots and recomputes every roster unit's cost.
void prepare_roster(Player& p);
// max_tier = tier and four new roster units of that tier.
void unlock_tier(Player& p, int tier);
// Base, tower and the first roster: fixed kinds, or four random tier-1 units.
void generate_units(Player& p, bool random);
// Removes dead army units from the battle pool, re-pointing every reference to a moved unit.
void cleanup_units(Player& p);
// One wave: removes the dead, then copies every occupied army cell into the battle pool.
void spawn_units(Player& p);
// Pays the income on every 60th simulation step.
void update_income(Player& p);
// Applies the progress unlock that belongs to the number of battles fought.
void unlock_features(Player& p);
// The number of battles after which the progress schedule unlocks `tier`; -1 if it never does.
int battles_to_unlock_tier(int tier);
// The number of battles after which the n-th income upgrade per battle is allowed; -1 if never.
int battles_to_unlock_income_upgrade(int n);
// A free army cell for the computer opponent, searching outwards from `column` (0 = next to the base).
Spot find_spot(Player& p, int column);

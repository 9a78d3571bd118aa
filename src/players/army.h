// A side's setup economy: buying roster units into the army grid, moving and selling them, the
// tier and income upgrades and their prices. The screens, the computer opponent and the tests call
// these alike; what the player is told about a refusal is the caller's business.
#pragma once

#include <cstdint>

#include "players/player.h"

// How a purchase went.
enum Purchase : int32_t {
    PURCHASE_DONE = 0,     // paid and delivered
    PURCHASE_REFUSED = 1,  // not allowed (an occupied cell, a locked or the last upgrade); nothing changes
    PURCHASE_SHORT = 2,    // allowed but the money does not suffice; nothing changes
};

// Money a sale pays: the whole cost until the unit has fought in a wave, then 70%.
int sell_price(const Unit& unit);
// Empties an occupied army cell and pays its sell price.
void sell_army_unit(Player& p, int row, int col);
// Puts a copy of `unit` into army cell (row, col) and books it as bought; the caller has paid.
void place_army_unit(Player& p, const Unit& unit, int row, int col);
// Buys a copy of a roster unit into an empty army cell; the roster keeps its unit.
Purchase buy_army_unit(Player& p, const Unit& unit, int row, int col);
// Moves an army unit to an empty cell for free; false when the cell is occupied.
bool move_army_unit(Player& p, Unit& from, int row, int col);
// Whether roster slot `slot` may be placed at tier `tier` (slot s holds tier s / 4 + 1).
bool roster_slot_unlocked(int slot, int tier);

// The rosters may be rolled again only before the first battle (first_setup) while the grid is empty.
bool rosters_may_be_rerolled(const Player& p, bool first_setup);

// Price of the next tier upgrade: 400, then 600.
int tier_upgrade_price(const Player& p);
// Price of the next income upgrade: 150, 250, 350, 450.
int income_upgrade_price(const Player& p);
// Raises the tier while the progress allows it (up to tier 3).
Purchase buy_tier_upgrade(Player& p);
// One more income upgrade (+2 a second) while the progress allows one (at most four a battle).
Purchase buy_income_upgrade(Player& p);

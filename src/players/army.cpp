// A side's setup economy: the army grid's purchases, moves and sales, and the tier and income
// upgrades, shared by the battle screen's commands and the computer opponent.
#include "players/army.h"

#include <cstring>

#include "battle/ledger.h"

int sell_price(const Unit& unit) {
    // spawn_units raises spawn_count on the army cell itself, so one wave is enough to lower the
    // price. The cast drops the fraction: a cost of 125 pays 87.
    if (unit.spawn_count > 0) return (int)(unit.cost * 0.7);
    return (int)(unit.cost * 1.0);
}

void sell_army_unit(Player& p, int row, int col) {
    Unit& cell = p.army[row][col];
    if (cell.id == 0) return;
    p.money += sell_price(cell);
    // Booked as a negative purchase before the memset, which wipes the slot and cost read here.
    ledger_purchase(p, cell.roster_slot, -sell_price(cell));
    memset(&cell, 0, sizeof cell);
    p.army_size -= 1;
}

// Checks neither money nor occupancy: placing over a filled cell would count army_size twice.
void place_army_unit(Player& p, const Unit& unit, int row, int col) {
    ledger_purchase(p, unit.roster_slot, unit.cost);
    p.army[row][col] = unit;
    p.army_size += 1;
}

Purchase buy_army_unit(Player& p, const Unit& unit, int row, int col) {
    if (p.army[row][col].id != 0) return PURCHASE_REFUSED;
    if (p.money < unit.cost) return PURCHASE_SHORT;
    p.money -= unit.cost;
    place_army_unit(p, unit, row, col);
    return PURCHASE_DONE;
}

bool move_army_unit(Player& p, Unit& from, int row, int col) {
    Unit& cell = p.army[row][col];
    if (cell.id != 0) return false;
    // The whole record moves, spawn_count included, so a unit that has fought keeps its reduced
    // sell price.
    cell = from;
    memset(&from, 0, sizeof from);
    return true;
}

// Integer division groups slots by four: at tier 1, slot 3 gives 0 and passes, slot 4 gives 1 and
// fails.
bool roster_slot_unlocked(int slot, int tier) { return slot / 4 < tier; }

bool rosters_may_be_rerolled(const Player& p, bool first_setup) { return first_setup && p.army_size == 0; }

int tier_upgrade_price(const Player& p) { return 200 * (p.tier + 1); }

int income_upgrade_price(const Player& p) { return 100 * p.income_upgrades + 150; }

Purchase buy_tier_upgrade(Player& p) {
    if (p.tier >= 3 || p.tier >= p.max_tier) return PURCHASE_REFUSED;
    // Taken before the tier rises; afterwards the step from tier 1 would cost 600, not 400.
    int price = tier_upgrade_price(p);
    if (p.money < price) return PURCHASE_SHORT;
    p.tier += 1;
    p.money -= price;
    ledger_upgrade(p);
    return PURCHASE_DONE;
}

Purchase buy_income_upgrade(Player& p) {
    // Progress may allow fewer than four, never more.
    int limit = p.max_income_upgrades < 4 ? p.max_income_upgrades : 4;
    if (p.income_upgrades >= limit) return PURCHASE_REFUSED;
    int price = income_upgrade_price(p);
    if (p.money < price) return PURCHASE_SHORT;
    p.money -= price;
    p.income += 2;
    p.income_upgrades += 1;
    ledger_upgrade(p);
    return PURCHASE_DONE;
}

// The rules of the screens between battles: the shop's purchases on a roster unit and the
// crossover screen's keep and ban marks. They change a side's records and never draw.
#pragma once

#include <cstddef>
#include <cstdint>

#include "players/player.h"

enum ShopAction : int32_t {
    SHOP_NONE = 0,
    SHOP_EXCHANGE = 1,
    SHOP_RANDOM_UPGRADE = 2,
    SHOP_ARMOR_TYPE = 3,
    SHOP_DMG_TYPE = 4,
    SHOP_SPELLS = 5,
    SHOP_RANGE = 6,
};

// Offers shown for an exchange: the first four of the twelve, all tier 1.
enum { SHOP_SHOWN_OFFERS = 4 };

// Whether a purchase may be made: a selected unit, a known action (an exchange of one of the four
// shown offers) and a purchase left.
bool shop_purchase_allowed(const Unit* selected, int32_t action, int32_t choice, int32_t purchases,
                           int32_t max_purchases);

// What a purchase rolled, for the shop's "Rolled:" line.
struct ShopRoll {
    const char* name;   // what was rolled ("exchange for", "range", an armour or damage type...), or null
    bool keeps_unit;    // false after an exchange: the slot holds another unit, nothing stays selected
};

// Applies purchase `action` to the roster unit `sel` of `player` (an exchange takes `offer`),
// leaving it priced by the cost formula, and writes the detail of what it rolled followed by the
// price change, "($old -> $new)", into detail (cleared first).
ShopRoll apply_shop_purchase(Player& player, Unit& sel, int32_t action, const Unit& offer, char* detail, size_t size);

// Left click on a roster unit on the crossover screen: unban it, then toggle its keep mark within
// 2 * tier keeps.
void crossover_left_click(Player& player, Unit& unit, int tier);
// Right click: unkeep it, then toggle its ban within `tier` bans.
void crossover_right_click(Player& player, Unit& unit, int tier);

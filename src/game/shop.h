// The shop's state in the game record and what its commands do to it: the unit to improve, the
// chosen purchase, "Buy" and the line about the last purchase.
#pragma once

#include <cstddef>

#include "players/shop.h"

// The unit to improve becomes `unit` (a roster unit); the "Rolled:" line is cleared.
void select_shop_unit(Unit* unit);
// The purchase becomes an exchange for offer i (0 to 3).
void pick_shop_offer(int i);
// The purchase becomes one of the five upgrade options.
void pick_shop_action(ShopAction action);
// "Buy": applies the chosen purchase to the selected unit, rolls new offers and counts the purchase.
// Refused (false, nothing changes) with no unit selected, no purchase chosen, or all purchases made.
bool shop_buy(Player& player);
// The shop's line about the last purchase, "Rolled: <what> <detail> ($old -> $new)"; false (and
// an empty line) when there is nothing to show.
bool shop_rolled_line(char* out, size_t size);

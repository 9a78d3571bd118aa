// The shop's state in the game record and what its commands do to it; the purchase itself is a
// rule of the side (players/shop.cpp).
#include "game/shop.h"

#include <cstdio>

#include "game/game.h"
#include "game/stages.h"
#include "battle/sounds.h"
#include "units/lineage.h"

void select_shop_unit(Unit* unit) {
    game.shop_selected_unit = unit;
    game.shop_rolled_name = nullptr;
}

void pick_shop_offer(int i) {
    game.shop_action = SHOP_EXCHANGE;
    game.shop_choice = i;
}

void pick_shop_action(ShopAction action) { game.shop_action = action; }

// A refused purchase changes nothing and draws no random number. A purchase that names nothing
// (one random characteristic) leaves the name of the last one on the "Rolled:" line.
bool shop_buy(Player& player) {
    Unit* sel = game.shop_selected_unit;
    int action = game.shop_action;
    if (!shop_purchase_allowed(sel, action, game.shop_choice, game.shop_purchases, game.shop_max_purchases))
        return false;

    const Unit& offer = action == SHOP_EXCHANGE ? game.shop_offers[game.shop_choice] : game.shop_offers[0];
    ShopRoll roll =
        apply_shop_purchase(player, *sel, action, offer, game.shop_rolled_detail, sizeof game.shop_rolled_detail);
    if (roll.name != nullptr) game.shop_rolled_name = roll.name;
    if (!roll.keeps_unit) game.shop_selected_unit = nullptr;
    lineage_note_shop(player, sel, action == SHOP_EXCHANGE, game.shop_rolled_name, game.shop_rolled_detail);
    queue_sound(SOUND_UPGRADE, 1.2f, 0.025f);
    shop_reroll_units();
    game.shop_action = SHOP_NONE;
    game.shop_choice = 0;
    game.shop_purchases += 1;
    return true;
}

bool shop_rolled_line(char* out, size_t size) {
    out[0] = '\0';
    if (game.shop_rolled_name == nullptr) return false;
    snprintf(out, size, "Rolled: %s %s", game.shop_rolled_name, game.shop_rolled_detail);
    return true;
}

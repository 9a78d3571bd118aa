// The screens between battles: result, shop, crossover and mutation.
#pragma once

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

void do_post_battle_stage();
void do_shop_stage();
void do_crossover_stage();
void do_mutation_stage();
void draw_meta_progress();
void draw_shop(Player& player);
void draw_cross_bg();

// A new game without a window (the game's windowless start-up on a clean record), and a battle of
// a later game with all three tiers. Used by the simulator, the benchmarks and the battle-state
// tests.
#pragma once

#include "game/game.h"
#include "game/stages.h"
#include "players/economy.h"

// Puts the game record where start-up leaves it when the title screen opens.
inline void headless_new_game() {
    reset_game();
    init_game_state();
}

// A new game whose sides have all three tiers unlocked, ready for a battle with the progress of
// the sixth: the seed-4 rosters (whose casters bring most kinds of spell), four income upgrades
// allowed, the battle prepared and entered.
inline void headless_three_tier_battle() {
    headless_new_game();
    roll_units(4, false);
    for (Player* p : {&game.player, &game.computer}) {
        unlock_tier(*p, 2);
        unlock_tier(*p, 3);
    }
    game.battles = 6;
    prepare_battle(false);
    game.stage = STAGE_BATTLE;
}

// Stage flow: transitions, battle preparation, unit rolls, waves, the simulation step and results.
#pragma once

#include "game/game.h"

// Where the post-battle screen leads, and the label of its button.
struct NextStage {
    GameStage stage;
    const char* label;
};

void set_stage(GameStage s);
NextStage get_next_stage();
void prepare_battle(Player& p, bool keep);
void prepare_battle(bool keep);
void roll_units(int seed, bool random);
void shop_reroll_units();
void next_round();
void update_battle(float dt);
void do_battle_stage(Duration frame_time);
void record_battle(Player& winner);

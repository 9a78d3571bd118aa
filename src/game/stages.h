// Stage flow: transitions, battle preparation, unit rolls, waves, the simulation step and results.
#pragma once

#include "game/game.h"

// Where the post-battle screen leads, and the label of its button.
struct NextStage {
    GameStage stage;
    const char* label;
};

// The one stage transition, whatever asked for it (a key, a button, a test): the work of leaving
// the current stage, then the entry work of `s` (breeding, preparing the battle, new shop offers,
// the first slide) and the save of the stages between and before battles.
void set_stage(GameStage s);
// Forgets every pointer of the game record into the players' rosters, grids and battle pools.
void forget_pool_pointers();
NextStage get_next_stage();
void prepare_battle(Player& p, bool keep);
void prepare_battle(bool keep);
void roll_units(int seed, bool random);
void shop_reroll_units();
void next_round();
void update_battle(float dt);
void record_battle(Player& winner);

// The parts of the battle stage, callable without a window (tests and the simulator drive a battle
// with them; the window's battle frame is these plus the drawing).
// Records the result when a base has fallen (the human's first) and enters the post-battle stage;
// true when it did.
bool end_battle_if_decided();
// One simulation step of step_dt: ticks, the game clock, then update_battle.
void simulation_step();
// This frame's steps: single steps even while paused, none while paused, else sim_speed steps;
// the fallen-base test follows every step, so no step runs after the battle is decided.
void run_battle_frame();
// One headless battle step as the battle stage runs it: the fallen-base test, then one 1/60 s step.
// False once the battle is over (the result is then recorded).
bool battle_step();

// The computer opponent: its buying turn at every wave and its choice of units to keep at crossover.
#pragma once

#include "players/player.h"

// Money an easy-mode opponent forfeits at the start of every buying turn.
constexpr int EASY_MODE_HANDICAP = 125;

// One buying turn: upgrades, then do_simple_ai.
void setup_ai_army(Player& p);
// Buys units into the army grid with the money left.
void do_simple_ai(Player& p);
// Marks some roster units as saved before the computer's crossover.
void crossover_ai(Player& p);

// The save file: a raw image of the battle results, the stage, the shop block and both players.
#pragma once

#include "players/player.h"

constexpr long SAVE_FILE_SIZE = 2055816;

void save_game();
bool load_game();  // false when the file was not taken (the game is untouched)
void load_player(Player& p);

// The save file: a raw image of the battle results, the stage, the shop block and both players.
#pragma once

#include "players/player.h"

constexpr long SAVE_FILE_SIZE = 2055816;

void save_game();
bool load_game();  // false when the file was not taken (the game is untouched)
void load_player(Player& p);

// Writes `size` bytes to "<path>.tmp", flushes them to the disk and renames the file over `path`,
// so a failure at any point leaves the previous file as it was (the temporary file is removed).
// False on any failure; the caller reports it.
bool write_file_whole(const char* path, const void* bytes, size_t size);

// The family tree's side file "game.lineage" beside the save file: its image for a save point's
// commit and its reading on load.
#pragma once

#include <cstddef>

#include "game/save_point.h"

// The side file's path: the save file's name with ".lineage" for ".save" ("game.lineage").
const char* lineage_path();
// Brings both trees up to the rosters and encodes them as the side file for a save point; false
// when they do not fit (never with trees of the game's own limits).
bool lineage_side_file(SaveSideFile* out);
// Reads the side file after a load. A tree that is behind the save (written by an older build that
// saved the two files one after the other) is kept and its newest generation brought up to the
// rosters; a missing or damaged one, or one written after the save, restarts the trees from the
// current rosters (a readable file is first moved aside to "game.lineage.unmatched") with one
// line on standard error that says why. False when the trees were restarted.
bool lineage_load();

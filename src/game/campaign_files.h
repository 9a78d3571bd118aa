// Two small side files of the save point, written in the same commit as the save file:
//   "game.mode"   the difficulty (Easy Mode or Normal Mode), which the save file has no room for;
//   "game.ledger" the last battle's ledger (the SHIFT tables and the "Last battle" figures).
// Each is checked whole on load; a missing or damaged one never stops the game: the difficulty
// falls back to Easy Mode, the ledger to "no last battle", with one line on standard error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/save_point.h"

// The side files' paths: the save file's name with ".mode" and ".ledger" for ".save".
const char* mode_path();
const char* ledger_path();

// The current difficulty and the current ledger, with `battles` (battles fought) stamped in, as side
// files for a save point.
void mode_side_file(SaveSideFile* out);
void ledger_side_file(SaveSideFile* out, int32_t battles);

// Reads the difficulty beside a save just loaded into game.normal_mode; false (Easy Mode, one line
// on standard error) when the file is missing or damaged.
bool mode_load();
// Reads the last battle's ledger beside a save of `battles` battles into the ledger; false (no last
// battle, one line on standard error) when the file is missing, damaged or of another battle.
bool ledger_load(int32_t battles);

// What is wrong with a ledger side file's bytes for a save of `battles` battles, or null when it can
// be taken; `out` then holds the ledger it carries.
struct Ledger;
const char* ledger_file_fault(const uint8_t* bytes, size_t size, int32_t battles, Ledger& out);

// The save file: a raw image of the battle results, the stage, the shop block and both players.
#pragma once

#include "players/player.h"

constexpr long SAVE_FILE_SIZE = 2055816;

#include "game/save_point.h"

// Commits a save point: the save file with its side files (save_point.cpp). A failure is shown on
// screen (save_notice) and on standard error; the next save point tries again.
void save_game();
// Keeps a choice the player made outside a battle (a shop purchase, the difficulty) at once: a save
// point of the screen it was made on. A battle is never saved: a choice made in one is kept by the
// save point after it.
void save_choice();
// Commits a save point of the save file just loaded by load_game, its bytes exactly as they were
// read, with the side files of the game as that load left them (those it took, or the ones it
// started again), at save_game_path: a save taken from elsewhere (the browser's upload, read from
// a temporary file) becomes the campaign's. False when it did not land (the notice says so).
bool save_game_as_loaded();
// False when the file was not taken (the game is untouched): the notice then says why, and a
// damaged file is moved aside to "game.save.damaged" so that it is kept and the title no longer
// offers it.
bool load_game();
void load_player(Player& p);

// A line about saving for the screens: a save that failed (`failed`), or news such as an earlier
// campaign kept aside. `shown` is false when there is nothing to say.
struct SaveNotice {
    bool shown;
    bool failed;   // the last save point failed
    bool warning;  // drawn as a fault: a failed save, a refused save file
    char text[192];
};
const SaveNotice& save_notice();
// Puts back a notice taken earlier (a refused file that was not the player's own save says nothing
// about that save).
void restore_save_notice(const SaveNotice& kept);

// A new campaign begins (start-up, or back to the title): its first save point moves a save of
// another campaign aside to "game.save.previous" (with its side files) instead of writing over it.
void save_new_campaign();

// Locks the save's folder for this process ("game.lock" beside the save); false, with one line on
// standard error, when another instance of the game already plays there.
bool lock_save_folder();

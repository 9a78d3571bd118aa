// Storage of the one game record, the clear colour, the save file name and the monotonic clock.
#include <cstring>
#include <ctime>

#include "battle/state.h"
#include "game/game.h"

Game game;
Color default_bg_color;
const char* save_game_path = "game.save";

// Zeroes the record and puts back the values it holds before start-up; the battle state outside
// the record (the generator, the position copies, the ledger's book) goes back to its start too.
void reset_game() {
    reset_battle_state();
    memset((void*)&game, 0, sizeof(game)); // the record is plain data apart from its default values
    game.ticks = 0;
    game.font_size = 40;
    game.line_height = 40.0f;
    game.ui_margin = 10.0f;
    game.icon_size = 42.0f;
    game.camera_mode = 2;
    game.sim_speed = 1;
}

// Starts over at the title screen as start-up leaves it, keeping the loaded assets (the fields from
// backgrounds to music): the browser's "Quit", where a page cannot close its window.
void restart_at_title() {
    const size_t assets_at = offsetof(Game, backgrounds);
    static unsigned char assets[offsetof(Game, warning_text) - offsetof(Game, backgrounds)];
    memcpy(assets, (const unsigned char*)&game + assets_at, sizeof assets);
    reset_game();
    memcpy((unsigned char*)&game + assets_at, assets, sizeof assets);
    init_game_state();
}

// The monotonic clock in nanoseconds: seconds * 1,000,000,000 + nanoseconds.
uint64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

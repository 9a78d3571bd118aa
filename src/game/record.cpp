// Storage of the one game record, the clear colour, the save file name and the monotonic clock.
#include <cstring>
#include <ctime>

#include "game/game.h"

Game game;
Color default_bg_color;
const char* save_game_path = "game.save";

// Zeroes the record and puts back the values it holds before start-up.
void reset_game() {
    memset((void*)&game, 0, sizeof(game)); // the record is plain data apart from its default values
    game.ticks = 0;
    game.font_size = 40;
    game.line_height = 40.0f;
    game.ui_margin = 10.0f;
    game.icon_size = 42.0f;
    game.camera_mode = 2;
    game.sim_speed = 1;
}

// The monotonic clock in nanoseconds: seconds * 1,000,000,000 + nanoseconds.
uint64_t monotonic_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

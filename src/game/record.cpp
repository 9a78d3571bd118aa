// Storage of the one game record, the rules' view of it, the clear colour, the save file name and
// the monotonic clock; the record's reset and the state a new game starts from.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "battle/state.h"
#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"
#include "units/unit.h"

Game game;
Color default_bg_color;
const char* save_game_path = "game.save";

// The fields of the record that the rules read and write (battle/world.h). Bound to the record's
// storage once, before any code runs: a reset or a load changes the values, never the places.
World world = {
    game.now,           game.ticks,      game.field_size,    game.round,
    game.battles,       game.player,     game.computer,      game.leader,
    game.explosions,    game.nexplosions, game.notes,        game.nnotes,
    game.sounds,        game.verbose,    game.use_mana,      game.normal_mode,
    game.hovered_unit,  game.inspected_unit, game.shop_rolled_name, game.shop_rolled_detail,
};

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

// Damage matrix, both players linked, named and coloured, the seed-3 rosters and the first battle.
void init_game_state() {
    init_dmg_matrix();
    game.computer.enemy = &game.player;
    game.zoom_goal = 1.0f;
    game.field_size = {6000, 1600};
    game.player.tier = game.player.max_tier = 1;
    game.computer.tier = game.computer.max_tier = 1;
    game.player.enemy = &game.computer;
    snprintf(game.player.name, sizeof game.player.name, "%s", "Player");
    snprintf(game.computer.name, sizeof game.computer.name, "%s", "Computer");
    game.player.color = {81, 15, 29, 255};
    game.computer.color = {0, 82, 172, 255};
    roll_units(3, false);
    prepare_battle(false);
    save_new_campaign(); // a save on disk belongs to another campaign until it is loaded
}

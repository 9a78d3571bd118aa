// kelvo-fieldsave: writes the save of a later campaign battle, from which the browser measurement
// (tests/web/measure.mjs with KELVO_SAVE) fills the field with units.
//   kelvo-fieldsave BATTLE DIR [--seed S]
//       plays battles 1 to BATTLE-1 of a new game as kelvo-sim does (both sides autoplayed, the
//       shop skipped, easy mode), goes on to BATTLE's army setup, where the game saves itself, and
//       leaves that save as DIR/game.save with its side files (DIR: an empty folder). It then loads the
//       save back and plays BATTLE with the hand the measurement plays on the page, as fast as the
//       money allows: roster slot 0 bought into the army grid's next cell, column by column. One
//       line per wave (game time, units of each side on the field, buildings included, as the page
//       counts them) shows when the field fills and how long it stays full; the page tries a
//       purchase once every 8 s of battle (about the money of one unit) instead, so the field
//       fills a little later there.
// The game's own log goes to standard output; the tool's lines go to standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"
#include "players/ai.h"
#include "players/army.h"
#include "raylib.h"
#include "sim/new_game.h"

namespace {

// From the result to the next army setup, as the simulator goes: the post-battle button (and the
// cutscene or finale when they come), the shop left at once, the crossover by the computer's rule,
// the mutation screen, the setup (which saves).
void to_next_setup() {
    GameStage next = get_next_stage().stage;
    set_stage(next);
    if (next == STAGE_CUTSCENE || next == STAGE_FINALE) set_stage(STAGE_SHOP);
    set_stage(STAGE_CROSSOVER);
    crossover_ai(game.player);
    set_stage(STAGE_MUTATION);
    set_stage(STAGE_SETUP);
}

// Steps the battle to its end or `step_limit`; false when it did not end.
bool play_out(int step_limit) {
    for (int steps = 0; steps < step_limit; steps++) {
        if (!battle_step()) return true;
    }
    return false;
}

// Occupied cells of a side's army grid.
int army_cells(const Player& p) {
    int n = 0;
    for (const auto& row : p.army)
        for (const Unit& u : row) n += u.id != 0;
    return n;
}

// Units of both sides as the page counts them (battle pools, buildings included).
int field_units() { return game.player.nunits + game.computer.nunits; }

} // namespace

int main(int argc, char** argv) {
    SetTraceLogLevel(LOG_WARNING);
    long battle = argc >= 3 ? strtol(argv[1], nullptr, 10) : 0;
    long seed = 3;
    bool usage = battle < 1 || battle > 200 || !(argc == 3 || (argc == 5 && strcmp(argv[3], "--seed") == 0));
    if (!usage && argc == 5) {
        char* end = nullptr;
        seed = strtol(argv[4], &end, 10);
        usage = *end != '\0' || seed < 0;
    }
    if (usage) {
        fputs("usage: kelvo-fieldsave BATTLE DIR [--seed S]   (BATTLE 1 to 200)\n", stderr);
        return 2;
    }
    const int step_limit = 216000;  // one hour of game time, the simulator's cap
    std::string path = std::string(argv[2]) + "/game.save";
    save_game_path = path.c_str();

    headless_new_game();
    if (seed != 3) {
        roll_units((int)seed, false);
        prepare_battle(false);
    }
    game.autoplay = true;
    set_stage(STAGE_FIRST_SETUP);
    for (int b = 1; b < battle; b++) {
        set_stage(STAGE_BATTLE);
        if (!play_out(step_limit)) {
            fprintf(stderr, "kelvo-fieldsave: battle %d did not end within %d steps\n", b, step_limit);
            return 1;
        }
        to_next_setup();
    }

    // The save as the page loads it (an empty grid and 300 money, as every battle starts), its
    // roster's prices, then "Fight!" and the measurement's hand.
    headless_new_game();
    if (!load_game()) {
        fprintf(stderr, "kelvo-fieldsave: %s was not written or not taken back\n", path.c_str());
        return 1;
    }
    fprintf(stderr, "saved %s: stage %d, battles %d, army cells %d/%d\n", path.c_str(), (int)game.stage, game.battles,
            army_cells(game.player), army_cells(game.computer));
    fprintf(stderr, "the player's roster, slot: cost (the first four are tier 1):");
    for (int i = 0; i < game.player.nroster; i++) fprintf(stderr, " %d: %d", i, game.player.roster[i].cost);
    fprintf(stderr, "\n");
    game.autoplay = false;
    set_stage(STAGE_BATTLE);
    int round = game.round, steps = 0, peak = 0, next_cell = 0;
    for (; steps < step_limit && battle_step(); steps++) {
        const Unit& cheap = game.player.roster[0];
        if (next_cell < ARMY_ROWS * ARMY_COLS && game.player.money >= cheap.cost &&
            buy_army_unit(game.player, cheap, next_cell % ARMY_ROWS, next_cell / ARMY_ROWS) == PURCHASE_DONE)
            next_cell++;
        peak = field_units() > peak ? field_units() : peak;
        if (game.round != round || steps % 600 == 0) {
            round = game.round;
            fprintf(stderr, "  %7.1f s  wave %3d  units %3d (%d/%d)\n", (double)game.now / 1e9, game.round, field_units(),
                    game.player.nunits, game.computer.nunits);
        }
    }
    fprintf(stderr, "battle %d with that hand: %s after %.1f s of game time, peak %d units\n", (int)battle,
            game.stage == STAGE_BATTLE ? "undecided" : game.battle_results[game.battles - 1] == 1 ? "won" : "lost",
            (double)game.now / 1e9, peak);
    return 0;
}

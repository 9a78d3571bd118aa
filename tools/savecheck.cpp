// kelvo-savecheck: writes and re-writes save files so that two builds of the game (the desktop one
// and the browser one, whose records differ in size) can be shown to write the same file and to
// load each other's.
//   kelvo-savecheck write FILE [--keep-references]
//       plays the first battle of a three-tier game with both sides autoplayed, enters the shop
//       (the battle pool then still holds the battle's last units, effects and shots) and saves to
//       FILE; every reference is cleared first unless --keep-references is given, so that files
//       written by different builds can be compared byte for byte
//   kelvo-savecheck resave IN OUT
//       loads IN with the game's loader (exit status 1 when it is refused), clears every reference
//       and saves to OUT
// The game's own log goes to standard output; the tool's lines go to standard error.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"
#include "raylib.h"
#include "sim/new_game.h"

namespace {

// Clears the references of one unit record.
void clear_unit(Unit& u) {
    u.target = nullptr;
    u.cast_target = nullptr;
    u.casting_spell = nullptr;
    u.owner = nullptr;
    for (Effect& e : u.effects) e.bearer = nullptr;
}

// Clears every reference that the save file holds: the shop's, each side's links, and those of
// every unit record and projectile.
void clear_references() {
    for (Unit& u : game.shop_offers) clear_unit(u);
    game.shop_shown_unit = nullptr;
    game.shop_rolled_name = nullptr;
    game.shop_selected_unit = nullptr;
    for (Player* p : {&game.player, &game.computer}) {
        p->enemy = nullptr;
        p->objective = nullptr;
        p->tower = nullptr;
        p->base = nullptr;
        for (Unit& u : p->parents) clear_unit(u);
        for (Unit& u : p->roster) clear_unit(u);
        for (auto& row : p->army) {
            for (Unit& u : row) clear_unit(u);
        }
        for (Unit& u : p->units) clear_unit(u);
        for (Projectile& shot : p->projectiles) {
            shot.source = nullptr;
            shot.target = nullptr;
        }
    }
}

// Counts of what the saved battle pool holds, printed so that a run shows what the file covers.
void print_state(const char* what) {
    int effects = 0;
    for (const Player* p : {&game.player, &game.computer}) {
        for (int i = 0; i < p->nunits; i++) {
            for (const Effect& e : p->units[i].effects) effects += e.spell.type != SPELL_NONE;
        }
    }
    fprintf(stderr, "%s: stage %d, battles %d, units %d/%d, projectiles %d/%d, effect slots in use %d\n", what,
           (int)game.stage, game.battles, game.player.nunits, game.computer.nunits, game.player.nprojectiles,
           game.computer.nprojectiles, effects);
}

// Saves the game to `path`; false when the save failed.
bool save_to(const char* path) {
    save_game_path = path;
    save_game();
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

int write_file(const char* path, bool keep_references) {
    headless_three_tier_battle();
    game.autoplay = true;
    const int step_limit = 60 * 60 * 60;
    int steps = 0;
    while (steps < step_limit && battle_step()) steps++;
    if (game.stage != STAGE_POST_BATTLE) {
        fprintf(stderr, "kelvo-savecheck: the battle did not end within %d steps\n", step_limit);
        return 1;
    }
    save_game_path = path;
    set_stage(STAGE_SHOP);
    if (!keep_references) clear_references();
    if (!save_to(path)) return 1;
    fprintf(stderr, "battle of %d steps; ", steps);
    print_state("saved");
    return 0;
}

int resave_file(const char* in, const char* out) {
    headless_new_game();
    save_game_path = in;
    if (!load_game()) {
        fprintf(stderr, "kelvo-savecheck: %s was refused\n", in);
        return 1;
    }
    print_state("loaded");
    clear_references();
    return save_to(out) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    SetTraceLogLevel(LOG_WARNING);
    if (argc >= 3 && strcmp(argv[1], "write") == 0 &&
        (argc == 3 || (argc == 4 && strcmp(argv[3], "--keep-references") == 0)))
        return write_file(argv[2], argc == 4);
    if (argc == 4 && strcmp(argv[1], "resave") == 0) return resave_file(argv[2], argv[3]);
    fputs("usage: kelvo-savecheck write FILE [--keep-references] | resave IN OUT\n", stderr);
    return 2;
}

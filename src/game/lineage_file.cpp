// The family tree's side file: written as part of the save point's commit, read and reconciled with
// the save on load.
#include "game/lineage_file.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "game/game.h"
#include "game/platform.h"
#include "units/lineage.h"

// The file image (written and read whole) and the trees decoded from it before they are accepted.
static uint8_t file_image[LINEAGE_MAX_FILE_SIZE];
static LineageSide staged[LINEAGE_SIDES];

const char* lineage_path() {
    static char path[FILE_PATH_SIZE];
    if (!save_sibling_path(path, sizeof path, save_game_path, ".lineage")) path[0] = 0;
    return path;
}

bool lineage_side_file(SaveSideFile* out) {
    for (const Player* p : {&game.player, &game.computer}) lineage_sync(*p);
    size_t size = lineage_encode(file_image, sizeof file_image, game.battles);
    *out = SaveSideFile{lineage_path(), file_image, size};
    return size > 0;
}

// True when a side's newest generation holds the side's loaded roster: the same units by name, tier
// and damage and armour type.
static bool matches_roster(const LineageSide& s, const Player& p) {
    if (s.count == 0) return false;
    const LineageGeneration& g = s.generations[s.count - 1];
    if (g.nslots != p.nroster) return false;
    for (int i = 0; i < g.nslots; i++) {
        const LineageUnit& e = g.slots[i];
        const Unit& u = p.roster[i];
        // Figures are not compared: a load holds them to its bounds, and the next save refreshes them.
        if (strncmp(e.name, u.name, sizeof e.name - 1) != 0 || e.tier != u.tier || e.dmg_type != u.dmg_type ||
            e.armor_type != u.armor_type)
            return false;
    }
    return true;
}

// The trees start again from the rosters, with the reason on standard error. A file that was read
// whole is moved aside first, so the next save does not write over it.
static bool restart(const char* why, bool move_aside) {
    char aside[FILE_PATH_SIZE + 16];
    bool moved = move_aside && snprintf(aside, sizeof aside, "%s.unmatched", lineage_path()) < (int)sizeof aside &&
                 replace_file(lineage_path(), aside);
    fprintf(stderr, "Lineage file %s not used (%s): the family tree starts again from the current roster%s%s\n",
            lineage_path(), why, moved ? "; the file is kept as " : "", moved ? aside : "");
    lineage_start();
    return false;
}

bool lineage_load() {
    FILE* f = fopen(lineage_path(), "rb");
    if (!f) return restart("missing", false);
    size_t size = fread(file_image, 1, sizeof file_image, f);
    bool whole = !ferror(f) && fgetc(f) == EOF;
    fclose(f);
    if (!whole) return restart("too large", false);
    int32_t battles = -1;
    const char* fault = lineage_decode(file_image, size, staged, &battles);
    if (fault) return restart(fault, false);
    if (staged[0].count == 0 || staged[1].count == 0) return restart("empty", true);
    if (battles > game.battles) {
        char why[96];
        snprintf(why, sizeof why, "it was written at battle %d, after this save of battle %d", battles, game.battles);
        return restart(why, true);
    }
    bool matches = battles == game.battles && matches_roster(staged[0], game.player) &&
                   matches_roster(staged[1], game.computer);
    lineage_take(staged);
    if (!matches) {
        // Behind the save: every generation it holds stays; the newest takes the rosters' units.
        for (const Player* p : {&game.player, &game.computer}) lineage_sync(*p);
        fprintf(stderr, "Lineage file %s was behind the save (battle %d of %d): its newest generation now holds the "
                        "current roster\n",
                lineage_path(), battles, game.battles);
    }
    return true;
}

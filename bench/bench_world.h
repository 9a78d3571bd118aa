// Battle set-ups for the benchmarks: a headless new game, armies laid out on the field straight
// into the battle pools, and a copy of the whole game record to return to between measurements.
#pragma once

#include <cstring>

#include "../tools/sim/new_game.h"
#include "game/game.h"
#include "game/snapshot.h"
#include "game/stages.h"

namespace bench_world {

// A battle whose rosters hold all three tiers, with no wave ever due, so that only the units
// placed by the benchmark fight.
inline void three_tier_game() {
    headless_three_tier_battle();
    game.step_dt = 1.0f / 60.0f;
    game.now = 10000000000ull; // 10 s in: every "never" time stamp lies long ago
    game.round = 1;
    game.next_round_at = ~0ull;
}

// Where the k-th unit of an army goes: columns of `rows` units, the first column at x0, further
// columns `dx` apart (negative: towards the left), rows `dy` apart from y0.
struct Layout {
    float x0, dx, y0, dy;
    int rows;
};

// Replaces the side's army units by `count` copies of the roster units `slots` (taken in turn),
// spawned as a wave spawns them, at the places of `layout`.
inline void place_army(Player& p, int count, const int* slots, int nslots, Layout layout) {
    p.nunits = p.first_army_unit;
    for (int k = 0; k < count && p.nunits < MAX_UNITS; k++) {
        int i = p.nunits++;
        Unit& u = p.units[i];
        u = p.roster[slots[k % nslots]];
        u.id = i + 1;
        u.pos = {layout.x0 + layout.dx * (float)(k / layout.rows), layout.y0 + layout.dy * (float)(k % layout.rows)};
        u.hp = u.max_hp;
        u.mana = u.max_mana;
        u.last_healed_time = 0;
        u.last_dispelled_time = 0;
        u.owner = &p;
    }
}

// A copy of the whole game record; pointers stay valid because it goes back to the same place.
inline Snapshot& snapshot() {
    static Snapshot copy;
    return copy;
}
inline void save_snapshot() { take_snapshot(snapshot()); }
inline void restore_snapshot() { ::restore_snapshot(snapshot()); }

} // namespace bench_world

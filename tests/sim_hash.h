// A hash of the battle state that does not depend on where the game record lies in memory: every
// reference between records is hashed as which record it designates (side, pool, slot), so two
// runs, two builds or an optimised and a plain build of the battle code can be compared.
#pragma once

#include <cstdint>
#include <cstring>

#include "game/fnv.h"
#include "game/game.h"

namespace sim_hash {

// FNV-1a over 64 bits.
using Hasher = Fnv64;

// Which record a pointer designates, as a number that is the same in every run: the side (1, 2),
// the array of that side (pool, roster, army, previous generation, the side itself) and the slot,
// plus the byte offset inside the record for a pointer into one (a spell slot). 0 is null, and
// anything outside both sides is marked as such.
inline uint64_t ref(const void* ptr) {
    if (!ptr) return 0;
    const char* p = (const char*)ptr;
    const Player* sides[2] = {&game.player, &game.computer};
    for (uint64_t s = 0; s < 2; s++) {
        const Player& side = *sides[s];
        struct Span {
            const void* begin;
            size_t count;
            size_t size;
        } spans[] = {{side.units, MAX_UNITS, sizeof(Unit)},
                     {side.roster, MAX_ROSTER, sizeof(Unit)},
                     {side.army, ARMY_ROWS * ARMY_COLS, sizeof(Unit)},
                     {side.parents, MAX_ROSTER, sizeof(Unit)},
                     {&side, 1, sizeof(Player)}};
        for (uint64_t a = 0; a < sizeof spans / sizeof spans[0]; a++) {
            const char* begin = (const char*)spans[a].begin;
            size_t bytes = spans[a].count * spans[a].size;
            if (p >= begin && p < begin + bytes) {
                size_t off = (size_t)(p - begin);
                return (s + 1) << 60 | (a + 1) << 56 | (uint64_t)(off / spans[a].size) << 24 | off % spans[a].size;
            }
        }
    }
    return ~0ull;
}

// A unit record: its bytes with the references taken out, then the references by what they designate.
inline void unit(Hasher& h, const Unit& u) {
    Unit copy;
    memcpy((void*)&copy, (const void*)&u, sizeof copy);
    copy.cast_target = nullptr;
    copy.casting_spell = nullptr;
    copy.target = nullptr;
    copy.owner = nullptr;
    for (Effect& e : copy.effects) e.bearer = nullptr;
    h.value(copy);
    h.value(ref(u.cast_target));
    h.value(ref(u.casting_spell));
    h.value(ref(u.target));
    h.value(ref(u.owner));
    for (const Effect& e : u.effects) h.value(ref(e.bearer));
}

// A projectile: its bytes without the two references, then what they designate.
inline void projectile(Hasher& h, const Projectile& p) {
    Projectile copy = p;
    copy.source = nullptr;
    copy.target = nullptr;
    h.value(copy);
    h.value(ref(p.source));
    h.value(ref(p.target));
}

// One side in battle: economy, counters, the objective, the live pool and the projectiles.
inline void side(Hasher& h, const Player& p) {
    const int32_t figures[] = {p.money,    p.income, p.total_income, p.income_upgrades, p.max_income_upgrades,
                               p.tier,     p.max_tier, p.units_in_enemy_half, p.kills, p.losses,
                               p.army_size, p.nunits, p.nprojectiles};
    h.value(figures);
    h.value(ref(p.objective));
    for (int i = 0; i < p.nunits; i++) unit(h, p.units[i]);
    for (int i = 0; i < p.nprojectiles; i++) projectile(h, p.projectiles[i]);
}

// The battle: clocks, wave counter, both sides, the explosion records and the leader.
inline uint64_t battle_state() {
    Hasher h;
    h.value(game.now);
    h.value(game.ticks);
    h.value(game.round);
    h.value(game.next_round_at);
    side(h, game.player);
    side(h, game.computer);
    h.value(game.nexplosions);
    for (int i = 0; i < game.nexplosions; i++) { // field by field: the record has padding
        const Explosion& e = game.explosions[i];
        h.value(e.pos);
        h.value(e.start_time);
        h.value(e.color);
    }
    h.value(ref(game.leader));
    return h.h;
}

} // namespace sim_hash

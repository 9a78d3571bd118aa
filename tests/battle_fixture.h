// Small hand-built battles for the battle tests: both sides with a base and a tower, army units
// placed where a test wants them, and a few unit and spell templates.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/behaviour.h"
#include "game/game.h"
#include "units/generate.h"
#include "units/random.h"
#include "units/unit.h"

namespace battle_fixture {

// Game clock at which the fixtures start: well past 0, so "never" (0) time stamps are long ago.
constexpr uint64_t T0 = 10000000000ull;

// A building as both sides have them in slots 0 and 1.
inline void put_building(Player& p, int slot, const char* name, Vector2 pos, float radius, float hp) {
    Unit& u = p.units[slot];
    memset((void*)&u, 0, sizeof(u));
    snprintf(u.name, sizeof(u.name), "%s", name);
    u.pos = pos;
    u.radius = radius;
    u.sight_range = 1200.0f;
    u.attack_range = 700.0f;
    u.attack_interval_ms = slot == 0 ? 300.0f : 400.0f;
    u.hp = u.max_hp = hp;
    u.dmg_min = slot == 0 ? 30.0f : 15.0f;
    u.dmg_max = slot == 0 ? 50.0f : 25.0f;
    u.dmg_type = DMG_SPELL;
    u.armor_type = ARMOR_BUILDING;
    u.owner = &p;
}

// Fresh game: the human on the left, the computer on the right, no army units, clock at T0.
inline void reset_battle() {
    forget_unit_positions();
    reset_game();
    init_dmg_matrix();
    game.field_size = Vector2{6000.0f, 1600.0f};
    game.now = T0;
    Player& h = game.player;
    Player& c = game.computer;
    snprintf(h.name, sizeof(h.name), "Player");
    snprintf(c.name, sizeof(c.name), "Computer");
    h.enemy = &c;
    c.enemy = &h;
    put_building(h, 0, "Base", Vector2{768.0f, 800.0f}, 140.0f, 5000.0f);
    put_building(h, 1, "Tower", Vector2{1800.0f, 800.0f}, 76.0f, 1500.0f);
    put_building(c, 0, "Base", Vector2{5232.0f, 800.0f}, 140.0f, 5000.0f);
    put_building(c, 1, "Tower", Vector2{4200.0f, 800.0f}, 76.0f, 1500.0f);
    for (Player* p : {&h, &c}) {
        p->base = &p->units[0];
        p->tower = &p->units[1];
        p->nunits = 2;
        p->first_army_unit = 2;
        p->objective = &p->enemy->units[1];
    }
}

enum Kind { MELEE, RANGED, CASTER };

// Appends an army unit of the given kind at `pos`: light armour 0, 100 hp, 10-20 normal damage,
// sight 900, speed 100, attack every 1000 ms with a 300 ms wind-up.
inline Unit& add_unit(Player& p, Kind kind, Vector2 pos, const char* name = nullptr) {
    Unit& u = p.units[p.nunits++];
    memset((void*)&u, 0, sizeof(u));
    u.id = p.nunits;
    snprintf(u.name, sizeof(u.name), "%s", name ? name : kind == MELEE ? "Swift Blade" : kind == RANGED ? "Agile Bow"
                                                                                                           : "Bright Seer");
    u.pos = pos;
    u.radius = kind == MELEE ? 40.0f : 30.0f;
    u.sight_range = 900.0f;
    u.attack_range = kind == MELEE ? 0.0f : 500.0f;
    u.move_speed = 100.0f;
    u.attack_interval_ms = 1000.0f;
    u.attack_delay_ms = 300.0f;
    u.hp = u.max_hp = 100.0f;
    if (kind == CASTER) u.mana = u.max_mana = 200.0f;
    u.dmg_min = 10.0f;
    u.dmg_max = 20.0f;
    u.dmg_type = DMG_NORMAL;
    u.armor_type = ARMOR_LIGHT;
    u.owner = &p;
    return u;
}

// The spell of the given type with the game's fixed figures.
inline Spell spell_of(SpellType type) { return generate_spell(type); }

// How many numbers were drawn from the shared sequence since it was seeded with `seed`: the
// caller reads the next three values right after the action under test.
inline int draws_since(uint32_t seed, const int next[3]) {
    for (int k = 0; k < 64; k++) {
        game_srand(seed);
        for (int i = 0; i < k; i++) game_rand();
        if (game_rand() == next[0] && game_rand() == next[1] && game_rand() == next[2]) return k;
    }
    return -1;
}

// Seeds the sequence, runs `action` and reports how many numbers it drew.
template <class F>
int count_draws(F action, uint32_t seed = 1234) {
    game_srand(seed);
    action();
    int next[3] = {game_rand(), game_rand(), game_rand()};
    return draws_since(seed, next);
}

} // namespace battle_fixture

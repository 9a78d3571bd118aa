// One side of the game: economy, progress, buildings, roster, previous generation, army grid,
// battle pool and projectile pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "battle/projectile.h"
#include "raylib.h"
#include "units/unit.h"

enum {
    MAX_ROSTER = 12,
    ARMY_ROWS = 12,
    ARMY_COLS = 6,
    MAX_UNITS = 512,
    PLAYER_NAME_SIZE = 128,
};

// One side (1,014,776 bytes); stored byte for byte in the save file.
struct Player {
    char name[PLAYER_NAME_SIZE];  // "Player" or "Computer"
    Color color;                  // team colour
    int32_t money;
    int32_t income;               // paid per simulated second
    int32_t total_income;         // paid by income in this battle
    int32_t income_upgrades;      // bought in this battle
    int32_t max_income_upgrades;  // allowed per battle, used as min(value, 4)
    int32_t tier;                 // highest placeable roster tier in this battle
    int32_t max_tier;             // highest tier unlocked by progress
    uint8_t reserved0[4];
    int32_t units_in_enemy_half;  // recounted every step
    int32_t kills;
    int32_t losses;
    Player* enemy;
    Unit* objective;              // enemy building marched on when there is no target
    Unit* tower;                  // always &units[1]
    Unit* base;                   // always &units[0]
    Unit parents[MAX_ROSTER];     // the previous generation, copied by the last crossover
    int32_t nbanned;
    int32_t nsaved;
    Unit roster[MAX_ROSTER];      // slot s holds tier s / 4 + 1
    int32_t nroster;
    uint8_t pad0[4];
    Unit army[ARMY_ROWS][ARMY_COLS];  // army[row][column]; a cell with id 0 is empty
    int32_t army_size;
    uint8_t pad1[4];
    Unit units[MAX_UNITS];        // battle pool: base, tower, then spawned army units
    int32_t nunits;
    int32_t first_army_unit;      // 2
    Projectile projectiles[MAX_PROJECTILES];
    int32_t nprojectiles;
    uint8_t pad2[4];
};

#if KELVO_FILE_LAYOUT
static_assert(sizeof(Player) == 1014776, "Player size");
static_assert(offsetof(Player, name) == 0 && offsetof(Player, color) == 128 && offsetof(Player, money) == 132 &&
                  offsetof(Player, income) == 136 && offsetof(Player, total_income) == 140 &&
                  offsetof(Player, income_upgrades) == 144 && offsetof(Player, max_income_upgrades) == 148 &&
                  offsetof(Player, tier) == 152 && offsetof(Player, max_tier) == 156 &&
                  offsetof(Player, units_in_enemy_half) == 164 && offsetof(Player, kills) == 168 &&
                  offsetof(Player, losses) == 172 && offsetof(Player, enemy) == 176 &&
                  offsetof(Player, objective) == 184 && offsetof(Player, tower) == 192 &&
                  offsetof(Player, base) == 200 && offsetof(Player, parents) == 208,
              "Player layout: economy and references");
static_assert(offsetof(Player, nbanned) == 17968 && offsetof(Player, nsaved) == 17972 &&
                  offsetof(Player, roster) == 17976 && offsetof(Player, nroster) == 35736 &&
                  offsetof(Player, army) == 35744 && offsetof(Player, army_size) == 142304 &&
                  offsetof(Player, units) == 142312 && offsetof(Player, nunits) == 900072 &&
                  offsetof(Player, first_army_unit) == 900076 && offsetof(Player, projectiles) == 900080 &&
                  offsetof(Player, nprojectiles) == 1014768,
              "Player layout: pools");
#else
static_assert(sizeof(Player) == 993512 && offsetof(Player, enemy) == 176 && offsetof(Player, parents) == 192,
              "Player layout with 4-byte pointers");
#endif

// Result of find_spot: a free army cell, {false, 0, 0} when none.
struct Spot {
    bool found;
    int32_t row;
    int32_t column;
};

// Progress hints shown on the between-battle progress strip, by battle number (null = none).
extern const char* const battle_hints[12];

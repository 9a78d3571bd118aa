// What the rules see of the game record: references to the fields that units/, players/ and
// battle/ read or write, bound once to the record (in game/game.cpp). The rules know nothing else
// of the game, its screens or its files; the record itself keeps every field in its place.
#pragma once

#include <cstdint>

#include "battle/notes.h"
#include "battle/projectile.h"
#include "battle/sounds.h"
#include "players/player.h"
#include "raylib.h"
#include "units/unit.h"

// Room for the shop's description of its last random upgrade ("+25hp"), in the shop block.
enum { SHOP_DETAIL_SIZE = 256 };

struct World {
    uint64_t& now;                 // game clock, ns; advanced only by battle steps
    const uint64_t& ticks;         // simulation steps since start-up; income is paid on every 60th
    const Vector2& field_size;     // battlefield size, world units
    const int32_t& round;          // waves spawned in this battle
    const int32_t& battles;        // battles fought; index of the next battle
    Player& player;                // the human side
    Player& computer;              // the computer side
    Player* const& leader;         // side with more units in the enemy half; null on a tie
    Explosion (&explosions)[MAX_EXPLOSIONS];
    int32_t& nexplosions;
    Note (&notes)[MAX_NOTES];
    int32_t& nnotes;
    SoundQueue& sounds;            // sounds made this frame, played after its steps
    const bool& verbose;           // per-hit and per-cast log on standard output
    const bool& use_mana;          // casting spends mana
    const bool& normal_mode;       // false Easy Mode, true Normal Mode (the computer's buying)
    // The screens' pointers into the unit pools; the pool's swap-removal keeps them on their unit.
    Unit*& hovered_unit;
    Unit*& inspected_unit;
    // The shop's last random upgrade: which characteristic, and by how much.
    const char*& shop_rolled_name;
    char (&shop_rolled_detail)[SHOP_DETAIL_SIZE];
};

extern World world;

// Shots in flight and the visual record of explosions; each player holds a pool of its projectiles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raylib.h"

struct Unit;

// A pair of bounds, copied by value (a unit's damage range, for instance).
struct Range {
    float min;
    float max;
};

// One shot in flight (56 bytes); points at units it does not own.
struct Projectile {
    Vector2 pos;          // world units; starts at the shooter's position
    float speed;          // world units per second: 700 from a caster, else 900
    Range dmg;            // damage of a plain hit; dmg.min is the blast damage of a splash shot
    uint8_t pad0[4];
    Unit* source;         // the shooter
    Unit* target;         // the unit it homes on
    float radius;         // collision radius and drawn size: 8, or 16 for a Fireball
    float splash_radius;  // 0 = single target; else radius of the explosion on impact
    Color color;          // tint
    uint8_t pad1[4];
};

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(Projectile) == 56, "Projectile size");
static_assert(offsetof(Projectile, pos) == 0 && offsetof(Projectile, speed) == 8 && offsetof(Projectile, dmg) == 12 &&
                  offsetof(Projectile, source) == 24 && offsetof(Projectile, target) == 32 &&
                  offsetof(Projectile, radius) == 40 && offsetof(Projectile, splash_radius) == 44 &&
                  offsetof(Projectile, color) == 48,
              "Projectile layout");
#else
static_assert(sizeof(Projectile) == 48 && offsetof(Projectile, source) == 24 && offsetof(Projectile, radius) == 32,
              "Projectile layout with 4-byte pointers");
#endif

// A blast that has already done its damage; drawn for 0.4 s, then retired by the battle step.
struct Explosion {
    Vector2 pos;          // centre, world units
    uint64_t start_time;  // game clock ns
    Color color;
};

enum {
    MAX_PROJECTILES = 2048,
    MAX_EXPLOSIONS = 1024,
};

// Game-clock age past which an explosion is retired (0.4 s).
constexpr uint64_t EXPLOSION_NS = 400000000ull;

// The unit record with its spell slots and effect slots, the enumerations that index the static
// tables, the name and spell catalogues, the damage matrix and the two unit-kind tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raylib.h"

struct Player;
struct Unit;

enum SpellType : int32_t {
    SPELL_NONE = 0,
    SPELL_HEAL = 1,
    SPELL_SLOW = 2,
    SPELL_LIGHTING_CURSE = 3,
    SPELL_DISPELL = 4,
    SPELL_POISON = 5,
    SPELL_FIREBALL = 6,
    SPELL_MAGIC_SHIELD = 7,
    SPELL_SILENCE = 8,
    SPELL_DIRT_NOVA = 9,
    SPELL_ARCANE_SHIELD = 10,
    SPELL_COUNT = 11,
};

enum DmgType : int32_t {
    DMG_NORMAL = 0,
    DMG_PIERCE = 1,
    DMG_MAGIC = 2,
    DMG_SIEGE = 3,
    DMG_SPELL = 4,
    DMG_COUNT = 5,
};

// Armour types and spell target kinds are stored as plain int32 in the records.
enum ArmorType : int32_t {
    ARMOR_BUILDING = 0,
    ARMOR_LIGHT = 1,
    ARMOR_MEDIUM = 2,
    ARMOR_HEAVY = 3,
    ARMOR_COUNT = 4,
};

enum TargetKind : int32_t {
    TARGET_ALLY = 1,  // cast on a unit of the caster's side
    TARGET_ENEMY = 2, // cast on an enemy; its effects count as negative
};

// One spell slot of a unit, and the template an effect is copied from (56 bytes).
struct Spell {
    int32_t type;            // SpellType
    int32_t target_kind;     // TARGET_ALLY, TARGET_ENEMY, 0 for SPELL_NONE
    float power;             // heal amount, slow percent, damage per second, damage or shield capacity
    float power2;            // Slow only: its movement figure
    float duration_ms;       // how long the effect lasts; 0 for instant spells
    float area_radius;       // Lighting Curse only: aura reach beyond the bearer's body
    float mana_cost;         // mana needed to start the cast (spent only with use_mana)
    float cast_time_ms;      // wind-up from the cast start until the spell takes effect
    float cooldown_ms;       // minimum time from one cast start to the next
    uint8_t pad0[4];
    uint64_t cast_start_time; // ns of game clock; 0 = never cast
    uint64_t cast_end_time;   // ns of game clock; 0 = never
};

// An active spell effect on a unit (88 bytes). A slot whose interval has run out is free.
struct Effect {
    Spell spell;          // copy of the spell that caused it
    Unit* bearer;         // the unit carrying the effect
    uint64_t start_time;  // ns of game clock
    uint64_t last_tick;   // last damage-over-time tick, ns
    float absorbed;       // Magic Shield: damage already absorbed
    uint8_t pad0[4];
};

enum {
    MAX_EFFECTS = 11,
    MAX_SPELLS = 3,
    UNIT_NAME_SIZE = 128,
};

// A fighter, a base or a tower (1480 bytes). Copied whole by value; owns no memory.
struct Unit {
    int32_t id;                 // roster: slot + 1; battle pool: 1-based slot at spawn; grid: 0 = empty
    char name[UNIT_NAME_SIZE];  // "Prefix Suffix", or "Base" / "Tower"
    int32_t tier;
    int32_t cost;               // price in money
    Vector2 pos;                // centre, world units
    Vector2 push;               // velocity of the current step, world units per second
    float radius;
    float sight_range;
    float attack_range;         // reach beyond the two bodies; 0 for melee
    float move_speed;           // world units per second
    float attack_interval_ms;
    float attack_delay_ms;      // wind-up until the blow lands or the projectile leaves
    float hp;
    float max_hp;
    float mana;
    float max_mana;             // > 0 exactly for casters
    float dmg_min;
    float dmg_max;
    float hp_regen;             // per second
    float mana_regen;           // per second
    int32_t dmg_type;           // DmgType
    int32_t armor_type;         // ArmorType
    int32_t armor;
    uint8_t reserved0[24];
    Effect effects[MAX_EFFECTS];
    Spell spells[MAX_SPELLS];
    Unit* cast_target;          // unit the cast in progress aims at
    Spell* casting_spell;       // own spell slot being cast
    Unit* target;               // attack and movement target
    uint64_t last_attack_time;  // start of the current attack cycle, ns
    uint64_t last_hit_time;     // when this cycle's blow landed / projectile left, ns
    uint64_t cast_end_time;     // when the unit last finished a cast, ns
    uint8_t reserved1[4];
    int32_t spawn_count;        // army-grid copy: waves that spawned it
    int32_t roster_slot;        // 0..11
    int32_t parent_a;           // previous-generation slot of the first parent
    int32_t parent_b;           // slot of the second parent
    bool saved;                 // kept unchanged by the next crossover
    bool banned;                // never chosen as a parent
    uint8_t pad0[2];
    uint64_t last_healed_time;    // 0 = never
    uint64_t last_dispelled_time; // 0 = never
    Player* owner;
};

// Spell and Effect hold no pointer-sized padding, so they lie alike in every build.
static_assert(sizeof(Spell) == 56, "Spell size");
static_assert(offsetof(Spell, type) == 0 && offsetof(Spell, target_kind) == 4 && offsetof(Spell, power) == 8 &&
                  offsetof(Spell, power2) == 12 && offsetof(Spell, duration_ms) == 16 &&
                  offsetof(Spell, area_radius) == 20 && offsetof(Spell, mana_cost) == 24 &&
                  offsetof(Spell, cast_time_ms) == 28 && offsetof(Spell, cooldown_ms) == 32 &&
                  offsetof(Spell, cast_start_time) == 40 && offsetof(Spell, cast_end_time) == 48,
              "Spell layout");
static_assert(sizeof(Effect) == 88, "Effect size");
static_assert(offsetof(Effect, spell) == 0 && offsetof(Effect, bearer) == 56 && offsetof(Effect, start_time) == 64 &&
                  offsetof(Effect, last_tick) == 72 && offsetof(Effect, absorbed) == 80,
              "Effect layout");
// The unit's layout with 8-byte pointers is the save file's. A build with 4-byte pointers (the web
// build) has a smaller record, converted to and from the file's layout by game/save_layout.cpp.
#if UINTPTR_MAX == UINT64_MAX
#define KELVO_FILE_LAYOUT 1
#else
#define KELVO_FILE_LAYOUT 0
#endif
#if KELVO_FILE_LAYOUT
static_assert(sizeof(Unit) == 1480, "Unit size");
static_assert(offsetof(Unit, id) == 0 && offsetof(Unit, name) == 4 && offsetof(Unit, tier) == 132 &&
                  offsetof(Unit, cost) == 136 && offsetof(Unit, pos) == 140 && offsetof(Unit, push) == 148 &&
                  offsetof(Unit, radius) == 156 && offsetof(Unit, sight_range) == 160 &&
                  offsetof(Unit, attack_range) == 164 && offsetof(Unit, move_speed) == 168 &&
                  offsetof(Unit, attack_interval_ms) == 172 && offsetof(Unit, attack_delay_ms) == 176 &&
                  offsetof(Unit, hp) == 180 && offsetof(Unit, max_hp) == 184 && offsetof(Unit, mana) == 188 &&
                  offsetof(Unit, max_mana) == 192 && offsetof(Unit, dmg_min) == 196 &&
                  offsetof(Unit, dmg_max) == 200 && offsetof(Unit, hp_regen) == 204 &&
                  offsetof(Unit, mana_regen) == 208 && offsetof(Unit, dmg_type) == 212 &&
                  offsetof(Unit, armor_type) == 216 && offsetof(Unit, armor) == 220,
              "Unit layout: stats");
static_assert(offsetof(Unit, effects) == 248 && offsetof(Unit, spells) == 1216 &&
                  offsetof(Unit, cast_target) == 1384 && offsetof(Unit, casting_spell) == 1392 &&
                  offsetof(Unit, target) == 1400 && offsetof(Unit, last_attack_time) == 1408 &&
                  offsetof(Unit, last_hit_time) == 1416 && offsetof(Unit, cast_end_time) == 1424 &&
                  offsetof(Unit, spawn_count) == 1436 && offsetof(Unit, roster_slot) == 1440 &&
                  offsetof(Unit, parent_a) == 1444 && offsetof(Unit, parent_b) == 1448 &&
                  offsetof(Unit, saved) == 1452 && offsetof(Unit, banned) == 1453 &&
                  offsetof(Unit, last_healed_time) == 1456 && offsetof(Unit, last_dispelled_time) == 1464 &&
                  offsetof(Unit, owner) == 1472,
              "Unit layout: slots and references");
#else
static_assert(sizeof(void*) == 4 && sizeof(Unit) == 1472 && offsetof(Unit, cast_target) == 1384 &&
                  offsetof(Unit, last_attack_time) == 1400 && offsetof(Unit, owner) == 1464,
              "Unit layout with 4-byte pointers");
#endif

// Display name and the lowest unit tier at which generation may give the spell.
struct SpellInfo {
    const char* name;
    int32_t min_tier;
};

extern const char* const dmg_type_names[DMG_COUNT];
extern const char* const armor_type_names[ARMOR_COUNT];
extern const SpellInfo spell_info[SPELL_COUNT];
extern const char* const armor_names[3][10]; // row = armour type - 1
extern const char* const caster_names[10];
extern const char* const ranged_names[10];
extern const char* const melee_names[10];

// Damage multipliers: rows by the attacker's DmgType, columns by the target's ArmorType.
extern float dmg_matrix[DMG_COUNT][ARMOR_COUNT];

// Fills dmg_matrix; called once at start-up.
void init_dmg_matrix();

// Fraction of damage that armour stops: 2 / (1 + e^(-0.1 armor)) - 1, in single precision.
float armor_reduction(int32_t armor);

// A caster has mana.
bool is_caster(const Unit& unit);

// A unit attacks at range when its reach exceeds 1.5 times its body radius.
bool attacks_at_range(const Unit& unit);

// True while an interval that started at `start` with a length of `duration_ms` runs at `now`.
bool interval_running(uint64_t now, uint64_t start, float duration_ms);

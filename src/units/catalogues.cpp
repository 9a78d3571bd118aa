// The static name and spell catalogues, the damage matrix, the armour formula and the unit-kind tests.
#include <cmath>

#include "units/unit.h"

const char* const dmg_type_names[DMG_COUNT] = {"Normal", "Pierce", "Magic", "Siege", "Spell"};

const char* const armor_type_names[ARMOR_COUNT] = {"Building", "Light", "Medium", "Heavy"};

const SpellInfo spell_info[SPELL_COUNT] = {
    {"None", 0},          {"Heal", 2},   {"Slow", 1},         {"Lighting Curse", 1},
    {"Dispell", 1},       {"Poison", 1}, {"Fireball", 1},     {"Magic Shield", 1},
    {"Silence", 2},       {"Dirt Nova", 3}, {"Arcane Shield", 2},
};

const char* const armor_names[3][10] = {
    {"Swift", "Graceful", "Feathered", "Elusive", "Agile", "Lithe", "Shimmering", "Silent", "Vapor", "Bright"},
    {"Balanced", "Resilient", "Sturdy", "Stealthy", "Stalwart", "Versatile", "Hardened", "Thriving", "Shielded",
     "Reliable"},
    {"Ironclad", "Bulky", "Stalwart", "Fortress", "Valor", "Stone", "Robust", "Unyielding", "Thick", "Shielded"},
};

const char* const caster_names[10] = {"Seer", "Shade", "Rune", "Hex", "Zara", "Charm", "Fate", "Glyph", "Wisp", "Nova"};
const char* const ranged_names[10] = {"Arrow", "Vine",    "Shot",    "Spark",  "Bow",
                                      "Flash", "Whisper", "Quarrel", "Pebble", "Blitz"};
const char* const melee_names[10] = {"Blade", "Fist", "Claw", "Ax", "Strike", "Rage", "Slash", "Vow", "Storm", "Grip"};

float dmg_matrix[DMG_COUNT][ARMOR_COUNT];

// Writes the 20 multipliers row by row (attacker type) over the target's armour columns.
void init_dmg_matrix() {
    static const float rows[DMG_COUNT][ARMOR_COUNT] = {
        {0.4f, 1.0f, 2.0f, 1.0f}, // Normal
        {0.6f, 2.0f, 1.0f, 1.0f}, // Pierce
        {0.4f, 1.0f, 1.0f, 2.0f}, // Magic
        {1.5f, 1.0f, 0.5f, 1.0f}, // Siege
        {0.4f, 1.0f, 1.0f, 1.0f}, // Spell
    };
    for (int d = 0; d < DMG_COUNT; d++)
        for (int a = 0; a < ARMOR_COUNT; a++) dmg_matrix[d][a] = rows[d][a];
}

// Equals tanh(armor / 20): rises towards 1, negative for negative armour.
float armor_reduction(int32_t armor) {
    return 2.0f / (1.0f + expf(-0.1f * (float)armor)) - 1.0f;
}

bool is_caster(const Unit& unit) { return unit.max_mana > 0; }

// The comparison is made in double precision.
bool attacks_at_range(const Unit& unit) { return (double)unit.attack_range > 1.5 * (double)unit.radius; }

// The product is taken in single precision and truncated to an unsigned 64-bit count.
bool interval_running(uint64_t now, uint64_t start, float duration_ms) {
    return now - start < (uint64_t)(duration_ms * 1000000.0f);
}

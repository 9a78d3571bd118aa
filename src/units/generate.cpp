// Random units: the three kinds and their stat rolls, spells and the spell table, names, and the
// one cost formula shared by generation, breeding and the roster.
#include "units/generate.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "units/random.h"

// One draw scaled to 0..1: u = r / 32767 in single precision.
float draw_u() { return (float)game_rand() / 32767.0f; }

// base + spread * u, taken in double precision from the single-precision u and rounded once to float.
float draw_stat(double base, double spread) { return (float)(base + spread * (double)draw_u()); }

// floor(n u); for every r and n up to 11 the float product floors to the exact integer part of n r / 32767.
int draw_int(int n) { return (int)((float)n * draw_u()); }

// Integer part of v, saturated: an out-of-range conversion is undefined, and an all-zero unit costs +inf.
int truncate_to_int(float v) {
    if (v != v) return 0;
    if (v >= 2147483648.0f) return INT_MAX;
    if (v < -2147483648.0f) return INT_MIN;
    return (int)v;
}

// The stat rolls of a non-caster kind: each range is base + spread * u.
struct FighterRolls {
    double hp_base, hp_spread;
    float hp_factor; // melee hit points are doubled
    int32_t dmg_type, armor_type;
    int radius_add;
    double dmin_base, dmin_spread, dmax_base, dmax_spread;
    float attack_range;
    double interval_base, interval_spread, delay_base, delay_spread;
};

static const FighterRolls melee_rolls = {
    100, 100, 2, DMG_NORMAL, ARMOR_HEAVY, 56, 12, 6, 18, 6, 0, 1000, 200, 500, 100,
};
static const FighterRolls ranged_rolls = {
    125, 75, 1, DMG_PIERCE, ARMOR_MEDIUM, 36, 15, 5, 25, 5, 600, 1500, 200, 800, 200,
};

// Draws the stats of a melee or ranged unit: hit points, armour, damage range, interval, wind-up.
static void roll_fighter(Unit& unit, const FighterRolls& k, float tier) {
    unit.max_hp = k.hp_factor * draw_stat(k.hp_base, k.hp_spread) * tier;
    unit.dmg_type = k.dmg_type;
    unit.armor_type = k.armor_type;
    unit.armor = draw_int(4);
    unit.radius = (float)(4 * unit.tier + k.radius_add);
    unit.dmg_min = draw_stat(k.dmin_base, k.dmin_spread) * tier;
    unit.attack_range = k.attack_range;
    unit.dmg_max = draw_stat(k.dmax_base, k.dmax_spread) * tier;
    unit.attack_interval_ms = draw_stat(k.interval_base, k.interval_spread);
    unit.attack_delay_ms = draw_stat(k.delay_base, k.delay_spread);
}

// Draws the stats of a caster: light armour, magic damage, mana, reach 500 or 600, then its spells.
static void roll_caster(Unit& unit, float tier) {
    unit.max_hp = draw_stat(90, 60) * tier;
    unit.max_mana = draw_stat(250, 150);
    unit.dmg_type = DMG_MAGIC;
    unit.armor_type = ARMOR_LIGHT;
    unit.armor = draw_int(2);
    unit.radius = (float)(4 * unit.tier + 36);
    unit.dmg_min = draw_stat(10, 5) * tier;
    unit.dmg_max = draw_stat(15, 5) * tier;
    unit.attack_range = draw_u() > 0.5f ? 600.0f : 500.0f;
    unit.attack_interval_ms = draw_stat(800, 200);
    unit.attack_delay_ms = draw_stat(400, 100);
    generate_spells(unit);
}

// Builds a fresh unit of the given kind from a zeroed record; the draws follow a fixed order.
Unit generate_unit(int tier, bool caster, bool ranged) {
    Unit unit;
    memset(&unit, 0, sizeof unit);
    unit.tier = tier;
    if (caster)
        roll_caster(unit, (float)tier);
    else
        roll_fighter(unit, ranged ? ranged_rolls : melee_rolls, (float)tier);
    unit.sight_range = 900.0f;
    unit.move_speed = 400.0f;
    unit.hp_regen = (float)((double)unit.max_hp * 0.005);
    unit.mana_regen = (float)((double)unit.max_mana * 0.005);
    unit.cost = unit_cost(unit);
    pick_unit_name(unit);
    return unit;
}

// A caster one time in four, otherwise ranged or melee with even odds.
Unit generate_unit(int tier) {
    if (draw_u() > 0.75f) return generate_unit(tier, true, true);
    bool ranged = draw_u() > 0.5f;
    return generate_unit(tier, false, ranged);
}

// A melee unit of the tier.
Unit generate_melee(int tier) { return generate_unit(tier, false, false); }

// A ranged unit of the tier.
Unit generate_ranged(int tier) { return generate_unit(tier, false, true); }

// A caster of the tier.
Unit generate_caster(int tier) { return generate_unit(tier, true, true); }

// True when any of the unit's three slots holds the spell type.
static bool holds_spell(const Unit& unit, int type) {
    for (const Spell& spell : unit.spells)
        if (spell.type == type) return true;
    return false;
}

// Refills slots 0 .. min(tier, 3) - 1, each with a spell allowed at the tier that no slot holds at that
// moment, so a refilled slot never gets its old spell back; 50 failed tries leave the slot empty.
void generate_spells(Unit& unit) {
    int slots = unit.tier < MAX_SPELLS ? unit.tier : MAX_SPELLS;
    for (int i = 0; i < slots; i++) {
        int chosen = SPELL_NONE;
        for (int attempt = 0; attempt < 50; attempt++) {
            int type = draw_int(SPELL_COUNT);
            if (type < SPELL_COUNT && spell_info[type].min_tier <= unit.tier && !holds_spell(unit, type)) {
                chosen = type;
                break;
            }
        }
        unit.spells[i] = generate_spell((SpellType)chosen);
    }
}

// The fixed parameters of every spell type (times in ms).
struct SpellParams {
    int32_t target_kind;
    float power, power2, duration_ms, area_radius, mana_cost, cast_time_ms, cooldown_ms;
};

static const SpellParams spell_params[SPELL_COUNT] = {
    {0, 0, 0, 0, 0, 0, 0, 0},                              // None
    {TARGET_ALLY, 15, 0, 0, 0, 100, 1000, 2000},           // Heal
    {TARGET_ENEMY, 25, 55, 5000, 0, 100, 500, 5500},       // Slow
    {TARGET_ENEMY, 40, 0, 5000, 24, 100, 500, 7500},       // Lighting Curse
    {TARGET_ALLY, 0, 0, 0, 0, 50, 500, 5500},              // Dispell
    {TARGET_ENEMY, 75, 0, 5000, 0, 75, 500, 7500},         // Poison
    {TARGET_ENEMY, 100, 0, 0, 0, 175, 1000, 7000},         // Fireball
    {TARGET_ALLY, 200, 0, 10000, 0, 75, 500, 8500},        // Magic Shield
    {TARGET_ENEMY, 0, 0, 6000, 0, 75, 500, 5500},          // Silence
    {TARGET_ENEMY, 200, 0, 0, 0, 225, 1000, 9000},         // Dirt Nova
    {TARGET_ALLY, 0, 0, 10000, 0, 125, 500, 8500},         // Arcane Shield
};

// A zeroed spell of the type with its fixed parameters; an unknown type keeps only its type.
Spell generate_spell(SpellType type) {
    Spell spell;
    memset(&spell, 0, sizeof spell);
    spell.type = type;
    if (type < 0 || type >= SPELL_COUNT) return spell;
    const SpellParams& p = spell_params[type];
    spell.target_kind = p.target_kind;
    spell.power = p.power;
    spell.power2 = p.power2;
    spell.duration_ms = p.duration_ms;
    spell.area_radius = p.area_radius;
    spell.mana_cost = p.mana_cost;
    spell.cast_time_ms = p.cast_time_ms;
    spell.cooldown_ms = p.cooldown_ms;
    return spell;
}

// A name entry 0 to 9 from a fresh draw.
static int draw_name_index() {
    int index = draw_int(10);
    return index < 9 ? index : 9;
}

// Suffix by kind (caster, ranged or melee table), then prefix by armour row, as "Prefix Suffix".
void pick_unit_name(Unit& unit) {
    const char* const* suffixes = melee_names;
    if (attacks_at_range(unit)) suffixes = is_caster(unit) ? caster_names : ranged_names;
    const char* suffix = suffixes[draw_name_index()];
    // Only Light, Medium and Heavy have a prefix row; a building's type is kept inside the table.
    int row = unit.armor_type - 1;
    if (row < 0) row = 0;
    if (row > 2) row = 2;
    const char* prefix = armor_names[row][draw_name_index()];
    snprintf(unit.name, sizeof unit.name, "%s %s", prefix, suffix);
}

// cost = trunc(0.8 * (base + spells)); each step in the precision that keeps prices identical everywhere.
int unit_cost(const Unit& unit) {
    float hp_part = unit.max_hp * 0.275f + 25.0f;
    float dmg_sum = unit.dmg_min + unit.dmg_max;
    float attack_rate = 3000.0f / unit.attack_interval_ms;
    float base = (float)((double)hp_part + (double)dmg_sum * 0.5 + 20.0 * (double)unit.armor + (double)attack_rate);
    if (unit.dmg_type == DMG_PIERCE) base += 50.0f;
    float spells = 0.0f;
    for (const Spell& spell : unit.spells)
        if (spell.type != SPELL_NONE) spells = (float)((double)spells + (double)spell.mana_cost * 1.5);
    return truncate_to_int((base + spells) * 0.8f);
}

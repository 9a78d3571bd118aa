// Breeding: a side's roster bred from its previous generation (parent choice, crossover, mutation),
// the single-stat operators and the shop's random upgrade.
#include "units/genetics.h"

#include <cstdio>
#include <cstring>

#include "battle/world.h"
#include "players/player.h"
#include "units/generate.h"
#include "units/lineage.h"
#include "units/inheritance.h"

// Units per tier in the roster.
enum { TIER_SLOTS = 4 };

// True when the previous-generation slot may be a parent: inside the copied roster and not banned.
static bool parent_candidate(const Player& player, int slot, int skip) {
    int live = player.nroster < MAX_ROSTER ? player.nroster : MAX_ROSTER;
    return slot >= 0 && slot < live && slot != skip && !player.parents[slot].banned;
}

// Walks the tier's four previous-generation slots cyclically from the first, skipping banned ones and
// `skip`, and takes a slot on a draw above one half. Returns -1 when no slot qualifies, where the walk
// would never end.
static int pick_parent(const Player& player, int first, int skip) {
    int candidates = 0;
    for (int k = 0; k < TIER_SLOTS; k++)
        if (parent_candidate(player, first + k, skip)) candidates++;
    if (candidates == 0) return -1;
    for (int k = 0;; k = (k + 1) % TIER_SLOTS) {
        if (!parent_candidate(player, first + k, skip)) continue;
        if (draw_u() > 0.5f) return first + k;
    }
}

// Carries a unit over unchanged: its marks are cleared and its own slot stands for both parents.
static void keep_unit(Unit& unit, int slot) {
    unit.saved = false;
    unit.banned = false;
    unit.parent_a = slot;
    unit.parent_b = slot;
}

// Copies the roster into `parents` and breeds every unit that is neither saved nor above the unlocked
// tiers; the kept ones lose their marks and name their own slot as both parents.
void crossover_units(Player& player) {
    int count = player.nroster;
    if (count < 0) count = 0;
    if (count > MAX_ROSTER) count = MAX_ROSTER;
    memcpy(player.parents, player.roster, (size_t)count * sizeof(Unit));
    forget_inheritance(player);
    for (int i = 0; i < count; i++) {
        Unit& unit = player.roster[i];
        if (unit.saved || unit.tier > player.max_tier) {
            keep_unit(unit, i);
        } else {
            recombine_unit(unit);
        }
    }
    player.nbanned = 0;
    player.nsaved = 0;
    lineage_add_generation(player);
}

// Picks two parents of the unit's tier from its owner's previous generation, puts their child in its
// place (keeping its roster slot) and mutates it. With a single unbanned unit in the tier that unit is
// both parents; with none (or without an owner) the unit is carried over as a kept one.
void recombine_unit(Unit& unit) {
    Player* player = unit.owner;
    int first = TIER_SLOTS * (unit.tier - 1);
    int a = player ? pick_parent(*player, first, -1) : -1;
    if (a < 0) {
        keep_unit(unit, unit.roster_slot);
        return;
    }
    int b = pick_parent(*player, first, a);
    if (b < 0) b = a;
    FigureMarks crossed{};
    Unit child = crossover(player->parents[a], player->parents[b], &crossed);
    int slot = unit.roster_slot;
    unit = child;
    unit.roster_slot = slot;
    unit.parent_a = a;
    unit.parent_b = b;
    unit.saved = false;
    Unit bred = unit;
    mutate(unit);
    lineage_note_mutation(bred, unit);
    record_inheritance(crossed, child, unit);
}

// One gene decision: true takes the gene from the second parent; the choice is noted in `marks`.
static bool gene_from_b(FigureMarks* marks, Figure figure) {
    bool from_b = draw_u() > 0.5f;
    if (marks != nullptr) marks->figure[figure] = from_b ? SOURCE_B : SOURCE_A;
    return from_b;
}

Unit crossover(Unit& a, Unit& b) { return crossover(a, b, nullptr); }

// Starts from a, takes each of eleven genes from b on its own draw, names the child, takes each
// spell slot from a or b, then prices the child with its own genes and spells.
Unit crossover(Unit& a, Unit& b, FigureMarks* marks) {
    Unit child = a;
    if (gene_from_b(marks, FIG_HP)) {
        child.hp = b.hp;
        child.max_hp = b.max_hp;
    }
    if (gene_from_b(marks, FIG_HP_REGEN)) child.hp_regen = b.hp_regen;
    if (gene_from_b(marks, FIG_MANA)) {
        child.mana = b.mana;
        child.max_mana = b.max_mana;
    }
    if (gene_from_b(marks, FIG_MANA_REGEN)) child.mana_regen = b.mana_regen;
    if (gene_from_b(marks, FIG_DMG)) {
        child.dmg_min = b.dmg_min;
        child.dmg_max = b.dmg_max;
    }
    if (gene_from_b(marks, FIG_DMG_TYPE)) child.dmg_type = b.dmg_type;
    if (gene_from_b(marks, FIG_ARMOR)) child.armor = b.armor;
    if (gene_from_b(marks, FIG_ARMOR_TYPE)) child.armor_type = b.armor_type;
    if (gene_from_b(marks, FIG_ATTACK_SPEED)) child.attack_interval_ms = b.attack_interval_ms;
    if (gene_from_b(marks, FIG_RANGE)) child.attack_range = b.attack_range;
    if (gene_from_b(marks, FIG_ATTACK_DELAY)) child.attack_delay_ms = b.attack_delay_ms;
    pick_unit_name(child);
    for (int i = 0; i < MAX_SPELLS; i++) {
        bool from_a = draw_u() > 0.5f;
        child.spells[i] = from_a ? a.spells[i] : b.spells[i];
        if (marks != nullptr) marks->spell[i] = from_a ? SOURCE_A : SOURCE_B;
    }
    child.cost = unit_cost(child);
    return child;
}

// A rare-event draw: the single-precision u widened to double, then compared.
static bool chance_above(double threshold) { return (double)draw_u() > threshold; }

// Random changes after crossover, in a fixed order, then the new price; name, hp and mana are left
// alone.
void mutate(Unit& unit) {
    if (chance_above(0.9)) randomize_dmg_type(unit);
    if (chance_above(0.9)) randomize_armor_type(unit);
    randomize_armor(unit, false);
    randomize_spells(unit);
    unit.attack_interval_ms *= characteristic_roll(false);
    unit.attack_delay_ms *= characteristic_roll(false);
    if (chance_above(0.9)) randomize_attack_radius(unit);
    randomize_hp(unit, false);
    unit.max_mana *= characteristic_roll(false);
    unit.mana_regen *= characteristic_roll(false);
    float damage = characteristic_roll(false);
    unit.dmg_min *= damage;
    unit.dmg_max *= damage;
    unit.cost = unit_cost(unit);
}

// Strong: 1.05 + 0.25 u. Normal: (0.8 + 0.4 u1) + 0.1 u2, each term rounded to float before the sum.
float characteristic_roll(bool big) {
    if (big) return draw_stat(1.05, 0.25);
    float coarse = draw_stat(0.8, 0.4);
    float fine = draw_stat(0.0, 0.1);
    return coarse + fine;
}

// Rerolls the damage type among Normal, Pierce and Magic until it differs from the old one.
void randomize_dmg_type(Unit& unit) {
    int old = unit.dmg_type;
    int type;
    do {
        if (draw_u() > 0.5f)
            type = DMG_NORMAL;
        else
            type = draw_u() > 0.5f ? DMG_PIERCE : DMG_MAGIC;
    } while (type == old);
    unit.dmg_type = type;
}

// Rerolls the armour type among Light, Medium and Heavy until it differs from the old one.
void randomize_armor_type(Unit& unit) {
    int old = unit.armor_type;
    int type;
    do {
        int index = draw_int(3);
        type = ARMOR_LIGHT + (index < 2 ? index : 2);
    } while (type == old);
    unit.armor_type = type;
}

// Scales the armour points (truncated); units with reach use the characteristic roll, others a wider one.
void randomize_armor(Unit& unit, bool big) {
    float factor;
    if (attacks_at_range(unit))
        factor = characteristic_roll(big);
    else
        factor = big ? draw_stat(1.1, 0.4) : draw_stat(0.9, 0.6);
    unit.armor = truncate_to_int(factor * (float)unit.armor);
}

// Toggles the reach: any reach becomes melee, melee becomes 500 or 600.
void randomize_attack_radius(Unit& unit) {
    if (unit.attack_range != 0.0f)
        unit.attack_range = 0.0f;
    else
        unit.attack_range = draw_u() > 0.5f ? 500.0f : 600.0f;
}

// Scales max hp and hp regeneration; a normal roll on a ranged non-caster may instead re-roll max hp
// as a caster's.
void randomize_hp(Unit& unit, bool big) {
    unit.max_hp *= characteristic_roll(big);
    unit.hp_regen *= characteristic_roll(big);
    if (!big && attacks_at_range(unit) && !is_caster(unit) && chance_above(0.7))
        unit.max_hp = draw_stat(90, 60) * (float)unit.tier;
}

// Casters get fresh spells for their tier; others lose all three slots.
void randomize_spells(Unit& unit) {
    if (is_caster(unit))
        generate_spells(unit);
    else
        memset(unit.spells, 0, sizeof unit.spells);
}

// The shop's random upgrade: improves one of hp, damage, attack speed or armour and describes it.
void randomize_characteristic(Unit& unit) {
    static const char* const names[4] = {"hp", "damage", "attack speed", "armor"};
    int k = draw_int(4);
    if (k > 3) k = 3;
    world.shop_rolled_name = names[k];
    char* detail = world.shop_rolled_detail;
    const size_t size = sizeof world.shop_rolled_detail;
    switch (k) {
    case 0: {
        float old_hp = unit.max_hp;
        randomize_hp(unit, true);
        snprintf(detail, size, "%+.fhp", (double)(unit.max_hp - old_hp));
        break;
    }
    case 1: {
        float factor = characteristic_roll(true);
        snprintf(detail, size, "%+.f%%", (double)((factor - 1.0f) * 100.0f));
        unit.dmg_min *= factor;
        unit.dmg_max *= factor;
        break;
    }
    case 2: {
        float old_interval = unit.attack_interval_ms;
        unit.attack_interval_ms *= draw_stat(0.7, 0.2);
        unit.attack_delay_ms *= draw_stat(0.7, 0.2);
        snprintf(detail, size, "%.1f -> %.1f", (double)(1000.0f / old_interval),
                 (double)(1000.0f / unit.attack_interval_ms));
        break;
    }
    default:
        unit.armor += 1;
        snprintf(detail, size, "+1");
        break;
    }
}

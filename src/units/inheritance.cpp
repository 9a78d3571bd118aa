// The inheritance record: per side and roster slot, the marks of the child bred there and the child
// as bred, so that a later change to one of its figures takes that figure's mark away.
#include "units/inheritance.h"

#include <cstring>
#include <initializer_list>

#include "battle/world.h"
#include "players/player.h"
#include "units/lineage.h"

struct BredChild {
    bool bred;
    FigureMarks marks;
    Unit unit;  // the child right after its mutation
};

// Side 0 is the human, 1 the computer.
static BredChild bred_children[2][MAX_ROSTER];

// The record row of a side; null for a player that is neither side of the game.
static BredChild* side_row(const Player* player) {
    if (player == &world.player) return bred_children[0];
    if (player == &world.computer) return bred_children[1];
    return nullptr;
}

void forget_inheritance(const Player& player) {
    BredChild* row = side_row(&player);
    if (row != nullptr) memset(row, 0, sizeof(BredChild) * MAX_ROSTER);
}

bool same_figure(const Unit& a, const Unit& b, int f) {
    switch (f) {
    case FIG_HP: return a.max_hp == b.max_hp;
    case FIG_HP_REGEN: return a.hp_regen == b.hp_regen;
    case FIG_MANA: return a.max_mana == b.max_mana;
    case FIG_MANA_REGEN: return a.mana_regen == b.mana_regen;
    case FIG_DMG: return a.dmg_min == b.dmg_min && a.dmg_max == b.dmg_max;
    case FIG_DMG_TYPE: return a.dmg_type == b.dmg_type;
    case FIG_ARMOR: return a.armor == b.armor;
    case FIG_ARMOR_TYPE: return a.armor_type == b.armor_type;
    case FIG_ATTACK_SPEED: return a.attack_interval_ms == b.attack_interval_ms;
    case FIG_RANGE: return a.attack_range == b.attack_range;
    case FIG_ATTACK_DELAY: return a.attack_delay_ms == b.attack_delay_ms;
    default: return true;
    }
}

static bool same_spells(const Unit& a, const Unit& b) {
    for (int i = 0; i < MAX_SPELLS; i++)
        if (a.spells[i].type != b.spells[i].type) return false;
    return true;
}

// The family tree's entry of the roster unit's slot in the newest generation, and that generation's
// place among the side's kept ones; null when the tree holds none.
static const LineageUnit* tree_entry(const Unit& unit, int& side, int& gen) {
    if (unit.owner == nullptr || unit.roster_slot < 0 || unit.roster_slot >= LINEAGE_SLOTS) return nullptr;
    side = lineage_side(*unit.owner);
    gen = lineage[side].count - 1;
    const LineageGeneration* g = lineage_generation(side, gen);
    if (g == nullptr || unit.roster_slot >= g->nslots) return nullptr;
    return &g->slots[unit.roster_slot];
}

int breeding_origin(const Unit& unit) {
    int side, gen;
    const LineageUnit* e = tree_entry(unit, side, gen);
    return e ? e->origin : -1;
}

static bool has_spell(const Spell (&spells)[MAX_SPELLS], int32_t type) {
    for (const Spell& s : spells)
        if (s.type == type) return true;
    return false;
}

// The spell marks of a bred unit against its two parents in the family tree; false when the tree
// does not hold the unit as bred with both parents.
static bool spell_marks_from_tree(const Unit& unit, FigureMarks& out) {
    int side, gen;
    const LineageUnit* e = tree_entry(unit, side, gen);
    if (e == nullptr || e->origin != ORIGIN_BRED) return false;
    const LineageGeneration* prev = lineage_generation(side, gen - 1);
    if (prev == nullptr || e->parent_a < 0 || e->parent_a >= prev->nslots || e->parent_b < 0 ||
        e->parent_b >= prev->nslots)
        return false;
    const LineageUnit& a = prev->slots[e->parent_a];
    const LineageUnit& b = prev->slots[e->parent_b];
    for (int i = 0; i < MAX_SPELLS; i++) {
        int32_t type = unit.spells[i].type;
        out.spell[i] = type == SPELL_NONE        ? SOURCE_NONE
                       : has_spell(a.spells, type) ? SOURCE_A
                       : has_spell(b.spells, type) ? SOURCE_B
                                                   : SOURCE_MUTATION;
    }
    out.nlost = 0;
    for (const LineageUnit* parent : {&a, &b}) {
        for (const Spell& s : parent->spells) {
            bool listed = false;
            for (int i = 0; i < out.nlost; i++) listed = listed || out.lost[i] == s.type;
            if (s.type != SPELL_NONE && !listed && !has_spell(unit.spells, s.type)) out.lost[out.nlost++] = s.type;
        }
    }
    return true;
}

// A figure the mutation changed is its own, the others keep the parent the crossover drew. The
// spells are marked when read, against the parents in the family tree.
void record_inheritance(const FigureMarks& crossed, const Unit& before, const Unit& after) {
    BredChild* row = side_row(after.owner);
    if (row == nullptr || after.roster_slot < 0 || after.roster_slot >= MAX_ROSTER) return;
    BredChild& child = row[after.roster_slot];
    child = BredChild{};
    child.bred = true;
    child.unit = after;
    FigureMarks& m = child.marks;
    for (int f = 0; f < FIG_COUNT; f++)
        m.figure[f] = same_figure(before, after, f) ? crossed.figure[f] : SOURCE_MUTATION;
}

bool inheritance_marks(const Unit& unit, FigureMarks& out) {
    out = FigureMarks{};
    BredChild* row = side_row(unit.owner);
    if (row == nullptr || unit.roster_slot < 0 || unit.roster_slot >= MAX_ROSTER) return false;
    const BredChild& child = row[unit.roster_slot];
    if (!child.bred) return false;
    int kept = 0;
    for (int f = 0; f < FIG_COUNT; f++) {
        bool same = same_figure(unit, child.unit, f);
        out.figure[f] = same ? child.marks.figure[f] : SOURCE_NONE;
        kept += same;
    }
    // Spells changed since breeding lose their marks; the others are read against the parents.
    if (same_spells(unit, child.unit)) spell_marks_from_tree(unit, out);
    // A unit that shares no figure with the child bred in its slot replaced it (an exchange).
    if (kept == 0) out = FigureMarks{};
    return kept > 0;
}

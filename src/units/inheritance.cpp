// The inheritance record: per side and roster slot, the marks of the child bred there and the child
// as bred, so that a later change to one of its figures takes that figure's mark away.
#include "units/inheritance.h"

#include <cstring>

#include "game/game.h"
#include "players/player.h"

struct BredChild {
    bool bred;
    FigureMarks marks;
    Unit unit;  // the child right after its mutation
};

// Side 0 is the human, 1 the computer.
static BredChild bred_children[2][MAX_ROSTER];

// The record row of a side; null for a player that is neither side of the game.
static BredChild* side_row(const Player* player) {
    if (player == &game.player) return bred_children[0];
    if (player == &game.computer) return bred_children[1];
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

// The slot of `before` that holds a spell of this type, or -1.
static int slot_of(const Unit& unit, int32_t type) {
    for (int i = 0; i < MAX_SPELLS; i++)
        if (unit.spells[i].type == type) return i;
    return -1;
}

static bool same_spells(const Unit& a, const Unit& b) {
    for (int i = 0; i < MAX_SPELLS; i++)
        if (a.spells[i].type != b.spells[i].type) return false;
    return true;
}

// A figure the mutation changed is its own; a spell type the child had before the mutation keeps the
// parent of the slot that held it (spells of one type are alike), a new one was gained.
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
    for (int i = 0; i < MAX_SPELLS; i++) {
        int32_t type = after.spells[i].type;
        if (type == SPELL_NONE) continue;
        int was = slot_of(before, type);
        m.spell[i] = was >= 0 ? crossed.spell[was] : SOURCE_MUTATION;
    }
    for (int i = 0; i < MAX_SPELLS; i++) {
        int32_t type = before.spells[i].type;
        if (type != SPELL_NONE && slot_of(after, type) < 0) m.lost[m.nlost++] = type;
    }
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
    if (same_spells(unit, child.unit)) {
        memcpy(out.spell, child.marks.spell, sizeof out.spell);
        memcpy(out.lost, child.marks.lost, sizeof out.lost);
        out.nlost = child.marks.nlost;
    }
    // A unit that shares no figure with the child bred in its slot replaced it (an exchange).
    if (kept == 0) out = FigureMarks{};
    return kept > 0;
}

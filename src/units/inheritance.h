// Where each figure of a bred unit came from: parent A, parent B or the mutation, and which spells
// the mutation gave or took. Recorded as a roster is bred; kept in memory only, never saved.
#pragma once

#include <cstdint>

#include "units/unit.h"

struct Player;

// The figures a crossover hands down, in the order of its gene draws.
enum Figure : int32_t {
    FIG_HP = 0,
    FIG_HP_REGEN = 1,
    FIG_MANA = 2,
    FIG_MANA_REGEN = 3,
    FIG_DMG = 4,
    FIG_DMG_TYPE = 5,
    FIG_ARMOR = 6,
    FIG_ARMOR_TYPE = 7,
    FIG_ATTACK_SPEED = 8,
    FIG_RANGE = 9,
    FIG_ATTACK_DELAY = 10,
    FIG_COUNT = 11,
};

enum FigureSource : int32_t {
    SOURCE_NONE = 0,      // not bred, or changed since (a shop purchase)
    SOURCE_A = 1,         // inherited from the first parent
    SOURCE_B = 2,         // inherited from the second parent
    SOURCE_MUTATION = 3,  // changed by the mutation; for a spell: gained by it
};

// The marks of one child.
struct FigureMarks {
    int32_t figure[FIG_COUNT];  // FigureSource of each figure
    int32_t spell[MAX_SPELLS];  // FigureSource of each spell slot of the child (SOURCE_NONE when empty)
    int32_t lost[2 * MAX_SPELLS];  // spell types a parent had and the child lacks
    int32_t nlost;
};

// Forgets every record of the side (its roster is about to be bred again).
void forget_inheritance(const Player& player);
// Records a child in its owner's roster slot: `crossed` holds the crossover's draws; `before` is the
// child as the crossover made it and `after` the same child after the mutation.
void record_inheritance(const FigureMarks& crossed, const Unit& before, const Unit& after);
// The marks of a roster unit; false when it was not bred or has none of the bred child's figures
// left (it was exchanged). A figure (or the spells) changed since breeding loses its mark. The spell
// marks come from the parents the family tree records for the unit's slot: a spell parent A has is
// A's, else B's if B has it, else gained; a spell either parent had and the child lacks is lost.
bool inheritance_marks(const Unit& unit, FigureMarks& out);
// How the family tree says the roster unit came to be (a LineageOrigin), -1 when it holds no entry
// for the unit's slot.
int breeding_origin(const Unit& unit);
// True when figure f of the two units is the same.
bool same_figure(const Unit& a, const Unit& b, int f);

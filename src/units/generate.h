// Random units: kinds, stat rolls, spells, names and the one cost formula.
#pragma once

#include "units/unit.h"

// A unit of the given kind; `caster` wins over `ranged`; both false gives melee.
Unit generate_unit(int tier, bool caster, bool ranged);
// A unit of random kind: a caster 1/4, ranged and melee 3/8 each.
Unit generate_unit(int tier);
Unit generate_melee(int tier);
Unit generate_ranged(int tier);
Unit generate_caster(int tier);

// Refills the unit's spell slots for its tier.
void generate_spells(Unit& unit);

// The fixed parameters of one spell.
Spell generate_spell(SpellType type);

// Writes a fresh random name into the unit.
void pick_unit_name(Unit& unit);

// The price of a unit from its stats and spells (the shared cost formula).
int unit_cost(const Unit& unit);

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

// A fresh uniform draw u = r / 32767 (0 to 1 inclusive), in single precision.
float draw_u();
// base + spread * u for a fresh draw u, computed in double precision and rounded to float.
float draw_stat(double base, double spread);
// The integer part of n * u for a fresh draw u: 0 to n - 1, and n only when r = 32767.
int draw_int(int n);
// The integer part of v, clamped to the int range (0 for NaN), so that no conversion overflows.
int truncate_to_int(float v);

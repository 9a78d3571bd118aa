// Choosing spell targets and running a unit's casts.
#pragma once

#include "units/unit.h"

// How far beyond the two bodies a unit reaches: its attack range, or 12 for a unit without one.
inline float contact_allowance(const Unit& unit) { return unit.attack_range == 0.0f ? 12.0f : unit.attack_range; }

// The chosen target of a spell, or null; changes nothing.
Unit* pick_spell_target(Unit& caster, Spell& spell);
// True when the unit spent this step on casting.
bool cast_spell_maybe(Unit& unit);

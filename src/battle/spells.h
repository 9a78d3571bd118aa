// Choosing spell targets and running a unit's casts.
#pragma once

#include "units/unit.h"

// The chosen target of a spell, or null; changes nothing.
Unit* pick_spell_target(Unit& caster, Spell& spell);
// True when the unit spent this step on casting.
bool cast_spell_maybe(Unit& unit);

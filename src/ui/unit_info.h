// The unit info panel shown for hovered and inspected units.
#pragma once

#include "units/unit.h"

struct UnitInfoCfg {
    bool in_battle;
    bool hide_spell_details;
};

// Draws the panel; returns the start of the line below its last line, at the text column.
Vector2 draw_unit_info(Unit& unit, Vector2 pos, UnitInfoCfg cfg);

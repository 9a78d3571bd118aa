// The unit info panel shown for hovered and inspected units.
#pragma once

#include "units/unit.h"

struct FigureMarks;

struct UnitInfoCfg {
    bool in_battle;
    bool hide_spell_details;
};

// Panel width, spell box width and the panel height in lines (canvas units and lines).
extern float unit_info_width;
extern float unit_spell_info_width;
extern float unit_info_height_lines;

enum {
    INFO_TEXT_SIZE = 192,
    MAX_INFO_ITEMS = 96,
};

enum InfoItemKind : int32_t {
    INFO_FILL = 0,  // a filled box
    INFO_ICON = 1,  // one cell of the icon sheet
    INFO_TEXT = 2,  // a line of text
};

// One piece of the panel: what to draw, where and in which colour.
struct InfoItem {
    int32_t kind;           // InfoItemKind
    Rectangle rect;         // box of a fill; top-left of an icon or a text
    int32_t icon_col;
    int32_t icon_row;
    float size;             // text size
    Color color;
    char text[INFO_TEXT_SIZE];
};

// Everything the panel draws for one unit in one frame, in drawing order.
struct UnitInfoLayout {
    InfoItem items[MAX_INFO_ITEMS];
    int32_t nitems;
    Vector2 end;            // start of the line below the last one, at the text column
};

// Lays the panel out without drawing; `shift` tells whether the left SHIFT key is held. With
// `marks`, every figure and spell line ends with the mark of where it came from, and the spells the
// mutation took away are listed. The panel and each spell box are sized to their longest line.
void layout_unit_info(UnitInfoLayout& out, const Unit& unit, Vector2 pos, UnitInfoCfg cfg, bool shift,
                      const FigureMarks* marks = nullptr);
// Draws the panel; returns the start of the line below its last line, at the text column.
Vector2 draw_unit_info(Unit& unit, Vector2 pos, UnitInfoCfg cfg, const FigureMarks* marks = nullptr);
// The box around a laid-out panel and its spell boxes.
Rectangle unit_info_bounds(const UnitInfoLayout& layout);

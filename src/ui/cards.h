// Small shared drawing pieces: a unit card (sprite, two lines of text, coloured box), a link between
// two cards, and a box of wrapped text lines.
#pragma once

#include "raylib.h"
#include "units/unit.h"

// A unit card: the box filled with `fill`, the unit's sprite at its left, `title` and `detail` beside
// it; `alpha` fades the whole card (1 full, lower to dim it); `outline` alpha 0 draws no outline.
void draw_unit_card(Rectangle box, const Unit& unit, Color fill, const char* title, const char* detail, float alpha,
                    Color outline);
// A curved link from the right edge point `from` to the left edge point `to`.
void draw_card_link(Vector2 from, Vector2 to, float thick, Color color);
// Splits `text` into lines no wider than `width` at text size `size`, at spaces; calls `line` for each
// and returns the count. Nothing is allocated: each line is copied into a local buffer.
int wrap_text(const char* text, float width, float size, void (*line)(const char* text, int index, void* data),
              void* data);
// A dark box at `pos` of width `width` holding `count` lines, the first in `title_color`, the rest in
// `color`; returns its height.
float draw_text_panel(Vector2 pos, float width, const char* const* lines, int count, float size, Color title_color,
                      Color color);

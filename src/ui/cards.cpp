// Small shared drawing pieces: unit cards, the links between them and panels of text lines.
#include "ui/cards.h"

#include <cstring>

#include "game/game.h"
#include "ui/battlefield.h"
#include "ui/kit.h"

void draw_unit_card(Rectangle box, const Unit& unit, Color fill, const char* title, const char* detail, float alpha,
                    Color outline) {
    DrawRectangleRec(box, Fade(fill, alpha));
    if (outline.a != 0) DrawRectangleLinesEx(box, 4.0f, Fade(outline, alpha));
    float side = box.height - 8.0f;
    draw_unit_sprite(unit, Rectangle{box.x + 4.0f, box.y + 4.0f, side, side}, Fade(WHITE, alpha));
    float x = box.x + side + 12.0f;
    // Two lines filling the box's height: the title a little larger than the detail.
    float size = box.height * 0.34f;
    draw_text(title, x, box.y + 0.12f * box.height, size, Fade(WHITE, alpha));
    draw_text(detail, x, box.y + 0.54f * box.height, size * 0.85f, Fade(LIGHTGRAY, alpha));
}

void draw_card_link(Vector2 from, Vector2 to, float thick, Color color) { DrawLineBezier(from, to, thick, color); }

int wrap_text(const char* text, float width, float size, void (*line)(const char* text, int index, void* data),
              void* data) {
    char buf[256];
    int count = 0;
    const char* p = text;
    while (*p) {
        while (*p == ' ') p++;
        if (!*p) break;
        // Take words while the line still fits; a single word longer than the line is cut.
        size_t taken = 0, fit = 0;
        for (;;) {
            const char* word_end = strchr(p + taken, ' ');
            size_t end = word_end ? (size_t)(word_end - p) : strlen(p);
            if (end >= sizeof buf) end = sizeof buf - 1;
            memcpy(buf, p, end);
            buf[end] = 0;
            if (fit > 0 && measure_text(buf, size) > width) break;
            fit = end;
            if (!word_end || end == sizeof buf - 1) break;
            taken = end + 1;
        }
        memcpy(buf, p, fit);
        buf[fit] = 0;
        line(buf, count++, data);
        p += fit;
    }
    return count;
}

float draw_text_panel(Vector2 pos, float width, const char* const* lines, int count, float size, Color title_color,
                      Color color) {
    float step = size * 1.1f;
    float height = step * (float)count + 20.0f;
    DrawRectangleRec(Rectangle{pos.x, pos.y, width, height}, Fade(BLACK, 0.85f));
    for (int i = 0; i < count; i++)
        draw_text(lines[i], pos.x + 16.0f, pos.y + 10.0f + step * (float)i, size, i == 0 ? title_color : color);
    return height;
}

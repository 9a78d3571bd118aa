// The immediate-mode UI kit: canvas, text, buttons, banners, floating notes, icons, volume and quit.
#pragma once

#include <cstdint>

#include "battle/notes.h"
#include "game/commands.h"
#include "raylib.h"

// Every field may be zero to get its default.
struct ButtonConfig {
    float scale;        // multiplies every size; 0 = 1.0
    float font_size;    // text size before scaling; 0 = the UI font size
    bool disabled;      // grey text, not clickable
    Color text_color;   // alpha 0 = GOLD
    Color border_color; // no default
    float width;        // before scaling; 0 = measured text width + 30
};

// A button resolved for one frame: where its box and text go, how it looks and whether it was clicked.
struct ButtonLayout {
    Rectangle rect;     // the button's box
    Vector2 text_pos;   // top-left of the label
    float text_size;
    Color text_color;   // GRAY when disabled, else the configured colour (GOLD by default)
    float scale;        // the resolved scale
    bool hovered;
    bool clicked;
    float advance;      // how far the caller's pos moves down
};

// Resolves a button from its text, top-left, config, the mouse point and whether the left button
// was pressed this frame; draws nothing.
ButtonLayout button_layout(const char* text, Vector2 pos, ButtonConfig cfg, Vector2 mouse, bool pressed);
// The banner text that is still shown at monotonic time now_ns, or null once its 3 seconds are over.
const char* banner_text(const char* text, uint64_t set_time, uint64_t now_ns);
// Text size of a floating note at game time `now`: 28 at its birth, growing to 40 at the end of its life.
float note_text_size(const Note& note, uint64_t now);

void draw_text(const char* text, float x, float y, float size, Color color);
void draw_text(const char* text, Vector2 pos, float size, Color color);
float measure_text(const char* text, float size);
// Centred horizontally on pos.x, top at pos.y.
void draw_text_centered(const char* text, Vector2 pos, float size, Color color);
// A line at the UI font size, right-aligned so that it ends at pos.x; moves pos down by a line.
void draw_line_right_aligned(const char* text, Vector2& pos, Color color);
// Draws a button with its top-left at pos; true on the frame it is clicked; moves pos down.
bool draw_button(const char* text, Vector2& pos, ButtonConfig cfg);
// The same with the mouse point and this frame's left-button press given by the caller.
bool draw_button(const char* text, Vector2& pos, ButtonConfig cfg, Vector2 mouse, bool pressed);
void set_note(const char* text);
// The note banner with its top-left at pos (canvas units) instead of the canvas centre.
void set_note_at(const char* text, Vector2 pos);
void draw_warning_and_note();
void draw_notes();
void draw_icon(int col, int row, Vector2 pos, Color tint);
// A dark box with a coloured frame, for labels and panels over the battlefield.
void draw_framed_box(Rectangle box, Color frame);
void begin_ui();
void end_ui();

// The box of the open question, if any (drawn by end_ui on every screen).
void draw_confirmation();
void draw_volume_controls();

// Distance kept between a corner button's box and the edge of the visible canvas.
constexpr float UI_EDGE_MARGIN = 10.0f;

// Canvas units visible across a window of this size in pixels: the canvas height fills the window
// height, so 3840 at 16:9, 2880 at 4:3.
float visible_canvas_width(Vector2 window);
// The box of a button whose right edge is at `right`, top at y, sized as draw_button sizes it.
Rectangle right_aligned_button(const char* text, float right, float y, ButtonConfig cfg);

// Where the volume and quit buttons go on a canvas of the given visible width.
struct VolumeControls {
    const char* label;  // "Mute" while there is sound, "Unmute" when the volume is 0
    Rectangle volume;   // top right
    Rectangle quit;     // bottom right
    ButtonConfig cfg;
};
VolumeControls volume_controls_layout(float volume, float canvas_width);

// A tooltip's box for these lines asked for at `at` (top-left), kept inside the visible canvas.
Rectangle tooltip_rect(const char* const* lines, int count, Vector2 at, float canvas_width);
// Draws the lines in an opaque box placed by tooltip_rect.
void draw_tooltip(const char* const* lines, int count, Vector2 at);

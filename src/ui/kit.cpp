// The UI kit: the 3840 x 2160 canvas, text on the one UI font, buttons, the warning and note
// banners, floating-note drawing, icon cells and the always-present volume and quit buttons.
#include "ui/kit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/game.h"
#include "game/loader.h"
#include "game/save.h"
#include "ui/sound.h"

// Banners stay up for 3 seconds of real time after they were last set.
static const uint64_t BANNER_NS = 2999999999ull;

// Draws text in the UI font with its top-left at (x, y), no letter spacing.
void draw_text(const char* text, float x, float y, float size, Color color) {
    DrawTextEx(game.font, text, Vector2{x, y}, size, 0.0f, color);
}

// The same with a position vector.
void draw_text(const char* text, Vector2 pos, float size, Color color) { draw_text(text, pos.x, pos.y, size, color); }

// Width of `text` in the UI font at `size`, no letter spacing.
float measure_text(const char* text, float size) { return MeasureTextEx(game.font, text, size, 0.0f).x; }

// Draws text centred horizontally on pos.x, top at pos.y.
void draw_text_centered(const char* text, Vector2 pos, float size, Color color) {
    draw_text(text, pos.x - measure_text(text, size) / 2.0f, pos.y, size, color);
}

// The whole measured width is taken off pos.x, so the text ends there.
void draw_line_right_aligned(const char* text, Vector2& pos, Color color) {
    float size = (float)game.font_size;
    draw_text(text, pos.x - measure_text(text, size), pos.y, size, color);
    pos.y += game.line_height;
}

// Resolves the defaults of the config, then the box, label and hover of a button; draws nothing.
ButtonLayout button_layout(const char* text, Vector2 pos, ButtonConfig cfg, Vector2 mouse, bool pressed) {
    ButtonLayout b;
    float s = cfg.scale != 0.0f ? cfg.scale : 1.0f;
    float f = cfg.font_size != 0.0f ? cfg.font_size : (float)game.font_size;
    float w = cfg.width != 0.0f ? cfg.width : measure_text(text, f) + 30.0f;
    b.scale = s;
    b.rect = Rectangle{pos.x, pos.y, w * s, (20.0f + game.line_height) * s};
    b.text_pos = Vector2{pos.x + 15.0f * s, pos.y + 15.0f * s};
    b.text_size = f * s;
    if (cfg.disabled) b.text_color = GRAY;
    else b.text_color = cfg.text_color.a == 0 ? GOLD : cfg.text_color;
    b.hovered = CheckCollisionPointRec(mouse, b.rect);
    b.clicked = !cfg.disabled && b.hovered && pressed;
    b.advance = 2.0f * game.line_height * s;
    return b;
}

// A button tested against the canvas mouse inside the UI canvas, else the raw mouse in pixels.
bool draw_button(const char* text, Vector2& pos, ButtonConfig cfg) {
    Vector2 mouse = game.in_ui ? game.ui_mouse : GetMousePosition();
    return draw_button(text, pos, cfg, mouse, IsMouseButtonPressed(MOUSE_BUTTON_LEFT));
}

// Draws the box (with the hover look when the mouse is over it, even when disabled) and the label.
bool draw_button(const char* text, Vector2& pos, ButtonConfig cfg, Vector2 mouse, bool pressed) {
    ButtonLayout b = button_layout(text, pos, cfg, mouse, pressed);
    if (!b.hovered) {
        DrawRectangleRec(b.rect, Fade(BLACK, 0.4f));
        DrawRectangleLinesEx(b.rect, 2.0f, cfg.border_color);
    } else {
        float s = b.scale;
        DrawRectangleRec(b.rect, Fade(BLACK, 0.25f));
        DrawRectangleLinesEx(b.rect, 2.0f, ColorBrightness(cfg.border_color, -0.2f));
        Rectangle inset{b.rect.x + 3.0f * s, b.rect.y + 3.0f * s, b.rect.width - 6.0f * s, b.rect.height - 6.0f * s};
        DrawRectangleLinesEx(inset, 1.0f, ColorBrightness(cfg.border_color, 0.4f));
    }
    draw_text(text, b.text_pos, b.text_size, b.text_color);
    pos.y += b.advance;
    return b.clicked;
}

// Shows a text in the red warning banner for 3 seconds.
// Shows a text in the white note banner, with its top-left at the canvas centre, for 3 seconds.
void set_note(const char* text) { set_note_at(text, Vector2{0.0f, 0.0f}); }

// Shows a text in the white note banner with its top-left at pos (canvas units) for 3 seconds, so
// that a hint can stand beside the control it is about.
void set_note_at(const char* text, Vector2 pos) {
    game.note_text = text;
    game.note_time = monotonic_ns();
    game.note_pos = pos;
}

// A banner shows its text while at most 2,999,999,999 ns have passed since it was set.
const char* banner_text(const char* text, uint64_t set_time, uint64_t now_ns) {
    if (text == nullptr) return nullptr;
    return now_ns - set_time <= BANNER_NS ? text : nullptr;
}

// One banner: a dark box sized to the text at 1.25 times the UI font size, the text 5 units inside.
static void draw_banner(const char* text, float x, float y, Color color) {
    float size = (float)(int)((float)game.font_size * 1.25f);
    DrawRectangleRec(Rectangle{x, y, measure_text(text, size) + 10.0f, 1.5f * size}, Fade(BLACK, 0.4f));
    draw_text(text, x + 5.0f, y + 5.0f, size, color);
}

// The warning sits in the lower left, the note with its top-left at the canvas centre.
void draw_warning_and_note() {
    uint64_t now = monotonic_ns();
    if (const char* warning = banner_text(game.warning_text, game.warning_time, now))
        draw_banner(warning, 100.0f, 2080.0f, RED);
    if (const char* note = banner_text(game.note_text, game.note_time, now)) {
        Vector2 at = game.note_pos.x == 0.0f && game.note_pos.y == 0.0f ? Vector2{1920.0f, 1080.0f} : game.note_pos;
        draw_banner(note, at.x, at.y, WHITE);
    }
}

// The note grows linearly from 0.7 of the font size to the full size over its life.
float note_text_size(const Note& note, uint64_t now) {
    uint64_t elapsed = now - note.start_time;
    float t = (float)((double)elapsed / 1e9) / (float)((double)note.duration / 1e9);
    float f = (float)game.font_size;
    return 0.7f * f + t * (f - 0.7f * f);
}

// Floating notes are drawn in battle-world coordinates, centred on their x.
void draw_notes() {
    for (int i = 0; i < game.nnotes; i++) {
        const Note& note = game.notes[i];
        draw_text_centered(note.text, note.pos, note_text_size(note, game.now), note.color);
    }
}

// Draws cell (col, row) of the 128-pixel icon sheet as an icon_size square at pos.
void draw_icon(int col, int row, Vector2 pos, Color tint) {
    Rectangle source{(float)col * 128.0f, (float)row * 128.0f, 128.0f, 128.0f};
    Rectangle dest{pos.x, pos.y, game.icon_size, game.icon_size};
    DrawTexturePro(game.icons, source, dest, Vector2{0.0f, 0.0f}, 0.0f, tint);
}

// The canvas maps its 2160 units of height onto the window height, from the top-left corner.
void begin_ui() {
    game.ui_size = Vector2{3840.0f, 2160.0f};
    Camera2D camera{};
    camera.offset = Vector2{0.0f, 0.0f};
    camera.target = Vector2{0.0f, 0.0f};
    camera.rotation = 0.0f;
    camera.zoom = (float)GetScreenHeight() / 2160.0f;
    BeginMode2D(camera);
    game.ui_mouse = GetScreenToWorld2D(GetMousePosition(), camera);
    game.army_panel = Rectangle{0.0f, 0.0f, 0.27f * (float)GetScreenWidth(), 2160.0f};
    game.in_ui = true;
}

// Adds the volume and quit buttons, then leaves the canvas.
void draw_confirmation() {
    const char* question = confirmation_question();
    if (question == nullptr) return;
    float size = (float)(int)((float)game.font_size * 1.25f);
    float small = (float)game.font_size;
    float w = measure_text(question, size);
    float hw = measure_text(confirmation_how(), small);
    if (hw > w) w = hw;
    Rectangle box = {1920.0f - w / 2.0f - 40.0f, 880.0f, w + 80.0f, 2.0f * size + 1.5f * small + 40.0f};
    DrawRectangleRec(box, Fade(BLACK, 0.85f));
    DrawRectangleLinesEx(box, 3.0f, GOLD);
    draw_text(question, 1920.0f - measure_text(question, size) / 2.0f, box.y + 20.0f, size, GOLD);
    draw_text(confirmation_how(), 1920.0f - measure_text(confirmation_how(), small) / 2.0f, box.y + 40.0f + 1.5f * size,
              small, WHITE);
}

void end_ui() {
    draw_confirmation();
    draw_volume_controls();
    game.in_ui = false;
    EndMode2D();
}

float visible_canvas_width(Vector2 window) {
    if (window.y <= 0.0f) return 3840.0f;
    return window.x * 2160.0f / window.y;
}

Rectangle right_aligned_button(const char* text, float right, float y, ButtonConfig cfg) {
    ButtonLayout b = button_layout(text, Vector2{0.0f, y}, cfg, Vector2{-1.0f, -1.0f}, false);
    b.rect.x = right - b.rect.width;
    return b.rect;
}

// Both buttons have the kit's default size; their labels are measured in the UI font they are
// drawn with, so the boxes end exactly UI_EDGE_MARGIN inside the visible canvas.
VolumeControls volume_controls_layout(float volume, float canvas_width) {
    VolumeControls v;
    v.cfg = ButtonConfig{1.0f, 0.0f, false, LIGHTGRAY, BLACK, 0.0f};
    v.label = volume != 0.0f ? "Mute" : "Unmute";
    float right = canvas_width - UI_EDGE_MARGIN;
    v.volume = right_aligned_button(v.label, right, 10.0f, v.cfg);
    v.quit = right_aligned_button("Quit", right, 2080.0f, v.cfg);
    return v;
}

// The box is sized to the longest line plus 15 units of padding on every side and moved left and up
// as far as needed to stay UI_EDGE_MARGIN inside the visible canvas.
Rectangle tooltip_rect(const char* const* lines, int count, Vector2 at, float canvas_width) {
    float w = 0.0f;
    for (int i = 0; i < count; i++) w = std::max(w, measure_text(lines[i], (float)game.font_size));
    Rectangle r{at.x, at.y, w + 30.0f, (float)count * game.line_height + 30.0f};
    r.x = std::min(r.x, canvas_width - UI_EDGE_MARGIN - r.width);
    r.y = std::min(r.y, 2160.0f - UI_EDGE_MARGIN - r.height);
    r.x = std::max(r.x, UI_EDGE_MARGIN);
    r.y = std::max(r.y, UI_EDGE_MARGIN);
    return r;
}

// Nearly opaque, so that it reads over buttons, units and pictures alike.
void draw_tooltip(const char* const* lines, int count, Vector2 at) {
    Vector2 window{(float)GetScreenWidth(), (float)GetScreenHeight()};
    Rectangle r = tooltip_rect(lines, count, at, visible_canvas_width(window));
    DrawRectangleRec(r, Fade(BLACK, 0.92f));
    DrawRectangleLinesEx(r, 2.0f, GRAY);
    for (int i = 0; i < count; i++)
        draw_text(lines[i], r.x + 15.0f, r.y + 15.0f + (float)i * game.line_height, (float)game.font_size, WHITE);
}

// Set when Quit was clicked while the last save had failed: the next click quits.
static bool quit_asked;

// The line about saving (a save that failed, an earlier campaign kept aside), right-aligned just
// above Quit on a dark band, so that it is in view on every screen before the player quits; after a
// first click on Quit with the last save failed, a second line above it says what a second click does.
static void draw_save_notice(Rectangle quit, float right) {
    const SaveNotice& notice = save_notice();
    const char* assets = asset_notice(); // in the same place while no save notice needs it
    if (!notice.shown && !assets) return;
    const float F = (float)game.font_size;
    const char* lines[2] = {notice.shown ? notice.text : assets, "Click Quit again to quit without saving."};
    int count = notice.shown && notice.failed && quit_asked ? 2 : 1;
    bool warning = notice.shown ? notice.warning : true;
    float bottom = quit.y - UI_EDGE_MARGIN;
    for (int i = 0; i < count; i++) {
        float w = measure_text(lines[i], F);
        Rectangle band{right - w - 20.0f, bottom - (float)(i + 1) * (game.line_height + 12.0f), w + 20.0f,
                       game.line_height + 8.0f};
        DrawRectangleRec(band, Fade(BLACK, 0.8f));
        Color color = warning ? Color{255, 120, 90, 255} : GOLD;
        draw_text(lines[i], band.x + 10.0f, band.y + 4.0f, F, color);
    }
}

// "Mute"/"Unmute" in the top right corner and "Quit" in the bottom right. A screen may enter the
// canvas more than once in a frame (the result screen draws the battle screen under its own
// layer), so the buttons are drawn on top each time but answer a click only once per frame, and
// every drawing of one frame shows the label that the frame began with.
void draw_volume_controls() {
    bool first = game.volume_frame != game.frames + 1;
    if (first) {
        game.volume_frame = game.frames + 1;
        game.volume_frame_volume = GetMasterVolume();
    }
    float volume = game.volume_frame_volume;
    Vector2 window{(float)GetScreenWidth(), (float)GetScreenHeight()};
    VolumeControls v = volume_controls_layout(volume, visible_canvas_width(window));
    bool pressed = first && IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    Vector2 pos{v.volume.x, v.volume.y};
    if (draw_button(v.label, pos, v.cfg, game.ui_mouse, pressed)) {
        printf("volume: %f\n", volume);
        SetMasterVolume(volume != 0.0f ? 0.0f : 1.0f);
    }
    if (!save_notice().failed) quit_asked = false;
    draw_save_notice(v.quit, visible_canvas_width(window) - UI_EDGE_MARGIN);
    Vector2 quit_pos{v.quit.x, v.quit.y};
    bool quit = draw_button("Quit", quit_pos, v.cfg, game.ui_mouse, pressed);
    if (quit && save_notice().failed && !quit_asked) {
        quit_asked = true; // the first click only asks: the last save failed
    } else if (quit) {
        quit_asked = false;
#ifdef __EMSCRIPTEN__
        restart_at_title(); // a page cannot close its window; the game was saved at its last screen
#else
        close_audio();
        CloseWindow();
        exit(0);
#endif
    }
}

void draw_framed_box(Rectangle box, Color frame) {
    DrawRectangleRec(box, Fade(BLACK, 0.75f));
    DrawRectangleLinesEx(box, 3.0f, frame);
}

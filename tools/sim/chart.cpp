// The simulator's PNG chart: two panels over the battles of a run, the battle length in waves
// (bars coloured by the winner) and the peak unit pool of each side (lines). Drawn with raylib's
// Image functions only; the labels use a small built-in 5x7 font, because raylib's own font
// needs a window.
#include "chart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "raylib.h"

namespace {

// 5x7 glyphs, one byte per column, lowest bit at the top, for ' ' to 'Z' (lower case is drawn
// as upper case; characters without a glyph are left blank).
const unsigned char GLYPHS[][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, // ' '
    {0x00, 0x00, 0x5F, 0x00, 0x00}, // '!'
    {0x00, 0x07, 0x00, 0x07, 0x00}, // '"'
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, // '#'
    {0x24, 0x2A, 0x7F, 0x2A, 0x12}, // '$'
    {0x23, 0x13, 0x08, 0x64, 0x62}, // '%'
    {0x36, 0x49, 0x55, 0x22, 0x50}, // '&'
    {0x00, 0x05, 0x03, 0x00, 0x00}, // '''
    {0x00, 0x1C, 0x22, 0x41, 0x00}, // '('
    {0x00, 0x41, 0x22, 0x1C, 0x00}, // ')'
    {0x14, 0x08, 0x3E, 0x08, 0x14}, // '*'
    {0x08, 0x08, 0x3E, 0x08, 0x08}, // '+'
    {0x00, 0x50, 0x30, 0x00, 0x00}, // ','
    {0x08, 0x08, 0x08, 0x08, 0x08}, // '-'
    {0x00, 0x60, 0x60, 0x00, 0x00}, // '.'
    {0x20, 0x10, 0x08, 0x04, 0x02}, // '/'
    {0x3E, 0x51, 0x49, 0x45, 0x3E}, // '0'
    {0x00, 0x42, 0x7F, 0x40, 0x00}, // '1'
    {0x42, 0x61, 0x51, 0x49, 0x46}, // '2'
    {0x21, 0x41, 0x45, 0x4B, 0x31}, // '3'
    {0x18, 0x14, 0x12, 0x7F, 0x10}, // '4'
    {0x27, 0x45, 0x45, 0x45, 0x39}, // '5'
    {0x3C, 0x4A, 0x49, 0x49, 0x30}, // '6'
    {0x01, 0x71, 0x09, 0x05, 0x03}, // '7'
    {0x36, 0x49, 0x49, 0x49, 0x36}, // '8'
    {0x06, 0x49, 0x49, 0x29, 0x1E}, // '9'
    {0x00, 0x36, 0x36, 0x00, 0x00}, // ':'
    {0x00, 0x56, 0x36, 0x00, 0x00}, // ';'
    {0x08, 0x14, 0x22, 0x41, 0x00}, // '<'
    {0x14, 0x14, 0x14, 0x14, 0x14}, // '='
    {0x00, 0x41, 0x22, 0x14, 0x08}, // '>'
    {0x02, 0x01, 0x51, 0x09, 0x06}, // '?'
    {0x32, 0x49, 0x79, 0x41, 0x3E}, // '@'
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, // 'A'
    {0x7F, 0x49, 0x49, 0x49, 0x36}, // 'B'
    {0x3E, 0x41, 0x41, 0x41, 0x22}, // 'C'
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, // 'D'
    {0x7F, 0x49, 0x49, 0x49, 0x41}, // 'E'
    {0x7F, 0x09, 0x09, 0x09, 0x01}, // 'F'
    {0x3E, 0x41, 0x49, 0x49, 0x7A}, // 'G'
    {0x7F, 0x08, 0x08, 0x08, 0x7F}, // 'H'
    {0x00, 0x41, 0x7F, 0x41, 0x00}, // 'I'
    {0x20, 0x40, 0x41, 0x3F, 0x01}, // 'J'
    {0x7F, 0x08, 0x14, 0x22, 0x41}, // 'K'
    {0x7F, 0x40, 0x40, 0x40, 0x40}, // 'L'
    {0x7F, 0x02, 0x0C, 0x02, 0x7F}, // 'M'
    {0x7F, 0x04, 0x08, 0x10, 0x7F}, // 'N'
    {0x3E, 0x41, 0x41, 0x41, 0x3E}, // 'O'
    {0x7F, 0x09, 0x09, 0x09, 0x06}, // 'P'
    {0x3E, 0x41, 0x51, 0x21, 0x5E}, // 'Q'
    {0x7F, 0x09, 0x19, 0x29, 0x46}, // 'R'
    {0x46, 0x49, 0x49, 0x49, 0x31}, // 'S'
    {0x01, 0x01, 0x7F, 0x01, 0x01}, // 'T'
    {0x3F, 0x40, 0x40, 0x40, 0x3F}, // 'U'
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, // 'V'
    {0x3F, 0x40, 0x38, 0x40, 0x3F}, // 'W'
    {0x63, 0x14, 0x08, 0x14, 0x63}, // 'X'
    {0x07, 0x08, 0x70, 0x08, 0x07}, // 'Y'
    {0x61, 0x51, 0x49, 0x45, 0x43}, // 'Z'
};

const Color PLAYER_COLOR = {210, 40, 60, 255};
const Color COMPUTER_COLOR = {20, 100, 220, 255};
const Color STALEMATE_COLOR = {150, 150, 150, 255};
const Color INK = {30, 30, 30, 255};
const Color GRID = {215, 215, 215, 255};
const Color LIMIT = {230, 140, 0, 255};

// Width in pixels of `text` drawn at `scale`.
int text_width(const char* text, int scale) { return (int)strlen(text) * 6 * scale - scale; }

// Draws `text` with its top-left corner at (x, y), each font pixel a square of `scale` pixels.
void draw_text(Image& im, const char* text, int x, int y, int scale, Color color) {
    for (const char* c = text; *c; c++, x += 6 * scale) {
        int ch = *c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c;
        if (ch < ' ' || ch > 'Z') continue;
        const unsigned char* glyph = GLYPHS[ch - ' '];
        for (int col = 0; col < 5; col++) {
            for (int row = 0; row < 7; row++) {
                if (glyph[col] & (1 << row)) ImageDrawRectangle(&im, x + col * scale, y + row * scale, scale, scale, color);
            }
        }
    }
}

// A round grid step (1, 2 or 5 times a power of ten) that cuts 0..max into at most `lines` parts.
int grid_step(int max, int lines) {
    for (int base = 1;; base *= 10) {
        for (int m : {1, 2, 5}) {
            if (max <= base * m * lines) return base * m;
        }
    }
}

// One panel's frame: the plot rectangle, its y scale 0..top and the battles' x positions.
struct Panel {
    int left, top_y, width, height;
    int top;   // value at the top edge
    int count; // battles
    // Pixel row of value v.
    int y(double v) const { return top_y + height - (int)(v / top * height + 0.5); }
    // Pixel column of the centre of battle i (0-based).
    int x(int i) const { return left + (int)((i + 0.5) * width / count); }
};

// Title, horizontal grid lines with their values, the frame and the battle numbers below it.
Panel draw_panel(Image& im, int top_y, int height, int max_value, const char* title, int count) {
    Panel p{90, top_y, im.width - 130, height, 1, count};
    int step = grid_step(std::max(max_value, 1), 6);
    p.top = (std::max(max_value, 1) + step - 1) / step * step;
    draw_text(im, title, p.left, top_y - 26, 2, INK);
    char label[32];
    for (int v = 0; v <= p.top; v += step) {
        int y = p.y(v);
        ImageDrawLine(&im, p.left, y, p.left + p.width, y, GRID);
        snprintf(label, sizeof label, "%d", v);
        draw_text(im, label, p.left - 10 - text_width(label, 2), y - 7, 2, INK);
    }
    ImageDrawRectangleLines(&im, Rectangle{(float)p.left, (float)top_y, (float)p.width + 1, (float)height + 1}, 1, INK);
    int every = grid_step(count, 20); // at most about twenty battle numbers along the axis
    for (int i = 0; i < count; i++) {
        if ((i + 1) % every != 0 && i != 0) continue;
        snprintf(label, sizeof label, "%d", i + 1);
        draw_text(im, label, p.x(i) - text_width(label, 2) / 2, top_y + height + 8, 2, INK);
    }
    return p;
}

// A coloured square and its label; returns the x where the next entry may start.
int legend_entry(Image& im, int x, int y, Color color, const char* text) {
    ImageDrawRectangle(&im, x, y, 14, 14, color);
    draw_text(im, text, x + 22, y, 2, INK);
    return x + 22 + text_width(text, 2) + 30;
}

// A line segment three pixels wide.
void thick_line(Image& im, int x0, int y0, int x1, int y1, Color color) {
    ImageDrawLineEx(&im, Vector2{(float)x0, (float)y0}, Vector2{(float)x1, (float)y1}, 3, color);
}

} // namespace

// Both panels with their legends, exported as PNG.
bool write_chart(const char* path, const std::vector<BattleRecord>& battles, unsigned seed) {
    const int count = (int)battles.size();
    if (count == 0) return false;
    Image im = GenImageColor(1280, 820, RAYWHITE);

    char title[128];
    snprintf(title, sizeof title, "KELVO-SIM  SEED %u  %d BATTLES", seed, count);
    draw_text(im, title, 90, 16, 3, INK);

    // Battle length in waves, one bar per battle in the winner's colour.
    int max_waves = 0;
    for (const BattleRecord& b : battles) max_waves = std::max(max_waves, b.waves);
    Panel length = draw_panel(im, 110, 250, max_waves, "BATTLE LENGTH (WAVES)", count);
    int bar = std::max(1, length.width / count * 6 / 10);
    for (int i = 0; i < count; i++) {
        const BattleRecord& b = battles[i];
        Color c = b.winner == WIN_PLAYER ? PLAYER_COLOR : b.winner == WIN_COMPUTER ? COMPUTER_COLOR : STALEMATE_COLOR;
        int y = length.y(b.waves);
        ImageDrawRectangle(&im, length.x(i) - bar / 2, y, bar, length.y(0) - y, c);
    }
    int lx = legend_entry(im, 90, 400, PLAYER_COLOR, "PLAYER WON");
    lx = legend_entry(im, lx, 400, COMPUTER_COLOR, "COMPUTER WON");
    legend_entry(im, lx, 400, STALEMATE_COLOR, "STALEMATE (STEP CAP)");

    // Peak unit pool of each side, with the pool's capacity when a side came near it.
    int max_units = 0;
    for (const BattleRecord& b : battles) max_units = std::max({max_units, b.peak_units[0], b.peak_units[1]});
    bool near_limit = max_units > 400;
    Panel army = draw_panel(im, 480, 250, near_limit ? 512 : max_units, "PEAK UNITS IN POOL PER SIDE (OF 512)", count);
    if (near_limit) ImageDrawLine(&im, army.left, army.y(512), army.left + army.width, army.y(512), LIMIT);
    for (int side = 0; side < 2; side++) {
        Color c = side == 0 ? PLAYER_COLOR : COMPUTER_COLOR;
        for (int i = 0; i < count; i++) {
            int x = army.x(i), y = army.y(battles[i].peak_units[side]);
            if (i > 0) thick_line(im, army.x(i - 1), army.y(battles[i - 1].peak_units[side]), x, y, c);
            ImageDrawCircle(&im, x, y, 4, c);
        }
    }
    lx = legend_entry(im, 90, 770, PLAYER_COLOR, "PLAYER");
    lx = legend_entry(im, lx, 770, COMPUTER_COLOR, "COMPUTER");
    if (near_limit) legend_entry(im, lx, 770, LIMIT, "POOL CAPACITY");
    draw_text(im, "BATTLE", im.width - 40 - text_width("BATTLE", 2), 770, 2, INK);

    bool ok = ExportImage(im, path);
    UnloadImage(im);
    return ok;
}

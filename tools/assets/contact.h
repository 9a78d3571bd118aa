// The contact sheet: one labelled overview picture of every generated picture, with the units also
// shown composed (plate, body, armour) at the sizes the game draws them, for checking the art by eye.
#pragma once

#include <string>

#include "canvas.h"
#include "sheets.h"
#include "units.h"

namespace art {

// Loads a picture file into a canvas, shrunk to at most max_w pixels wide (0 = full size); an
// empty canvas when it cannot be read.
inline Canvas load_canvas(const std::string& path, int max_w = 0) {
    if (!FileExists(path.c_str())) return Canvas();
    Image img = LoadImage(path.c_str());
    if (!img.data) return Canvas();
    if (max_w > 0 && img.width > max_w) ImageResize(&img, max_w, img.height * max_w / img.width);
    Canvas c(img.width, img.height);
    Color* px = LoadImageColors(img);
    for (int i = 0; i < img.width * img.height; i++) {
        float a = px[i].a / 255.0f;
        c.px[i] = {px[i].r / 255.0f * a, px[i].g / 255.0f * a, px[i].b / 255.0f * a, a};
    }
    UnloadImageColors(px);
    UnloadImage(img);
    return c;
}

// Fonts used by the generator's labels and the chart.
struct Fonts {
    Font small, mid, big;
};

// Lays out labelled tiles left to right, wrapping at the sheet width.
struct Layout {
    Canvas& cv;
    const Font& font;
    float x = 20, y = 20, row_h = 0;
    // Places a w x h tile, returning its top-left; the label is written above it.
    V2 place(float w, float h, const char* label) {
        if (x + w > cv.w - 20) newline();
        V2 at = {x, y + 30};
        text(cv, font, label, x, y, rgb(230, 230, 230));
        x += w + 20;
        row_h = std::max(row_h, h + 30);
        return at;
    }
    // Starts a new row, optionally under a section title.
    void newline(const char* title = nullptr) {
        x = 20;
        y += row_h + 20;
        row_h = 0;
        if (title) {
            text(cv, font, title, 20, y, rgb(255, 203, 0));
            y += 40;
        }
    }
};

// A checkerboard behind transparent tiles so that their edges show.
inline void checker(Canvas& cv, V2 at, float w, float h) {
    for (int y = (int)at.y; y < (int)(at.y + h) && y < cv.h; y++)
        for (int x = (int)at.x; x < (int)(at.x + w) && x < cv.w; x++) {
            bool odd = ((x - (int)at.x) / 16 + (y - (int)at.y) / 16) % 2;
            cv.at(x, y) = odd ? Col{0.22f, 0.2f, 0.24f, 1} : Col{0.28f, 0.26f, 0.3f, 1};
        }
}

// One fighter as the battle draws it: team plate, body and armour, at scale s (1 = world size
// at zoom 1), mirrored for the computer's side.
// The unit sheet's cells, cut out once, with mirrored copies for the computer's side.
struct UnitCells {
    Canvas body[3][2][2], armor[4][2][2]; // [type][ranged][mirrored]
    explicit UnitCells(const Canvas& units) {
        for (int r = 0; r < 2; r++)
            for (int m = 0; m < 2; m++) {
                for (int d = 0; d < 3; d++) body[d][r][m] = cut_cell(units, r ? 1536 : 1024, 512 * d, m);
                for (int a = 1; a < 4; a++) armor[a][r][m] = cut_cell(units, r ? 512 : 0, 512 * (3 - a), m);
            }
    }
    // One 512 px cell, mirrored left to right when m is set.
    static Canvas cut_cell(const Canvas& units, int x, int y, bool m) {
        Canvas c = crop(units, x, y, UCELL, UCELL);
        if (m)
            for (int j = 0; j < UCELL; j++)
                for (int i = 0; i < UCELL / 2; i++) std::swap(c.at(i, j), c.at(UCELL - 1 - i, j));
        return c;
    }
};

inline void composite(Canvas& cv, const UnitCells& cells, V2 c, int d, bool ranged, int armor, bool computer, float s) {
    Col team = computer ? rgb(0, 82, 172) : rgb(81, 15, 29);
    if (ranged) {
        paint(cv, rbox(c, 45.25f * s, 45.25f * s, 0, PI / 4 + 0.0274f), flat(team, 0));
    } else {
        paint(cv, rbox(c, 55.2f * s, 55.2f * s, 6 * s), flat(team, 0));
    }
    float size = (ranged ? 160 : 192) * s;
    cv.draw_scaled(cells.body[d][ranged][computer], c.x - size / 2, c.y - size / 2, size, size);
    cv.draw_scaled(cells.armor[armor][ranged][computer], c.x - size / 2, c.y - size / 2, size, size);
}

// Builds the contact sheet from the pictures in dir; missing pictures are skipped.
inline Canvas make_contact_sheet(const std::string& dir, const Fonts& f) {
    Canvas cv(2480, 7200, rgb(40, 36, 44));
    Layout L{cv, f.small};
    Canvas units = load_canvas(dir + "/units.png");
    if (units.w == 2048) {
        L.newline("units.png cells (x, y)");
        for (int y = 0; y < 4; y++) {
            for (int x = 0; x < 4; x++) {
                char label[32];
                std::snprintf(label, sizeof label, "(%d, %d)", x * 512, y * 512);
                V2 at = L.place(290, 290, label);
                checker(cv, at, 290, 290);
                cv.draw_scaled(crop(units, x * 512, y * 512, 512, 512), at.x, at.y, 290, 290);
            }
            L.newline();
        }
        UnitCells cells(units);
        static const char* armor_label[4] = {"", "light", "medium", "heavy"};
        static const char* dmg_label[3] = {"normal", "pierce", "magic"};
        L.newline("fighters in battle at zoom 1 (player, computer) and in the 1080p roster");
        for (int d = 0; d < 3; d++)
            for (int r = 0; r < 2; r++) {
                for (int a = 1; a <= 3; a++) {
                    char label[64];
                    std::snprintf(label, sizeof label, "%s %s %s", dmg_label[d], r ? "ranged" : "melee", armor_label[a]);
                    V2 at = L.place(500, 200, label);
                    paint(cv, rbox(at + V2{250, 100}, 250, 100, 0), flat(rgb(52, 40, 40), 0));
                    composite(cv, cells, at + V2{100, 100}, d, r, a, false, 1);
                    composite(cv, cells, at + V2{300, 100}, d, r, a, true, 1);
                    composite(cv, cells, at + V2{450, 100}, d, r, a, false, 0.5f);
                }
                L.newline();
            }
        L.newline("buildings at world size / 3");
        for (int k = 0; k < 4; k++) {
            V2 at = L.place(200, 200, k == 0 ? "player base" : k == 1 ? "player tower" : k == 2 ? "computer base" : "computer tower");
            paint(cv, rbox(at + V2{100, 100}, 100, 100, 0), flat(rgb(52, 40, 40), 0));
            float dd = (k % 2 ? 152.0f : 280.0f) / 3;
            cv.draw_scaled(crop(units, k * 512, 1536, 512, 512), at.x + 100 - dd, at.y + 120 - 1.1f * dd, 2 * dd, 2 * dd);
        }
    }
    Canvas icons = load_canvas(dir + "/icons.png");
    if (icons.w >= 1280) {
        L.newline("icons.png (col, row) at 128 px and at 42 px");
        for (int row = 0; row < 4; row++) {
            for (int col = 0; col < 10; col++) {
                bool used = row == 0 ? col < 4 : row == 1 ? col < 5 : row == 2 ? col == 2 : true;
                if (!used) continue;
                char label[16];
                std::snprintf(label, sizeof label, "(%d,%d)", col, row);
                V2 at = L.place(200, 128, label);
                checker(cv, at, 200, 128);
                cv.draw_scaled(crop(icons, col * 128, row * 128, 128, 128), at.x, at.y, 128, 128);
                cv.draw_scaled(crop(icons, col * 128, row * 128, 128, 128), at.x + 145, at.y + 40, 42, 42);
            }
            L.newline();
        }
    }
    Canvas shots = load_canvas(dir + "/projectiles.png");
    if (shots.w >= 936) {
        L.newline("projectiles.png: shot frames (half size and drawn 96 long), explosion frames");
        for (int r = 0; r < 8; r++) {
            char label[16];
            std::snprintf(label, sizeof label, "shot %d", r);
            V2 at = L.place(480, 113, label);
            checker(cv, at, 480, 113);
            Canvas fr = crop(shots, 0, 226 * r, 739, 226);
            cv.draw_scaled(fr, at.x, at.y, 370, 113);
            cv.draw_scaled(fr, at.x + 380, at.y + 40, 96, 29);
        }
        L.newline();
        for (int k = 0; k < 9; k++) {
            char label[16];
            std::snprintf(label, sizeof label, "blast %d", k);
            V2 at = L.place(168, 256, label);
            checker(cv, at, 168, 256);
            cv.draw_scaled(crop(shots, 768, 256 * k, 168, 256), at.x, at.y, 168, 256);
        }
    }
    Canvas chart = load_canvas(dir + "/dmg_armor_info.png");
    if (chart.w > 0) {
        L.newline("dmg_armor_info.png (half size, over the battle's 60% black)");
        V2 at = L.place(chart.w / 2.0f, chart.h / 2.0f, "chart");
        paint(cv, rbox(at + V2{chart.w / 4.0f, chart.h / 4.0f}, chart.w / 4.0f, chart.h / 4.0f, 0), flat(rgb(30, 24, 24), 0));
        cv.draw_scaled(chart, at.x, at.y, chart.w / 2.0f, chart.h / 2.0f);
    }
    L.newline("pictures (bg2 and bg3 are near copies of bg1)");
    static const char* pics[] = {"powerpoint/a1.jpg", "powerpoint/a2.jpg", "powerpoint/a3.jpg", "powerpoint/a4.jpg",
                                 "powerpoint/a5.jpg", "powerpoint/a6.jpg", "powerpoint/a7.jpg", "cutscene/b1.jpg",
                                 "cutscene/b2.jpg",   "finale/c1.jpg",     "finale/c2.jpg",     "finale/c3.jpg",
                                 "bg1.jpg",           "cross.png"};
    for (const char* name : pics) {
        Canvas p = load_canvas(dir + "/" + name, 592);
        if (p.w == 0) continue;
        float w = 592, h = w * p.h / p.w;
        V2 at = L.place(w, h, name);
        cv.draw_scaled(p, at.x, at.y, w, h);
    }
    L.newline();
    // Trim the unused bottom.
    int used = std::min(cv.h, (int)L.y + 20);
    return crop(cv, 0, 0, cv.w, used);
}

} // namespace art

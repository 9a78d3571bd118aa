// The projectile sheet (shots and explosion frames), the icon sheet and the damage-against-armour
// chart, which is built from the game's own damage matrix.
#pragma once

#include <cstdio>

#include "canvas.h"
#include "units.h"
#include "units/unit.h"

namespace art {

// ---- Projectiles -----------------------------------------------------------------------------------

constexpr int SHOT_W = 739, SHOT_H = 226, SHOT_X = 536; // frame size; the shot's position is at SHOT_X
constexpr int BLAST_X = 768, BLAST_W = 168, BLAST_H = 256;

// A fading streak behind a shot: from the tail point to the head, widening towards the head.
inline void streak(Canvas& cv, V2 o, V2 tail, V2 head, float w, Col col, float k) {
    int x0 = std::max(0, (int)(o.x + tail.x)), x1 = std::min(cv.w, (int)(o.x + head.x));
    for (int x = x0; x < x1; x++) {
        float t = (x + 0.5f - o.x - tail.x) / (head.x - tail.x);
        float cy = o.y + mixf(tail.y, head.y, t);
        float hw = w * (0.25f + 0.75f * t);
        for (int y = (int)(cy - hw - 1); y <= (int)(cy + hw + 1); y++) {
            if (y < 0 || y >= cv.h) continue;
            float e = 1 - sat(std::fabs(y + 0.5f - cy) / hw);
            cv.add(x, y, col, k * t * t * e * e);
        }
    }
}

// Frame f (0 or 1) of the shot of damage type d, drawn with its point near SHOT_X facing right.
inline void draw_shot(Canvas& cv, V2 o, int d, int f) {
    const float cy = SHOT_H / 2.0f;
    const V2 at = {(float)SHOT_X, cy};
    switch (d) {
    case DMG_NORMAL: { // a tumbling jagged stone with a dust trail
        streak(cv, o, {200, cy}, at + V2{-40, 0}, 34, rgb(200, 170, 140), 0.5f);
        float a = f ? 0.8f : 0.0f;
        std::vector<V2> pts;
        for (int i = 0; i < 7; i++) {
            float r = 62 + 18 * hashf(i, 0, 7);
            pts.push_back(at + rot({r, 0}, a + i * 2 * PI / 7));
        }
        Style s = skin(rgb(180, 160, 150), 41);
        s.outline = 8;
        s.pat_amount = 0.3f;
        paint(cv, poly(pts), s, o);
        break;
    }
    case DMG_PIERCE: { // an arrow with red fletching
        streak(cv, o, {40, cy}, at + V2{-60, 0}, 14, rgb(255, 255, 230), f ? 0.55f : 0.4f);
        paint(cv, capsule(at + V2{-420, 0}, at + V2{40, 0}, 9), metal(rgb(150, 104, 64)), o);
        paint(cv, poly({at + V2{130, 0}, at + V2{20, -40}, at + V2{40, 0}, at + V2{20, 40}}), metal(rgb(220, 224, 232)), o);
        float fl = f ? 4.0f : -4.0f;
        Style fe = flat(rgb(210, 50, 44), 6);
        paint(cv, poly({at + V2{-330, 0}, at + V2{-420, -52 + fl}, at + V2{-460, -52 + fl}, at + V2{-400, 0}}), fe, o);
        paint(cv, poly({at + V2{-330, 0}, at + V2{-420, 52 + fl}, at + V2{-460, 52 + fl}, at + V2{-400, 0}}), fe, o);
        break;
    }
    case DMG_MAGIC: { // a crackling violet bolt with a white core
        streak(cv, o, {20, cy}, at, 70, rgb(200, 140, 255), 0.9f);
        streak(cv, o, {180, cy}, at, 26, rgb(255, 240, 255), 0.9f);
        Rng r(900 + f);
        for (int k = 0; k < 5; k++) {
            std::vector<V2> pts;
            V2 p = at;
            for (int i = 0; i < 7; i++) {
                pts.push_back(p);
                p = p + V2{-r.range(30, 60), r.range(-30, 30)};
            }
            paint(cv, stroke(pts, 5, 1), flat(rgb(230, 190, 255), 0), o);
        }
        glow(cv, at + o, 110, rgb(200, 150, 255), 0.9f);
        glow(cv, at + o, 50, rgb(255, 255, 255), 1.0f);
        break;
    }
    default: { // a flaming boulder with a smoky tail
        Rng r(700 + f);
        for (int k = 0; k < 14; k++) {
            V2 p = at + V2{-60 - k * 30.0f, r.range(-20, 20) + (f ? 8.0f : -8.0f) * std::sin(k * 1.3f)};
            glow(cv, p + o, 70 - k * 3.0f, mix(rgb(255, 200, 80), rgb(120, 100, 90), k / 14.0f), 0.55f - k * 0.03f);
        }
        glow(cv, at + o, 140, rgb(255, 150, 40), 0.8f);
        Style s = skin(rgb(110, 76, 60), 51);
        s.outline = 8;
        s.pat_amount = 0.35f;
        paint(cv, circle(at, 56), s, o);
        paint(cv, stroke({at + V2{-30, -30}, at + V2{0, -6}, at + V2{-14, 24}}, 5, 3), flat(rgb(255, 200, 80), 0), o);
        paint(cv, stroke({at + V2{20, -40}, at + V2{26, 10}}, 4, 3), flat(rgb(255, 200, 80), 0), o);
        break;
    }
    }
}

// Explosion frame f of 9 in its 168 x 256 cell, one frame per 50 ms. The game puts the cell's left
// edge on the blast point, about three quarters down, so the fireball sits just right of it and
// rises: a white flash, a fireball that swells, cools to red and turns into fading smoke.
inline void draw_blast(Canvas& cv, V2 o, int f) {
    float t = f / 8.0f;
    V2 c = {74, 172 - 40 * t * t};
    Rng r(3000);
    // Smoke: grey puffs that grow, rise and thin out; none in the first frames.
    if (f >= 2) {
        float a = f < 5 ? 0.85f : 0.85f - (f - 4) * 0.18f;
        for (int k = 0; k < 5; k++) {
            V2 p = c + V2{r.range(-26, 26), r.range(-34, 10) - 30 * t};
            float pr = (26 + 30 * t) * r.range(0.7f, 1.0f);
            Style sm = flat(mix(rgb(120, 110, 108), rgb(70, 64, 64), r.uni()), 0);
            sm.alpha = a;
            sm.bevel = pr * 0.6f;
            sm.light = 0.6f;
            paint(cv, blob(p, pr, 0.18f, 3100 + k), sm, o);
        }
    }
    // Fire: layered blobs, hottest inside, shrinking and reddening as the blast cools.
    float heat = f <= 2 ? 1.0f : std::max(0.0f, 1 - (f - 2) / 4.5f);
    float fr = f == 0 ? 26.0f : (f <= 3 ? 36.0f + 8 * f : 60 - 7.0f * (f - 3));
    if (heat > 0) {
        Col outer = mix(rgb(180, 40, 20), rgb(255, 130, 30), heat), mid = mix(rgb(220, 80, 20), rgb(255, 200, 60), heat);
        paint(cv, blob(c, fr, 0.22f, 3200 + f), flat(with_alpha(outer, std::min(1.0f, heat * 1.6f)), 0), o);
        paint(cv, blob(c + V2{2, 4}, fr * 0.7f, 0.2f, 3300 + f), flat(with_alpha(mid, std::min(1.0f, heat * 1.6f)), 0), o);
        paint(cv, blob(c + V2{4, 6}, fr * 0.4f * heat, 0.2f, 3400 + f), flat(with_alpha(rgb(255, 250, 220), heat), 0), o);
        glow(cv, c + o, fr * 1.25f, rgb(255, 160, 60), 0.5f * heat);
    }
    // Sparks thrown out in the first frames.
    if (f <= 4)
        for (int k = 0; k < 9; k++) {
            float a = -PI * 0.95f + k * PI * 1.2f / 8;
            V2 p = c + dir(a) * (fr * 0.8f + 22 * f);
            paint(cv, capsule(p, p + dir(a) * (16 - 2.0f * f), 3.5f), flat(rgb(255, 230, 150, 1 - f * 0.2f), 0), o);
        }
}

// The projectile sheet: eight shot frames down the left, nine explosion frames on the right.
inline Canvas make_projectiles() {
    Canvas cv(BLAST_X + BLAST_W, 9 * BLAST_H);
    for (int d = 0; d < 4; d++)
        for (int f = 0; f < 2; f++) sheet_cell(cv, 0, SHOT_H * (2 * d + f), SHOT_W, SHOT_H, 12, [&](Canvas& c) { draw_shot(c, {0, 0}, d, f); });
    for (int f = 0; f < 9; f++) sheet_cell(cv, BLAST_X, BLAST_H * f, BLAST_W, BLAST_H, 12, [&](Canvas& c) { draw_blast(c, {0, 0}, f); });
    return cv;
}

// ---- Icons ------------------------------------------------------------------------------------------

constexpr int ICELL = 128;

// Icon style: bold fill and a thick dark rim, readable at 42 px.
inline Style icon_style(Col c) { return lit(c, 0.7f, 7, 10, 0.5f); }

// A heater shield outline used by several icons.
inline Shape shield_shape(V2 c, float s) {
    return poly({c + V2{-40, -44} * s, c + V2{40, -44} * s, c + V2{40, 0} * s, c + V2{24, 30} * s, c + V2{0, 48} * s,
                 c + V2{-24, 30} * s, c + V2{-40, 0} * s});
}

// A five-pointed star.
inline Shape star(V2 c, float r0, float r1, int n, float a0) {
    std::vector<V2> pts;
    for (int i = 0; i < 2 * n; i++) pts.push_back(c + dir(a0 + i * PI / n) * (i % 2 ? r1 : r0));
    return poly(pts);
}

// Armour-type icons, row 0.
inline void icon_armor(Canvas& cv, V2 o, int a) {
    V2 c = {64, 66};
    switch (a) {
    case ARMOR_BUILDING: { // a castle
        Style s = icon_style(rgb(170, 160, 150));
        s.pat = PAT_BRICKS;
        s.pat_scale = 12;
        s.pat_amount = 0.25f;
        Shape wall = poly({{18, 112}, {18, 44}, {32, 44}, {32, 56}, {46, 56}, {46, 30}, {58, 30}, {58, 42}, {70, 42},
                           {70, 30}, {82, 30}, {82, 56}, {96, 56}, {96, 44}, {110, 44}, {110, 112}});
        paint(cv, cut(wall, unite(circle({64, 92}, 14), rbox({64, 104}, 14, 10, 0))), s, o);
        break;
    }
    case ARMOR_LIGHT: { // a leather vest
        Style s = icon_style(rgb(176, 116, 62));
        Shape vest = poly({{36, 20}, {52, 28}, {64, 50}, {76, 28}, {92, 20}, {108, 40}, {96, 56}, {96, 110}, {32, 110},
                           {32, 56}, {20, 40}});
        paint(cv, vest, s, o);
        paint(cv, stroke({{64, 54}, {64, 108}}, 3, 3), flat(rgb(70, 40, 20), 0), o);
        break;
    }
    case ARMOR_MEDIUM: { // a chain-mail shirt
        Style s = metal(rgb(160, 168, 180));
        s.outline = 7;
        s.pat = PAT_RINGS;
        s.pat_scale = 12;
        s.pat_amount = 0.5f;
        Shape shirt = poly({{38, 18}, {90, 18}, {118, 44}, {104, 62}, {94, 52}, {94, 112}, {34, 112}, {34, 52}, {24, 62},
                            {10, 44}});
        paint(cv, cut(shirt, ellipse({64, 18}, 16, 10)), s, o);
        break;
    }
    default: { // a closed great helm
        Style s = metal(rgb(200, 210, 226));
        s.outline = 7;
        Shape helm = unite(ellipse(c + V2{0, -8}, 42, 44), rbox(c + V2{0, 22}, 40, 30, 10), 4);
        paint(cv, helm, s, o);
        paint(cv, rbox(c + V2{0, 4}, 34, 6, 3), flat(rgb(20, 10, 12), 0), o);
        paint(cv, rbox(c + V2{0, 26}, 4, 18, 2), flat(rgb(40, 40, 50), 0), o);
        break;
    }
    }
}

// Damage-type icons, row 1 (the last one is spell damage).
inline void icon_damage(Canvas& cv, V2 o, int d) {
    switch (d) {
    case DMG_NORMAL: { // a sword
        paint(cv, poly({{100, 14}, {110, 18}, {50, 88}, {40, 78}}), metal(rgb(210, 214, 224)), o);
        paint(cv, capsule({30, 70}, {58, 98}, 7), metal(rgb(200, 160, 70)), o);
        paint(cv, capsule({36, 92}, {18, 110}, 8), icon_style(rgb(110, 70, 40)), o);
        break;
    }
    case DMG_PIERCE: { // an arrow
        paint(cv, capsule({24, 104}, {92, 36}, 5), icon_style(rgb(160, 110, 60)), o);
        paint(cv, poly({{112, 16}, {104, 56}, {92, 36}, {72, 24}}), metal(rgb(220, 224, 232)), o);
        Style fe = icon_style(rgb(220, 60, 50));
        paint(cv, poly({{34, 94}, {14, 90}, {10, 100}, {24, 104}}), fe, o);
        paint(cv, poly({{34, 94}, {38, 114}, {28, 118}, {24, 104}}), fe, o);
        break;
    }
    case DMG_MAGIC: { // a sparkling violet star
        glow(cv, V2{64, 64} + o, 60, rgb(200, 140, 255), 0.8f);
        paint(cv, star({64, 64}, 50, 20, 4, -PI / 2), icon_style(rgb(214, 150, 255)), o);
        paint(cv, star({64, 64}, 20, 8, 4, -PI / 4), flat(rgb(255, 255, 255), 0), o);
        break;
    }
    case DMG_SIEGE: { // a flaming boulder
        glow(cv, V2{60, 68} + o, 60, rgb(255, 140, 40), 0.8f);
        Style s = icon_style(rgb(150, 120, 100));
        s.pat = PAT_GRIT;
        s.pat_scale = 8;
        s.pat_amount = 0.3f;
        paint(cv, poly({{30, 50}, {56, 26}, {92, 32}, {108, 64}, {92, 100}, {54, 106}, {26, 84}}), s, o);
        paint(cv, stroke({{56, 44}, {66, 64}, {58, 84}}, 4, 2), flat(rgb(255, 190, 80), 0), o);
        break;
    }
    default: { // spell damage: an open tome with a spark
        Style pg = icon_style(rgb(240, 230, 200));
        paint(cv, poly({{14, 52}, {62, 62}, {62, 112}, {14, 100}}), pg, o);
        paint(cv, poly({{114, 52}, {66, 62}, {66, 112}, {114, 100}}), pg, o);
        glow(cv, V2{64, 40} + o, 50, rgb(200, 120, 255), 0.9f);
        paint(cv, star({64, 36}, 26, 9, 4, -PI / 2), icon_style(rgb(200, 130, 255)), o);
        break;
    }
    }
}

// The cooldown symbol: an hourglass.
inline void icon_cooldown(Canvas& cv, V2 o) {
    Style gl = icon_style(rgb(170, 210, 240));
    paint(cv, poly({{34, 24}, {94, 24}, {70, 64}, {94, 104}, {34, 104}, {58, 64}}), gl, o);
    paint(cv, poly({{50, 96}, {78, 96}, {64, 76}}), icon_style(rgb(240, 200, 90)), o);
    paint(cv, poly({{44, 34}, {84, 34}, {64, 54}}), icon_style(rgb(240, 200, 90)), o);
    paint(cv, rbox({64, 18}, 42, 8, 4), icon_style(rgb(120, 80, 50)), o);
    paint(cv, rbox({64, 110}, 42, 8, 4), icon_style(rgb(120, 80, 50)), o);
}

// Spell icons, row 3: spell type t (1..10) in column t - 1.
inline void icon_spell(Canvas& cv, V2 o, int t) {
    V2 c = {64, 64};
    switch (t) {
    case SPELL_HEAL:
        glow(cv, c + o, 64, rgb(120, 255, 140), 0.6f);
        paint(cv, unite(rbox(c, 16, 46, 6), rbox(c, 46, 16, 6)), icon_style(rgb(80, 220, 100)), o);
        break;
    case SPELL_SLOW: { // a snail-shell spiral
        std::vector<V2> pts;
        for (int i = 0; i <= 40; i++) {
            float a = i * 0.3f, r = 6 + i * 1.05f;
            pts.push_back(c + dir(a) * r);
        }
        paint(cv, circle(c, 50), icon_style(rgb(150, 170, 200)), o);
        paint(cv, stroke(pts, 6, 6), flat(rgb(40, 50, 80), 0), o);
        break;
    }
    case SPELL_LIGHTING_CURSE:
        glow(cv, c + o, 64, rgb(80, 140, 255), 0.7f);
        paint(cv, poly({{72, 8}, {30, 70}, {60, 70}, {46, 120}, {100, 50}, {68, 50}, {88, 8}}), icon_style(rgb(120, 180, 255)), o);
        break;
    case SPELL_DISPELL: { // a burst breaking a ring
        glow(cv, c + o, 60, rgb(255, 255, 255), 0.6f);
        paint(cv, cut(ring(c, 40, 12), rbox(c, 60, 8, 0, 0.6f)), icon_style(rgb(240, 240, 250)), o);
        paint(cv, star(c, 28, 10, 6, 0), icon_style(rgb(255, 250, 220)), o);
        break;
    }
    case SPELL_POISON: { // a green drop with a skull mark
        Shape drop = unite(circle(c + V2{0, 16}, 38), poly({c + V2{0, -54}, c + V2{34, 0}, c + V2{-34, 0}}), 6);
        paint(cv, drop, icon_style(rgb(90, 210, 70)), o);
        paint(cv, circle(c + V2{-12, 14}, 7), flat(rgb(20, 50, 20), 0), o);
        paint(cv, circle(c + V2{12, 14}, 7), flat(rgb(20, 50, 20), 0), o);
        paint(cv, rbox(c + V2{0, 34}, 12, 4, 2), flat(rgb(20, 50, 20), 0), o);
        break;
    }
    case SPELL_FIREBALL: {
        glow(cv, c + o, 64, rgb(255, 140, 30), 0.9f);
        Shape fl = unite(circle(c + V2{8, 16}, 32), poly({c + V2{-56, -40}, c + V2{-10, -12}, c + V2{-40, 8}}), 18);
        paint(cv, fl, icon_style(rgb(255, 150, 40)), o);
        paint(cv, circle(c + V2{12, 18}, 16), flat(rgb(255, 240, 160), 0), o);
        break;
    }
    case SPELL_MAGIC_SHIELD:
        glow(cv, c + o, 64, rgb(200, 120, 255), 0.6f);
        paint(cv, shield_shape(c, 1.1f), icon_style(rgb(180, 110, 240)), o);
        paint(cv, star(c + V2{0, -4}, 20, 8, 4, -PI / 2), flat(rgb(255, 240, 255), 0), o);
        break;
    case SPELL_SILENCE: { // a sealed mouth: lips crossed out
        paint(cv, circle(c, 50), icon_style(rgb(120, 80, 160)), o);
        paint(cv, ellipse(c, 30, 14), flat(rgb(40, 10, 20), 4), o);
        paint(cv, capsule(c + V2{-40, 30}, c + V2{40, -30}, 7), flat(rgb(230, 60, 60), 4), o);
        break;
    }
    case SPELL_DIRT_NOVA: { // rocks bursting out of a ring of dust
        paint(cv, ring(c, 34, 14), icon_style(rgb(150, 110, 70)), o);
        for (int k = 0; k < 6; k++) {
            V2 p = c + dir(k * PI / 3 + 0.3f) * 46;
            paint(cv, circle(p, 10), icon_style(rgb(120, 90, 60)), o);
        }
        glow(cv, c + o, 30, rgb(140, 200, 255), 0.7f);
        break;
    }
    default: { // arcane shield: a beige shield with a rune
        glow(cv, c + o, 64, rgb(230, 200, 150), 0.5f);
        paint(cv, shield_shape(c, 1.1f), icon_style(rgb(216, 186, 140)), o);
        paint(cv, stroke({c + V2{-14, -22}, c + V2{0, 20}, c + V2{14, -22}}, 5, 5), flat(rgb(80, 50, 30), 0), o);
        paint(cv, stroke({c + V2{-18, 0}, c + V2{18, 0}}, 4, 4), flat(rgb(80, 50, 30), 0), o);
        break;
    }
    }
}

// The icon sheet: 10 x 4 cells of 128 px.
inline Canvas make_icons() {
    Canvas cv(10 * ICELL, 4 * ICELL);
    const V2 z = {0, 0};
    for (int a = 0; a < ARMOR_COUNT; a++) sheet_cell(cv, ICELL * a, 0, ICELL, ICELL, 8, [&](Canvas& c) { icon_armor(c, z, a); });
    for (int d = 0; d < DMG_COUNT; d++) sheet_cell(cv, ICELL * d, ICELL, ICELL, ICELL, 8, [&](Canvas& c) { icon_damage(c, z, d); });
    sheet_cell(cv, 2 * ICELL, 2 * ICELL, ICELL, ICELL, 8, [&](Canvas& c) { icon_cooldown(c, z); });
    for (int t = 1; t < SPELL_COUNT; t++) sheet_cell(cv, ICELL * (t - 1), 3 * ICELL, ICELL, ICELL, 8, [&](Canvas& c) { icon_spell(c, z, t); });
    return cv;
}

// The desktop icon (256 x 256): a gold shield with a star on a rounded square in the player's red.
inline Canvas make_app_icon() {
    Canvas cv(256, 256);
    paint(cv, rbox({128, 128}, 118, 118, 44), icon_style(rgb(81, 15, 29)));
    paint(cv, shield_shape({128, 134}, 2.3f), metal(rgb(214, 170, 60)));
    paint(cv, star({128, 120}, 44, 18, 5, -PI / 2), icon_style(rgb(120, 24, 40)));
    return cv;
}

// ---- Damage-against-armour chart ---------------------------------------------------------------

constexpr int CHART_W = 1640, CHART_H = 560;
// Chart grid: first column's left edge, column width, first row's top, row step, cell box height.
constexpr float CHART_X0 = 380, CHART_CW = 315, CHART_TOP = 140, CHART_RH = 82, CHART_BH = 72;

// The chart: a title, armour types across, damage types down, each cell the multiplier in percent
// read from dmg_matrix (init_dmg_matrix must have run), coloured by better / worse / equal.
inline Canvas make_chart(const Font& big, const Font& mid, const Canvas& icons) {
    Canvas cv(CHART_W, CHART_H, rgb(16, 8, 14, 0.55f));
    const float x0 = CHART_X0, cw = CHART_CW, head = 76, top = CHART_TOP, rh = CHART_RH, bh = CHART_BH;
    text(cv, mid, "Damage vs Armor", 24, 18, rgb(255, 203, 0), 3);
    for (int a = 0; a < ARMOR_COUNT; a++) {
        float cx = x0 + a * cw;
        float w = text_width(mid, armor_type_names[a]) + 50;
        float tx = cx + (cw - w) / 2;
        cv.draw_scaled(crop(icons, a * ICELL, 0, ICELL, ICELL), tx, head + 2, 44, 44);
        text(cv, mid, armor_type_names[a], tx + 50, head, rgb(230, 230, 230), 2);
    }
    for (int d = 0; d < DMG_COUNT; d++) {
        float y = top + rh * d;
        cv.draw_scaled(crop(icons, d * ICELL, ICELL, ICELL, ICELL), 24, y + 10, 52, 52);
        text(cv, big, dmg_type_names[d], 90, y + 6, rgb(235, 235, 235), 3);
        for (int a = 0; a < ARMOR_COUNT; a++) {
            float m = dmg_matrix[d][a];
            Col c = m > 1.0f ? rgb(0, 228, 48) : (m < 1.0f ? rgb(230, 41, 55) : rgb(255, 255, 255));
            float cx = x0 + a * cw;
            paint(cv, rbox({cx + cw / 2, y + bh / 2}, cw / 2 - 10, bh / 2, 12), flat(with_alpha(shade(c, 0.35f), 0.55f), 0));
            char buf[16];
            std::snprintf(buf, sizeof buf, "%.0f%%", m * 100.0f);
            float w = text_width(big, buf);
            text(cv, big, buf, cx + (cw - w) / 2, y + 6, c, 3);
        }
    }
    return cv;
}

} // namespace art

// The twelve story pictures: the slain devil and the cracked world, the body hiding in the cracks,
// the blood, life in the blood, the demon armies, the disguised spy, the cocoons, the confrontation
// in the pit and the finale. Painted from gradients, noise, silhouettes with rim light and glows.
#pragma once

#include "canvas.h"
#include "units.h"

namespace art {

constexpr int PIC_W = 1920, PIC_H = 1080;

// Fills the canvas with a vertical gradient through three colours (mid colour at height m, 0..1).
inline void sky(Canvas& cv, Col top, Col mid, Col bottom, float m) {
    for (int y = 0; y < cv.h; y++) {
        float t = (float)y / cv.h;
        Col c = t < m ? mix(top, mid, smooth(0, m, t)) : mix(mid, bottom, smooth(m, 1, t));
        for (int x = 0; x < cv.w; x++) cv.at(x, y) = {c.r, c.g, c.b, 1};
    }
}

// Brightens and darkens the band y0..y1 with drifting noise: clouds, smoke or mist.
inline void mist(Canvas& cv, Col col, float amount, float scale, uint32_t seed, float y0, float y1) {
    for (int y = std::max(0, (int)y0); y < std::min(cv.h, (int)y1); y++) {
        float band = smooth(y0, y0 + (y1 - y0) * 0.3f, (float)y) * smooth(y1, y1 - (y1 - y0) * 0.3f, (float)y);
        for (int x = 0; x < cv.w; x++) {
            float n = fbm(x / scale, y / (scale * 0.45f), seed, 5);
            float k = amount * band * smooth(0.45f, 0.8f, n);
            cv.add(x, y, col, k);
        }
    }
}

// A jagged silhouette filling everything below y = base + amp * noise(x), with a lit rim on top.
inline void ridge(Canvas& cv, float base, float amp, float scale, uint32_t seed, Col c, Col rim, float rim_w = 3) {
    for (int x = 0; x < cv.w; x++) {
        float n = fbm(x / scale, 0.5f, seed, 5) - 0.5f;
        float top = base + amp * n * 2;
        for (int y = std::max(0, (int)top - 2); y < cv.h; y++) {
            float cover = sat(y + 0.5f - top);
            float r = sat(1 - (y - top) / rim_w);
            cv.blend(x, y, mix(c, rim, r * 0.8f), cover);
        }
    }
}

// Glowing sparks scattered over a rectangle.
inline void embers(Canvas& cv, Rng& r, int n, float x0, float y0, float x1, float y1, Col col) {
    for (int i = 0; i < n; i++) {
        V2 p = {r.range(x0, x1), r.range(y0, y1)};
        float s = r.range(2, 6);
        glow(cv, p, s * 4, col, r.range(0.3f, 0.9f));
        glow(cv, p, s, rgb(255, 240, 200), 0.8f);
    }
}

// A night sky's stars in the band above y1.
inline void stars(Canvas& cv, Rng& r, int n, float y1) {
    for (int k = 0; k < n; k++) glow(cv, {r.range(0, (float)cv.w), r.range(0, y1)}, r.range(2, 4), rgb(255, 245, 230), r.range(0.2f, 0.8f));
}

// Darkens the corners.
inline void vignette(Canvas& cv, float k) {
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            float dx = (x - cv.w / 2.0f) / (cv.w * 0.5f), dy = (y - cv.h / 2.0f) / (cv.h * 0.5f);
            float f = 1 - k * smooth(0.3f, 1.6f, dx * dx + dy * dy);
            Col& p = cv.at(x, y);
            p = {p.r * f, p.g * f, p.b * f, p.a};
        }
}

// Rocky cave mouth framing the picture: dark rock outside a noisy ellipse.
inline void cave_frame(Canvas& cv, Col rock, Col rim, uint32_t seed, float rx = 0.55f, float ry = 0.62f, float cy = 0.5f) {
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            float dx = (x - cv.w / 2.0f) / (cv.w * rx), dy = (y - cv.h * cy) / (cv.h * ry);
            float n = fbm(x / 140.0f, y / 140.0f, seed, 5);
            float d = std::sqrt(dx * dx + dy * dy) + (n - 0.5f) * 0.5f;
            float k = smooth(0.98f, 1.0f, d);
            if (k <= 0) continue;
            float lit = smooth(1.0f, 0.985f, d) * 0.0f + smooth(1.06f, 1.0f, d);
            Col c = mix(shade(rock, 0.7f + 0.6f * fbm(x / 40.0f, y / 40.0f, seed + 1, 3)), rim, lit * 0.6f);
            cv.blend(x, y, c, k);
        }
}

// A demon silhouette standing on feet at p, height about 280 * s, facing right (or left when
// face < 0); wings and horn length vary the shape.
inline Shape demon_shape(V2 p, float s, float face, bool wings, float horns, float arm_up = 0) {
    auto P = [&](float x, float y) { return V2{p.x + x * s * face, p.y + y * s}; };
    Shape b = unite(ellipse(P(0, -170), 44 * s, 60 * s), ellipse(P(0, -110), 32 * s, 40 * s), 10 * s);
    b = unite(b, taper(P(-14, -80), P(-30, 0), 16 * s, 10 * s), 6 * s);
    b = unite(b, taper(P(14, -80), P(28, 0), 16 * s, 10 * s), 6 * s);
    b = unite(b, ellipse(P(8, -252), 26 * s, 24 * s), 8 * s);
    b = unite(b, horn(P(-4, -266), P(-20 - 10 * horns, -300 - 20 * horns), P(-40 - 30 * horns, -300 - 50 * horns), 9 * s));
    b = unite(b, horn(P(16, -266), P(30 + 10 * horns, -300 - 20 * horns), P(50 + 30 * horns, -296 - 50 * horns), 9 * s));
    b = unite(b, taper(P(-36, -210), P(-60, -130 - 120 * arm_up), 14 * s, 9 * s), 6 * s);
    b = unite(b, taper(P(36, -210), P(66, -140 - 140 * arm_up), 14 * s, 9 * s), 6 * s);
    b = unite(b, horn(P(-20, -80), P(-110, -40), P(-120, -120), 8 * s));
    if (wings) {
        b = unite(b, poly({P(-20, -220), P(-190, -330), P(-160, -250), P(-230, -240), P(-150, -190), P(-190, -150), P(-30, -170)}));
        b = unite(b, poly({P(20, -220), P(170, -320), P(150, -250), P(210, -230), P(140, -190), P(170, -150), P(30, -170)}));
    }
    return b;
}

// A cloaked human silhouette standing at p, height about 260 * s, facing right (left when
// face < 0), the hood up or down.
inline Shape human_shape(V2 p, float s, float face, bool hood) {
    auto P = [&](float x, float y) { return V2{p.x + x * s * face, p.y + y * s}; };
    // Cloak from the shoulders flaring to a ragged hem, legs and boots below it.
    Shape b = poly({P(-34, -196), P(34, -196), P(46, -150), P(64, -40), P(58, -26), P(40, -34), P(22, -22),
                    P(0, -30), P(-22, -20), P(-44, -32), P(-62, -24), P(-60, -40), P(-44, -150)});
    b = unite(b, taper(P(-16, -40), P(-20, -4), 11 * s, 9 * s), 4 * s);
    b = unite(b, taper(P(16, -40), P(22, -4), 11 * s, 9 * s), 4 * s);
    b = unite(b, ellipse(P(-18, -2), 16 * s, 7 * s), 3 * s);
    b = unite(b, ellipse(P(26, -2), 16 * s, 7 * s), 3 * s);
    b = unite(b, rbox(P(0, -190), 40 * s, 14 * s, 12 * s), 8 * s);
    b = unite(b, ellipse(P(4, -226), 19 * s, 23 * s), 5 * s);
    if (hood) b = unite(b, poly({P(-30, -200), P(-26, -242), P(-4, -262), P(22, -254), P(30, -226), P(24, -200)}), 8 * s);
    return b;
}

// Paints a silhouette: a dark body whose edges facing the light source glow in the rim colour,
// with a thin rim line all round.
inline void silhouette(Canvas& cv, const Shape& s, Col body, Col rim, float rim_w = 3, V2 light = {0, -1}) {
    float grow = rim_w + 2, inner = rim_w * 5;
    int x0 = std::max(0, (int)(s.x0 - grow)), y0 = std::max(0, (int)(s.y0 - grow));
    int x1 = std::min(cv.w, (int)(s.x1 + grow)), y1 = std::min(cv.h, (int)(s.y1 + grow));
    float ll = len(light);
    V2 L = light * (1 / ll);
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            V2 p = {x + 0.5f, y + 0.5f};
            float d = s.f(p);
            if (d > 1) continue;
            float cover = sat(0.5f - d);
            Col c = body;
            if (d > -inner) {
                float gx = s.f({p.x + 1, p.y}) - d, gy = s.f({p.x, p.y + 1}) - d, gl = std::sqrt(gx * gx + gy * gy);
                float facing = gl > 1e-5f ? sat((gx * L.x + gy * L.y) / gl) : 0.0f;
                float edge = 1 - sat(-d / inner);
                float k = std::max(facing * edge * edge, sat(1 - (-d) / rim_w) * 0.7f);
                c = mix(body, rim, k);
            }
            cv.blend(x, y, c, cover);
        }
}

// A pair of glowing eyes.
inline void eyes(Canvas& cv, V2 p, float gap, float r, Col col) {
    for (int k = -1; k <= 1; k += 2) {
        glow(cv, p + V2{k * gap * 0.5f, 0}, r * 5, col, 0.6f);
        paint(cv, ellipse(p + V2{k * gap * 0.5f, 0}, r, r * 0.6f), flat(mix(col, rgb(255, 255, 255), 0.5f), 0));
    }
}

// A branching glowing crack from a along angle ang, length l, opening to width w at its far end.
inline void crack(Canvas& cv, Rng& r, V2 a, float ang, float l, float w, Col col, int depth) {
    std::vector<V2> pts = {a};
    V2 p = a;
    int n = 8;
    for (int i = 0; i < n; i++) {
        ang += r.range(-0.35f, 0.35f);
        p = p + dir(ang) * (l / n);
        pts.push_back(p);
    }
    Shape s = stroke(pts, w * 0.3f, w);
    // The glow first, then the bright core.
    for (size_t i = 0; i < pts.size(); i += 2) glow(cv, pts[i], w * 8, col, 0.25f);
    paint(cv, s, flat(mix(col, rgb(255, 230, 160), 0.4f), 0));
    if (depth > 0)
        for (int k = 0; k < 2; k++) {
            size_t at = 2 + r.below((int)pts.size() - 3);
            crack(cv, r, pts[at], ang + r.range(-1.0f, 1.0f), l * 0.5f, w * 0.6f, col, depth - 1);
        }
}

// Slide a1: the devil lies slain on the horizon, a spear in its chest, one arm still raised; the
// world cracks open around it.
inline void pic_fallen_devil(Canvas& cv) {
    sky(cv, rgb(18, 6, 10), rgb(110, 28, 20), rgb(50, 14, 12), 0.55f);
    mist(cv, rgb(255, 110, 60), 0.22f, 260, 101, 60, 560);
    // A blood-red sun low behind the corpse.
    glow(cv, {1020, 470}, 620, rgb(255, 90, 40), 0.45f);
    paint(cv, circle({1020, 470}, 170), flat(rgb(255, 150, 90, 0.55f), 0));
    Col body = rgb(14, 5, 7), rim = rgb(255, 130, 70);
    // The head lies on the left, jaw agape, horns still up.
    Shape corpse = unite(ellipse({470, 520}, 140, 100, -0.2f), poly({{360, 520}, {250, 560}, {270, 590}, {420, 600}}), 20);
    corpse = unite(corpse, poly({{330, 600}, {220, 640}, {250, 600}}));
    corpse = unite(corpse, horn({500, 440}, {470, 300}, {580, 220}, 34));
    corpse = unite(corpse, horn({420, 450}, {330, 350}, {380, 260}, 30));
    // The long body with a ridge of spines and ribs.
    corpse = unite(corpse, ellipse({900, 575}, 420, 80), 40);
    corpse = unite(corpse, ellipse({1340, 590}, 260, 55), 40);
    for (int k = 0; k < 7; k++) corpse = unite(corpse, horn({660.0f + k * 90, 520}, {680.0f + k * 90, 470}, {650.0f + k * 92, 420 - (k % 2) * 20.0f}, 16));
    // The arm raised to the sky, claws spread.
    V2 sh = {760, 520}, el = {840, 330}, hand = {780, 170};
    corpse = unite(corpse, taper(sh, el, 46, 34), 16);
    corpse = unite(corpse, taper(el, hand, 34, 26), 12);
    for (int k = 0; k < 4; k++) corpse = unite(corpse, horn(hand + V2{-20.0f + k * 14, 0}, hand + V2{-50.0f + k * 30, -60}, hand + V2{-60.0f + k * 44, -120 + std::fabs(k - 1.5f) * 20}, 10));
    // A torn wing behind.
    corpse = unite(corpse, poly({{1000, 540}, {1200, 200}, {1230, 330}, {1330, 260}, {1320, 400}, {1430, 380}, {1360, 540}}));
    silhouette(cv, corpse, body, rim, 3, {0.4f, -1});
    // The spear that slew it, still in its chest.
    silhouette(cv, capsule({1080, 560}, {1330, 120}, 8), rgb(30, 26, 30), rgb(255, 240, 200), 2, {0.4f, -1});
    glow(cv, {1330, 120}, 60, rgb(255, 240, 200), 0.8f);
    glow(cv, {440, 520}, 26, rgb(255, 200, 80), 0.6f);
    // The ground in front, split by glowing cracks that open towards the viewer.
    ridge(cv, 630, 10, 300, 102, rgb(26, 10, 10), rgb(150, 50, 30));
    Rng r(103);
    for (int k = 0; k < 10; k++) {
        float x = 300 + k * 140.0f + r.range(-40, 40);
        V2 a = {x, 640};
        float ang = std::atan2(1080 - 640.0f, (x - 960) * 1.6f);
        crack(cv, r, a, ang, r.range(300, 520), 4 + k % 3 * 2, rgb(255, 70, 30), 2);
    }
    embers(cv, r, 70, 0, 150, PIC_W, 820, rgb(255, 120, 50));
    vignette(cv, 0.7f);
}

// Slide a2: a cut through the ground; parts of the body hide in every crevice.
inline void pic_body_in_cracks(Canvas& cv) {
    sky(cv, rgb(30, 18, 20), rgb(22, 12, 14), rgb(10, 5, 6), 0.5f);
    // Earth strata.
    for (int y = 0; y < PIC_H; y++)
        for (int x = 0; x < PIC_W; x++) {
            float n = fbm(x / 220.0f, y / 60.0f + fbm(x / 400.0f, 0, 201, 2) * 2, 202, 5);
            float band = std::sin(y / 38.0f + n * 6) * 0.5f + 0.5f;
            Col& p = cv.at(x, y);
            float k = 0.8f + 0.35f * band * n;
            p = {p.r * k, p.g * k, p.b * k, 1};
        }
    Rng r(203);
    // Crevices: dark gaps with a faint red glow inside.
    std::vector<std::vector<V2>> cr;
    for (int k = 0; k < 7; k++) {
        std::vector<V2> pts;
        V2 p = {r.range(100, 1800), -20};
        float a = PI / 2 + r.range(-0.5f, 0.5f);
        for (int i = 0; i < 10; i++) {
            pts.push_back(p);
            a += r.range(-0.5f, 0.5f);
            p = p + dir(a) * 110;
        }
        cr.push_back(pts);
        for (size_t i = 0; i < pts.size(); i += 2) glow(cv, pts[i], 110, rgb(200, 30, 20), 0.18f);
        paint(cv, stroke(pts, 26, 8), flat(rgb(6, 2, 3), 4));
    }
    // Hollows holding the body parts, each lit from within.
    struct Hollow {
        V2 c;
        float r;
    };
    Hollow hs[5] = {{{360, 300}, 110}, {{960, 260}, 130}, {{1540, 330}, 115}, {{660, 600}, 110}, {{1280, 620}, 110}};
    for (const Hollow& h : hs) {
        paint(cv, ellipse(h.c, h.r * 1.25f, h.r), flat(rgb(14, 4, 6), 6));
        glow(cv, h.c, h.r * 1.4f, rgb(160, 20, 16), 0.5f);
    }
    Col sk = rgb(120, 30, 30);
    Style skin_s = skin(sk, 204);
    skin_s.outline = 4;
    // An eye.
    paint(cv, ellipse(hs[1].c, 120, 70), skin_s);
    paint(cv, ellipse(hs[1].c, 90, 56), flat(rgb(240, 220, 170), 3));
    paint(cv, circle(hs[1].c + V2{8, 0}, 40), flat(rgb(255, 170, 20), 3));
    paint(cv, ellipse(hs[1].c + V2{8, 0}, 10, 36), flat(rgb(10, 0, 0), 0));
    glow(cv, hs[1].c, 160, rgb(255, 160, 40), 0.4f);
    // A clawed hand.
    for (int k = 0; k < 4; k++)
        paint(cv, horn(hs[0].c + V2{-50.0f + k * 30, 20}, hs[0].c + V2{-60.0f + k * 36, -60}, hs[0].c + V2{-30.0f + k * 36, -100}, 14), bone());
    paint(cv, ellipse(hs[0].c + V2{0, 40}, 80, 50), skin_s);
    // A horn.
    paint(cv, horn(hs[2].c + V2{-80, 60}, hs[2].c + V2{20, 40}, hs[2].c + V2{70, -80}, 36), bone());
    // A heart, glowing.
    glow(cv, hs[3].c, 200, rgb(255, 40, 30), 0.6f);
    Style heart = skin(rgb(170, 20, 24), 205);
    heart.outline = 4;
    heart.shine = 0.6f;
    paint(cv, unite(unite(circle(hs[3].c + V2{-34, -16}, 46), circle(hs[3].c + V2{34, -16}, 46)), poly({hs[3].c + V2{-76, 0}, hs[3].c + V2{76, 0}, hs[3].c + V2{0, 80}}), 10), heart);
    paint(cv, stroke(bezier(hs[3].c + V2{20, -50}, hs[3].c + V2{40, -100}, hs[3].c + V2{80, -120}), 10, 6), heart);
    // A jaw with teeth.
    paint(cv, ellipse(hs[4].c + V2{0, 20}, 110, 50), skin_s);
    for (int k = 0; k < 6; k++) paint(cv, poly({hs[4].c + V2{-80.0f + k * 30, 0}, hs[4].c + V2{-60.0f + k * 30, 0}, hs[4].c + V2{-70.0f + k * 30, -40}}), bone());
    vignette(cv, 0.8f);
}

// Slide a3: blood falls from above onto cracked ground and runs out into the cracks.
inline void pic_blood_flows(Canvas& cv) {
    sky(cv, rgb(14, 4, 6), rgb(46, 14, 14), rgb(20, 6, 6), 0.3f);
    mist(cv, rgb(140, 40, 30), 0.2f, 240, 301, 0, 330);
    const float hz = 300; // horizon
    // The ground in perspective: plates of rock split by cracks; near the fall the cracks run with
    // blood, further out they are dark.
    for (int y = (int)hz + 1; y < PIC_H; y++) {
        float z = 300.0f / (y - hz);
        for (int x = 0; x < PIC_W; x++) {
            float gx = (x - 960) * z / 400.0f, gy = z * 3.0f;
            float f1, f2;
            worley(gx * 1.3f + 0.4f * fbm(gx, gy, 306, 2), gy * 1.3f, 305, f1, f2);
            float w = 0.05f + 0.02f / z;
            float seam = 1 - smooth(0.0f, w, f2 - f1);
            // Distance on the ground from where the blood lands, roughened.
            float dx = gx, dy = gy - 2.2f;
            float dist = std::sqrt(dx * dx + dy * dy * 2.5f) + 0.6f * (fbm(gx * 2, gy * 2, 307, 3) - 0.5f);
            float wet = smooth(2.6f, 1.2f, dist);
            float tex = fbm(gx * 6, gy * 6, 308, 3);
            Col rock = mix(rgb(40, 28, 28), rgb(86, 64, 58), tex);
            rock = shade(rock, 1 - 0.55f * smooth(1.0f, 6.0f, z) * 0.8f);
            Col blood = mix(rgb(120, 6, 14), rgb(220, 30, 30), smooth(0.5f, 1.0f, seam) * (1 - smooth(0.0f, 2.5f, dist)));
            Col c = mix(rock, mix(rgb(10, 4, 4), blood, wet), seam);
            c = mix(c, rgb(90, 8, 14), smooth(0.7f, 0.2f, dist)); // the pool where it lands
            c = shade(c, 1 - 0.6f * smooth(2.0f, 9.0f, z));     // distance fades to dark
            cv.at(x, y) = {c.r, c.g, c.b, 1};
        }
    }
    // The fall of blood from above, splashing where it lands.
    glow(cv, {960, 700}, 520, rgb(255, 40, 30), 0.35f);
    Style fall = flat(rgb(170, 12, 20), 3);
    fall.fill2 = rgb(110, 6, 12);
    fall.line = rgb(50, 0, 4);
    fall.bevel = 24;
    fall.shine = 0.9f;
    Style pool = flat(rgb(150, 10, 18, 0.9f), 0);
    pool.fill2 = rgb(90, 4, 10, 0.9f);
    paint(cv, squash(blob({960, 706}, 300, 0.15f, 310), 706, 0.2f), pool);
    Rng r(309);
    for (int k = 0; k < 6; k++) {
        float rr = 60 + k * 38.0f;
        paint(cv, cut(ellipse({960, 706}, rr, rr * 0.16f), ellipse({960, 706}, rr - 3, rr * 0.16f - 2)), flat(rgb(255, 110, 100, 0.35f - k * 0.04f), 0));
    }
    paint(cv, stroke(bezier({940, -30}, {930, 340}, {960, 650}, 16), 56, 80), fall);
    for (int k = 0; k < 3; k++) paint(cv, stroke(bezier({904.0f + k * 36, -30}, {890.0f + k * 44, 320}, {926.0f + k * 36, 680}, 12), 5, 9), flat(rgb(230, 60, 60, 0.45f), 0));
    for (int k = 0; k < 60; k++) {
        float a = r.range(PI * 1.05f, PI * 1.95f);
        V2 p = V2{960, 690} + V2{std::cos(a) * r.range(90, 320), std::sin(a) * r.range(20, 200)};
        Style drop = flat(rgb(200, 20, 26), 0);
        drop.bevel = 4;
        drop.shine = 0.8f;
        paint(cv, circle(p, r.range(3, 9)), drop);
    }
    vignette(cv, 0.6f);
}

// Slide a4: life stirs in a pool of blood: eggs, bubbles and small creatures crawling out.
inline void pic_life_in_blood(Canvas& cv) {
    sky(cv, rgb(10, 4, 6), rgb(30, 10, 12), rgb(60, 8, 12), 0.5f);
    cave_frame(cv, rgb(24, 14, 14), rgb(120, 30, 26), 401, 0.62f, 0.7f, 0.45f);
    // The pool.
    Style pool = flat(rgb(110, 8, 14), 0);
    pool.fill2 = rgb(60, 2, 8);
    paint(cv, ellipse({960, 640}, 760, 190), pool);
    glow(cv, {960, 620}, 600, rgb(255, 40, 30), 0.4f);
    Rng r(402);
    for (int k = 0; k < 18; k++) {
        V2 c = {r.range(360, 1560), r.range(560, 740)};
        float rr = r.range(40, 160);
        Style ring_s = flat(rgb(230, 60, 60, 0.5f), 0);
        paint(cv, cut(ellipse(c, rr, rr * 0.22f), ellipse(c, rr - 4, rr * 0.22f - 3)), ring_s);
    }
    // Bubbles and translucent eggs with curled shapes inside.
    for (int k = 0; k < 6; k++) {
        V2 c = {380.0f + k * 230 + r.range(-40, 40), 590 + r.range(-30, 40)};
        float rr = r.range(36, 60);
        Style egg = flat(rgb(220, 90, 80, 0.65f), 4);
        egg.line = rgb(60, 6, 10);
        egg.bevel = 20;
        egg.shine = 1;
        paint(cv, ellipse(c, rr, rr * 1.2f), egg);
        paint(cv, stroke(bezier(c + V2{-rr * 0.4f, rr * 0.3f}, c + V2{rr * 0.3f, rr * 0.6f}, c + V2{rr * 0.2f, -rr * 0.3f}), rr * 0.22f, rr * 0.12f), flat(rgb(90, 10, 16, 0.8f), 0));
        glow(cv, c, rr * 2.2f, rgb(255, 80, 60), 0.4f);
    }
    // Little demons crawling out, with glowing eyes.
    for (int k = 0; k < 4; k++) {
        V2 p = {560.0f + k * 270, 620.0f + (k % 2) * 50};
        float face = k % 2 ? -1.0f : 1.0f;
        silhouette(cv, demon_shape(p, 0.45f + 0.05f * k, face, k == 2, 0.3f, k == 1 ? 0.6f : 0.0f), rgb(30, 4, 6), rgb(255, 90, 60), 3);
        eyes(cv, p + V2{face * 6 * (0.45f + 0.05f * k), -252 * (0.45f + 0.05f * k)}, 16, 4, rgb(255, 230, 80));
    }
    embers(cv, r, 40, 300, 100, 1600, 700, rgb(255, 60, 40));
    vignette(cv, 0.6f);
}

// Slide a5: demon armies gather on a ridge and march towards the towns of men.
inline void pic_demon_army(Canvas& cv) {
    sky(cv, rgb(8, 8, 22), rgb(60, 20, 40), rgb(140, 40, 20), 0.62f);
    mist(cv, rgb(120, 60, 80), 0.2f, 300, 501, 60, 500);
    Rng r(502);
    stars(cv, r, 120, 400);
    // Distant human town with warm windows on a hill to the right.
    ridge(cv, 620, 30, 500, 503, rgb(30, 20, 34), rgb(80, 50, 60), 2);
    for (int k = 0; k < 14; k++) {
        float x = 1380 + k * 36.0f + r.range(-8, 8), hgt = r.range(30, 80);
        paint(cv, rbox({x, 600 - hgt / 2}, 14, hgt / 2, 1), flat(rgb(24, 16, 28), 0));
        paint(cv, poly({{x - 16, 600 - hgt}, {x, 600 - hgt - 26}, {x + 16, 600 - hgt}}), flat(rgb(24, 16, 28), 0));
        if (k % 2 == 0) glow(cv, {x, 600 - hgt * 0.5f}, 16, rgb(255, 200, 90), 0.8f);
    }
    paint(cv, rbox({1640, 520}, 22, 90, 2), flat(rgb(24, 16, 28), 0));
    paint(cv, poly({{1614, 430}, {1640, 380}, {1666, 430}}), flat(rgb(24, 16, 28), 0));
    glow(cv, {1640, 470}, 30, rgb(255, 200, 90), 0.9f);
    // The horde on a nearer ridge, backlit by fire.
    glow(cv, {700, 700}, 700, rgb(255, 80, 20), 0.45f);
    ridge(cv, 760, 40, 400, 504, rgb(14, 6, 8), rgb(255, 110, 50), 4);
    for (int row = 0; row < 3; row++)
        for (int k = 0; k < 16; k++) {
            float x = 80 + k * 80.0f + row * 30 + r.range(-12, 12);
            float y = 700 + row * 60.0f + r.range(-6, 6);
            float s = 0.36f + row * 0.1f;
            Shape d = demon_shape({x, y}, s, 1, r.uni() < 0.25f, r.range(0, 1), r.range(0, 0.3f));
            // Spears and banners above the heads.
            if (r.uni() < 0.5f) d = unite(d, capsule({x + 40 * s, y - 40 * s}, {x + 60 * s, y - 420 * s}, 5 * s));
            if (r.uni() < 0.15f) d = unite(d, unite(capsule({x - 10, y - 80 * s}, {x - 10, y - 460 * s}, 5 * s), poly({{x - 10, y - 460 * s}, {x + 70 * s, y - 430 * s}, {x - 10, y - 370 * s}})));
            silhouette(cv, d, rgb(10, 3, 5), rgb(255, 110, 50), 2.5f);
            eyes(cv, {x + 8 * s, y - 252 * s}, 16 * s, 3 * s + 1, rgb(255, 220, 80));
        }
    embers(cv, r, 50, 0, 400, 1300, 900, rgb(255, 120, 40));
    vignette(cv, 0.6f);
}

// A small imp bowing low with its head towards x + dir * 60, drawn at scale s.
inline Shape bowing_imp(V2 p, float s, float dir) {
    auto P = [&](float x, float y) { return V2{p.x + x * s * dir, p.y + y * s}; };
    // Hunched back with a ridge of spikes, head low to the ground, arms stretched forward.
    Shape imp = ellipse(P(0, -36), 58 * s, 34 * s, dir * 0.25f);
    for (int k = 0; k < 4; k++) imp = unite(imp, horn(P(-40.0f + k * 22, -58 + std::fabs(k - 1.5f) * 6), P(-48.0f + k * 22, -80), P(-60.0f + k * 22, -88), 6 * s));
    imp = unite(imp, ellipse(P(60, -16), 26 * s, 20 * s), 8 * s);
    imp = unite(imp, horn(P(62, -30), P(46, -44), P(26, -42), 6 * s));
    imp = unite(imp, taper(P(30, -16), P(96, 0), 11 * s, 7 * s), 5 * s);
    for (int k = 0; k < 3; k++) imp = unite(imp, horn(P(92, -2), P(104, -4.0f + k * 3), P(114, 4.0f + k * 2), 3 * s));
    imp = unite(imp, taper(P(-30, -20), P(-46, 0), 16 * s, 10 * s), 5 * s);
    imp = unite(imp, stroke(bezier(P(-52, -30), P(-120, -20), P(-110, -70)), 5 * s, 2 * s));
    imp = unite(imp, poly({P(-110, -70), P(-124, -86), P(-98, -82)}));
    return imp;
}

// Slide a6: the spy: a man holding up a demon lord's mask before a throne of bones; his shadow on
// the wall is a horned giant, and the lesser imps bow to him.
inline void pic_spy(Canvas& cv) {
    sky(cv, rgb(16, 6, 10), rgb(56, 16, 20), rgb(22, 6, 8), 0.55f);
    cave_frame(cv, rgb(20, 12, 12), rgb(140, 40, 30), 601, 0.6f, 0.75f, 0.45f);
    glow(cv, {960, 420}, 560, rgb(255, 60, 30), 0.35f);
    // The shadow the disguise throws on the wall: a winged demon lord.
    Shape shade_lord = demon_shape({760, 800}, 2.7f, 1, true, 1.2f, 0.5f);
    paint(cv, shade_lord, flat(rgb(8, 0, 2, 0.8f), 0));
    // Throne of bones.
    Style b = bone();
    b.outline = 5;
    b.fill = rgb(200, 184, 156);
    for (int k = 0; k < 7; k++) {
        float x = 820 + k * 46.0f, top = 230 + std::fabs(k - 3.0f) * 30;
        paint(cv, horn({x, 660}, {x + (k - 3) * 6.0f, (top + 660) / 2}, {x + (k - 3) * 14.0f, top}, 20), b);
    }
    paint(cv, ellipse({958, 260}, 48, 42), b);
    for (int k = -1; k <= 1; k += 2) {
        paint(cv, ellipse({958 + k * 18.0f, 258}, 12, 10), flat(rgb(20, 6, 6), 0));
        paint(cv, horn({958 + k * 40.0f, 240}, {958 + k * 120.0f, 190}, {958 + k * 110.0f, 100}, 16), b);
    }
    Style rock = skin(rgb(60, 40, 38), 602);
    rock.outline = 4;
    paint(cv, ellipse({960, 700}, 330, 60), rock);
    // The spy, hood down, his face lit, the mask raised in his right hand.
    Shape man = human_shape({930, 690}, 1.7f, 1, false);
    man = unite(man, taper({960, 380}, {1040, 420}, 16, 12), 6);
    man = unite(man, taper({1040, 420}, {1080, 350}, 12, 10), 6);
    silhouette(cv, man, rgb(26, 16, 20), rgb(255, 150, 90), 3, {0.3f, -1});
    Style face = skin(rgb(226, 180, 150), 603);
    face.outline = 3;
    paint(cv, ellipse({938, 305}, 26, 33), face);
    paint(cv, ellipse({952, 300}, 5, 3), flat(rgb(40, 30, 30), 0));
    paint(cv, stroke({{944, 290}, {958, 292}}, 2, 2), flat(rgb(60, 36, 30), 0));
    paint(cv, stroke({{950, 322}, {960, 320}}, 1.5f, 1.5f), flat(rgb(120, 60, 50), 0));
    paint(cv, unite(ellipse({928, 286}, 30, 18, -0.3f), ellipse({914, 300}, 14, 22)), flat(rgb(50, 30, 24), 2));
    Style mask = skin(rgb(180, 30, 30), 604);
    mask.outline = 5;
    mask.shine = 0.6f;
    V2 m = {1110, 300};
    paint(cv, horn(m + V2{-30, -50}, m + V2{-70, -120}, m + V2{-40, -170}, 16), bone());
    paint(cv, horn(m + V2{30, -50}, m + V2{70, -120}, m + V2{40, -170}, 16), bone());
    paint(cv, unite(ellipse(m, 66, 76), poly({m + V2{-48, 30}, m + V2{48, 30}, m + V2{0, 116}}), 12), mask);
    for (int k = -1; k <= 1; k += 2) {
        paint(cv, ellipse(m + V2{k * 26.0f, -10}, 16, 9, k * 0.3f), flat(rgb(10, 0, 0), 0));
        glow(cv, m + V2{k * 26.0f, -10}, 34, rgb(255, 200, 60), 0.8f);
    }
    for (int k = 0; k < 4; k++) paint(cv, poly({m + V2{-24.0f + k * 16, 40}, m + V2{-14.0f + k * 16, 40}, m + V2{-19.0f + k * 16, 64}}), bone());
    // Imps bowing on both sides.
    for (int k = 0; k < 6; k++) {
        float side = k < 3 ? -1.0f : 1.0f;
        float x = 960 + side * (330 + (k % 3) * 170.0f), y = 790 + (k % 3) * 16.0f;
        silhouette(cv, bowing_imp({x, y}, 1.0f - (k % 3) * 0.1f, -side), rgb(20, 6, 8), rgb(255, 100, 60), 3, {-side, -1});
        glow(cv, {x - side * 68, y - 26}, 12, rgb(255, 220, 80), 0.8f);
    }
    vignette(cv, 0.6f);
}

// Slide a7: cocoons hang in the pit, veined and glowing with what grows inside.
inline void pic_cocoons(Canvas& cv) {
    sky(cv, rgb(12, 4, 8), rgb(28, 8, 14), rgb(14, 4, 6), 0.5f);
    mist(cv, rgb(120, 20, 30), 0.25f, 200, 701, 300, 1000);
    cave_frame(cv, rgb(22, 10, 12), rgb(120, 30, 40), 702, 0.66f, 0.7f, 0.5f);
    Rng r(703);
    V2 cs[5] = {{420, 420}, {760, 340}, {1110, 400}, {1460, 360}, {960, 620}};
    float sz[5] = {1.0f, 1.2f, 1.1f, 0.95f, 0.8f};
    for (int k = 0; k < 5; k++) {
        V2 c = cs[k];
        float s = sz[k];
        // Tendrils holding the cocoon to the roof.
        for (int j = 0; j < 3; j++)
            paint(cv, stroke(bezier(c + V2{(j - 1) * 30 * s, -130 * s}, c + V2{(j - 1) * 90 * s, -260 * s}, {c.x + (j - 1) * 140 * s, -20}), 10 * s, 6 * s), flat(rgb(50, 14, 18), 3));
        glow(cv, c, 260 * s, rgb(255, 50, 30), 0.45f);
        Style sk = flat(rgb(150, 40, 40, 0.92f), 5);
        sk.fill2 = rgb(90, 14, 20, 0.92f);
        sk.line = rgb(30, 4, 8);
        sk.bevel = 50 * s;
        sk.shine = 0.6f;
        Shape shell = unite(ellipse(c, 95 * s, 150 * s), ellipse(c + V2{0, 100 * s}, 60 * s, 70 * s), 30 * s);
        paint(cv, shell, sk);
        // A curled embryo inside, seen through the shell.
        glow(cv, c + V2{0, 10 * s}, 90 * s, rgb(255, 160, 80), 0.5f);
        paint(cv, stroke(bezier(c + V2{-30 * s, 60 * s}, c + V2{50 * s, 40 * s}, c + V2{10 * s, -50 * s}), 26 * s, 12 * s), flat(rgb(60, 6, 10, 0.7f), 0));
        paint(cv, circle(c + V2{-10 * s, -50 * s}, 30 * s), flat(rgb(60, 6, 10, 0.7f), 0));
        // Veins.
        for (int j = 0; j < 4; j++) {
            std::vector<V2> v;
            V2 p = c + V2{r.range(-60, 60) * s, -140 * s};
            for (int i = 0; i < 6; i++) {
                v.push_back(p);
                p = p + V2{r.range(-20, 20) * s, 50 * s};
            }
            paint(cv, stroke(v, 4 * s, 2 * s), flat(rgb(255, 90, 70, 0.7f), 0));
        }
    }
    embers(cv, r, 40, 200, 100, 1700, 800, rgb(255, 70, 40));
    vignette(cv, 0.6f);
}

// Cutscene b1: a demon lord blocks the way and shouts at the spy; far above, the light of the surface.
inline void pic_confrontation(Canvas& cv) {
    sky(cv, rgb(30, 26, 30), rgb(24, 10, 14), rgb(12, 4, 6), 0.4f);
    cave_frame(cv, rgb(18, 10, 10), rgb(90, 60, 60), 801, 0.6f, 0.8f, 0.4f);
    // Shaft of daylight from an opening far above.
    for (int y = 0; y < PIC_H; y++)
        for (int x = 0; x < PIC_W; x++) {
            float cx = 1000 + (y - 0) * 0.25f, hw = 60 + y * 0.18f;
            float k = smooth(hw, hw * 0.4f, std::fabs(x - cx)) * (1 - y / 1300.0f);
            cv.add(x, y, rgb(200, 210, 230), 0.28f * k);
        }
    glow(cv, {1000, 0}, 200, rgb(255, 255, 240), 0.7f);
    ridge(cv, 760, 20, 300, 802, rgb(16, 8, 8), rgb(120, 60, 50));
    // The demon lord, large, arm thrust out.
    Shape lord = demon_shape({560, 780}, 1.9f, 1, true, 1.0f, 0.2f);
    silhouette(cv, lord, rgb(20, 4, 6), rgb(255, 80, 50), 4);
    eyes(cv, {560 + 8 * 1.9f, 780 - 252 * 1.9f}, 30, 6, rgb(255, 220, 60));
    // The spy, smaller, cloaked, facing him.
    Shape spy = human_shape({1340, 780}, 1.4f, -1, true);
    spy = unite(spy, capsule({1300, 560}, {1220, 640}, 12));
    spy = unite(spy, capsule({1230, 640}, {1130, 520}, 6));
    silhouette(cv, spy, rgb(24, 16, 20), rgb(210, 220, 240), 4);
    Rng r(803);
    embers(cv, r, 30, 300, 200, 1600, 800, rgb(255, 90, 40));
    vignette(cv, 0.6f);
}

// Cutscene b2: "you and I are already...": the spy sees his reflection in the blood: a demon.
inline void pic_reflection(Canvas& cv) {
    sky(cv, rgb(10, 4, 6), rgb(30, 10, 14), rgb(50, 6, 10), 0.5f);
    cave_frame(cv, rgb(18, 8, 10), rgb(110, 30, 30), 901, 0.64f, 0.7f, 0.4f);
    glow(cv, {960, 520}, 500, rgb(255, 50, 30), 0.3f);
    // Pool of blood across the lower half.
    Style pool = flat(rgb(90, 6, 12), 0);
    pool.fill2 = rgb(40, 2, 6);
    paint(cv, rbox({960, 800}, 1100, 240, 0), pool);
    // The man kneels at the edge...
    Shape man = human_shape({960, 566}, 1.3f, 1, true);
    silhouette(cv, man, rgb(26, 16, 20), rgb(230, 150, 120), 4);
    // ...and the blood mirrors a horned demon with burning eyes.
    Shape ghost = demon_shape({960, 566}, 1.3f, 1, true, 1.0f);
    int y0 = 566;
    for (int y = y0; y < PIC_H; y++)
        for (int x = 560; x < 1360; x++) {
            float wob = 4 * std::sin(y * 0.08f + x * 0.01f);
            float d = ghost.f({x + 0.5f + wob, 2.0f * y0 - y - 0.5f});
            float k = sat(0.5f - d) * 0.75f * (1 - (y - y0) / 460.0f);
            cv.blend(x, y, rgb(10, 0, 2), k);
            if (d > -4 && d < 3) cv.add(x, y, rgb(255, 60, 40), 0.4f * (1 - (y - y0) / 460.0f));
        }
    eyes(cv, {960 + 8 * 1.3f, 566 + 252 * 1.3f}, 22, 5, rgb(255, 200, 60));
    for (int k = 0; k < 6; k++) {
        float rr = 140 + k * 70.0f;
        paint(cv, cut(ellipse({960, 586}, rr, rr * 0.12f), ellipse({960, 586}, rr - 3, rr * 0.12f - 2)), flat(rgb(255, 100, 90, 0.35f - k * 0.05f), 0));
    }
    vignette(cv, 0.6f);
}

// Finale c1: the pit's edge at dusk; the hunter's sword and helmet lie abandoned by the glowing hole.
inline void pic_abandoned(Canvas& cv) {
    sky(cv, rgb(30, 40, 70), rgb(150, 90, 90), rgb(230, 150, 100), 0.62f);
    mist(cv, rgb(255, 220, 200), 0.2f, 320, 1001, 50, 500);
    ridge(cv, 600, 30, 600, 1002, rgb(50, 40, 60), rgb(120, 90, 110), 2);
    // The ground and the pit: a dark hole breathing red light.
    ridge(cv, 700, 16, 400, 1003, rgb(40, 28, 30), rgb(170, 110, 90), 3);
    glow(cv, {1060, 720}, 520, rgb(255, 50, 20), 0.6f);
    paint(cv, ellipse({1060, 760}, 440, 70), flat(rgb(20, 4, 4), 6));
    glow(cv, {1060, 770}, 300, rgb(255, 60, 30), 0.5f);
    // The sword stuck in the ground and a helmet beside it.
    paint(cv, poly({{520, 430}, {540, 430}, {538, 720}, {530, 740}, {522, 720}}), metal(rgb(190, 196, 210)));
    paint(cv, rbox({530, 440}, 60, 10, 4), metal(rgb(160, 130, 70)));
    paint(cv, capsule({530, 440}, {530, 370}, 10), flat(rgb(60, 40, 30), 3));
    paint(cv, circle({530, 360}, 14), metal(rgb(160, 130, 70)));
    Shape helm = unite(ellipse({640, 730}, 70, 56), rbox({640, 770}, 74, 12, 6), 6);
    paint(cv, helm, metal(rgb(140, 140, 150)));
    paint(cv, rbox({660, 730}, 40, 7, 3), flat(rgb(20, 14, 14), 0));
    Rng r(1004);
    embers(cv, r, 30, 700, 400, 1500, 780, rgb(255, 90, 40));
    vignette(cv, 0.5f);
}

// Finale c2: a new demon hunter arrives at the pit with a crossbow and a vial of the blood.
inline void pic_new_hunter(Canvas& cv) {
    sky(cv, rgb(16, 20, 40), rgb(70, 50, 80), rgb(160, 80, 60), 0.65f);
    mist(cv, rgb(220, 200, 230), 0.18f, 300, 1101, 50, 450);
    Rng r(1102);
    stars(cv, r, 80, 300);
    ridge(cv, 660, 40, 500, 1103, rgb(40, 30, 50), rgb(110, 80, 110), 2);
    ridge(cv, 780, 24, 300, 1104, rgb(18, 12, 18), rgb(200, 120, 90), 3);
    glow(cv, {1400, 820}, 420, rgb(255, 40, 20), 0.5f);
    // The hunter, seen from behind on the edge, wide hat and long coat.
    Shape h = poly({{700, 790}, {740, 470}, {820, 470}, {860, 790}});
    h = unite(h, ellipse({780, 430}, 34, 40), 8);
    h = unite(h, ellipse({780, 400}, 100, 20), 4);
    h = unite(h, poly({{740, 400}, {760, 330}, {810, 330}, {820, 400}}));
    // Crossbow on the back and a raised vial in the right hand.
    h = unite(h, capsule({690, 520}, {880, 420}, 9));
    h = unite(h, stroke(bezier({820, 380}, {860, 440}, {850, 520}), 6, 6));
    h = unite(h, capsule({840, 500}, {960, 430}, 14));
    silhouette(cv, h, rgb(16, 12, 18), rgb(255, 170, 120), 4);
    Style vial = flat(rgb(220, 20, 30), 4);
    vial.line = rgb(240, 220, 220);
    vial.bevel = 8;
    vial.shine = 1;
    paint(cv, unite(circle({990, 400}, 26), rbox({990, 360}, 8, 18, 3), 4), vial);
    glow(cv, {990, 400}, 120, rgb(255, 40, 40), 0.7f);
    vignette(cv, 0.5f);
}

// Finale c3: the new boss of the pit: a demon lord crowned with horns on a throne of bones.
inline void pic_new_boss(Canvas& cv) {
    sky(cv, rgb(14, 4, 8), rgb(70, 12, 16), rgb(20, 4, 6), 0.45f);
    glow(cv, {960, 380}, 760, rgb(255, 60, 30), 0.5f);
    cave_frame(cv, rgb(20, 8, 10), rgb(150, 40, 30), 1201, 0.62f, 0.8f, 0.42f);
    // Throne of skulls and bones.
    Style b = bone();
    b.outline = 5;
    for (int k = 0; k < 9; k++) {
        float a = PI + k * PI / 8;
        V2 c = V2{960, 600} + V2{std::cos(a) * 320, std::sin(a) * 380};
        paint(cv, horn(V2{960, 600} + V2{std::cos(a) * 200, std::sin(a) * 220}, c, c + dir(a) * 80, 20), b);
    }
    paint(cv, rbox({960, 700}, 260, 60, 16), skin(rgb(60, 40, 36), 1202));
    // The lord: huge, winged, crowned with many horns.
    Shape lord = demon_shape({960, 760}, 2.3f, 1, true, 1.4f);
    for (int k = -2; k <= 2; k++) lord = unite(lord, horn({960.0f + k * 20, 760 - 290 * 2.3f}, {960.0f + k * 40, 760 - 340 * 2.3f}, {960.0f + k * 70, 760 - 380 * 2.3f + std::fabs((float)k) * 30}, 10));
    silhouette(cv, lord, rgb(18, 4, 6), rgb(255, 140, 60), 5);
    eyes(cv, {960 + 8 * 2.3f, 760 - 252 * 2.3f}, 36, 8, rgb(255, 240, 120));
    // Skulls at his feet and small demons bowing.
    Rng r(1203);
    for (int k = 0; k < 8; k++) {
        if (k == 3 || k == 4) continue;
        float x = 260 + k * 200.0f, side = x < 960 ? -1.0f : 1.0f;
        silhouette(cv, bowing_imp({x, 860}, 0.9f, -side), rgb(16, 4, 6), rgb(255, 110, 60), 3, {-side, -1});
        glow(cv, {x - side * 60, 838}, 10, rgb(255, 220, 80), 0.8f);
    }
    embers(cv, r, 60, 200, 100, 1700, 800, rgb(255, 120, 40));
    vignette(cv, 0.55f);
}

// Paints story picture k: 0..6 the intro, 7..8 the cutscene, 9..11 the finale.
inline Canvas make_story(int k) {
    Canvas cv(PIC_W, PIC_H, rgb(0, 0, 0));
    switch (k) {
    case 0: pic_fallen_devil(cv); break;
    case 1: pic_body_in_cracks(cv); break;
    case 2: pic_blood_flows(cv); break;
    case 3: pic_life_in_blood(cv); break;
    case 4: pic_demon_army(cv); break;
    case 5: pic_spy(cv); break;
    case 6: pic_cocoons(cv); break;
    case 7: pic_confrontation(cv); break;
    case 8: pic_reflection(cv); break;
    case 9: pic_abandoned(cv); break;
    case 10: pic_new_hunter(cv); break;
    default: pic_new_boss(cv); break;
    }
    return cv;
}

} // namespace art

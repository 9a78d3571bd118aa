// The unit sheet (units.png): demon bodies per damage type for melee and ranged fighters, the three
// armour layers that are drawn over them, and the four buildings of the two sides.
#pragma once

#include "canvas.h"

namespace art {

// Cell size of the unit sheet.
constexpr int UCELL = 512;

// Where the parts of a fighter sit inside its cell; every body of one kind shares it, so the
// armour layers of that kind fit all four bodies.
struct Rig {
    V2 head;
    float hr;
    V2 chest;
    float cw, ch;
    V2 hip[2], knee[2], foot[2];
    V2 shoulder[2];
    float limb;
};

// Melee fighters: drawn 192 px wide in battle, standing tall, facing right. Index 0 = far side.
inline Rig melee_rig() {
    return {{270, 150}, 60, {252, 268}, 74, 86,
            {{226, 332}, {284, 332}}, {{198, 392}, {312, 388}}, {{180, 458}, {330, 458}},
            {{196, 226}, {312, 226}}, 30};
}
// Ranged fighters: drawn 160 px wide, a squatter figure with more room for a weapon in front.
inline Rig ranged_rig() {
    return {{226, 172}, 64, {222, 292}, 70, 80,
            {{196, 350}, {252, 350}}, {{170, 408}, {270, 404}}, {{150, 466}, {282, 466}},
            {{172, 246}, {276, 246}}, 28};
}

// Skin of a demon: a vertical gradient from c to a darker tone, gritty, with a dark rim.
inline Style skin(Col c, uint32_t seed) {
    Style s = lit(c, 0.62f, 7, 20, 0.18f);
    s.pat = PAT_GRIT;
    s.pat_scale = 14;
    s.pat_amount = 0.16f;
    s.seed = seed;
    return s;
}
// Polished metal with a strong highlight.
inline Style metal(Col c) {
    Style s = lit(c, 0.55f, 6, 16, 0.9f);
    s.light = 1.3f;
    return s;
}
// Bone and horn: pale, smooth.
inline Style bone() {
    Style s = lit(rgb(236, 222, 190), 0.6f, 6, 10, 0.3f);
    s.fill2 = rgb(140, 112, 84);
    return s;
}
// Plain flat colour with an outline.
inline Style flat(Col c, float outline = 6) {
    Style s;
    s.fill = c;
    s.outline = outline;
    return s;
}

// Glowing eye: a dark socket, a bright slit and a halo.
inline void eye(Canvas& cv, V2 o, V2 c, float r, Col col) {
    paint(cv, ellipse(c, r * 1.25f, r * 0.8f, -0.25f), flat(rgb(20, 6, 8), 0), o);
    paint(cv, ellipse(c, r, r * 0.45f, -0.25f), flat(col, 0), o);
    glow(cv, c + o, r * 3.2f, col, 0.55f);
}

// Horn shapes that tell the damage types apart.
enum HornKind { HORN_SHORT, HORN_SWEPT, HORN_RAM };

// A demon head facing right: skull, snout, pointed ear, horns, glowing eye and a toothy mouth.
inline void head(Canvas& cv, V2 o, V2 c, float r, const Style& sk, HornKind horns, Col eyecol) {
    Style hs = bone();
    // Horns behind the skull first (the far horn), then the skull, then the near horn.
    auto horn_pair = [&](bool near) {
        float side = near ? 1.0f : -1.0f;
        V2 base = c + V2{r * (near ? 0.15f : -0.3f), -r * 0.7f};
        switch (horns) {
        case HORN_SHORT:
            paint(cv, horn(base, base + V2{r * 0.55f * side * 0.5f + r * 0.3f, -r * 0.75f},
                           base + V2{r * 0.75f, -r * 0.85f}, r * 0.28f), hs, o);
            break;
        case HORN_SWEPT:
            paint(cv, horn(base + V2{-r * 0.1f, 0}, base + V2{-r * 0.6f, -r * 0.7f},
                           base + V2{-r * 1.55f, -r * 0.95f}, r * 0.24f), hs, o);
            break;
        case HORN_RAM: {
            V2 b = base + V2{-r * 0.1f, r * 0.1f};
            std::vector<V2> pts;
            for (int i = 0; i <= 16; i++) {
                float t = i / 16.0f, a = -PI * 0.5f - t * PI * 1.45f;
                float rr = r * (0.75f - 0.35f * t);
                pts.push_back(b + V2{-r * 0.3f, r * 0.1f} + V2{std::cos(a) * rr * -1.0f, std::sin(a) * rr});
            }
            paint(cv, stroke(pts, r * 0.3f, r * 0.1f), hs, o);
            break;
        }
        }
    };
    horn_pair(false);
    // Pointed ear at the back of the skull.
    paint(cv, poly({c + V2{-r * 0.55f, -r * 0.25f}, c + V2{-r * 1.45f, -r * 0.55f}, c + V2{-r * 0.6f, r * 0.25f}}), sk, o);
    // Skull and snout as one rounded shape.
    Shape skull = unite(ellipse(c, r, r * 0.92f), ellipse(c + V2{r * 0.45f, r * 0.32f}, r * 0.72f, r * 0.5f, 0.15f), r * 0.2f);
    paint(cv, skull, sk, o);
    // Brow ridge shading and the mouth.
    paint(cv, stroke(bezier(c + V2{r * 0.25f, r * 0.55f}, c + V2{r * 0.6f, r * 0.68f}, c + V2{r * 1.05f, r * 0.45f}), r * 0.09f, r * 0.05f),
          flat(rgb(30, 6, 8), 0), o);
    paint(cv, poly({c + V2{r * 0.55f, r * 0.6f}, c + V2{r * 0.65f, r * 0.6f}, c + V2{r * 0.6f, r * 0.8f}}), flat(rgb(250, 240, 220), 2), o);
    paint(cv, poly({c + V2{r * 0.85f, r * 0.53f}, c + V2{r * 0.95f, r * 0.5f}, c + V2{r * 0.92f, r * 0.7f}}), flat(rgb(250, 240, 220), 2), o);
    paint(cv, stroke({c + V2{r * 0.1f, -r * 0.28f}, c + V2{r * 0.55f, -r * 0.12f}, c + V2{r * 0.95f, -r * 0.2f}}, r * 0.12f, r * 0.06f),
          flat(shade(sk.fill, 0.45f), 0), o);
    eye(cv, o, c + V2{r * 0.6f, r * 0.05f}, r * 0.24f, eyecol);
    horn_pair(true);
}

// An arm from the shoulder through the elbow to a clawed hand.
inline void arm(Canvas& cv, V2 o, V2 sh, V2 el, V2 hand, float t, const Style& sk) {
    paint(cv, taper(sh, el, t, t * 0.78f), sk, o);
    paint(cv, taper(el, hand, t * 0.78f, t * 0.6f), sk, o);
    paint(cv, circle(hand, t * 0.72f), sk, o);
}
// A digitigrade leg from hip over knee to a hoofed foot pointing right.
inline void leg(Canvas& cv, V2 o, V2 hip, V2 knee, V2 foot, float t, const Style& sk) {
    paint(cv, taper(hip, knee, t * 1.15f, t * 0.8f), sk, o);
    paint(cv, taper(knee, foot, t * 0.8f, t * 0.55f), sk, o);
    paint(cv, ellipse(foot + V2{t * 0.45f, t * 0.05f}, t * 0.95f, t * 0.5f), flat(rgb(40, 24, 22), 6), o);
}
// A whip-like tail ending in an arrowhead, behind the body.
inline void tail(Canvas& cv, V2 o, V2 root, V2 bend, V2 tip, float t, const Style& sk) {
    paint(cv, stroke(bezier(root, bend, tip), t, t * 0.4f), sk, o);
    V2 d = tip - bend;
    float a = std::atan2(d.y, d.x);
    paint(cv, poly({tip + rot({28, 0}, a), tip + rot({-10, 22}, a), tip + rot({-2, 0}, a), tip + rot({-10, -22}, a)}), sk, o);
}
// The trunk: chest and belly.
inline void torso(Canvas& cv, V2 o, const Rig& r, const Style& sk, float bulk) {
    Shape chest = ellipse(r.chest, r.cw * bulk, r.ch, 0.08f);
    Shape belly = ellipse(r.chest + V2{-4, r.ch * 0.7f}, r.cw * 0.8f * bulk, r.ch * 0.45f);
    paint(cv, unite(chest, belly, 20), sk, o);
    // Pectoral and belly lines give the trunk some form.
    Style crease = flat(shade(sk.fill, 0.5f), 0);
    paint(cv, stroke(bezier(r.chest + V2{-r.cw * 0.5f, -r.ch * 0.05f}, r.chest + V2{0, r.ch * 0.2f}, r.chest + V2{r.cw * 0.6f, -r.ch * 0.1f}), 4, 2), crease, o);
    paint(cv, stroke({r.chest + V2{4, r.ch * 0.25f}, r.chest + V2{2, r.ch * 0.85f}}, 3, 2), crease, o);
}

// Skin and eye colours of the Normal, Pierce and Magic demons.
inline Col type_skin(int d) {
    static const Col c[3] = {rgb(196, 46, 40), rgb(104, 140, 88), rgb(138, 70, 186)};
    return c[d];
}
inline Col type_eyes(int d) {
    static const Col c[3] = {rgb(255, 226, 80), rgb(230, 255, 120), rgb(120, 240, 255)};
    return c[d];
}

// ---- Weapons ---------------------------------------------------------------------------------------

// Jagged cleaver held upright in a fist at hand.
inline void cleaver(Canvas& cv, V2 o, V2 hand) {
    paint(cv, capsule(hand + V2{-6, 30}, hand + V2{6, -30}, 9), flat(rgb(70, 40, 30), 5), o);
    Shape blade = poly({hand + V2{-4, -30}, hand + V2{40, -160}, hand + V2{86, -190}, hand + V2{70, -150},
                        hand + V2{82, -120}, hand + V2{62, -96}, hand + V2{70, -70}, hand + V2{34, -30}});
    paint(cv, blade, metal(rgb(200, 204, 212)), o);
    paint(cv, stroke({hand + V2{12, -40}, hand + V2{58, -170}}, 4, 2), flat(rgb(250, 250, 255), 0), o);
    paint(cv, rbox(hand + V2{14, -30}, 34, 9, 4, -0.35f), metal(rgb(150, 110, 50)), o);
}
// Long spear held slanting up to the right.
inline void spear(Canvas& cv, V2 o, V2 butt, V2 tip) {
    V2 d = tip - butt;
    float a = std::atan2(d.y, d.x);
    paint(cv, capsule(butt, tip - rot({30, 0}, a), 9), metal(rgb(120, 80, 50)), o);
    paint(cv, poly({tip, tip + rot({-70, 22}, a), tip + rot({-56, 0}, a), tip + rot({-70, -22}, a)}), metal(rgb(210, 214, 220)), o);
    paint(cv, poly({tip + rot({-60, 0}, a), tip + rot({-84, 30}, a), tip + rot({-78, 0}, a), tip + rot({-84, -30}, a)}), metal(rgb(160, 40, 36)), o);
}
// Bow held upright in front with a nocked arrow.
inline void bow(Canvas& cv, V2 o, V2 grip) {
    std::vector<V2> arc = bezier(grip + V2{-20, -150}, grip + V2{70, 0}, grip + V2{-20, 150}, 16);
    paint(cv, stroke(arc, 9, 9), metal(rgb(120, 78, 44)), o);
    paint(cv, stroke({grip + V2{-20, -150}, grip + V2{-80, 0}, grip + V2{-20, 150}}, 2.5f, 2.5f), flat(rgb(235, 230, 210), 0), o);
    paint(cv, capsule(grip + V2{-86, 0}, grip + V2{50, 0}, 5), flat(rgb(150, 110, 70), 4), o);
    paint(cv, poly({grip + V2{78, 0}, grip + V2{46, -14}, grip + V2{52, 0}, grip + V2{46, 14}}), metal(rgb(210, 214, 220)), o);
    paint(cv, poly({grip + V2{-70, 0}, grip + V2{-100, -18}, grip + V2{-84, 0}, grip + V2{-100, 18}}), flat(rgb(200, 60, 50), 3), o);
}

// Crooked staff topped by a glowing orb.
inline void staff(Canvas& cv, V2 o, V2 foot, V2 top, Col orb) {
    paint(cv, stroke(bezier(foot, lerp2(foot, top, 0.5f) + V2{14, 0}, top), 9, 8), metal(rgb(90, 60, 40)), o);
    paint(cv, horn(top + V2{-6, 4}, top + V2{-36, -20}, top + V2{-18, -56}, 8), bone(), o);
    paint(cv, horn(top + V2{6, 4}, top + V2{36, -20}, top + V2{18, -56}, 8), bone(), o);
    glow(cv, top + V2{0, -30} + o, 90, orb, 0.7f);
    Style s = flat(mix(orb, rgb(255, 255, 255), 0.5f), 4);
    s.line = shade(orb, 0.4f);
    s.bevel = 14;
    s.shine = 1;
    paint(cv, circle(top + V2{0, -30}, 24), s, o);
}
// ---- Bodies -----------------------------------------------------------------------------------------

// One body of the sheet: damage type d (Normal, Pierce or Magic; no unit ever has Siege or Spell
// damage, and the buildings use the Siege row), melee or ranged, drawn into the cell at offset o.
inline void draw_body(Canvas& cv, V2 o, int d, bool ranged) {
    Rig r = ranged ? ranged_rig() : melee_rig();
    Style sk = skin(type_skin(d), 11 + d * 7 + (ranged ? 3 : 0));
    Style far = sk;
    far.fill = shade(sk.fill, 0.72f);
    far.fill2 = shade(sk.fill2, 0.72f);
    float t = r.limb * (d == 1 ? 0.85f : 1.0f);
    float bulk = d == 1 ? 0.88f : 1.0f;
    HornKind hk = d == 0 ? HORN_SHORT : (d == 1 ? HORN_SWEPT : HORN_RAM);

    // Things behind the body: the spear, the wings, the tail.
    if (!ranged && d == 1) spear(cv, o, {150, 430}, {470, 70});
    if (d == 2) {
        for (int k = 0; k < 2; k++) {
            V2 b = r.shoulder[0] + V2{10.0f + k * 30, 0};
            Style w = far;
            w.pat = PAT_NONE;
            w.fill = shade(type_skin(2), k ? 0.55f : 0.42f);
            w.fill2 = shade(w.fill, 0.6f);
            paint(cv, poly({b, b + V2{-150, -150}, b + V2{-120, -80}, b + V2{-170, -60}, b + V2{-110, -20},
                            b + V2{-140, 30}, b + V2{-40, 40}}), w, o);
        }
    }
    if (d == 0) tail(cv, o, r.chest + V2{-40, r.ch * 0.8f}, r.chest + V2{-150, r.ch * 0.9f}, r.chest + V2{-170, r.ch * 0.1f}, 12, far);

    // Far limbs.
    leg(cv, o, r.hip[0], r.knee[0], r.foot[0], t, far);
    V2 far_el = r.shoulder[0] + V2{-26, 66}, far_hand = r.shoulder[0] + V2{-6, 122};
    if (ranged && d == 0) {
        far_el = r.shoulder[0] + V2{-50, -20};
        far_hand = r.shoulder[0] + V2{-60, -80};
    } else if (ranged && d == 1) {
        far_el = r.shoulder[0] + V2{-30, 60};
        far_hand = r.shoulder[0] + V2{40, 12};
    } else if (d == 2) {
        far_el = r.shoulder[0] + V2{-50, 40};
        far_hand = r.shoulder[0] + V2{-90, 0};
    }
    arm(cv, o, r.shoulder[0], far_el, far_hand, t * 0.9f, far);
    if (d == 2 && !ranged) glow(cv, far_hand + o, 70, rgb(200, 120, 255), 0.6f);
    if (ranged && d == 0) {
        // A jagged rock ready to be hurled.
        Style rock = skin(rgb(150, 130, 120), 5);
        paint(cv, poly({far_hand + V2{-40, -30}, far_hand + V2{4, -50}, far_hand + V2{40, -20}, far_hand + V2{34, 24},
                        far_hand + V2{-6, 36}, far_hand + V2{-44, 10}}), rock, o);
    }

    // Trunk, near leg, head.
    torso(cv, o, r, sk, bulk);
    leg(cv, o, r.hip[1], r.knee[1], r.foot[1], t, sk);
    head(cv, o, r.head, r.hr, sk, hk, type_eyes(d));

    // Near arm and the weapon in front.
    V2 sh = r.shoulder[1];
    if (!ranged) {
        if (d == 0) {
            arm(cv, o, sh, sh + V2{50, 50}, sh + V2{96, 44}, t, sk);
            cleaver(cv, o, sh + V2{100, 40});
        } else if (d == 1) {
            arm(cv, o, sh, sh + V2{46, 46}, sh + V2{92, 20}, t, sk);
        } else {
            V2 h = sh + V2{116, 14};
            arm(cv, o, sh, sh + V2{58, 40}, h, t, sk);
            for (int k = 0; k < 3; k++)
                paint(cv, horn(h + V2{10, -10.0f + k * 12}, h + V2{40, -20.0f + k * 14}, h + V2{62, -6.0f + k * 20}, 7), bone(), o);
            glow(cv, h + V2{40, 0} + o, 90, rgb(200, 120, 255), 0.8f);
        }
    } else {
        if (d == 0) {
            arm(cv, o, sh, sh + V2{60, 20}, sh + V2{120, 0}, t, sk);
            for (int k = 0; k < 3; k++)
                paint(cv, horn(sh + V2{128, -8.0f + k * 8}, sh + V2{146, -12.0f + k * 10}, sh + V2{158, -4.0f + k * 14}, 6), bone(), o);
        } else if (d == 1) {
            bow(cv, o, sh + V2{124, 12});
            arm(cv, o, sh, sh + V2{60, 30}, sh + V2{116, 14}, t, sk);
        } else {
            staff(cv, o, sh + V2{120, 210}, sh + V2{150, -100}, rgb(160, 110, 255));
            arm(cv, o, sh, sh + V2{60, 50}, sh + V2{136, 30}, t, sk);
        }
    }
}

// ---- Armour layers ----------------------------------------------------------------------------------

// One armour layer for armour type a (1 light, 2 medium, 3 heavy) fitted to the given kind.
inline void draw_armor(Canvas& cv, V2 o, int a, bool ranged) {
    Rig r = ranged ? ranged_rig() : melee_rig();
    V2 c = r.chest;
    V2 h = r.head;
    float hr = r.hr;
    if (a == 1) {
        // Light: a brown leather jerkin with a cross strap and belt, a shoulder pad and a leather cap.
        Style lea = skin(rgb(150, 98, 54), 21);
        lea.shine = 0.1f;
        lea.pat_amount = 0.25f;
        paint(cv, rbox(c + V2{0, 14}, r.cw * 0.72f, r.ch * 0.66f, 26, 0.06f), lea, o);
        paint(cv, rbox(c + V2{-2, 0}, 11, r.ch * 0.86f, 6, -0.6f), flat(rgb(80, 48, 26), 5), o);
        paint(cv, rbox(c + V2{0, r.ch * 0.72f}, r.cw * 0.78f, 12, 5), flat(rgb(70, 40, 22), 5), o);
        paint(cv, rbox(c + V2{0, r.ch * 0.72f}, 14, 14, 3), metal(rgb(210, 170, 70)), o);
        Shape cap = inter(ellipse(h + V2{-4, -6}, hr * 1.04f, hr * 0.98f), rbox(h + V2{0, -hr * 0.8f}, hr * 1.4f, hr * 0.44f, 0));
        paint(cv, cap, lea, o);
        paint(cv, stroke({h + V2{-hr * 0.9f, -hr * 0.42f}, h + V2{hr * 0.85f, -hr * 0.42f}}, 6, 6), flat(rgb(90, 54, 28), 4), o);
        paint(cv, ellipse(r.shoulder[1] + V2{4, -6}, 32, 18, 0.35f), lea, o);
    } else if (a == 2) {
        // Medium: a chain-mail shirt, an iron kettle hat and a pauldron of two plates.
        Style mail = metal(rgb(150, 156, 166));
        mail.pat = PAT_RINGS;
        mail.pat_scale = 22;
        mail.pat_amount = 0.45f;
        mail.shine = 0.4f;
        Shape shirt = unite(ellipse(c + V2{0, 6}, r.cw * 0.9f, r.ch * 0.84f, 0.08f), rbox(c + V2{-4, r.ch * 0.76f}, r.cw * 0.8f, r.ch * 0.3f, 14), 10);
        paint(cv, shirt, mail, o);
        paint(cv, rbox(c + V2{0, r.ch * 0.6f}, r.cw * 0.86f, 11, 5), flat(rgb(70, 44, 28), 5), o);
        Style iron = metal(rgb(128, 132, 142));
        Shape hat = unite(inter(ellipse(h + V2{-2, -8}, hr * 1.02f, hr * 1.0f), rbox(h + V2{0, -hr * 0.85f}, hr * 1.4f, hr * 0.5f, 0)),
                          rbox(h + V2{-2, -hr * 0.38f}, hr * 1.3f, 9, 8));
        paint(cv, hat, iron, o);
        paint(cv, stroke({h + V2{-hr * 0.1f, -hr * 1.0f}, h + V2{-hr * 0.1f, -hr * 0.45f}}, 5, 5), metal(rgb(200, 170, 90)), o);
        for (int k = 0; k < 2; k++)
            paint(cv, ellipse(r.shoulder[1] + V2{0, -6.0f + 18 * k}, 40.0f - 4 * k, 22, 0.25f), iron, o);
    } else {
        // Heavy: polished plate: an open-faced horned sallet, cuirass with faulds, pauldrons, greave.
        Style st = metal(rgb(196, 206, 222));
        Style dark = metal(rgb(120, 126, 140));
        Style gold = metal(rgb(220, 180, 80));
        paint(cv, taper(r.knee[1] + V2{4, -6}, r.foot[1] + V2{-2, -18}, r.limb * 0.88f, r.limb * 0.6f), st, o);
        paint(cv, circle(r.knee[1], r.limb * 0.72f), dark, o);
        Shape cuirass = unite(ellipse(c, r.cw * 0.98f, r.ch * 0.86f, 0.08f), rbox(c + V2{-4, r.ch * 0.8f}, r.cw * 0.8f, r.ch * 0.28f, 18), 12);
        paint(cv, cuirass, st, o);
        paint(cv, stroke({c + V2{6, -r.ch * 0.72f}, c + V2{0, r.ch * 0.4f}}, 5, 5), gold, o);
        for (int k = 0; k < 3; k++) paint(cv, rbox(c + V2{-4, r.ch * (0.6f + 0.2f * k)}, r.cw * (0.86f - 0.06f * k), 10, 5), dark, o);
        paint(cv, horn(h + V2{-hr * 0.5f, -hr * 0.6f}, h + V2{-hr * 1.1f, -hr * 1.05f}, h + V2{-hr * 0.85f, -hr * 1.5f}, hr * 0.24f), gold, o);
        Shape helm = cut(unite(ellipse(h + V2{-hr * 0.05f, -hr * 0.1f}, hr * 1.1f, hr * 1.04f), ellipse(h + V2{-hr * 0.7f, hr * 0.55f}, hr * 0.5f, hr * 0.35f, 0.4f), 10),
                         ellipse(h + V2{hr * 0.7f, hr * 0.35f}, hr * 0.62f, hr * 0.6f, 0.2f));
        paint(cv, helm, st, o);
        paint(cv, stroke(bezier(h + V2{-hr * 0.5f, -hr * 1.05f}, h + V2{hr * 0.3f, -hr * 0.95f}, h + V2{hr * 0.6f, -hr * 0.3f}), 6, 4), gold, o);
        paint(cv, horn(h + V2{hr * 0.1f, -hr * 0.8f}, h + V2{hr * 0.45f, -hr * 1.35f}, h + V2{hr * 1.05f, -hr * 1.5f}, hr * 0.24f), gold, o);
        for (int k = 0; k < 2; k++) {
            V2 s = r.shoulder[k] + V2{k ? 4.0f : -4.0f, -6};
            paint(cv, ellipse(s, 46, 32, k ? 0.3f : -0.3f), k ? st : dark, o);
            paint(cv, ellipse(s + V2{0, 18}, 40, 18, k ? 0.3f : -0.3f), k ? st : dark, o);
        }
    }
}

// ---- Buildings -----------------------------------------------------------------------------------

// Lair of one side: a horned keep of dark stone around a glowing gate, with banners in the team colour.
inline void draw_base(Canvas& c, Col team, Col fire, bool face_left) {
    V2 z = {0, 0};
    Style rock = skin(rgb(86, 74, 78), 3);
    rock.pat = PAT_BRICKS;
    rock.pat_scale = 26;
    rock.pat_amount = 0.35f;
    rock.fill2 = rgb(44, 36, 40);
    Style bn = bone();
    // Ground shadow and rubble.
    paint(c, ellipse({256, 420}, 220, 46), flat(rgb(20, 10, 12, 0.55f), 0), z);
    // Side towers and the keep.
    for (int k = -1; k <= 1; k += 2) {
        V2 b = {256 + k * 150.0f, 260};
        paint(c, poly({b + V2{-52, 160}, b + V2{-44, -90}, b + V2{44, -90}, b + V2{52, 160}}), rock, z);
        paint(c, horn(b + V2{-30, -90}, b + V2{-10, -150}, b + V2{k * 30.0f, -200}, 22), bn, z);
        // Banner in the team colour.
        Style ban = skin(team, 31);
        ban.fill2 = shade(team, 0.55f);
        ban.pat = PAT_NONE;
        paint(c, poly({b + V2{-30, -60}, b + V2{30, -60}, b + V2{30, 40}, b + V2{0, 20}, b + V2{-30, 40}}), ban, z);
        paint(c, circle(b + V2{0, -20}, 12), flat(mix(team, rgb(255, 255, 255), 0.45f), 3), z);
    }
    Shape keep = unite(poly({{150, 420}, {168, 120}, {256, 56}, {344, 120}, {362, 420}}), rbox({256, 400}, 200, 30, 10), 8);
    paint(c, keep, rock, z);
    // Great horns on the keep.
    paint(c, horn({206, 112}, {150, 40}, {186, -6 + 30}, 26), bn, z);
    paint(c, horn({306, 112}, {362, 40}, {326, 24}, 26), bn, z);
    // Skull crest above the gate with glowing eyes.
    paint(c, ellipse({256, 190}, 50, 44), bn, z);
    paint(c, rbox({256, 228}, 30, 16, 8), bn, z);
    for (int k = -1; k <= 1; k += 2) {
        paint(c, ellipse({256 + k * 20.0f, 188}, 13, 11), flat(rgb(20, 6, 6), 0), z);
        glow(c, {256 + k * 20.0f, 188}, 40, fire, 0.8f);
    }
    // The gate: an arch full of fire light.
    Shape gate = unite(rbox({256, 360}, 64, 60, 6), circle({256, 300}, 64));
    Style g = flat(fire, 8);
    g.fill2 = shade(fire, 0.3f);
    g.line = rgb(30, 16, 18);
    paint(c, inter(gate, rbox({256, 340}, 80, 80, 0)), g, z);
    for (int k = 0; k < 4; k++) paint(c, rbox({214 + k * 28.0f, 330}, 5, 86, 3), metal(rgb(60, 56, 60)), z);
    glow(c, {256, 350}, 140, fire, 0.35f);
    // Team-coloured orb on the roof.
    Style orb = flat(mix(team, rgb(255, 255, 255), 0.25f), 6);
    orb.bevel = 16;
    orb.shine = 1;
    paint(c, circle({256, 60}, 28), orb, z);
    glow(c, {256, 60}, 110, mix(team, rgb(255, 255, 255), 0.3f), 0.5f);
    if (face_left)
        for (int y = 0; y < UCELL; y++)
            for (int x = 0; x < UCELL / 2; x++) std::swap(c.at(x, y), c.at(UCELL - 1 - x, y));
}

// Watch tower of one side: a bone-ribbed spire crowned by a team-coloured eye crystal.
inline void draw_tower(Canvas& cv, V2 o, Col team) {
    Style rock = skin(rgb(92, 80, 84), 9);
    rock.pat = PAT_BRICKS;
    rock.pat_scale = 22;
    rock.pat_amount = 0.35f;
    rock.fill2 = rgb(46, 38, 42);
    paint(cv, ellipse({256, 416}, 140, 34), flat(rgb(20, 10, 12, 0.55f), 0), o);
    paint(cv, poly({{176, 420}, {204, 170}, {308, 170}, {336, 420}}), rock, o);
    paint(cv, rbox({256, 404}, 100, 22, 8), rock, o);
    // Ribs of bone around the shaft.
    for (int k = 0; k < 3; k++) {
        float y = 230 + k * 62.0f;
        paint(cv, horn({190, y}, {160, y - 30}, {170, y - 70}, 14), bone(), o);
        paint(cv, horn({322, y}, {352, y - 30}, {342, y - 70}, 14), bone(), o);
    }
    // Window slit.
    paint(cv, rbox({256, 300}, 10, 34, 8), flat(rgb(255, 170, 60), 5), o);
    glow(cv, V2{256, 300} + o, 60, rgb(255, 140, 40), 0.5f);
    // Crown and crystal.
    paint(cv, poly({{180, 180}, {196, 130}, {226, 160}, {256, 110}, {286, 160}, {316, 130}, {332, 180}}), rock, o);
    Col light = mix(team, rgb(255, 255, 255), 0.35f);
    Style cr = flat(light, 6);
    cr.fill2 = team;
    cr.bevel = 12;
    cr.shine = 1;
    paint(cv, poly({{256, 20}, {292, 80}, {256, 140}, {220, 80}}), cr, o);
    glow(cv, V2{256, 80} + o, 130, light, 0.6f);
}

// The whole unit sheet: armour layers, bodies and buildings in their cells.
inline Canvas make_units() {
    Canvas cv(4 * UCELL, 4 * UCELL);
    const V2 z = {0, 0};
    for (int d = 0; d < 3; d++)
        for (int r = 0; r < 2; r++) sheet_cell(cv, 1024 + 512 * r, 512 * d, UCELL, UCELL, 16, [&](Canvas& c) { draw_body(c, z, d, r); });
    for (int a = 1; a <= 3; a++)
        for (int r = 0; r < 2; r++) sheet_cell(cv, 512 * r, 512 * (3 - a), UCELL, UCELL, 16, [&](Canvas& c) { draw_armor(c, z, a, r); });
    Col red = rgb(81, 15, 29), blue = rgb(0, 82, 172);
    Col red_light = mix(red, rgb(210, 40, 55), 0.45f), blue_light = mix(blue, rgb(40, 140, 255), 0.35f);
    sheet_cell(cv, 0, 1536, UCELL, UCELL, 16, [&](Canvas& c) { draw_base(c, red_light, rgb(255, 120, 40), false); });
    sheet_cell(cv, 512, 1536, UCELL, UCELL, 16, [&](Canvas& c) { draw_tower(c, z, red_light); });
    sheet_cell(cv, 1024, 1536, UCELL, UCELL, 16, [&](Canvas& c) { draw_base(c, blue_light, rgb(110, 200, 255), true); });
    sheet_cell(cv, 1536, 1536, UCELL, UCELL, 16, [&](Canvas& c) { draw_tower(c, z, blue_light); });
    return cv;
}

} // namespace art

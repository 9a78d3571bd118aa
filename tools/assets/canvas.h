// Drawing toolkit of the asset generator: seeded random numbers, value noise, a float RGBA canvas,
// antialiased signed-distance shapes with outline and bevel shading, glows and text from a TTF font.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "raylib.h"

namespace art {

// PI comes from raylib.h (a float).

struct V2 {
    float x, y;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }
inline float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
inline float len(V2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// Unit vector at angle a (radians, y down).
inline V2 dir(float a) { return {std::cos(a), std::sin(a)}; }
// Rotates a by angle r around the origin.
inline V2 rot(V2 a, float r) {
    float c = std::cos(r), s = std::sin(r);
    return {a.x * c - a.y * s, a.x * s + a.y * c};
}
// Linear interpolation of two points.
inline V2 lerp2(V2 a, V2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

inline float clampf(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }
inline float sat(float v) { return clampf(v, 0.0f, 1.0f); }
inline float mixf(float a, float b, float t) { return a + (b - a) * t; }
// Hermite step from 0 at e0 to 1 at e1.
inline float smooth(float e0, float e1, float x) {
    float t = sat((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// The generator's own random sequence (splitmix64), independent of the game's generator.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    // Next 64 random bits.
    uint64_t next() {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform float in [0, 1).
    float uni() { return (float)(next() >> 40) * (1.0f / 16777216.0f); }
    // Uniform float in [a, b).
    float range(float a, float b) { return a + (b - a) * uni(); }
    // Uniform integer in [0, n).
    int below(int n) { return (int)(next() % (uint64_t)n); }
};

// Mixes two lattice coordinates and a seed into 32 random bits.
inline uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x27D4EB2Fu ^ (uint32_t)x * 0x85EBCA77u ^ (uint32_t)y * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
// Random float in [0, 1) for a lattice point.
inline float hashf(int x, int y, uint32_t seed) { return (float)(hash2(x, y, seed) >> 8) * (1.0f / 16777216.0f); }

// Smooth value noise in [0, 1] with a quintic fade between lattice points.
inline float vnoise(float x, float y, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int ix = (int)fx, iy = (int)fy;
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * tx * (tx * (tx * 6.0f - 15.0f) + 10.0f);
    ty = ty * ty * ty * (ty * (ty * 6.0f - 15.0f) + 10.0f);
    float a = hashf(ix, iy, seed), b = hashf(ix + 1, iy, seed);
    float c = hashf(ix, iy + 1, seed), d = hashf(ix + 1, iy + 1, seed);
    return mixf(mixf(a, b, tx), mixf(c, d, tx), ty);
}

// Fractal sum of value noise, normalised to [0, 1].
inline float fbm(float x, float y, uint32_t seed, int octaves, float gain = 0.5f) {
    float sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; i++) {
        sum += amp * vnoise(x, y, seed + (uint32_t)i * 101u);
        norm += amp;
        amp *= gain;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 9.7f;
    }
    return sum / norm;
}

// Cellular noise: distances to the nearest and second-nearest jittered lattice point.
inline void worley(float x, float y, uint32_t seed, float& f1, float& f2) {
    int ix = (int)std::floor(x), iy = (int)std::floor(y);
    f1 = f2 = 1e9f;
    for (int j = -1; j <= 1; j++)
        for (int i = -1; i <= 1; i++) {
            int cx = ix + i, cy = iy + j;
            float px = cx + 0.1f + 0.8f * hashf(cx, cy, seed);
            float py = cy + 0.1f + 0.8f * hashf(cx, cy, seed ^ 0x5bd1e995u);
            float d = (px - x) * (px - x) + (py - y) * (py - y);
            if (d < f1) {
                f2 = f1;
                f1 = d;
            } else if (d < f2) {
                f2 = d;
            }
        }
    f1 = std::sqrt(f1);
    f2 = std::sqrt(f2);
}

// A straight (not premultiplied) colour with components in [0, 1].
struct Col {
    float r, g, b, a;
};
// Colour from 0..255 components.
inline Col rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }
inline Col mix(Col p, Col q, float t) {
    return {mixf(p.r, q.r, t), mixf(p.g, q.g, t), mixf(p.b, q.b, t), mixf(p.a, q.a, t)};
}
// Scales the colour channels, keeping alpha.
inline Col shade(Col c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
inline Col with_alpha(Col c, float a) { return {c.r, c.g, c.b, a}; }

// A float RGBA picture in premultiplied alpha.
struct Canvas {
    int w = 0, h = 0;
    std::vector<Col> px;
    Canvas() = default;
    Canvas(int width, int height, Col fill = {0, 0, 0, 0}) : w(width), h(height), px((size_t)width * height) {
        Col p = {fill.r * fill.a, fill.g * fill.a, fill.b * fill.a, fill.a};
        std::fill(px.begin(), px.end(), p);
    }
    Col& at(int x, int y) { return px[(size_t)y * w + x]; }
    const Col& at(int x, int y) const { return px[(size_t)y * w + x]; }
    // Composites a straight colour with coverage a over the pixel.
    void blend(int x, int y, Col c, float a) {
        a *= c.a;
        if (a <= 0) return;
        Col& d = at(x, y);
        float k = 1.0f - a;
        d.r = c.r * a + d.r * k;
        d.g = c.g * a + d.g * k;
        d.b = c.b * a + d.b * k;
        d.a = a + d.a * k;
    }
    // Adds light: the colour scaled by k, raising the opacity as much as the brightest channel.
    void add(int x, int y, Col c, float k) {
        if (k <= 0) return;
        Col& d = at(x, y);
        d.r += c.r * k;
        d.g += c.g * k;
        d.b += c.b * k;
        d.a = std::min(1.0f, d.a + k * std::max(c.r, std::max(c.g, c.b)));
    }
    // Premultiplied colour at a fractional position, bilinear, clamped at the edges.
    Col sample(float x, float y) const {
        x -= 0.5f;
        y -= 0.5f;
        int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
        float tx = x - x0, ty = y - y0;
        auto get = [&](int xx, int yy) -> const Col& {
            xx = xx < 0 ? 0 : (xx >= w ? w - 1 : xx);
            yy = yy < 0 ? 0 : (yy >= h ? h - 1 : yy);
            return at(xx, yy);
        };
        Col a = mix(get(x0, y0), get(x0 + 1, y0), tx), b = mix(get(x0, y0 + 1), get(x0 + 1, y0 + 1), tx);
        return mix(a, b, ty);
    }
    // Composites another premultiplied canvas over this one with its top-left at (dx, dy).
    void draw(const Canvas& src, int dx, int dy, float opacity = 1.0f) {
        for (int y = 0; y < src.h; y++) {
            int ty = y + dy;
            if (ty < 0 || ty >= h) continue;
            for (int x = 0; x < src.w; x++) {
                int tx = x + dx;
                if (tx < 0 || tx >= w) continue;
                Col s = src.at(x, y);
                Col& d = at(tx, ty);
                float k = 1.0f - s.a * opacity;
                d.r = s.r * opacity + d.r * k;
                d.g = s.g * opacity + d.g * k;
                d.b = s.b * opacity + d.b * k;
                d.a = s.a * opacity + d.a * k;
            }
        }
    }
    // Draws another canvas scaled into the rectangle (dx, dy, dw, dh), sampling bilinearly.
    void draw_scaled(const Canvas& src, float dx, float dy, float dw, float dh) {
        int x0 = std::max(0, (int)dx), y0 = std::max(0, (int)dy);
        int x1 = std::min(w, (int)std::ceil(dx + dw)), y1 = std::min(h, (int)std::ceil(dy + dh));
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                float u = (x + 0.5f - dx) / dw * src.w, v = (y + 0.5f - dy) / dh * src.h;
                if (u < 0 || v < 0 || u > src.w || v > src.h) continue;
                Col s = src.sample(u, v);
                Col& d = at(x, y);
                float k = 1.0f - s.a;
                d = {s.r + d.r * k, s.g + d.g * k, s.b + d.b * k, s.a + d.a * k};
            }
    }
};

// A copy of the rectangle (x, y, w, h) of a canvas.
inline Canvas crop(const Canvas& c, int x, int y, int w, int h) {
    Canvas out(w, h);
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++) out.at(i, j) = c.at(x + i, y + j);
    return out;
}

// Fades a canvas's opacity to zero towards its edges: nothing within 4 px of an edge, full from
// margin px on. Sheet cells are drawn with bilinear filtering, so art at a cell's edge would bleed
// into the neighbouring cell.
inline void fade_edges(Canvas& c, int margin) {
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            int d = std::min(std::min(x, y), std::min(c.w - 1 - x, c.h - 1 - y));
            if (d >= margin) continue;
            float k = sat((d - 4.0f) / (margin - 4.0f));
            Col& p = c.at(x, y);
            p = {p.r * k, p.g * k, p.b * k, p.a * k};
        }
}

// Draws one cell of a sheet into its own canvas with draw(canvas), fades its edges and places it
// with its top-left at (x, y).
template <class F>
void sheet_cell(Canvas& sheet, int x, int y, int w, int h, int margin, F draw) {
    Canvas c(w, h);
    draw(c);
    fade_edges(c, margin);
    sheet.draw(c, x, y);
}

// Converts one channel to 0..255 with rounding.
inline unsigned char to_byte(float v) { return (unsigned char)(sat(v) * 255.0f + 0.5f); }

// Copies a canvas into a new raylib image, RGBA when alpha is kept, else RGB over black.
inline Image to_image(const Canvas& c, bool keep_alpha) {
    int ch = keep_alpha ? 4 : 3;
    Image img = {};
    img.width = c.w;
    img.height = c.h;
    img.mipmaps = 1;
    img.format = keep_alpha ? PIXELFORMAT_UNCOMPRESSED_R8G8B8A8 : PIXELFORMAT_UNCOMPRESSED_R8G8B8;
    unsigned char* data = (unsigned char*)MemAlloc((unsigned int)(c.w * c.h * ch));
    for (size_t i = 0; i < c.px.size(); i++) {
        const Col& p = c.px[i];
        unsigned char* o = data + i * ch;
        if (keep_alpha) {
            float inv = p.a > 1e-6f ? 1.0f / p.a : 0.0f;
            unsigned char a = to_byte(p.a);
            o[0] = a ? to_byte(p.r * inv) : 0;
            o[1] = a ? to_byte(p.g * inv) : 0;
            o[2] = a ? to_byte(p.b * inv) : 0;
            o[3] = a;
        } else {
            o[0] = to_byte(p.r);
            o[1] = to_byte(p.g);
            o[2] = to_byte(p.b);
        }
    }
    img.data = data;
    return img;
}

// Writes a canvas to a PNG (with alpha) or JPG (opaque) file; returns success.
inline bool save(const Canvas& c, const std::string& path) {
    bool jpg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    Image img = to_image(c, !jpg);
    bool ok = ExportImage(img, path.c_str());
    UnloadImage(img);
    return ok;
}

// ---- Signed-distance shapes -------------------------------------------------------------------

// A shape: its signed distance (negative inside, in pixels) and a bounding box of its inside.
struct Shape {
    std::function<float(V2)> f;
    float x0, y0, x1, y1;
};

inline Shape circle(V2 c, float r) {
    return {[=](V2 p) { return len(p - c) - r; }, c.x - r, c.y - r, c.x + r, c.y + r};
}
// Ellipse with radii (rx, ry) turned by angle a (radians); a close distance estimate.
inline Shape ellipse(V2 c, float rx, float ry, float a = 0) {
    float m = std::max(rx, ry);
    return {[=](V2 p) {
                V2 q = rot(p - c, -a);
                float k0 = len({q.x / rx, q.y / ry});
                float k1 = len({q.x / (rx * rx), q.y / (ry * ry)});
                if (k1 < 1e-6f) return -std::min(rx, ry);
                return k0 * (k0 - 1.0f) / k1;
            },
            c.x - m, c.y - m, c.x + m, c.y + m};
}
// A segment from a to b whose thickness tapers from radius ra to rb.
inline Shape taper(V2 a, V2 b, float ra, float rb) {
    return {[=](V2 p) {
                V2 ba = b - a, pa = p - a;
                float l2 = dot(ba, ba);
                float t = l2 > 0 ? sat(dot(pa, ba) / l2) : 0.0f;
                // Blend the radius along the segment; close enough for gentle tapers.
                return len(pa - ba * t) - mixf(ra, rb, t);
            },
            std::min(a.x - ra, b.x - rb), std::min(a.y - ra, b.y - rb), std::max(a.x + ra, b.x + rb),
            std::max(a.y + ra, b.y + rb)};
}
inline Shape capsule(V2 a, V2 b, float r) { return taper(a, b, r, r); }
// Filled polygon (any simple polygon, points in order).
inline Shape poly(std::vector<V2> pts) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (V2 p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return {[pts](V2 p) {
                size_t n = pts.size();
                float d = dot(p - pts[0], p - pts[0]);
                float s = 1.0f;
                for (size_t i = 0, j = n - 1; i < n; j = i, i++) {
                    V2 e = pts[j] - pts[i], w = p - pts[i];
                    V2 b = w - e * sat(dot(w, e) / dot(e, e));
                    d = std::min(d, dot(b, b));
                    bool c1 = p.y >= pts[i].y, c2 = p.y < pts[j].y, c3 = e.x * w.y > e.y * w.x;
                    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
                }
                return s * std::sqrt(d);
            },
            x0, y0, x1, y1};
}
// Box of half-size (hx, hy) with corner radius r, centred on c and turned by a.
inline Shape rbox(V2 c, float hx, float hy, float r, float a = 0) {
    float m = len({hx, hy});
    return {[=](V2 p) {
                V2 q = rot(p - c, -a);
                float dx = std::fabs(q.x) - hx + r, dy = std::fabs(q.y) - hy + r;
                float out = len({std::max(dx, 0.0f), std::max(dy, 0.0f)});
                return out + std::min(std::max(dx, dy), 0.0f) - r;
            },
            c.x - m, c.y - m, c.x + m, c.y + m};
}
// A thick polyline through the points with radius r (round joins).
inline Shape stroke(std::vector<V2> pts, float r0, float r1) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    float rm = std::max(r0, r1);
    for (V2 p : pts) {
        x0 = std::min(x0, p.x - rm);
        y0 = std::min(y0, p.y - rm);
        x1 = std::max(x1, p.x + rm);
        y1 = std::max(y1, p.y + rm);
    }
    return {[=](V2 p) {
                float best = 1e9f;
                size_t n = pts.size();
                for (size_t i = 0; i + 1 < n; i++) {
                    float ra = mixf(r0, r1, (float)i / (n - 1)), rb = mixf(r0, r1, (float)(i + 1) / (n - 1));
                    V2 ba = pts[i + 1] - pts[i], pa = p - pts[i];
                    float t = sat(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
                    best = std::min(best, len(pa - ba * t) - mixf(ra, rb, t));
                }
                return best;
            },
            x0, y0, x1, y1};
}
// Points along a quadratic Bézier curve from a to c bent towards b.
inline std::vector<V2> bezier(V2 a, V2 b, V2 c, int n = 12) {
    std::vector<V2> pts;
    for (int i = 0; i <= n; i++) {
        float t = (float)i / n, u = 1 - t;
        pts.push_back(a * (u * u) + b * (2 * u * t) + c * (t * t));
    }
    return pts;
}
// A horn or claw: a curved stroke from a (thick) to c (sharp point), bent through b.
inline Shape horn(V2 a, V2 b, V2 c, float r) { return stroke(bezier(a, b, c, 10), r, 0.5f); }

// Union of two shapes; with k > 0 the seam is rounded over k pixels.
inline Shape unite(const Shape& a, const Shape& b, float k = 0) {
    auto fa = a.f, fb = b.f;
    return {[=](V2 p) {
                float da = fa(p), db = fb(p);
                if (k <= 0) return std::min(da, db);
                float h = sat(0.5f + 0.5f * (db - da) / k);
                return mixf(db, da, h) - k * h * (1 - h);
            },
            std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}
// The part of a outside b.
inline Shape cut(const Shape& a, const Shape& b) {
    auto fa = a.f, fb = b.f;
    return {[=](V2 p) { return std::max(fa(p), -fb(p)); }, a.x0, a.y0, a.x1, a.y1};
}
// The part of a inside b.
inline Shape inter(const Shape& a, const Shape& b) {
    auto fa = a.f, fb = b.f;
    return {[=](V2 p) { return std::max(fa(p), fb(p)); }, std::max(a.x0, b.x0), std::max(a.y0, b.y0),
            std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
// The shape mirrored left-right about the vertical line x = mx.
inline Shape mirror_x(const Shape& a, float mx) {
    auto fa = a.f;
    return {[=](V2 p) { return fa({2 * mx - p.x, p.y}); }, 2 * mx - a.x1, a.y0, 2 * mx - a.x0, a.y1};
}
// A round blob whose edge wobbles by rough (a fraction of r), the wobble fixed by seed.
inline Shape blob(V2 c, float r, float rough, uint32_t seed) {
    float m = r * (1 + rough);
    return {[=](V2 p) {
                V2 q = p - c;
                float l = len(q);
                float a = std::atan2(q.y, q.x);
                float n = fbm(2.2f + 1.6f * std::cos(a), 2.2f + 1.6f * std::sin(a), seed, 3) - 0.5f;
                return l - r * (1 + rough * 2 * n);
            },
            c.x - m, c.y - m, c.x + m, c.y + m};
}

// The shape flattened vertically around the height cy by the factor k (0 < k <= 1), as a round
// thing lying on the ground looks in perspective.
inline Shape squash(const Shape& a, float cy, float k) {
    auto fa = a.f;
    return {[=](V2 p) { return fa({p.x, cy + (p.y - cy) / k}) * k; }, a.x0, cy + (a.y0 - cy) * k, a.x1, cy + (a.y1 - cy) * k};
}

// A ring (annulus) of thickness t around radius r.
inline Shape ring(V2 c, float r, float t) {
    return {[=](V2 p) { return std::fabs(len(p - c) - r) - t * 0.5f; }, c.x - r - t, c.y - r - t, c.x + r + t,
            c.y + r + t};
}

// Surface patterns painted into a fill.
enum Pattern { PAT_NONE, PAT_GRIT, PAT_RINGS, PAT_SCALES, PAT_SPOTS, PAT_PLANKS, PAT_BRICKS };

// How a shape is painted.
struct Style {
    Col fill = {1, 1, 1, 1};
    Col fill2 = {0, 0, 0, -1}; // colour at the bottom of the shape when its alpha >= 0 (vertical gradient)
    float outline = 0;         // width of the dark rim outside the shape, pixels
    Col line = {0.06f, 0.02f, 0.03f, 1};
    float bevel = 0; // width of the rounded edge used for lighting, pixels; 0 = flat
    float shine = 0;  // strength of the highlight
    float light = 1; // strength of the directional light
    Pattern pat = PAT_NONE;
    float pat_scale = 16;
    float pat_amount = 0.25f;
    uint32_t seed = 1;
    float alpha = 1;
};

// A lit style: colour c fading to c * dark at the bottom, with a dark rim, bevel and highlight.
inline Style lit(Col c, float dark, float outline, float bevel, float shine) {
    Style s;
    s.fill = c;
    s.fill2 = {c.r * dark, c.g * dark, c.b * dark, c.a};
    s.outline = outline;
    s.bevel = bevel;
    s.shine = shine;
    return s;
}

// Fill colour of the style at point p of a shape with the given box, before lighting.
inline Col style_fill(const Style& st, V2 p, float y0, float y1) {
    Col c = st.fill;
    if (st.fill2.a >= 0) c = mix(st.fill, st.fill2, sat((p.y - y0) / std::max(1.0f, y1 - y0)));
    float k = 1;
    switch (st.pat) {
    case PAT_NONE:
        break;
    case PAT_GRIT:
        k = 1 + st.pat_amount * (fbm(p.x / st.pat_scale, p.y / st.pat_scale, st.seed, 3) - 0.5f) * 2;
        break;
    case PAT_RINGS: { // chain mail: rows of small rings, offset every other row
        float s = st.pat_scale;
        float row = std::floor(p.y / s);
        float ox = std::fmod(row, 2.0f) != 0 ? s * 0.5f : 0.0f;
        float cx = std::fmod(p.x + ox + 1000 * s, s) - s * 0.5f, cy = std::fmod(p.y + 1000 * s, s) - s * 0.5f;
        float d = std::fabs(std::sqrt(cx * cx + cy * cy) - s * 0.32f);
        k = 1 - st.pat_amount * smooth(s * 0.06f, s * 0.16f, d) + st.pat_amount * 0.3f * (cy < 0 ? 1 : 0);
        break;
    }
    case PAT_SCALES: { // overlapping scales opening downwards
        float s = st.pat_scale;
        float row = std::floor(p.y / s);
        float ox = std::fmod(row, 2.0f) != 0 ? s * 0.5f : 0.0f;
        float cx = std::fmod(p.x + ox + 1000 * s, s) - s * 0.5f, cy = std::fmod(p.y + 1000 * s, s);
        float d = std::sqrt(cx * cx + cy * cy) / s;
        k = 1 - st.pat_amount * smooth(0.55f, 0.75f, d) + st.pat_amount * 0.5f * (1 - d);
        break;
    }
    case PAT_SPOTS: {
        float f1, f2;
        worley(p.x / st.pat_scale, p.y / st.pat_scale, st.seed, f1, f2);
        k = 1 - st.pat_amount * (1 - smooth(0.15f, 0.35f, f1));
        break;
    }
    case PAT_PLANKS: {
        float s = st.pat_scale;
        float v = std::fmod(p.x + 1000 * s, s) / s;
        k = 1 - st.pat_amount * (1 - smooth(0.0f, 0.12f, v) * smooth(1.0f, 0.88f, v)) +
            st.pat_amount * 0.4f * (fbm(p.x / 4, p.y / 40, st.seed, 2) - 0.5f);
        break;
    }
    case PAT_BRICKS: {
        float s = st.pat_scale;
        float row = std::floor(p.y / s);
        float ox = std::fmod(row, 2.0f) != 0 ? s : 0.0f;
        float bx = std::fmod(p.x + ox + 1000 * s, 2 * s), by = std::fmod(p.y + 1000 * s, s);
        float e = std::min(std::min(bx, 2 * s - bx), std::min(by, s - by));
        k = 1 - st.pat_amount * (1 - smooth(0.0f, s * 0.12f, e)) +
            st.pat_amount * 0.5f * (hashf((int)std::floor((p.x + ox) / (2 * s)), (int)row, st.seed) - 0.5f);
        break;
    }
    }
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Light falls from the upper left, slightly towards the viewer.
constexpr float LX = -0.55f, LY = -0.62f, LZ = 0.56f;

// Paints a shape: outline rim, fill with pattern and gradient, and bevel lighting, offset by off.
inline void paint(Canvas& cv, const Shape& s, const Style& st, V2 off = {0, 0}) {
    float grow = st.outline + 2;
    int x0 = std::max(0, (int)std::floor(s.x0 + off.x - grow)), y0 = std::max(0, (int)std::floor(s.y0 + off.y - grow));
    int x1 = std::min(cv.w, (int)std::ceil(s.x1 + off.x + grow)), y1 = std::min(cv.h, (int)std::ceil(s.y1 + off.y + grow));
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            V2 p = {x + 0.5f - off.x, y + 0.5f - off.y};
            float d = s.f(p);
            if (d > st.outline + 1) continue;
            float cover = sat(st.outline + 0.5f - d);
            float inside = sat(0.5f - d);
            Col c = st.line;
            if (inside > 0) {
                Col f = style_fill(st, p, s.y0, s.y1);
                if (st.bevel > 0) {
                    float nx = 0, ny = 0, nz = 1;
                    if (d > -st.bevel) {
                        float gx = s.f({p.x + 1, p.y}) - d, gy = s.f({p.x, p.y + 1}) - d;
                        float gl = std::sqrt(gx * gx + gy * gy);
                        if (gl > 1e-5f) {
                            float e = 1 - sat(-d / st.bevel); // 1 at the rim, 0 at bevel depth
                            float tilt = std::sqrt(1 - (1 - e) * (1 - e));
                            nx = gx / gl * tilt * 0.9f;
                            ny = gy / gl * tilt * 0.9f;
                            nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
                        }
                    }
                    float diff = nx * LX + ny * LY + nz * LZ;
                    float lit = 0.62f + st.light * 0.7f * (diff - LZ) + 0.25f;
                    // Blinn highlight with the viewer straight ahead.
                    float hx = LX, hy = LY, hz = LZ + 1;
                    float hl = std::sqrt(hx * hx + hy * hy + hz * hz);
                    float sp = std::max(0.0f, (nx * hx + ny * hy + nz * hz) / hl);
                    sp = st.shine * std::pow(sp, 18.0f);
                    f = {f.r * lit + sp, f.g * lit + sp, f.b * lit + sp, f.a};
                }
                c = mix(st.line, f, inside);
                c.a = mixf(st.line.a, f.a, inside);
            }
            cv.blend(x, y, c, cover * st.alpha);
        }
}

// Adds a soft round glow of colour c: intensity k at the centre, fading out at radius r.
inline void glow(Canvas& cv, V2 c, float r, Col col, float k) {
    int x0 = std::max(0, (int)(c.x - r)), y0 = std::max(0, (int)(c.y - r));
    int x1 = std::min(cv.w, (int)(c.x + r + 1)), y1 = std::min(cv.h, (int)(c.y + r + 1));
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            float d = len({x + 0.5f - c.x, y + 0.5f - c.y}) / r;
            if (d >= 1) continue;
            float f = (1 - d) * (1 - d);
            cv.add(x, y, col, k * f * f);
        }
}

// Darkens (or tints) the pixels under a shape without changing their opacity: soft shadows.
inline void tint_area(Canvas& cv, const Shape& s, Col col, float k, float soft, V2 off = {0, 0}) {
    int x0 = std::max(0, (int)(s.x0 + off.x - soft)), y0 = std::max(0, (int)(s.y0 + off.y - soft));
    int x1 = std::min(cv.w, (int)(s.x1 + off.x + soft + 1)), y1 = std::min(cv.h, (int)(s.y1 + off.y + soft + 1));
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            float d = s.f({x + 0.5f - off.x, y + 0.5f - off.y});
            float t = k * (1 - smooth(-soft, soft, d));
            if (t <= 0) continue;
            Col& p = cv.at(x, y);
            p.r = mixf(p.r, col.r * p.a, t);
            p.g = mixf(p.g, col.g * p.a, t);
            p.b = mixf(p.b, col.b * p.a, t);
        }
}

// ---- Text ----------------------------------------------------------------------------------------

// A TTF face rasterised at one size (printable ASCII).
struct Font {
    GlyphInfo* glyphs = nullptr;
    int count = 0;
    int size = 0;
};

// Loads a TTF file at a pixel size; the glyphs stay in memory for the program's life.
inline Font load_font(const char* path, int size) {
    Font f;
    int bytes = 0;
    unsigned char* data = LoadFileData(path, &bytes);
    if (!data) return f;
    f.glyphs = LoadFontData(data, bytes, size, nullptr, 95, FONT_DEFAULT, &f.count);
    f.size = size;
    UnloadFileData(data);
    return f;
}

// Glyph of a character, or null when the font lacks it.
inline const GlyphInfo* glyph(const Font& f, int ch) {
    for (int i = 0; i < f.count; i++)
        if (f.glyphs[i].value == ch) return &f.glyphs[i];
    return nullptr;
}

// Width of a text line in pixels.
inline float text_width(const Font& f, const char* s) {
    float w = 0;
    for (; *s; s++) {
        const GlyphInfo* g = glyph(f, (unsigned char)*s);
        if (g) w += g->advanceX ? g->advanceX : g->image.width;
    }
    return w;
}

// Draws a text line with its top-left at (x, y); a shadow offset of 0 draws none.
inline void text(Canvas& cv, const Font& f, const char* s, float x, float y, Col col, float shadow = 0) {
    if (shadow > 0) text(cv, f, s, x + shadow, y + shadow, {0, 0, 0, col.a * 0.8f}, 0);
    float pen = x;
    for (; *s; s++) {
        const GlyphInfo* g = glyph(f, (unsigned char)*s);
        if (!g) continue;
        const unsigned char* a = (const unsigned char*)g->image.data;
        int gx = (int)std::lround(pen) + g->offsetX, gy = (int)std::lround(y) + g->offsetY;
        for (int j = 0; j < g->image.height; j++)
            for (int i = 0; i < g->image.width; i++) {
                int px = gx + i, py = gy + j;
                if (px < 0 || py < 0 || px >= cv.w || py >= cv.h) continue;
                cv.blend(px, py, col, a[j * g->image.width + i] / 255.0f);
            }
        pen += g->advanceX ? g->advanceX : g->image.width;
    }
}

} // namespace art

// The battlefield floors (three close variants of one cave floor with blood in its cracks and
// pools, so that cycling them looks like a slow shimmer) and the calm background of the shop screens.
#pragma once

#include <array>
#include <string>

#include "canvas.h"

namespace art {

constexpr int BG_W = 4800, BG_H = 2700;

// Writes the three battlefield floors to the given paths. The structure is computed once at half
// resolution and upscaled; the variants differ only in the glow of the blood.
inline bool make_floors(const std::array<std::string, 3>& paths) {
    const int w = BG_W / 2, h = BG_H / 2;
    // Per half-res pixel: rock colour, blood glow (how much the pixel is lit by blood) and ripple.
    std::vector<Col> base((size_t)w * h);
    std::vector<float> glowmap((size_t)w * h), ripple((size_t)w * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float fx = (float)x, fy = (float)y;
            // The field sits around the middle: x 625..2125, y 638..1038 at half resolution.
            float dx = (fx - 1375) / 1300, dy = (fy - 838) / 700;
            float vign = 1 - 0.55f * smooth(0.5f, 1.4f, std::sqrt(dx * dx + dy * dy));
            float rock = fbm(fx / 160, fy / 160, 11, 5);
            float grain = fbm(fx / 10, fy / 10, 12, 3);
            // Flagstone-like plates: cells of warped cellular noise, their seams are the cracks.
            float f1, f2;
            worley(fx / 110 + 3 * fbm(fx / 300, fy / 300, 13, 2), fy / 110 + 3 * fbm(fx / 300, fy / 300, 14, 2), 15, f1, f2);
            float seam = 1 - smooth(0.0f, 0.07f, f2 - f1);
            float f3, f4;
            worley(fx / 34, fy / 34, 16, f3, f4);
            float fine = 1 - smooth(0.0f, 0.05f, f4 - f3);
            // Blood pools in the low parts of a broad noise; the rock around them is stained.
            float low = fbm(fx / 420 + 7, fy / 420, 17, 4);
            float pool = smooth(0.31f, 0.28f, low);
            float near = smooth(0.42f, 0.3f, low);
            Col stone = mix(rgb(24, 19, 21), rgb(66, 55, 51), rock * 0.85f + grain * 0.3f - 0.08f);
            // Each plate is lit a little differently, like uneven flagstones.
            stone = shade(stone, (0.9f + 0.2f * f1) * (1 - 0.18f * fine) * (1 - 0.55f * seam));
            stone = mix(stone, rgb(48, 16, 16), near * 0.4f);
            Col blood = mix(rgb(34, 2, 5), rgb(70, 6, 11), fbm(fx / 60, fy / 60, 19, 3));
            Col c = mix(stone, blood, pool);
            c = shade(c, vign);
            base[(size_t)y * w + x] = c;
            float rim = pool * (1 - pool) * 4;
            glowmap[(size_t)y * w + x] = vign * (seam * near * 0.4f + rim * 0.18f + pool * 0.05f);
            ripple[(size_t)y * w + x] = pool * fbm(fx / 40, fy / 25, 20, 3);
        }
    // Full resolution: upscale, add the variant's glow and a fine grain, write each variant.
    bool ok = true;
    for (int v = 0; v < 3; v++) {
        Image img = {};
        img.width = BG_W;
        img.height = BG_H;
        img.mipmaps = 1;
        img.format = PIXELFORMAT_UNCOMPRESSED_R8G8B8;
        unsigned char* out = (unsigned char*)MemAlloc(BG_W * BG_H * 3);
        float gk = 0.85f + 0.15f * v;                // the glow breathes from variant to variant
        float rk = 0.75f + 0.25f * std::sin(2.1f * v); // ripple highlights move a little
        for (int y = 0; y < BG_H; y++) {
            float sy = y * 0.5f - 0.25f;
            int y0 = std::max(0, (int)std::floor(sy)), y1 = std::min(h - 1, y0 + 1);
            float ty = clampf(sy - y0, 0, 1);
            for (int x = 0; x < BG_W; x++) {
                float sx = x * 0.5f - 0.25f;
                int x0 = std::max(0, (int)std::floor(sx)), x1 = std::min(w - 1, x0 + 1);
                float tx = clampf(sx - x0, 0, 1);
                size_t a = (size_t)y0 * w + x0, b = (size_t)y0 * w + x1, c = (size_t)y1 * w + x0, d = (size_t)y1 * w + x1;
                auto bil = [&](float pa, float pb, float pc, float pd) { return mixf(mixf(pa, pb, tx), mixf(pc, pd, tx), ty); };
                float r = bil(base[a].r, base[b].r, base[c].r, base[d].r);
                float g = bil(base[a].g, base[b].g, base[c].g, base[d].g);
                float bl = bil(base[a].b, base[b].b, base[c].b, base[d].b);
                float gl = bil(glowmap[a], glowmap[b], glowmap[c], glowmap[d]) * gk;
                float rp = bil(ripple[a], ripple[b], ripple[c], ripple[d]);
                float shim = smooth(0.55f, 0.75f, std::fmod(rp * 3 + v * 0.11f, 1.0f)) * rk * (rp > 0 ? 1.0f : 0.0f);
                float grain = (hashf(x, y, 21) - 0.5f) * 0.035f;
                r += gl * 0.5f + grain + shim * 0.06f;
                g += gl * 0.06f + grain + shim * 0.02f;
                bl += gl * 0.04f + grain + shim * 0.025f;
                unsigned char* o = out + ((size_t)y * BG_W + x) * 3;
                o[0] = to_byte(r);
                o[1] = to_byte(g);
                o[2] = to_byte(bl);
            }
        }
        img.data = out;
        ok = ExportImage(img, paths[v].c_str()) && ok;
        UnloadImage(img);
    }
    return ok;
}

// Background of the shop, crossover and mutation screens: dark, calm, slightly see-through so the
// drifting backdrop shows, with faint cave arches and a vignette.
inline Canvas make_cross() {
    const int w = 1920, h = 1080;
    Canvas cv(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            float fx = (float)x, fy = (float)y;
            float t = fy / h;
            Col c = mix(rgb(30, 16, 30), rgb(44, 16, 22), t);
            float cloud = fbm(fx / 300, fy / 300, 31, 4);
            c = shade(c, 0.8f + 0.45f * cloud);
            // Arches of a cave along the bottom.
            float arch = 0;
            for (int k = 0; k < 5; k++) {
                float cx = 190 + k * 385.0f, d = (fx - cx) / 170;
                float top = 820 - 170 * std::sqrt(std::max(0.0f, 1 - d * d));
                if (std::fabs(d) < 1 && fy > top) arch = std::max(arch, 0.35f * smooth(top, top + 60, fy));
            }
            c = mix(c, rgb(12, 6, 10), arch);
            float dx = (fx - w / 2.0f) / (w * 0.6f), dy = (fy - h / 2.0f) / (h * 0.6f);
            c = shade(c, 1 - 0.5f * smooth(0.4f, 1.3f, dx * dx + dy * dy));
            float a = 0.9f + 0.1f * cloud;
            cv.at(x, y) = {c.r * a, c.g * a, c.b * a, a};
        }
    return cv;
}

} // namespace art

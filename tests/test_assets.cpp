// Tests of the generated assets: every file the game loads is there with the right size and decodes,
// the sheet cells hold art where the game reads them and nothing elsewhere, and the generator is
// deterministic.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tools/assets/generator.h"
#include "game/game.h"
#include "ui/sound.h"
#include "raylib.h"

namespace {

// Runs with the repository root as working directory, where set-up generated assets/.
const std::string DIR = "assets";

struct PictureCase {
    const char* path;
    int w, h;
    bool at_least; // the picture may be larger than stated
};

const PictureCase PICTURES[] = {
    {"units.png", 2048, 2048, false},     {"projectiles.png", 936, 2304, true}, {"icons.png", 1280, 512, true},
    {"cross.png", 0, 0, true},            {"bg1.jpg", 4800, 2700, true},        {"bg2.jpg", 4800, 2700, true},
    {"bg3.jpg", 4800, 2700, true},        {"powerpoint/a1.jpg", 1920, 1080, false}, {"powerpoint/a2.jpg", 1920, 1080, false},
    {"powerpoint/a3.jpg", 1920, 1080, false}, {"powerpoint/a4.jpg", 1920, 1080, false}, {"powerpoint/a5.jpg", 1920, 1080, false},
    {"powerpoint/a6.jpg", 1920, 1080, false}, {"powerpoint/a7.jpg", 1920, 1080, false}, {"cutscene/b1.jpg", 1920, 1080, false},
    {"cutscene/b2.jpg", 1920, 1080, false},   {"finale/c1.jpg", 1920, 1080, false},     {"finale/c2.jpg", 1920, 1080, false},
    {"finale/c3.jpg", 1920, 1080, false},
};

// RGBA pixels of a picture file, empty when it cannot be decoded.
struct Pixels {
    int w = 0, h = 0;
    std::vector<Color> px;
    const Color& at(int x, int y) const { return px[(size_t)y * w + x]; }
};

Pixels load_pixels(const std::string& path) {
    Pixels p;
    Image img = LoadImage(path.c_str());
    if (!img.data) return p;
    p.w = img.width;
    p.h = img.height;
    Color* c = LoadImageColors(img);
    p.px.assign(c, c + (size_t)p.w * p.h);
    UnloadImageColors(c);
    UnloadImage(img);
    return p;
}

// Number of pixels in the rectangle with alpha above 128.
int opaque_count(const Pixels& p, int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) n += p.at(x, y).a > 128;
    return n;
}

// Largest alpha on the border band (width b) of a rectangle: art must not touch a cell's edge,
// or bilinear filtering bleeds it into the neighbouring cell.
int border_alpha(const Pixels& p, int x0, int y0, int w, int h, int b) {
    int m = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            bool edge = x < x0 + b || y < y0 + b || x >= x0 + w - b || y >= y0 + h - b;
            if (edge) m = std::max(m, (int)p.at(x, y).a);
        }
    return m;
}

// Bounding box of the pixels with alpha above 128 in a cell, relative to the cell.
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Box opaque_box(const Pixels& p, int cx, int cy, int size) {
    Box b;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            if (p.at(cx + x, cy + y).a > 128) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

std::vector<unsigned char> read_bytes(const std::string& path) {
    int n = 0;
    unsigned char* d = LoadFileData(path.c_str(), &n);
    std::vector<unsigned char> v;
    if (d) v.assign(d, d + n);
    UnloadFileData(d);
    return v;
}

class Assets : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { SetTraceLogLevel(LOG_WARNING); }
};

TEST_F(Assets, EveryPictureExistsWithItsSizeAndDecodes) {
    for (const PictureCase& c : PICTURES) {
        SCOPED_TRACE(c.path);
        Image img = LoadImage((DIR + "/" + c.path).c_str());
        ASSERT_NE(img.data, nullptr);
        if (c.at_least) {
            EXPECT_GE(img.width, c.w);
            EXPECT_GE(img.height, c.h);
        } else {
            EXPECT_EQ(img.width, c.w);
            EXPECT_EQ(img.height, c.h);
        }
        UnloadImage(img);
    }
    // The chart is drawn at (700, 1500) on the 3840 x 2160 canvas and must stay on it.
    Image chart = LoadImage((DIR + "/dmg_armor_info.png").c_str());
    ASSERT_NE(chart.data, nullptr);
    EXPECT_LE(chart.width, 2400);
    EXPECT_LE(chart.height, 600);
    UnloadImage(chart);
    EXPECT_TRUE(FileExists((DIR + "/DejaVuSerif.ttf").c_str())) << "the font is copied by scripts/setup.sh";
}

TEST_F(Assets, ChartCellsAreTintedByTheDamageMatrix) {
    init_dmg_matrix();
    Pixels p = load_pixels(DIR + "/dmg_armor_info.png");
    ASSERT_EQ(p.w, art::CHART_W);
    for (int d = 0; d < DMG_COUNT; d++)
        for (int a = 0; a < ARMOR_COUNT; a++) {
            SCOPED_TRACE(testing::Message() << dmg_type_names[d] << " vs " << armor_type_names[a]);
            // A point inside the cell's box, left of its text: green when better, red when worse.
            const Color& c = p.at((int)(art::CHART_X0 + a * art::CHART_CW + 24), (int)(art::CHART_TOP + d * art::CHART_RH + art::CHART_BH / 2));
            float m = dmg_matrix[d][a];
            if (m > 1) EXPECT_GT(c.g, c.r + 20);
            else if (m < 1) EXPECT_GT(c.r, c.g + 20);
            else EXPECT_NEAR(c.r, c.g, 6);
        }
}

TEST_F(Assets, EverySoundIsAShortDistinct16BitWave) {
    std::vector<std::vector<unsigned char>> seen;
    for (const std::string& name : art::sound_names()) {
        SCOPED_TRACE(name);
        std::string path = DIR + "/" + name + ".wav";
        Wave w = LoadWave(path.c_str());
        ASSERT_NE(w.data, nullptr);
        EXPECT_EQ(w.sampleSize, 16u);
        EXPECT_EQ(w.sampleRate, 44100u);
        float secs = (float)w.frameCount / w.sampleRate;
        EXPECT_GT(secs, 0.03f);
        EXPECT_LT(secs, 2.5f);
        // Not silent, and not clipped flat.
        const int16_t* s = (const int16_t*)w.data;
        int peak = 0;
        for (unsigned i = 0; i < w.frameCount * w.channels; i++) peak = std::max(peak, std::abs((int)s[i]));
        EXPECT_GT(peak, 8000);
        EXPECT_LT(peak, 32767);
        UnloadWave(w);
        std::vector<unsigned char> bytes = read_bytes(path);
        for (const auto& other : seen) EXPECT_NE(bytes, other) << "two sounds are the same file";
        seen.push_back(bytes);
    }
}

TEST_F(Assets, MusicDecodesToAnExactSeamlessLoop) {
    Wave w = LoadWave((DIR + "/ambient_r2.mp3").c_str());
    ASSERT_NE(w.data, nullptr);
    ASSERT_EQ(w.channels, 2u);
    EXPECT_EQ(w.sampleRate, 44100u);
    // The decoder strips lame's delay and padding: exactly the rendered length comes back.
    EXPECT_EQ(w.frameCount, (unsigned)(art::MUSIC_SECONDS * 44100));
    EXPECT_GE(w.frameCount / w.sampleRate, 60u);
    float* s = LoadWaveSamples(w);
    // The step from the last frame back to the first continues the curve: it is no bigger than
    // the steps on either side of the seam allow, nor than the largest step inside the music.
    size_t n = w.frameCount;
    float biggest = 0;
    for (size_t i = 1; i < n; i++)
        for (int c = 0; c < 2; c++) biggest = std::max(biggest, std::fabs(s[2 * i + c] - s[2 * (i - 1) + c]));
    for (int c = 0; c < 2; c++) {
        float seam = std::fabs(s[c] - s[2 * (n - 1) + c]);
        float before = std::fabs(s[2 * (n - 1) + c] - s[2 * (n - 2) + c]), after = std::fabs(s[2 + c] - s[c]);
        EXPECT_LE(seam, 2 * std::max(before, after) + 0.005f);
        EXPECT_LE(seam, biggest);
    }
    UnloadWaveSamples(s);
    UnloadWave(w);
}

TEST_F(Assets, UnitSheetCellsHoldArtWhereTheGameReadsThem) {
    Pixels p = load_pixels(DIR + "/units.png");
    ASSERT_EQ(p.w, 2048);
    const int C = 512, cell_area = C * C;
    // Bodies of the three damage types units can have, melee at x 1024 and ranged at x 1536,
    // and the four buildings in the bottom row.
    struct CellCase {
        int x, y;
        const char* what;
    };
    const CellCase used[] = {{1024, 0, "melee normal"},   {1024, 512, "melee pierce"},   {1024, 1024, "melee magic"},
                             {1536, 0, "ranged normal"},  {1536, 512, "ranged pierce"},  {1536, 1024, "ranged magic"},
                             {0, 1536, "player base"},    {512, 1536, "player tower"},   {1024, 1536, "computer base"},
                             {1536, 1536, "computer tower"}};
    for (const CellCase& c : used) {
        SCOPED_TRACE(c.what);
        EXPECT_GT(opaque_count(p, c.x, c.y, C, C), cell_area / 12);
        EXPECT_EQ(border_alpha(p, c.x, c.y, C, C, 4), 0);
    }
    // Armour layers: light, medium, heavy at y = 512 * (3 - type), for melee (x 0) and ranged
    // (x 512). Each covers part of a body only and lies within the bodies of its kind.
    for (int kind = 0; kind < 2; kind++) {
        Box bodies;
        for (int d = 0; d < 3; d++) {
            Box b = opaque_box(p, 1024 + 512 * kind, 512 * d, C);
            bodies = {std::min(bodies.x0, b.x0), std::min(bodies.y0, b.y0), std::max(bodies.x1, b.x1), std::max(bodies.y1, b.y1)};
        }
        int prev = 0;
        for (int a = 1; a <= 3; a++) {
            SCOPED_TRACE(testing::Message() << (kind ? "ranged" : "melee") << " armour " << a);
            int x = 512 * kind, y = 512 * (3 - a);
            int n = opaque_count(p, x, y, C, C);
            EXPECT_GT(n, cell_area / 40);
            EXPECT_LT(n, cell_area / 4) << "an armour layer must leave most of the body visible";
            EXPECT_GT(n, prev) << "heavier armour covers more";
            prev = n;
            EXPECT_EQ(border_alpha(p, x, y, C, C, 4), 0);
            Box b = opaque_box(p, x, y, C);
            EXPECT_GE(b.x0, bodies.x0);
            EXPECT_GE(b.y0, bodies.y0);
            EXPECT_LE(b.x1, bodies.x1);
            EXPECT_LE(b.y1, bodies.y1);
        }
    }
}

TEST_F(Assets, ProjectileAndIconCellsAreFilledAndSeparate) {
    Pixels p = load_pixels(DIR + "/projectiles.png");
    ASSERT_GE(p.w, 936);
    for (int r = 0; r < 8; r++) {
        SCOPED_TRACE(testing::Message() << "shot frame " << r);
        EXPECT_GT(opaque_count(p, 0, 226 * r, 739, 226), 2000);
        EXPECT_LT(border_alpha(p, 0, 226 * r, 739, 226, 2), 8);
    }
    // Explosion frames grow and then fade: the last frame holds less than the middle one.
    std::vector<long> weight;
    for (int f = 0; f < 9; f++) {
        SCOPED_TRACE(testing::Message() << "explosion frame " << f);
        long sum = 0;
        for (int y = 256 * f; y < 256 * f + 256; y++)
            for (int x = 768; x < 768 + 168; x++) sum += p.at(x, y).a;
        EXPECT_GT(sum, 255L * 500);
        EXPECT_LT(border_alpha(p, 768, 256 * f, 168, 256, 2), 8);
        weight.push_back(sum);
    }
    EXPECT_GT(weight[3], weight[0]);
    EXPECT_LT(weight[8], weight[4]);

    Pixels ic = load_pixels(DIR + "/icons.png");
    ASSERT_GE(ic.w, 1280);
    ASSERT_GE(ic.h, 512);
    std::vector<std::pair<int, int>> cells; // (col, row) the game draws
    for (int a = 0; a < 4; a++) cells.push_back({a, 0});
    for (int d = 0; d < 5; d++) cells.push_back({d, 1});
    cells.push_back({2, 2});
    for (int t = 1; t <= 10; t++) cells.push_back({t - 1, 3});
    for (auto [col, row] : cells) {
        SCOPED_TRACE(testing::Message() << "icon (" << col << ", " << row << ")");
        EXPECT_GT(opaque_count(ic, col * 128, row * 128, 128, 128), 128 * 128 / 8);
        EXPECT_LT(border_alpha(ic, col * 128, row * 128, 128, 128, 1), 8);
    }
}

TEST_F(Assets, FloorVariantsAreCloseAndTheShopBackgroundIsDark) {
    // The battle cycles the floors every 2 s: they must differ a little, never a lot.
    Pixels a = load_pixels(DIR + "/bg1.jpg"), b = load_pixels(DIR + "/bg2.jpg"), c = load_pixels(DIR + "/bg3.jpg");
    ASSERT_TRUE(a.w && b.w && c.w);
    for (const Pixels* q : {&b, &c}) {
        double diff = 0;
        long n = 0;
        for (int y = 0; y < a.h; y += 7)
            for (int x = 0; x < a.w; x += 7, n++)
                diff += std::abs(a.at(x, y).r - q->at(x, y).r) + std::abs(a.at(x, y).g - q->at(x, y).g) + std::abs(a.at(x, y).b - q->at(x, y).b);
        diff /= 3.0 * n;
        EXPECT_GT(diff, 0.2);
        EXPECT_LT(diff, 6.0);
    }
    // White, grey and gold text must read on the shop background: it stays dark everywhere.
    Pixels x = load_pixels(DIR + "/cross.png");
    ASSERT_GT(x.w, 0);
    double luma = 0, brightest = 0;
    for (const Color& px : x.px) {
        double l = (0.3 * px.r + 0.59 * px.g + 0.11 * px.b) * px.a / 255.0;
        luma += l;
        brightest = std::max(brightest, l);
    }
    EXPECT_LT(luma / x.px.size(), 60.0);
    EXPECT_LT(brightest, 110.0);
}

TEST_F(Assets, StoryPicturesAreNotBlank) {
    for (int k = 0; k < 12; k++) {
        std::string path = DIR + "/" + art::story_file(k);
        SCOPED_TRACE(path);
        Pixels p = load_pixels(path);
        ASSERT_EQ(p.w, 1920);
        // Something is going on in the upper two thirds, above the text band.
        double mean = 0, var = 0;
        long n = 0;
        for (int y = 0; y < 720; y += 4)
            for (int x = 0; x < 1920; x += 4, n++) mean += p.at(x, y).r + p.at(x, y).g + p.at(x, y).b;
        mean /= n;
        for (int y = 0; y < 720; y += 4)
            for (int x = 0; x < 1920; x += 4) {
                double v = p.at(x, y).r + p.at(x, y).g + p.at(x, y).b - mean;
                var += v * v;
            }
        EXPECT_GT(std::sqrt(var / n), 25.0);
        EXPECT_GT(mean, 40.0);
    }
}

// Every file of one folder, recursively, relative to it.
void list_files(const std::string& root, const std::string& rel, std::vector<std::string>& out) {
    FilePathList l = LoadDirectoryFiles((root + rel).c_str());
    for (unsigned i = 0; i < l.count; i++) {
        std::string full = l.paths[i], name = full.substr(root.size());
        if (DirectoryExists(full.c_str())) list_files(root, name + "/", out);
        else out.push_back(name);
    }
    UnloadDirectoryFiles(l);
}

TEST_F(Assets, GeneratorWritesTheSameFilesTwice) {
    char ta[] = "/tmp/kelvo-assets-a-XXXXXX", tb[] = "/tmp/kelvo-assets-b-XXXXXX";
    ASSERT_NE(mkdtemp(ta), nullptr);
    ASSERT_NE(mkdtemp(tb), nullptr);
    int made = 0;
    ASSERT_EQ(art::generate(ta, false, 2, &made, false), 0);
    EXPECT_EQ(made, (int)art::all_jobs().size());
    ASSERT_EQ(art::generate(tb, false, 2, nullptr, false), 0);
    // A second run over a complete folder has nothing to do.
    ASSERT_EQ(art::generate(ta, false, 2, &made, false), 0);
    EXPECT_EQ(made, 0);
    std::vector<std::string> fa, fb;
    list_files(std::string(ta) + "/", "", fa);
    list_files(std::string(tb) + "/", "", fb);
    std::sort(fa.begin(), fa.end());
    std::sort(fb.begin(), fb.end());
    ASSERT_EQ(fa, fb);
    EXPECT_GE(fa.size(), 19u + 14u + 1u);
    for (const std::string& f : fa) {
        SCOPED_TRACE(f);
        std::string pa = std::string(ta) + "/" + f, pb = std::string(tb) + "/" + f;
        if (IsFileExtension(f.c_str(), ".jpg")) {
            Pixels x = load_pixels(pa), y = load_pixels(pb);
            EXPECT_EQ(x.w, y.w);
            EXPECT_TRUE(x.px.size() == y.px.size() && std::memcmp(x.px.data(), y.px.data(), x.px.size() * sizeof(Color)) == 0);
        } else {
            EXPECT_EQ(read_bytes(pa), read_bytes(pb));
        }
    }
    std::string rm = std::string("rm -rf '") + ta + "' '" + tb + "'";
    EXPECT_EQ(std::system(rm.c_str()), 0);
}

// The bytes of the asset file `name`.
std::vector<unsigned char> asset_bytes(const std::string& name) {
    int size = 0;
    unsigned char* data = LoadFileData((DIR + "/" + name).c_str(), &size);
    std::vector<unsigned char> bytes(data, data + (data ? size : 0));
    if (data) UnloadFileData(data);
    return bytes;
}

// A file check takes the whole file and refuses it cut at each of `cuts` (the header's parts) and
// at fifteen points through the rest.
void expect_cuts_refused(const std::vector<unsigned char>& bytes, const char* (*fault)(const unsigned char*, int),
                         std::vector<int> cuts) {
    int size = (int)bytes.size();
    ASSERT_GT(size, 0);
    EXPECT_EQ(fault(bytes.data(), size), nullptr) << "the whole file is taken";
    for (int k = 1; k < 16; k++) cuts.push_back(size / 16 * k);
    for (int cut : cuts) EXPECT_NE(fault(bytes.data(), cut), nullptr) << "cut at " << cut;
}

// A font file cut short used to crash the font loader at start-up: the table directory is checked
// against the file's size first.
TEST(FontCheck, AFontCutAnywhereIsRefusedBeforeTheLoaderReadsIt) {
    // Cut inside the header, inside the table directory, and at fifteen points through the tables.
    expect_cuts_refused(asset_bytes("DejaVuSerif.ttf"), font_file_fault, {0, 5, 11, 12, 40, 200});
    std::vector<unsigned char> junk(4096);
    for (size_t i = 0; i < junk.size(); i++) junk[i] = (unsigned char)(i * 37 + 11);
    EXPECT_NE(font_file_fault(junk.data(), (int)junk.size()), nullptr);
}

// A WAV file cut short used to load as a sound whose missing samples played as whatever memory
// held; a file that is not a WAV, or none at all, gave raylib's warnings and nothing else. Each
// gives one line naming the file and saying the sound is left out, and an empty sound.
TEST(SoundCheck, AMissingOrDamagedSoundIsLeftOutWithOneLine) {
    std::vector<unsigned char> wav = asset_bytes("victory.wav");
    expect_cuts_refused(wav, wav_file_fault, {0, 4, 11, 12, 30, 44});

    char pattern[] = "/tmp/kelvo-sounds-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    auto write = [&](const std::string& name, const unsigned char* bytes, size_t n) {
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes, 1, n, f);
        fclose(f);
    };
    std::vector<unsigned char> junk(4096);
    for (size_t i = 0; i < junk.size(); i++) junk[i] = (unsigned char)(i * 37 + 11);
    std::vector<unsigned char> no_samples(wav.begin(), wav.begin() + 36); // the header, no data part
    write("whole.wav", wav.data(), wav.size());
    write("cut.wav", wav.data(), wav.size() / 2);
    write("junk.wav", junk.data(), junk.size());
    write("no-samples.wav", no_samples.data(), no_samples.size());
    const struct {
        const char* name;
        const char* fault; // null: loads
    } cases[] = {
        {"whole.wav", nullptr},
        {"cut.wav", "is cut short"},
        {"junk.wav", "is not a WAV file"},
        {"no-samples.wav", "is without sound data"},
        {"missing.wav", "is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        testing::internal::CaptureStderr();
        Sound sound = load_sound_checked(path.c_str());
        std::string said = testing::internal::GetCapturedStderr();
        if (c.fault == nullptr) {
            EXPECT_EQ(said.find("Sound "), std::string::npos) << said;
        } else {
            EXPECT_EQ(sound.stream.buffer, nullptr);
            EXPECT_EQ(sound.frameCount, 0u);
            EXPECT_NE(said.find("Sound " + path + " " + c.fault), std::string::npos) << said;
            EXPECT_NE(said.find("it is not played"), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        if (sound.stream.buffer) UnloadSound(sound);
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

} // namespace

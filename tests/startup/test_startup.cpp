// Start-up in a real window (run under xvfb-run): the title, the intro and the army setup each
// opened in the first frames after start-up draw only once every picture they use is uploaded,
// with worker threads or with decoding on the main thread, and a missing or damaged picture file
// never stops a screen from opening; and the pictures that go up in strips while the title is shown
// arrive whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/game.h"
#include "game/loader.h"

namespace {

// A picture a screen draws: the file under assets/ and the texture the game draws it from.
struct Drawn {
    const char* file;
    const Texture* texture;
};

// What each screen draws, from the screens' own drawing code.
const std::vector<Drawn> TITLE_PICTURES = {
    {"powerpoint/a1.jpg", &game.intro_slides[0]}, // the first story picture, dimmed behind the title
};
const std::vector<Drawn> INTRO_PICTURES = {
    {"powerpoint/a1.jpg", &game.intro_slides[0]}, {"powerpoint/a2.jpg", &game.intro_slides[1]},
    {"powerpoint/a3.jpg", &game.intro_slides[2]}, {"powerpoint/a4.jpg", &game.intro_slides[3]},
    {"powerpoint/a5.jpg", &game.intro_slides[4]}, {"powerpoint/a6.jpg", &game.intro_slides[5]},
    {"powerpoint/a7.jpg", &game.intro_slides[6]},
};
const std::vector<Drawn> SETUP_PICTURES = {
    {"bg1.jpg", &game.backgrounds[0]},       {"bg2.jpg", &game.backgrounds[1]},
    {"bg3.jpg", &game.backgrounds[2]},       {"units.png", &game.units_texture},
    {"projectiles.png", &game.projectiles_texture}, {"icons.png", &game.icons},
    {"dmg_armor_info.png", &game.dmg_armor_info_texture}, {"cross.png", &game.cross_texture},
};

// One start-up: the folder it runs in and how pictures are decoded.
struct StartupCase {
    const char* name;
    bool assets;                      // an assets folder is there at all
    std::set<std::string> missing;    // picture files left out of it
    std::set<std::string> damaged;    // picture files replaced by bytes that are no picture
    bool main_thread_decoding;        // the decoder threads are stopped right after init_game
};

const StartupCase CASES[] = {
    {"worker threads", true, {}, {}, false},
    {"main-thread decoding", true, {}, {}, true},
    {"no assets folder", false, {}, {}, false},
    {"a title picture damaged, a background missing", true, {"bg2.jpg"}, {"powerpoint/a1.jpg"}, false},
    {"damaged and missing, main-thread decoding", true, {"units.png", "powerpoint/a4.jpg"}, {"bg3.jpg"}, true},
};

// A case's name as a test name: letters and digits kept, everything else an underscore.
template <typename Case> std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string n;
    for (const char* p = info.param.name; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
    return n;
}

std::string repo_root() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : ".";
}

// Mirrors the repository's assets folder into dir/assets file by file (symbolic links), leaving
// out the missing files and writing the damaged ones as text.
void build_assets(const std::string& from, const std::string& dir, const StartupCase& c) {
    for (std::string sub : {"", "powerpoint", "cutscene", "finale"}) {
        std::string src = from + "/assets/" + sub, dst = dir + "/assets/" + sub;
        mkdir(dst.c_str(), 0755);
        DIR* d = opendir(src.c_str());
        ASSERT_NE(d, nullptr) << src;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            std::string rel = sub.empty() ? name : sub + "/" + name;
            struct stat st;
            if (stat((src + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            if (c.missing.count(rel)) continue;
            if (c.damaged.count(rel)) {
                FILE* f = fopen((dst + "/" + name).c_str(), "wb");
                ASSERT_NE(f, nullptr);
                fputs("this is not a picture", f);
                fclose(f);
                continue;
            }
            ASSERT_EQ(symlink((src + "/" + name).c_str(), (dst + "/" + name).c_str()), 0);
        }
        closedir(d);
    }
}

// Runs frames until one draws the current stage instead of the loading bar; false after `limit`.
bool run_until_stage_drawn(int limit) {
    for (int i = 0; i < limit; i++) {
        run_frame();
        if (!loading_frame_shown()) return true;
    }
    return false;
}

// Checks, at the first frame a screen drew, that each of its pictures is an uploaded texture
// exactly when its file is good.
void expect_pictures(const char* screen, const std::vector<Drawn>& drawn, const StartupCase& c) {
    for (const Drawn& d : drawn) {
        bool good = c.assets && !c.missing.count(d.file) && !c.damaged.count(d.file);
        EXPECT_EQ(IsTextureValid(*d.texture), good) << screen << ": " << d.file;
    }
}

// Colour of the window's pixel (x, y), read back from the frame just drawn.
Color screen_pixel(int x, int y) {
    Image shot = LoadImageFromScreen();
    Color c = GetImageColor(shot, x, y);
    UnloadImage(shot);
    return c;
}

class Startup : public ::testing::TestWithParam<StartupCase> {
protected:
    void SetUp() override {
        if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
        root_ = repo_root();
        char pattern[] = "/tmp/kelvo-startup-XXXXXX";
        dir_ = mkdtemp(pattern);
        if (GetParam().assets) build_assets(root_, dir_, GetParam());
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        if (dir_.empty()) return;
        (void)!chdir(root_.c_str());
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)!system(cmd.c_str());
    }
    std::string root_, dir_;
};

// The title, then the intro as "Start" opens it, then the first army setup as the intro's last
// slide opens it, each switched to the moment the previous one drew its first frame.
TEST_P(Startup, EachScreenDrawsOnlyWithItsPictures) {
    const StartupCase& c = GetParam();
    SetTraceLogLevel(LOG_ERROR);
    reset_game();
    init_game();
    if (c.main_thread_decoding) stop_loading();

    ASSERT_TRUE(run_until_stage_drawn(1000)) << "the title never drew";
    EXPECT_EQ(game.stage, STAGE_TITLE);
    expect_pictures("title", TITLE_PICTURES, c);

    game.stage = STAGE_INTRO;
    game.slide = 0;
    game.slide_start = monotonic_ns() - 2000000000ull; // past the fade-in, so the picture shows
    ASSERT_TRUE(run_until_stage_drawn(1000)) << "the intro never drew";
    EXPECT_EQ(game.stage, STAGE_INTRO);
    expect_pictures("intro", INTRO_PICTURES, c);
    // The first slide fills the window (1920 x 1080, as the picture): at the picture's brightest
    // point of a coarse grid above the text band the window shows the picture, or black without it.
    bool a1_good = c.assets && !c.damaged.count("powerpoint/a1.jpg");
    int px = GetScreenWidth() / 2, py = GetScreenHeight() / 2;
    Color expected = BLACK;
    if (a1_good) {
        Image a1 = LoadImage("assets/powerpoint/a1.jpg");
        ASSERT_EQ(a1.width, GetScreenWidth());
        int best = -1;
        for (int y = a1.height / 16; y < a1.height * 3 / 4; y += a1.height / 16) {
            for (int x = a1.width / 16; x < a1.width; x += a1.width / 16) {
                Color p = GetImageColor(a1, x, y);
                if (p.r + p.g + p.b > best) best = p.r + p.g + p.b, px = x, py = y, expected = p;
            }
        }
        UnloadImage(a1);
        ASSERT_GT(best, 150) << "the first story picture has no bright point to look for";
    }
    Color seen = screen_pixel(px, py);
    EXPECT_NEAR(seen.r, expected.r, 24) << "at " << px << ", " << py;
    EXPECT_NEAR(seen.g, expected.g, 24) << "at " << px << ", " << py;
    EXPECT_NEAR(seen.b, expected.b, 24) << "at " << px << ", " << py;

    game.stage = STAGE_FIRST_SETUP;
    ASSERT_TRUE(run_until_stage_drawn(1000)) << "the army setup never drew";
    EXPECT_EQ(game.stage, STAGE_FIRST_SETUP);
    expect_pictures("setup", SETUP_PICTURES, c);

    stop_loading();
    CloseAudioDevice();
    CloseWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, Startup, ::testing::ValuesIn(CASES), case_name<StartupCase>);

// Pictures uploaded while a screen is drawn go up in strips of rows; a strip's offsets going wrong
// would shift or repeat rows of a background, and a stop mid-picture must not leave half a texture.
struct StripCase {
    const char* name;
    bool stop_after_first_strip; // the decoders stop (the rest decodes on this thread) mid-picture
};
const StripCase STRIP_CASES[] = {{"worker threads", false}, {"stopped after the first strip", true}};

class Strips : public ::testing::TestWithParam<StripCase> {};

TEST_P(Strips, EveryPictureArrivesWholeAndNoScreenFrameUploadsMoreThanAStrip) {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs a display: run under xvfb-run";
    SetTraceLogLevel(LOG_ERROR);
    reset_game();
    init_game();
    ASSERT_TRUE(run_until_stage_drawn(1000)) << "the title never drew";
    bool stopped = false;
    for (int frames = 0; !load_times().all_uploaded && frames < 5000; frames++) {
        run_frame();
        ASSERT_FALSE(loading_frame_shown()) << "the title gave way to the loading bar";
        if (GetParam().stop_after_first_strip && !stopped && load_times().biggest_screen_upload_bytes > 0) {
            stop_loading();
            stopped = true;
        }
    }
    ASSERT_TRUE(load_times().all_uploaded) << "the pictures never all uploaded";
    EXPECT_GT(load_times().biggest_screen_upload_bytes, 0u) << "nothing went up while the title was drawn";
    EXPECT_LE(load_times().biggest_screen_upload_bytes, 4u << 20);

    for (int i = 0; i < PICTURE_COUNT; i++) {
        const PictureEntry& p = picture_table()[i];
        Image file = LoadImage(p.path);
        Image uploaded = LoadImageFromTexture(*p.slot);
        ASSERT_TRUE(file.data != nullptr) << p.path;
        ASSERT_EQ(uploaded.width, file.width) << p.path;
        ASSERT_EQ(uploaded.height, file.height) << p.path;
        ASSERT_EQ(uploaded.format, file.format) << p.path;
        int size = GetPixelDataSize(file.width, file.height, file.format);
        EXPECT_EQ(memcmp(uploaded.data, file.data, (size_t)size), 0) << p.path << ": the texture differs from the file";
        UnloadImage(file);
        UnloadImage(uploaded);
    }
    stop_loading();
    CloseAudioDevice();
    CloseWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, Strips, ::testing::ValuesIn(STRIP_CASES), case_name<StripCase>);

} // namespace

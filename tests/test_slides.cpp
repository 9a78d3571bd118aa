// Slide player timing and picture placement, and what a click does on a slide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/stages.h"
#include "game_start.h"
#include "hidden_window.h"
#include "ui/kit.h"
#include "ui/slides.h"
#include "units/random.h"
#include "ui_font.h"

// True when the text holds a letter of the Cyrillic block (two-byte UTF-8 lead D0 or D1).
static bool has_cyrillic(const char* s) {
    for (; *s; s++)
        if ((unsigned char)*s == 0xD0 || (unsigned char)*s == 0xD1) return true;
    return false;
}

// True when every byte is printable ASCII.
static bool plain_ascii(const char* s) {
    for (; *s; s++)
        if ((unsigned char)*s < 0x20 || (unsigned char)*s > 0x7E) return false;
    return true;
}

TEST(StoryTables, EnglishKeepsTheRussianLayoutLineForLine) {
    struct Part {
        StoryPart part;
        int slides;
        int pictures;
    } parts[] = {{STORY_INTRO, 7, 7}, {STORY_CUTSCENE, 2, 2}, {STORY_FINALE, 3, 3}};
    for (const Part& p : parts) {
        StoryTable ru = story_table(p.part, STORY_RUSSIAN);
        StoryTable en = story_table(p.part, STORY_ENGLISH);
        ASSERT_EQ(ru.count, p.slides);
        ASSERT_EQ(en.count, p.slides);
        for (int k = 0; k < p.slides; k++) {
            for (int i = 0; i < 5; i++) {
                SCOPED_TRACE(testing::Message() << "part " << p.part << " slide " << k + 1 << " line " << i + 1);
                const char* r = ru.texts[k][i];
                const char* e = en.texts[k][i];
                ASSERT_EQ(r == nullptr, e == nullptr) << "a line is empty in one language only";
                if (!r) continue;
                EXPECT_NE(e[0], ' ') << "a stray leading space in the English text";
                EXPECT_TRUE(plain_ascii(e)) << e;
                // A line made of letters is Russian in the one table and English in the other.
                if (has_cyrillic(r)) {
                    EXPECT_STRNE(r, e);
                } else {
                    EXPECT_STREQ(r, e);
                }
            }
        }
    }
    // The first slide opens the story in both languages.
    EXPECT_STREQ(story_table(STORY_INTRO, STORY_RUSSIAN).texts[0][0],
                 "Сам дьявол был повержен. Но существо таких масштабов не могло");
    EXPECT_STREQ(story_table(STORY_INTRO, STORY_ENGLISH).texts[0][0],
                 "The Devil himself was defeated. But a creature of such magnitude could not");
    // Out-of-range languages and parts fall back to the Russian intro.
    EXPECT_EQ(story_table(STORY_INTRO, 9).texts, story_table(STORY_INTRO, STORY_RUSSIAN).texts);
    EXPECT_EQ(story_table((StoryPart)5, STORY_ENGLISH).texts, story_table(STORY_INTRO, STORY_ENGLISH).texts);
}

TEST(StoryTables, EveryLineFitsInTheTextBandOfA16By9Window) {
    SetTraceLogLevel(LOG_WARNING);
    Font font = ui_font::load_metrics();
    ASSERT_NE(font.glyphs, nullptr) << "assets/DejaVuSerif.ttf is missing";
    reset_game();
    game.font = font;
    // In a 1280 x 720 window the text starts at max(30, W / 4) + 20 s and is 40 s high.
    const float W = 1280, s = 720.0f / 2160.0f;
    const float room = W - (W / 4 + 20 * s);
    for (StoryPart part : {STORY_INTRO, STORY_CUTSCENE, STORY_FINALE}) {
        for (int32_t lang : {STORY_RUSSIAN, STORY_ENGLISH}) {
            StoryTable t = story_table(part, lang);
            for (int k = 0; k < t.count; k++) {
                for (int i = 0; i < 5; i++) {
                    const char* line = t.texts[k][i];
                    if (line) {
                        EXPECT_LE(measure_text(line, 40 * s), room) << line;
                    }
                }
            }
        }
    }
    UnloadFontData(font.glyphs, font.glyphCount);
    MemFree(font.recs);
    game.font = Font{};
}

TEST(Slides, FadeTimeline) {
    struct Case {
        int slide;
        float t;
        int shown;
        float cover;
    } cases[] = {
        {0, 0.0f, 0, 1.0f},   // the first slide fades in from black
        {0, 0.25f, 0, 0.5f},
        {0, 3.0f, 0, 0.0f},   // clamped: fully visible
        {3, 0.25f, 2, 0.5f},  // the previous slide fades out under a half cover
        {3, 0.5f, 3, 1.0f},   // the new slide starts under a full cover
        {3, 0.75f, 3, 0.5f},
        {3, 1.0f, 3, 0.0f},   // fully visible one second after the advance
        {3, 20.0f, 3, 0.0f},
    };
    for (const Case& c : cases) {
        SlideView v = slide_view(c.slide, c.t);
        EXPECT_EQ(v.shown, c.shown) << "slide " << c.slide << " t " << c.t;
        EXPECT_FLOAT_EQ(v.cover, c.cover) << "slide " << c.slide << " t " << c.t;
    }
}

TEST(Slides, PictureCoversWindowWidthCentred) {
    Rectangle wide = slide_picture_rect({1920, 1080}, 1600, 900);
    EXPECT_FLOAT_EQ(wide.y, 0);
    EXPECT_FLOAT_EQ(wide.height, 1080);
    EXPECT_FLOAT_EQ(wide.width, 1920);

    Rectangle tall = slide_picture_rect({1920, 1080}, 1600, 1200);
    EXPECT_FLOAT_EQ(tall.height, 1440);
    EXPECT_FLOAT_EQ(tall.y, -180); // overflows equally above and below
}

// --- Clicks on the slide player, drawn in a hidden window ---------------------------------------

namespace {

// One hidden window (and the UI font, whose widths place the buttons) for the whole suite.
class SlideClickTest : public HiddenWindowTest {
protected:
    static void SetUpTestSuite() { open_window(640, 360, "slides test"); }

    // A new game in a 1920 x 1080 window (UI scale 0.5), on slide `slide` long after it began.
    static void start(GameStage stage, int slide, bool save_exists) {
        game_start::new_game();
        game.font = font;
        game.screen_size = {1920, 1080};
        game.ui_scale = 0.5f;
        game.scaled_font_size = 20;
        game.scaled_line_height = 20;
        game.stage = stage;
        game.slide = slide;
        game.slide_start = monotonic_ns() - 5000000000ull;
        game.save_exists = save_exists;
    }
};


TEST_F(SlideClickTest, EachClickAdvancesOnceOrLeavesOnce) {
    game_start::SaveDir save; // leaving for the setup or the shop saves the game
    // Window points: on "Next" (which "To the Dungeon" covers too), on "Skip", in the middle.
    const Vector2 on_next{1810, 1030}, on_skip{1690, 1030}, middle{960, 500};
    struct Case {
        const char* name;
        GameStage stage, next;
        int count, slide;
        bool save_exists;
        float picture_height; // of a 1920-wide picture: 1080 fills the window, 600 leaves the buttons below it
        Vector2 mouse;
        bool pressed;
        int slide_after;
        GameStage stage_after;
    } cases[] = {
        {"Next on the sixth intro slide shows the seventh", STAGE_INTRO, STAGE_FIRST_SETUP, 7, 5, false, 1080,
         on_next, true, 6, STAGE_INTRO},
        {"Next on the first cutscene slide shows the second", STAGE_CUTSCENE, STAGE_SHOP, 2, 0, false, 1080, on_next,
         true, 1, STAGE_CUTSCENE},
        {"Next on the second finale slide shows the third", STAGE_FINALE, STAGE_SHOP, 3, 1, true, 1080, on_next, true,
         2, STAGE_FINALE},
        {"Next below a wide picture", STAGE_INTRO, STAGE_FIRST_SETUP, 7, 5, false, 600, on_next, true, 6,
         STAGE_INTRO},
        {"Next on an early slide", STAGE_INTRO, STAGE_FIRST_SETUP, 7, 2, false, 1080, on_next, true, 3, STAGE_INTRO},
        {"Skip with a save file", STAGE_INTRO, STAGE_FIRST_SETUP, 7, 2, true, 1080, on_skip, true, 3,
         STAGE_FIRST_SETUP},
        {"no Skip without a save file: only the picture is hit", STAGE_INTRO, STAGE_FIRST_SETUP, 7, 2, false, 1080,
         on_skip, true, 3, STAGE_INTRO},
        {"To the Dungeon on the last intro slide", STAGE_INTRO, STAGE_FIRST_SETUP, 7, 6, false, 1080, on_next, true,
         6, STAGE_FIRST_SETUP},
        {"To the Dungeon on the last cutscene slide", STAGE_CUTSCENE, STAGE_SHOP, 2, 1, false, 1080, on_next, true, 1,
         STAGE_SHOP},
        {"the last finale picture", STAGE_FINALE, STAGE_SHOP, 3, 2, false, 1080, middle, true, 2, STAGE_SHOP},
        {"To the Dungeon below a wide picture", STAGE_FINALE, STAGE_SHOP, 3, 2, false, 600, on_next, true, 2,
         STAGE_SHOP},
        {"the mouse over Next without a press", STAGE_INTRO, STAGE_FIRST_SETUP, 7, 5, false, 1080, on_next, false, 5,
         STAGE_INTRO},
    };
    const char* texts[7][5] = {};
    RenderTexture2D target = LoadRenderTexture(1920, 1080);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.stage, c.slide, c.save_exists);
        // The "Next" point lies on "Next" and on the "To the Dungeon" button of the last slide alike.
        Vector2 at{1800, 1020}, dungeon_at{1750, 1020};
        ButtonConfig cfg{0.5f, 0, false, GOLD, GRAY, 0};
        ASSERT_TRUE(button_layout("Next", at, cfg, on_next, true).hovered);
        ASSERT_TRUE(button_layout("To the Dungeon", dungeon_at, cfg, on_next, true).hovered);

        Texture pictures[7] = {};
        for (Texture& p : pictures) p.width = 1920, p.height = (int)c.picture_height;
        game_srand(2024);
        BeginTextureMode(target);
        play_slides(texts, pictures, c.count, c.next, SlideInput{c.mouse, c.pressed});
        EndTextureMode();
        EXPECT_EQ(game.slide, c.slide_after);
        EXPECT_EQ(game.stage, c.stage_after);

        if (c.stage_after == STAGE_SHOP) {
            // The shop was entered once: its offers are those of one roll from the same seed.
            Unit offers[SHOP_OFFERS];
            memcpy((void*)offers, game.shop_offers, sizeof offers);
            game_start::new_game();
            game_srand(2024);
            set_stage(STAGE_SHOP);
            EXPECT_EQ(memcmp(offers, game.shop_offers, sizeof offers), 0);
        }
    }
    UnloadRenderTexture(target);
}

} // namespace

// Layout rules on the rectangles the screens compute, at 16:9 and 4:3 and a few other windows: the
// corner buttons stay inside the visible canvas, no two buttons of a row overlap, hover texts and
// banners stay on screen; and the hover texts that explain locked and mode buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/game.h"
#include "game_start.h"
#include "players/economy.h"
#include "ui/battle_screen.h"
#include "ui/kit.h"
#include "ui/slides.h"
#include "ui_font.h"

namespace {

struct Window {
    const char* name;
    Vector2 size;
};
const Window WINDOWS[] = {
    {"16:9 1920x1080", {1920, 1080}}, {"16:9 1280x720", {1280, 720}}, {"4:3 1440x1080", {1440, 1080}},
    {"4:3 1024x768", {1024, 768}},    {"5:4 1280x1024", {1280, 1024}}, {"21:9 2560x1080", {2560, 1080}},
};

bool overlap(Rectangle a, Rectangle b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The rectangle lies inside the visible canvas, at least `margin` from its edges.
void expect_inside(Rectangle r, float canvas_width, float margin, const char* what) {
    EXPECT_GE(r.x, margin) << what;
    EXPECT_GE(r.y, margin) << what;
    EXPECT_LE(r.x + r.width, canvas_width - margin + 0.01f) << what;
    EXPECT_LE(r.y + r.height, 2160.0f - margin + 0.01f) << what;
}

class UiLayoutTest : public ::testing::Test {
protected:
    static Font font;

    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        font = ui_font::load_metrics();
    }

    void SetUp() override {
        ASSERT_NE(font.glyphs, nullptr) << "assets/DejaVuSerif.ttf is missing: run scripts/setup.sh";
        reset_game();
        game.font = font;
    }
};
Font UiLayoutTest::font;

TEST(VisibleCanvas, WidthFollowsTheWindowShape) {
    EXPECT_FLOAT_EQ(visible_canvas_width({1920, 1080}), 3840.0f);
    EXPECT_FLOAT_EQ(visible_canvas_width({1440, 1080}), 2880.0f);
    EXPECT_FLOAT_EQ(visible_canvas_width({1024, 768}), 2880.0f);
    EXPECT_FLOAT_EQ(visible_canvas_width({2560, 1080}), 5120.0f);
}

TEST_F(UiLayoutTest, VolumeAndQuitEndTenUnitsInsideTheVisibleCanvas) {
    for (const Window& w : WINDOWS) {
        for (float volume : {1.0f, 0.0f}) {
            SCOPED_TRACE(std::string(w.name) + (volume != 0 ? " Mute" : " Unmute"));
            float cw = visible_canvas_width(w.size);
            VolumeControls v = volume_controls_layout(volume, cw);
            EXPECT_STREQ(v.label, volume != 0 ? "Mute" : "Unmute");
            // The box is the one the button draws: its label in the UI font plus the padding.
            EXPECT_FLOAT_EQ(v.volume.width, measure_text(v.label, 40) + 30);
            EXPECT_FLOAT_EQ(v.volume.x + v.volume.width, cw - 10);
            EXPECT_FLOAT_EQ(v.quit.x + v.quit.width, cw - 10);
            expect_inside(v.volume, cw, 10, "volume");
            expect_inside(v.quit, cw, 10, "quit");
            EXPECT_FLOAT_EQ(v.volume.y, 10);
            EXPECT_FLOAT_EQ(v.quit.y, 2080);
        }
    }
}

TEST_F(UiLayoutTest, BottomRightBattleButtonsNeverOverlap) {
    for (const Window& w : WINDOWS) {
        float cw = visible_canvas_width(w.size);
        for (bool win : {false, true}) {
            for (bool normal : {false, true}) {
                SCOPED_TRACE(std::string(w.name) + (win ? " win" : " pot") + (normal ? " normal" : " easy"));
                BattleCornerLayout l = battle_corner_layout(cw, win, normal);
                EXPECT_STREQ(l.mode_label, normal ? "Normal Mode" : "Easy Mode");
                EXPECT_STREQ(l.pot_label, win ? "PRESS [X] TO WIN" : "I am a pot");
                // Each box holds its whole label with the button's padding.
                EXPECT_GE(l.mode.width, measure_text(l.mode_label, 40) + 30);
                EXPECT_GE(l.pot.width, measure_text(l.pot_label, 40) + 30);
                // The row from the left: camera mode (widest label) and Info, then these three.
                Rectangle camera = button_layout("Free Camera", {600, 2080}, ButtonConfig{}, {-1, -1}, false).rect;
                Rectangle info = button_layout("Info", {900, 2080}, ButtonConfig{}, {-1, -1}, false).rect;
                std::vector<std::pair<const char*, Rectangle>> row = {
                    {"info", info}, {"mode", l.mode}, {"pot", l.pot}, {"quit", l.quit}};
                for (size_t a = 0; a < row.size(); a++) {
                    expect_inside(row[a].second, cw, 10, row[a].first);
                    for (size_t b = a + 1; b < row.size(); b++)
                        EXPECT_FALSE(overlap(row[a].second, row[b].second)) << row[a].first << " / " << row[b].first;
                }
                EXPECT_FALSE(overlap(camera, l.mode));
                EXPECT_LT(l.mode.x + l.mode.width, l.pot.x);
                EXPECT_LT(l.pot.x + l.pot.width, l.quit.x);
            }
        }
        // A click on either button changes its label, never the place of the other one.
        SCOPED_TRACE(w.name);
        EXPECT_FLOAT_EQ(battle_corner_layout(cw, false, false).mode.x + battle_corner_layout(cw, false, false).mode.width,
                        battle_corner_layout(cw, true, false).mode.x + battle_corner_layout(cw, true, false).mode.width);
        EXPECT_FLOAT_EQ(battle_corner_layout(cw, false, false).pot.x, battle_corner_layout(cw, false, true).pot.x);
    }
}

// The setup screens say the difficulty plainly: under "Mute", right of the left bar, inside every
// window, with letters at least 16 pixels high in a 720-pixel window and a button that names the
// other mode; switching it moves neither the panel's right edge nor its top.
TEST_F(UiLayoutTest, TheSetupScreensShowTheDifficultyInFreeSpace) {
    std::vector<Window> windows(std::begin(WINDOWS), std::end(WINDOWS));
    windows.push_back({"1366x768", {1366, 768}});
    windows.push_back({"1024x600", {1024, 600}});
    for (const Window& w : windows) {
        float cw = visible_canvas_width(w.size);
        VolumeControls v = volume_controls_layout(1.0f, cw);
        for (bool normal : {false, true}) {
            SCOPED_TRACE(std::string(w.name) + (normal ? " normal" : " easy"));
            SetupModePanel p = setup_mode_layout(cw, normal);
            EXPECT_STREQ(p.title, normal ? "Difficulty: Normal Mode" : "Difficulty: Easy Mode");
            EXPECT_STREQ(p.button_label, normal ? "Switch to Easy Mode" : "Switch to Normal Mode");
            const char* hint[2];
            difficulty_hint(normal, hint);
            EXPECT_STREQ(p.line, hint[0]) << "the line says what the mode does";
            expect_inside(p.box, cw, 10, "panel");
            EXPECT_GE(p.box.x, 1100.0f) << "right of the left bar";
            EXPECT_FALSE(overlap(p.box, v.volume)) << "below Mute";
            EXPECT_LT(p.box.y + p.box.height, v.quit.y - 200.0f) << "far above Quit and the save notice";
            // Everything lies inside the band.
            for (Rectangle r : {Rectangle{p.title_pos.x, p.title_pos.y, measure_text(p.title, p.title_size), p.title_size},
                                Rectangle{p.line_pos.x, p.line_pos.y, measure_text(p.line, p.line_size), p.line_size},
                                p.button}) {
                EXPECT_GE(r.x, p.box.x);
                EXPECT_GE(r.y, p.box.y);
                EXPECT_LE(r.x + r.width, p.box.x + p.box.width + 0.01f);
                EXPECT_LE(r.y + r.height, p.box.y + p.box.height + 0.01f);
            }
            float px_per_unit = w.size.y / 2160.0f;
            if (w.size.y >= 720) {
                EXPECT_GE(p.title_size * px_per_unit, 21.0f);
                EXPECT_GE(p.line_size * px_per_unit, 16.0f);
                EXPECT_GE(p.button_cfg.font_size * px_per_unit, 16.0f);
            }
        }
        SetupModePanel easy = setup_mode_layout(cw, false), normal = setup_mode_layout(cw, true);
        EXPECT_FLOAT_EQ(easy.box.x + easy.box.width, normal.box.x + normal.box.width) << w.name;
        EXPECT_FLOAT_EQ(easy.box.y, normal.box.y) << w.name;
    }
}

TEST_F(UiLayoutTest, PausedBannerStandsOverTheBattlefieldBelowTheDominanceLine) {
    for (const Window& w : WINDOWS) {
        SCOPED_TRACE(w.name);
        float cw = visible_canvas_width(w.size);
        PausedBanner b = paused_banner_layout(cw);
        EXPECT_STREQ(b.title, "PAUSED");
        EXPECT_STREQ(b.hint, "[Space] to resume");
        // Right of the left bar (0.27 of the window), inside the canvas, under the line at y 10..50.
        EXPECT_GE(b.box.x, 0.27f * cw);
        expect_inside(b.box, cw, 10, "banner");
        EXPECT_GT(b.box.y, 50.0f);
        // Both texts inside the box.
        Rectangle title = {b.title_pos.x, b.title_pos.y, measure_text(b.title, b.title_size), b.title_size};
        Rectangle hint = {b.hint_pos.x, b.hint_pos.y, measure_text(b.hint, b.hint_size), b.hint_size};
        for (Rectangle t : {title, hint}) {
            EXPECT_GE(t.x, b.box.x);
            EXPECT_GE(t.y, b.box.y);
            EXPECT_LE(t.x + t.width, b.box.x + b.box.width);
            EXPECT_LE(t.y + t.height, b.box.y + b.box.height);
        }
        EXPECT_FALSE(overlap(title, hint));
        // Clear of the speed and pause buttons of the left bar and of the top-right volume button.
        EXPECT_FALSE(overlap(b.box, volume_controls_layout(1.0f, cw).volume));
    }
}

TEST_F(UiLayoutTest, TitleKeepsItsButtonsAndSetsTheRestApart) {
    for (const Window& w : WINDOWS) {
        SCOPED_TRACE(w.name);
        float cw = visible_canvas_width(w.size);
        TitleLayout t = title_layout();
        EXPECT_FLOAT_EQ(t.start.x, 1840);
        EXPECT_FLOAT_EQ(t.start.y, 930);
        EXPECT_FLOAT_EQ(t.load.x, 1740);
        EXPECT_FLOAT_EQ(t.load.y, 1030);
        std::vector<std::pair<const char*, Rectangle>> parts = {
            {"name", t.name},         {"subtitle", t.subtitle},   {"start", t.start},
            {"load", t.load},         {"story label", t.story_label}, {"separator", t.separator},
            {"Russian", t.language[STORY_RUSSIAN]}, {"English", t.language[STORY_ENGLISH]},
            {"quit", volume_controls_layout(1, cw).quit}, {"mute", volume_controls_layout(1, cw).volume}};
        for (size_t a = 0; a < parts.size(); a++) {
            expect_inside(parts[a].second, cw, 10, parts[a].first);
            for (size_t b = a + 1; b < parts.size(); b++)
                EXPECT_FALSE(overlap(parts[a].second, parts[b].second)) << parts[a].first << " / " << parts[b].first;
        }
        // "Story: Русский / English" reads left to right on one row.
        EXPECT_LT(t.story_label.x, t.language[STORY_RUSSIAN].x);
        EXPECT_LT(t.language[STORY_RUSSIAN].x, t.separator.x);
        EXPECT_LT(t.separator.x, t.language[STORY_ENGLISH].x);
    }
}

TEST_F(UiLayoutTest, TooltipsAreSizedToTheirLongestLineAndStayOnScreen) {
    const char* lines[2];
    int n = difficulty_hint(false, lines);
    ASSERT_EQ(n, 2);
    float longest = std::max(measure_text(lines[0], 40), measure_text(lines[1], 40));
    for (const Window& w : WINDOWS) {
        SCOPED_TRACE(w.name);
        float cw = visible_canvas_width(w.size);
        // Asked for beside the pointer on the difficulty button, the right-most place it is shown.
        Rectangle mode = battle_corner_layout(cw, false, false).mode;
        Rectangle r = tooltip_rect(lines, n, {mode.x + mode.width + 30, mode.y - 130}, cw);
        EXPECT_FLOAT_EQ(r.width, longest + 30);
        EXPECT_FLOAT_EQ(r.height, 2 * 40 + 30);
        expect_inside(r, cw, 10, "tooltip");
        // Asked for off the bottom-left corner.
        expect_inside(tooltip_rect(lines, n, {-200, 2150}, cw), cw, 10, "tooltip at the corner");
    }
}

TEST_F(UiLayoutTest, DifficultyHintSaysWhatTheModeDoes) {
    const char* lines[2];
    ASSERT_EQ(difficulty_hint(false, lines), 2);
    EXPECT_STREQ(lines[0], "Easy Mode: the computer gives up $125 at every wave");
    EXPECT_STREQ(lines[1], "Click for Normal Mode");
    ASSERT_EQ(difficulty_hint(true, lines), 2);
    EXPECT_STREQ(lines[0], "Normal Mode: the computer spends all it has at every wave");
    EXPECT_STREQ(lines[1], "Click for Easy Mode");
}

// --- Lock reasons -------------------------------------------------------------------------------

TEST(LockReasons, ScheduleQueriesAgreeWithTheUnlocksTheGameApplies) {
    // Play the schedule forward on a real side and note when each unlock first takes effect.
    game_start::new_game();
    Player& p = game.player;
    int tier_at[4] = {0, 0, -1, -1};
    int income_at[5] = {0, -1, -1, -1, -1};
    for (int b = 1; b <= 12; b++) {
        game.battles = b;
        unlock_features(p);
        for (int t = 2; t <= 3; t++)
            if (tier_at[t] < 0 && p.max_tier >= t) tier_at[t] = b;
        for (int n = 1; n <= 4; n++)
            if (income_at[n] < 0 && p.max_income_upgrades >= n) income_at[n] = b;
    }
    for (int t = 2; t <= 3; t++) EXPECT_EQ(battles_to_unlock_tier(t), tier_at[t]) << "tier " << t;
    for (int n = 1; n <= 4; n++) EXPECT_EQ(battles_to_unlock_income_upgrade(n), income_at[n]) << "income " << n;
    EXPECT_EQ(battles_to_unlock_tier(4), -1);
    EXPECT_EQ(battles_to_unlock_income_upgrade(5), -1);
}

TEST(LockReasons, LockedButtonsSayAfterWhichBattleTheyUnlock) {
    struct Case {
        int battles, tier, max_tier, upgrades, max_upgrades;
        const char* tier_text;    // "" when the tier button is not locked
        const char* income_text;  // "" when the income button is not locked
    } cases[] = {
        {0, 1, 1, 0, 0, "Tier 2 unlocks after battle 2", "Income Upgrade 1 unlocks after battle 1"},
        {1, 1, 1, 0, 1, "Tier 2 unlocks after battle 2", ""},
        {1, 1, 1, 1, 1, "Tier 2 unlocks after battle 2", "Income Upgrade 2 unlocks after battle 3"},
        {2, 1, 2, 1, 1, "", "Income Upgrade 2 unlocks after battle 3"},
        {2, 2, 2, 1, 1, "Tier 3 unlocks after battle 5", "Income Upgrade 2 unlocks after battle 3"},
        {3, 2, 2, 2, 2, "Tier 3 unlocks after battle 5", "Income Upgrade 3 unlocks after battle 4"},
        {4, 2, 2, 3, 3, "Tier 3 unlocks after battle 5", "Income Upgrade 4 unlocks after battle 6"},
        {6, 3, 3, 3, 4, "", ""},
        // A side whose unlock is already due (a loaded game) is told it comes with the next battle.
        {7, 2, 2, 4, 4, "Tier 3 unlocks in the next battle", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "battles " << c.battles << " tier " << c.tier << "/" << c.max_tier
                                        << " income " << c.upgrades << "/" << c.max_upgrades);
        reset_game();
        game.battles = c.battles;
        Player p = {};
        p.tier = c.tier;
        p.max_tier = c.max_tier;
        p.income_upgrades = c.upgrades;
        p.max_income_upgrades = c.max_upgrades;
        char text[96] = "";
        int n = tier_lock_reason(p, text, sizeof text);
        EXPECT_EQ(std::string(n > 0 ? text : ""), c.tier_text);
        text[0] = '\0';
        n = income_lock_reason(p, text, sizeof text);
        EXPECT_EQ(std::string(n > 0 ? text : ""), c.income_text);
    }
}

}  // namespace

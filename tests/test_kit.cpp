// Tests of the UI kit (buttons, banners, floating notes) and of the battlefield drawing's
// computations (bars, building cells, frames, tints, explosion retirement); the last group draws
// for real in a hidden window and runs only when DISPLAY is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <vector>

#include "battle/damage.h"
#include "font_metrics.h"
#include "game/game.h"
#include "ui/battlefield.h"
#include "ui/kit.h"
#include "ui/unit_info.h"
#include "ui_font.h"

namespace {

using font_metrics::FONT_PATH;
using font_metrics::load_font_metrics;

bool same_color(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class KitTest : public ::testing::Test {
protected:
    static Font font;

    static void SetUpTestSuite() {
        SetTraceLogLevel(LOG_WARNING);
        font = load_font_metrics();
    }

    void SetUp() override {
        ASSERT_NE(font.glyphs, nullptr) << FONT_PATH << " is missing: run scripts/setup.sh";
        reset_game();
        game.font = font;
    }
};

Font KitTest::font;

// --- Buttons -----------------------------------------------------------------------------------

struct ButtonGeometryCase {
    const char* name;
    ButtonConfig cfg;
    float width;      // expected width; < 0 means (measured at `measured_at` + 30) * height / 60
    float measured_at;
    float height;
    float text_offset;
    float text_size;
    float advance;
};

TEST_F(KitTest, ButtonGeometry) {
    const ButtonGeometryCase cases[] = {
        {"all zero", ButtonConfig{}, -1, 40, 60, 15, 40, 80},
        // The width is measured at the unscaled size and then scaled as a whole.
        {"scale 1.5", ButtonConfig{1.5f, 0, false, {}, {}, 0}, -1, 40, 90, 22.5f, 60, 120},
        {"font size 30", ButtonConfig{0, 30.0f, false, {}, {}, 0}, -1, 30, 60, 15, 30, 80},
        {"fixed width 65", ButtonConfig{0, 0, false, {}, {}, 65.0f}, 65, 40, 60, 15, 40, 80},
        {"fixed width at scale 2", ButtonConfig{2.0f, 0, false, {}, {}, 65.0f}, 130, 40, 120, 30, 80, 160},
    };
    float start_width = measure_text("Start", 40.0f);
    ASSERT_GT(start_width, 60.0f);  // five letters of a 40-unit font
    ASSERT_LT(start_width, 200.0f);
    for (const ButtonGeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vector2 pos{300.0f, 500.0f};
        ButtonLayout b = button_layout("Start", pos, c.cfg, Vector2{0, 0}, false);
        float width = c.width >= 0 ? c.width : (measure_text("Start", c.measured_at) + 30.0f) * c.height / 60.0f;
        EXPECT_FLOAT_EQ(b.rect.x, 300.0f);
        EXPECT_FLOAT_EQ(b.rect.y, 500.0f);
        EXPECT_FLOAT_EQ(b.rect.width, width);
        EXPECT_FLOAT_EQ(b.rect.height, c.height);
        EXPECT_FLOAT_EQ(b.text_pos.x, 300.0f + c.text_offset);
        EXPECT_FLOAT_EQ(b.text_pos.y, 500.0f + c.text_offset);
        EXPECT_FLOAT_EQ(b.text_size, c.text_size);
        EXPECT_FLOAT_EQ(b.advance, c.advance);
    }
}

TEST_F(KitTest, ButtonTextColour) {
    Vector2 pos{0, 0};
    EXPECT_TRUE(same_color(button_layout("A", pos, ButtonConfig{}, pos, false).text_color, GOLD));
    EXPECT_TRUE(same_color(button_layout("A", pos, ButtonConfig{0, 0, false, WHITE, BLACK, 0}, pos, false).text_color,
                           WHITE));
    EXPECT_TRUE(same_color(button_layout("A", pos, ButtonConfig{0, 0, true, WHITE, BLACK, 0}, pos, false).text_color,
                           GRAY));
}

TEST_F(KitTest, ButtonHoverAndClick) {
    struct Case {
        const char* name;
        Vector2 mouse;
        bool pressed;
        bool disabled;
        bool hovered;
        bool clicked;
    };
    // The button covers x 100..200 (fixed width 100) and y 100..160.
    const Case cases[] = {
        {"pressed inside", {150, 130}, true, false, true, true},
        {"inside without a press", {150, 130}, false, false, true, false},
        {"pressed outside", {150, 170}, true, false, false, false},
        {"pressed on the top-left corner", {100, 100}, true, false, true, true},
        {"pressed just past the right edge", {200, 130}, true, false, false, false},
        {"disabled, hovered and pressed", {150, 130}, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonLayout b = button_layout("Go", Vector2{100, 100}, ButtonConfig{0, 0, c.disabled, {}, {}, 100.0f},
                                       c.mouse, c.pressed);
        EXPECT_EQ(b.hovered, c.hovered);
        EXPECT_EQ(b.clicked, c.clicked);
    }
}

// --- Banners -----------------------------------------------------------------------------------

TEST_F(KitTest, SecondWarningRestartsTheBannerWithItsText) {
    static const char first[] = "First warning";
    static const char second[] = "Second warning";
    set_warning(first);
    uint64_t first_time = game.warning_time;
    EXPECT_GT(first_time, 0u);
    EXPECT_EQ(banner_text(game.warning_text, first_time, first_time + 2000000000ull), first);

    // Backdate the first call by 2 s, as if the second one came 2 s after it.
    game.warning_time -= 2000000000ull;
    set_warning(second);
    uint64_t second_time = game.warning_time;
    ASSERT_GE(second_time, first_time);
    // The first banner would have ended 1 s after the second call; the second text stays 3 s.
    EXPECT_EQ(banner_text(game.warning_text, game.warning_time, second_time + 1500000000ull), second);
    EXPECT_EQ(banner_text(game.warning_text, game.warning_time, second_time + 2999999999ull), second);
    EXPECT_EQ(banner_text(game.warning_text, game.warning_time, second_time + 3000000000ull), nullptr);
    // The note banner is separate.
    EXPECT_EQ(game.note_text, nullptr);
    EXPECT_EQ(banner_text(game.note_text, game.note_time, second_time), nullptr);
    set_note(first);
    EXPECT_EQ(banner_text(game.note_text, game.note_time, game.note_time + 2999999999ull), first);
    EXPECT_EQ(game.warning_text, second);
}

// --- Floating notes ----------------------------------------------------------------------------

TEST_F(KitTest, NoteGrowsFrom28To40OverItsLife) {
    const uint64_t T = 5000000000ull;
    game.now = T;
    add_note(Note{"Crit", {100, 200}, RED, 1000000000ull, 0});
    ASSERT_EQ(game.nnotes, 1);
    const Note& note = game.notes[0];
    EXPECT_EQ(note.start_time, T);
    EXPECT_FLOAT_EQ(note_text_size(note, T), 28.0f);
    EXPECT_FLOAT_EQ(note_text_size(note, T + 500000000ull), 34.0f);
    EXPECT_FLOAT_EQ(note_text_size(note, T + 1000000000ull), 40.0f);
}

TEST_F(KitTest, NoteRetiresOnTheFirstUpdatePastItsDuration) {
    game.now = 1000;
    add_note(Note{"Crit", {100, 200}, RED, 1000000000ull, 0});
    add_note(Note{"Other", {0, 0}, WHITE, 5000000000ull, 0});
    game.now = 1000 + 1000000000ull;
    update_notes();
    EXPECT_EQ(game.nnotes, 2);
    game.now += STEP_NS;
    update_notes();
    ASSERT_EQ(game.nnotes, 1);
    EXPECT_STREQ(game.notes[0].text, "Other");
}

// --- Battlefield computations ------------------------------------------------------------------

class BattlefieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game();
        for (Player* p : {&game.player, &game.computer}) {
            p->base = &p->units[0];
            p->tower = &p->units[1];
            p->base->radius = 140.0f;
            p->tower->radius = 76.0f;
            p->nunits = 2;
        }
        game.player.base->pos = {768, 800};
        game.player.tower->pos = {1800, 800};
        game.computer.base->pos = {5232, 800};
        game.computer.tower->pos = {4200, 800};
    }

    static void give_effect(Unit& unit, int slot, SpellType type, uint64_t start, float duration_ms) {
        unit.effects[slot].spell.type = type;
        unit.effects[slot].spell.duration_ms = duration_ms;
        unit.effects[slot].start_time = start;
    }
};

TEST_F(BattlefieldTest, BarsClearTheBuildings) {
    Unit fighter{};
    fighter.tier = 1;
    fighter.radius = 30.0f;
    fighter.pos = {1000, 700};
    EXPECT_FLOAT_EQ(bar_top(*game.player.tower), 800.0f - 139.0f);
    EXPECT_FLOAT_EQ(bar_top(*game.computer.base), 800.0f - 179.0f);
    EXPECT_FLOAT_EQ(bar_top(fighter), 700.0f - 79.0f);
}

TEST_F(BattlefieldTest, BuildingCellsByIdentity) {
    EXPECT_FLOAT_EQ(building_cell_x(*game.player.base), 0.0f);
    EXPECT_FLOAT_EQ(building_cell_x(*game.player.tower), 512.0f);
    EXPECT_FLOAT_EQ(building_cell_x(*game.computer.base), 1024.0f);
    EXPECT_FLOAT_EQ(building_cell_x(*game.computer.tower), 1536.0f);
    // A copy is no longer the computer's tower.
    Unit copy = *game.computer.tower;
    EXPECT_FLOAT_EQ(building_cell_x(copy), 0.0f);
}

TEST_F(BattlefieldTest, ProjectileFramesAlternateEveryThreeSteps) {
    struct Case {
        int dmg_type;
        int first;
    };
    const Case cases[] = {{DMG_NORMAL, 0}, {DMG_PIERCE, 2}, {DMG_MAGIC, 4}, {DMG_SIEGE, 6}, {DMG_SPELL, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dmg_type);
        std::vector<int> frames;
        for (uint64_t ticks = 600; ticks < 607; ticks++) frames.push_back(projectile_frame(c.dmg_type, ticks));
        int a = c.first + 1, b = c.first;
        EXPECT_EQ(frames, (std::vector<int>{a, a, a, b, b, b, a}));
    }
}

TEST_F(BattlefieldTest, TintFollowsPoisonThenCurse) {
    Unit unit{};
    const uint64_t now = 10000000000ull;
    // An expired Poison in slot 0 does not count; the active one in slot 3 does.
    give_effect(unit, 0, SPELL_POISON, now - 3000000000ull, 2000.0f);
    EXPECT_TRUE(same_color(unit_body_tint(unit, now), WHITE));
    give_effect(unit, 2, SPELL_LIGHTING_CURSE, now - 1000000000ull, 4000.0f);
    EXPECT_TRUE(same_color(unit_body_tint(unit, now), YELLOW));
    give_effect(unit, 3, SPELL_POISON, now - 1000000000ull, 2000.0f);
    EXPECT_TRUE(same_color(unit_body_tint(unit, now), GREEN));
    EXPECT_EQ(first_active_effect(unit, SPELL_POISON, now), &unit.effects[3]);
    // Poison ends at now + 1 s, the curse at now + 3 s.
    EXPECT_TRUE(same_color(unit_body_tint(unit, now + 1000000000ull), YELLOW));
    EXPECT_TRUE(same_color(unit_body_tint(unit, now + 3000000000ull), WHITE));
}

// Records what the explosion walk hands to drawing.
struct SeenExplosion {
    float x;
    int frame;
};
std::vector<SeenExplosion> seen_explosions;

void record_explosion(const Explosion& e, int frame) { seen_explosions.push_back({e.pos.x, frame}); }

TEST_F(BattlefieldTest, ExplosionsAreDrawnForFourTenthsOfASecondAndRetiredByTheBattle) {
    const uint64_t now = 3000000000ull;
    game.now = now;
    // x tells the explosions apart; ages 0, 120 ms, 400 ms, 400 ms + 1 ns, 1 s.
    const uint64_t ages[] = {0, 120000000ull, 400000000ull, 400000001ull, 1000000000ull};
    for (int i = 0; i < 5; i++) game.explosions[i] = Explosion{{(float)i, 0}, now - ages[i], RED};
    game.nexplosions = 5;

    // Drawing passes the three young ones with their frames and changes nothing.
    seen_explosions.clear();
    for_each_explosion(record_explosion);
    EXPECT_EQ(game.nexplosions, 5);
    ASSERT_EQ(seen_explosions.size(), 3u);
    EXPECT_FLOAT_EQ(seen_explosions[0].x, 0.0f);
    EXPECT_EQ(seen_explosions[0].frame, 0);
    EXPECT_FLOAT_EQ(seen_explosions[1].x, 1.0f);
    EXPECT_EQ(seen_explosions[1].frame, 2);
    EXPECT_FLOAT_EQ(seen_explosions[2].x, 2.0f);
    EXPECT_EQ(seen_explosions[2].frame, 8);

    // The battle retires the two old ones, the last moving into each hole.
    retire_explosions(now);
    ASSERT_EQ(game.nexplosions, 3);
    EXPECT_FLOAT_EQ(game.explosions[0].pos.x, 0.0f);
    EXPECT_FLOAT_EQ(game.explosions[1].pos.x, 1.0f);
    EXPECT_FLOAT_EQ(game.explosions[2].pos.x, 2.0f);

    // 0.3 s later only the youngest is left.
    retire_explosions(now + 300000000ull);
    ASSERT_EQ(game.nexplosions, 1);
    EXPECT_FLOAT_EQ(game.explosions[0].pos.x, 0.0f);
    game.now = now + 300000000ull;
    seen_explosions.clear();
    for_each_explosion(record_explosion);
    ASSERT_EQ(seen_explosions.size(), 1u);
    EXPECT_EQ(seen_explosions[0].frame, 6);
}

// --- Drawing in a real window ------------------------------------------------------------------

// Opens one hidden window for the whole suite; every case skips without a display.
class KitWindowTest : public ::testing::Test {
protected:
    static bool has_display;
    static bool opened;

    static void SetUpTestSuite() {
        const char* display = getenv("DISPLAY");
        has_display = display != nullptr && display[0] != '\0';
        if (!has_display) return;
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(640, 360, "kit test");
        opened = IsWindowReady();
    }

    static void TearDownTestSuite() {
        if (opened) CloseWindow();
        opened = false;
    }

    void SetUp() override {
        if (!has_display) GTEST_SKIP() << "needs a display (DISPLAY unset)";
        ASSERT_TRUE(opened) << "DISPLAY is set but no window could be opened";
        reset_game();
        game.font = LoadFontEx(FONT_PATH, 40, nullptr, 0);
        ASSERT_NE(game.font.texture.id, 0u) << FONT_PATH << " is missing";
    }

    void TearDown() override {
        if (opened) UnloadFont(game.font);
    }

    // Pixel (x, y) of a render texture, whose rows come back bottom-up.
    static Color pixel(const Image& image, int x, int y) { return GetImageColor(image, x, image.height - 1 - y); }
};

bool KitWindowTest::has_display = false;
bool KitWindowTest::opened = false;

TEST_F(KitWindowTest, WindowFontMeasuresLikeTheHeadlessMetrics) {
    Font metrics = load_font_metrics();
    Font loaded = game.font;
    for (const char* text : {"Start", "Not enough money", "Hold [SHIFT] to show more info", "x8"}) {
        SCOPED_TRACE(text);
        game.font = metrics;
        float headless = measure_text(text, 40.0f);
        game.font = loaded;
        EXPECT_FLOAT_EQ(measure_text(text, 40.0f), headless);
    }
    UnloadFontData(metrics.glyphs, metrics.glyphCount);
    MemFree(metrics.recs);
}

TEST_F(KitWindowTest, BarsAndExplosionsDrawWhereTheyShould) {
    RenderTexture2D target = LoadRenderTexture(400, 400);
    Player& p = game.player;
    p.base = &p.units[0];
    p.tower = &p.units[1];
    p.nunits = 2;
    *p.tower = Unit{};
    p.tower->radius = 76.0f;
    p.tower->pos = {200, 300};
    p.tower->hp = 50;
    p.tower->max_hp = 100;
    game.now = 1000000000ull;
    game.explosions[0] = Explosion{{50, 100}, game.now - 500000000ull, WHITE};  // too old: not drawn
    game.explosions[1] = Explosion{{100, 100}, game.now - 100000000ull, WHITE};
    game.nexplosions = 2;

    BeginTextureMode(target);
    ClearBackground(WHITE);
    draw_bars(p);
    draw_explosions();
    EndTextureMode();
    Image image = LoadImageFromTexture(target.texture);

    // The tower's bar: black frame 139 above its centre, green filled over half the inner width.
    EXPECT_TRUE(same_color(pixel(image, 125, 161), BLACK));
    EXPECT_TRUE(same_color(pixel(image, 130, 164), DARKGREEN));
    EXPECT_TRUE(same_color(pixel(image, 270, 164), BLACK));
    EXPECT_TRUE(same_color(pixel(image, 130, 158), WHITE));
    // The live explosion leaves its red dot; the old one (which the next step retires) does not.
    EXPECT_EQ(game.nexplosions, 2);
    EXPECT_TRUE(same_color(pixel(image, 100, 100), RED));
    EXPECT_TRUE(same_color(pixel(image, 50, 100), WHITE));

    UnloadImage(image);
    UnloadRenderTexture(target);
}

TEST_F(KitWindowTest, ButtonAndInfoPanelDrawAndMoveTheirPosition) {
    RenderTexture2D target = LoadRenderTexture(1300, 450);
    init_dmg_matrix();
    Unit unit{};
    snprintf(unit.name, sizeof unit.name, "Seer Rune");
    unit.tier = 1;
    unit.max_hp = 100;
    unit.attack_interval_ms = 1000;
    for (int i = 0; i < MAX_SPELLS; i++) unit.spells[i].type = SPELL_HEAL + 4 * i;  // Heal, Poison, Dirt Nova

    BeginTextureMode(target);
    ClearBackground(WHITE);
    Vector2 pos{20, 20};
    // The mouse is far away: the button is not hovered, so it cannot be clicked.
    game.in_ui = true;
    game.ui_mouse = {-1000, -1000};
    EXPECT_FALSE(draw_button("Start", pos, ButtonConfig{1.0f, 0, false, GOLD, BLACK, 0}));
    Vector2 end = draw_unit_info(unit, Vector2{600, 20}, UnitInfoCfg{false, false});
    EndTextureMode();
    Image image = LoadImageFromTexture(target.texture);

    EXPECT_FLOAT_EQ(pos.y, 100.0f);
    // Black at 40% over white inside the button, its 2-unit black outline at the edge.
    EXPECT_EQ(pixel(image, 30, 60).r, 153);
    EXPECT_TRUE(same_color(pixel(image, 20, 60), BLACK));
    // Black at 94% (alpha 239) over white in the panel (x 600..1100) and in the first spell box
    // (from x 1120), nearly opaque so that it reads over anything, with the gap left white.
    EXPECT_EQ(pixel(image, 1090, 300).r, 16);
    EXPECT_EQ(pixel(image, 1150, 400).r, 16);
    EXPECT_TRUE(same_color(pixel(image, 1110, 300), WHITE));
    UnitInfoLayout layout;
    layout_unit_info(layout, unit, Vector2{600, 20}, UnitInfoCfg{false, false}, IsKeyDown(KEY_LEFT_SHIFT));
    EXPECT_FLOAT_EQ(end.x, layout.end.x);
    EXPECT_FLOAT_EQ(end.y, layout.end.y);

    UnloadImage(image);
    UnloadRenderTexture(target);
}

}  // namespace

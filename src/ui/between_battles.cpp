// The screens between battles: the result over the frozen battlefield, the shop, the crossover
// screen with its save and ban marks, and the mutation screen with the lines of descent.
#include "ui/between_battles.h"

#include <cstdio>
#include <cstring>

#include "game/commands.h"
#include "game/game.h"
#include "game/input.h"
#include "game/stages.h"
#include "ui/battle_screen.h"
#include "ui/battlefield.h"
#include "ui/kit.h"
#include "ui/replay_screen.h"
#include "ui/report.h"
#include "ui/lineage_screen.h"
#include "ui/unit_info.h"
#include "units/inheritance.h"

// Roster cells: 128 units square, one every 138.
static const float CELL = 128.0f;
static const float CELL_STEP = 138.0f;
// Both roster columns of these screens start at this height.
static const float ROSTER_TOP = 216.0f;
// The battle-progress column and how many of its boxes are shown.
static const float PROGRESS_X = 1920.0f;
static const int PROGRESS_BOXES = 10;
// Texts in the middle of these screens end at least this far left of the progress column.
static const float MIDDLE_MARGIN = 20.0f;
// The roster columns: the current roster at x 40; the mutation screen adds the new one at x 768.
static const float ROSTER_X = 40.0f;
static const float NEW_ROSTER_X = 768.0f;
// The main buttons stand this far right of the rightmost roster column, which on the shop and the
// crossover screen lines them up with the shop's own column (x 400) and leaves the strip beside
// the roster cells free.
static const float BUTTON_GAP = 232.0f;
// Colour of the lines that join a kept unit to its old slot.
static const Color DESCENT_COLOR = {51, 51, 68, 255};

// The crossover screen's rules of marking.
static const char* const CROSSOVER_KEEP_TEXT = "[LMB] Keep this unit for the next battle";
static const char* const CROSSOVER_BAN_TEXT = "[RMB] Prevent this unit from making descendants";
// The lines under "Crossover!".
static const char* const CROSSOVER_ABOUT[3] = {
    "Crossover will generate you a new set of units",
    "by choosing parents and mixing their characteristics",
    "and applying some random mutations as well",
};

// The shop's title line.
static const char* const SHOP_TITLE = "Pick a unit to improve";

// The standard button of these screens: gold text, black border, automatic width.
static ButtonConfig standard_button() { return ButtonConfig{1.0f, 0.0f, false, Color{0, 0, 0, 0}, BLACK, 0.0f}; }

// The unit info panel of a shop, crossover or roster unit: no battle state.
static const UnitInfoCfg PLAIN_INFO = {false, false};

// --- Shared pieces ---------------------------------------------------------------------------------

// The slot of a unit of the player's roster, or -1 when it is not one.
static int roster_index(const Player& player, const Unit* unit) {
    if (unit < player.roster || unit >= player.roster + MAX_ROSTER) return -1;
    return (int)(unit - player.roster);
}

// Issues a command on a roster slot or shop offer; nothing for -1.
static void issue_slot_command(CommandKind kind, int slot) {
    if (slot < 0) return;
    Command c = make_command(kind);
    c.slot = (int8_t)slot;
    issue_command(c);
}

// The crossover picture stretched over the whole canvas.
void draw_cross_bg() {
    Texture& t = game.cross_texture;
    DrawTexturePro(t, Rectangle{0, 0, (float)t.width, (float)t.height},
                   Rectangle{0, 0, game.ui_size.x, game.ui_size.y}, Vector2{0, 0}, 0.0f, WHITE);
}

// The opening of the shop, crossover and mutation screens: the grey backdrop with its drifting
// shapes, then the canvas with the crossover picture.
static void begin_cross_screen() {
    ClearBackground(default_bg_color);
    draw_background_noise(1.0f);
    begin_ui();
    draw_cross_bg();
}

// Left edge of the main buttons: right of the screen's rightmost roster column.
static float button_column_x(GameStage stage) {
    float roster_x = stage == STAGE_MUTATION ? NEW_ROSTER_X : ROSTER_X;
    return roster_x + CELL + BUTTON_GAP;
}

// The main buttons sit in canvas units, so they keep their place beside the roster whatever the
// window's shape: "Next!" low in the shop, under the shop's own column; the crossover and mutation
// buttons at mid-height.
Vector2 main_button_pos(GameStage stage) {
    float y = stage == STAGE_SHOP ? 0.7f * game.ui_size.y : 0.5f * game.ui_size.y;
    return Vector2{button_column_x(stage), y};
}

// Under the last roster slot (which ends at 1872), above "Quit"'s row.
static const float FOOT_BUTTON_Y = 1990.0f;

Vector2 lineage_button_pos() { return Vector2{ROSTER_X, FOOT_BUTTON_Y}; }

Vector2 replays_button_pos(GameStage stage) {
    if (stage != STAGE_MUTATION) return Vector2{ROSTER_X, FOOT_BUTTON_Y};
    float lineage = right_aligned_button("Lineage [L]", 0, 0, standard_button()).width;
    return Vector2{ROSTER_X + lineage + 40.0f, FOOT_BUTTON_Y};
}

Rectangle roster_slot_rect(float column_x, int k) {
    return Rectangle{column_x, ROSTER_TOP + CELL_STEP * (float)k, CELL, CELL};
}

// The dark box behind the crossover screen's rules: 30% of the window's width in canvas units (as
// it always was), widened to hold its longest line with 10 units to spare on each side.
Rectangle crossover_help_box() {
    float F = (float)game.font_size;
    float w = (float)(int)(0.3f * game.screen_size.x);
    float text_w = measure_text(CROSSOVER_BAN_TEXT, F) + 20.0f;
    return Rectangle{30.0f, 30.0f, w > text_w ? w : text_w, (float)(int)(4.5f * game.line_height)};
}

// Box i shows the battle's result, else the hint of what that battle unlocks; the box of the next
// battle (i = battles) announces it as unlocked.
ProgressBox progress_box(int i) {
    ProgressBox box{};
    box.result = game.battle_results[i];
    if (box.result != 0) {
        bool victory = box.result == 1;
        box.disc_color = victory ? game.player.color : game.computer.color;
        snprintf(box.text, sizeof box.text, "%s", victory ? "Victory" : "Defeat");
        box.text_color = victory ? RED : BLUE;
    } else if (battle_hints[i] != nullptr) {
        bool next = game.battles == i;
        snprintf(box.text, sizeof box.text, "%s%s", battle_hints[i], next ? " unlocked!" : "");
        box.text_color = next ? WHITE : GRAY;
    }
    return box;
}

// The column of the first ten battles at x 1920: a dark box per battle with its disc and text.
void draw_meta_progress() {
    float L = game.line_height;
    float F = (float)game.font_size;
    draw_text("Battles:", PROGRESS_X, L, F, WHITE);
    for (int i = 0; i < PROGRESS_BOXES; i++) {
        float y = 2.0f * L + CELL_STEP * (float)i;
        DrawRectangleRec(Rectangle{PROGRESS_X, y, CELL, CELL}, Fade(BLACK, 0.4f));
        ProgressBox box = progress_box(i);
        if (box.result != 0) DrawCircleV(Vector2{PROGRESS_X + 64.0f, y + 64.0f}, 32.0f, box.disc_color);
        if (box.text[0] != 0) draw_text(box.text, 2058.0f, y + 64.0f - (float)(game.font_size / 2), F, box.text_color);
    }
}

// --- Post-battle -----------------------------------------------------------------------------------

// The result of the battle just recorded. After the count wraps from 2048 to 0 that battle is the
// one at index 2047, so the index wraps with it instead of reading before the array.
PostBattleView post_battle_view() {
    int last = (game.battles - 1 + MAX_BATTLES) % MAX_BATTLES;
    if (last < 0) last += MAX_BATTLES;
    int r = game.battle_results[last];
    if (game.battles > MAX_BATTLES - 1) game.battles = 0;
    PostBattleView view;
    view.title = r == 1 ? "Victory" : "Defeat";
    view.title_color = r == 1 ? GREEN : RED;
    view.next = get_next_stage();
    return view;
}

void click_post_battle() { issue_command(make_command(CMD_RESULT_NEXT)); }

// The frozen battle screen, darkened, with the result in large letters and the button to go on.
void do_post_battle_stage() {
    draw_battle();
    PostBattleView view = post_battle_view();
    float F = (float)game.font_size;
    int w = (int)measure_text(view.title, 2.0f * F);

    begin_ui();
    DrawRectangleV(Vector2{0, 0}, game.ui_size, Fade(BLACK, 0.5f));
    draw_battle_report();
    float x = (game.ui_size.x - (float)w) / 2.0f;
    float y = game.ui_size.y / 2.0f;
    draw_text(view.title, x + 4.0f, y + 4.0f, 2.0f * F, Fade(BLACK, 0.8f));
    draw_text(view.title, x, y, 2.0f * F, view.title_color);
    if (report_won_with_x()) {
        // A win handed over by "I am a pot" is no victory in the field: said under the title.
        const char* how = "won with \"I am a pot\" + X";
        draw_text(how, (game.ui_size.x - measure_text(how, 0.8f * F)) / 2.0f, y + 2.1f * F, 0.8f * F, GOLD);
    }

    float b = measure_text(view.next.label, F);
    Vector2 pos = {game.ui_size.x / 2.0f - b / 2.0f, game.ui_size.y / 2.0f + 4.0f * F};
    if (draw_button(view.next.label, pos, standard_button())) click_post_battle();
    int no_rows[2] = {0, 0}; // the middle band does not depend on the tables
    Rectangle clear = report_layout(game.ui_size, game.ui_size.x, no_rows).kept_clear;
    draw_result_replay_buttons(clear.y + clear.height + 30.0f);
    end_ui();
}

// --- Shop ------------------------------------------------------------------------------------------

void shop_right_click(Unit* shown) {
    if (shown != nullptr && shown == game.shop_selected_unit) issue_command(make_command(CMD_SHOP_UNSELECT));
}

void click_shop_next() { issue_command(make_command(CMD_SHOP_NEXT)); }

// One 128-unit box with a unit drawn in its centre.
static void draw_unit_box(Rectangle box, Color fill, Unit& unit) {
    DrawRectangleRec(box, fill);
    draw_unit_body(unit, Vector2{box.x + box.width / 2.0f, box.y + box.height / 2.0f}, WHITE, false);
}

// The four exchange offers; the one under the mouse is shown, a click picks it.
static void draw_shop_offers(float y0) {
    float L = game.line_height;
    draw_text("You can exchange your unit with", 400.0f, y0, (float)game.font_size, LIGHTGRAY);
    for (int i = 0; i < SHOP_SHOWN_OFFERS; i++) {
        Rectangle box = {400.0f + CELL_STEP * (float)i, y0 + L, CELL, CELL};
        bool hovered = CheckCollisionPointRec(game.ui_mouse, box);
        Color fill = game.shop_action == SHOP_EXCHANGE && game.shop_choice == i ? PINK : hovered ? BEIGE : BLACK;
        draw_unit_box(box, Fade(fill, 0.4f), game.shop_offers[i]);
        if (hovered) {
            game.shop_shown_unit = &game.shop_offers[i];
            if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) issue_slot_command(CMD_SHOP_OFFER, i);
        }
    }
}

// The five upgrade options in the order they are stacked.
static const struct {
    const char* text;
    ShopAction action;
} SHOP_OPTIONS[5] = {
    {"Upgrade 1 random characteristic", SHOP_RANDOM_UPGRADE}, {"Randomize Armor Type", SHOP_ARMOR_TYPE},
    {"Randomize Damage Type", SHOP_DMG_TYPE},                 {"Randomize Range", SHOP_RANGE},
    {"Randomize Spells", SHOP_SPELLS},
};

// Top of the exchange offers' heading, below the selected-unit box.
static float shop_offers_top() { return 428.0f + 2.0f * game.line_height; }

// Top-left of the first upgrade option; "Buy" follows the fifth.
static Vector2 shop_options_top() { return Vector2{400.0f, shop_offers_top() + 3.0f * game.line_height + CELL}; }

// Left edge of the "Rolled:" line: one font size right of the shop's title.
static float shop_rolled_x() { return 400.0f + measure_text(SHOP_TITLE, (float)game.font_size) + (float)game.font_size; }

// The five upgrade options stacked from pos; the chosen one's text is pink.
static void draw_shop_options(Vector2& pos) {
    for (const auto& option : SHOP_OPTIONS) {
        ButtonConfig cfg = standard_button();
        cfg.text_color = game.shop_action == option.action ? PINK : LIGHTGRAY;
        if (draw_button(option.text, pos, cfg)) issue_command(make_command(CMD_SHOP_OPTION, option.action));
    }
}

// The shop's middle: the unit to improve, the offers and upgrades, "Buy" and the purchase count.
void draw_shop(Player& player) {
    float L = game.line_height;
    float F = (float)game.font_size;
    float W = measure_text(SHOP_TITLE, F);

    game.shop_shown_unit = nullptr;
    draw_text(SHOP_TITLE, 400.0f, 300.0f, F, LIGHTGRAY);
    char rolled[2][SHOP_LINE_SIZE];
    int nrolled = shop_rolled_lines(rolled);
    for (int i = 0; i < nrolled; i++) draw_text(rolled[i], shop_rolled_x(), 300.0f + (float)i * L, F, LIGHTGRAY);

    Rectangle box = {400.0f + W / 2.0f - 64.0f, 300.0f + L, CELL, CELL};
    bool in_box = CheckCollisionPointRec(game.ui_mouse, box);
    DrawRectangleRec(box, Fade(in_box ? BEIGE : BLACK, 0.4f));
    Unit* sel = game.shop_selected_unit;
    if (sel == nullptr) return;
    draw_unit_body(*sel, Vector2{box.x + CELL / 2.0f, box.y + CELL / 2.0f}, WHITE, false);
    if (in_box) game.shop_shown_unit = sel;

    float y0 = shop_offers_top();
    Vector2 text_pos = {400.0f, y0};
    if (game.shop_purchases < game.shop_max_purchases) {
        draw_shop_offers(y0);
        draw_text("or pick an upgrade", 400.0f, y0 + 2.0f * L + CELL, F, LIGHTGRAY);
        Vector2 pos = shop_options_top();
        draw_shop_options(pos);
        ButtonConfig buy = standard_button();
        buy.disabled = game.shop_action == SHOP_NONE;
        if (draw_button("Buy", pos, buy)) {
            Command c = make_command(CMD_SHOP_BUY);
            c.side = &player == &game.computer ? SIDE_COMPUTER : SIDE_PLAYER;
            issue_command(c);
        }
        text_pos = pos;
    }
    char count[64];
    snprintf(count, sizeof count, "Purchases: [%d/%d]", game.shop_purchases, game.shop_max_purchases);
    draw_text(count, text_pos, F, WHITE);
}

// The shop screen: backdrop, the shop, the roster column to pick from, progress and "Next!".
void do_shop_stage() {
    begin_cross_screen();
    Player& player = game.player;
    draw_shop(player);
    Vector2 pos = {40.0f, ROSTER_TOP};
    draw_roster(player, player.roster, player.nroster, pos, player.max_tier);
    draw_meta_progress();

    Vector2 next = main_button_pos(STAGE_SHOP);
    if (draw_button("Next!", next, standard_button())) click_shop_next();

    if (Unit* hovered = game.hovered_roster_unit) {
        draw_unit_info(*hovered, Vector2{game.ui_mouse.x + 64.0f, game.ui_mouse.y}, PLAIN_INFO);
        if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) issue_slot_command(CMD_SHOP_SELECT, roster_index(player, hovered));
    }
    if (Unit* shown = game.shop_shown_unit) {
        draw_unit_info(*shown, game.ui_mouse, PLAIN_INFO);
        if (IsMouseButtonPressed(MOUSE_BUTTON_RIGHT)) shop_right_click(shown);
    }
    draw_last_battle_figures(player, Vector2{40.0f, ROSTER_TOP});
    draw_replays_button_at(replays_button_pos(STAGE_SHOP));
    end_ui();
}

// The marks of a bred roster unit, or null when it was not bred (or was replaced since).
static const FigureMarks* marks_of(const Unit& unit) {
    static FigureMarks marks;
    return inheritance_marks(unit, marks) ? &marks : nullptr;
}

// --- Crossover -------------------------------------------------------------------------------------

// The human's roster is bred first, then the computer marks its keepers and is bred.
void click_crossover() {
    Command c = make_command(CMD_CROSSOVER);
    if (confirm_main_action(c)) issue_command(c);
}

// The crossover screen: the marking rules and counts, the roster with its marks, "Crossover!".
void do_crossover_stage() {
    begin_cross_screen();
    Player& player = game.player;
    int t = player.max_tier;
    float L = game.line_height;
    float F = (float)game.font_size;

    DrawRectangleRec(crossover_help_box(), Fade(BLACK, 0.4f));
    char line[64];
    draw_text(CROSSOVER_KEEP_TEXT, 40.0f, 40.0f, F, WHITE);
    snprintf(line, sizeof line, "Save: %d/%d", player.nsaved, 2 * t);
    draw_text(line, 40.0f, 40.0f + L, F, BLUE);
    draw_text(CROSSOVER_BAN_TEXT, 40.0f, 40.0f + 2.25f * L, F, WHITE);
    snprintf(line, sizeof line, "Ban: %d/%d", player.nbanned, t);
    draw_text(line, 40.0f, 40.0f + 3.25f * L, F, RED);

    Vector2 pos = {40.0f, ROSTER_TOP};
    draw_roster(player, player.roster, player.nroster, pos, t);
    draw_meta_progress();

    Vector2 p = main_button_pos(STAGE_CROSSOVER);
    if (draw_button("Crossover!", p, standard_button())) click_crossover();
    for (int i = 0; i < 3; i++) draw_text(CROSSOVER_ABOUT[i], p.x, p.y + (float)i * L, F, LIGHTGRAY);

    if (Unit* h = game.hovered_roster_unit) {
        // A unit bred by the last crossover shows where its figures came from.
        draw_unit_info(*h, Vector2{game.ui_mouse.x + 64.0f, game.ui_mouse.y}, PLAIN_INFO, marks_of(*h));
        if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) issue_slot_command(CMD_MARK_KEEP, roster_index(player, h));
        if (IsMouseButtonPressed(MOUSE_BUTTON_RIGHT)) issue_slot_command(CMD_MARK_BAN, roster_index(player, h));
    }
    draw_last_battle_figures(player, Vector2{40.0f, ROSTER_TOP});
    draw_replays_button_at(replays_button_pos(STAGE_CROSSOVER));
    end_ui();
}

// --- Mutation --------------------------------------------------------------------------------------

void click_next_battle() { issue_command(make_command(CMD_NEXT_BATTLE)); }

void click_crossover_again() { issue_command(make_command(CMD_CROSSOVER_AGAIN)); }

float descent_y(int k) { return ROSTER_TOP + ((float)k + 0.5f) * CELL_STEP; }

// A roster slot index read from a unit record; only 0 to 11 designate a slot.
static bool valid_slot(int k) { return k >= 0 && k < MAX_ROSTER; }

// A line from slot `from` of the old generation's column to slot `to` of the new one's.
static void draw_descent(int from, int to, Color color) {
    if (!valid_slot(from) || !valid_slot(to)) return;
    DrawLineBezier(Vector2{168.0f, descent_y(from)}, Vector2{768.0f, descent_y(to)}, 4.0f, color);
}

// Right edge of the panel draw_unit_info would draw with these arguments.
static float panel_right(const Unit& unit, Vector2 pos, UnitInfoCfg cfg, const FigureMarks* marks) {
    static UnitInfoLayout layout;
    layout_unit_info(layout, unit, pos, cfg, IsKeyDown(KEY_LEFT_SHIFT), marks);
    Rectangle r = unit_info_bounds(layout);
    return r.x + r.width;
}

const char* descent_word(const Unit& unit) {
    switch (breeding_origin(unit)) {
    case ORIGIN_KEPT: return "kept";
    case ORIGIN_CARRIED: return "carried over";
    default: return nullptr;
    }
}

// The child under the mouse equals parent A plus parent B (or was kept): both lines, the child's panel with the
// marks of where each figure came from, then "=", parent A, "+", parent B, each placed after the
// panel before it as that panel is really drawn.
static void draw_child_and_parents(Player& player, Unit& child, UnitInfoCfg cfg) {
    draw_descent(child.parent_a, child.roster_slot, RED);
    draw_descent(child.parent_b, child.roster_slot, BLUE);
    Vector2 m = game.ui_mouse;
    Vector2 at = {m.x + 64.0f, m.y};
    const FigureMarks* marks = marks_of(child);
    draw_unit_info(child, at, cfg, marks);
    float F = (float)game.font_size;
    float x = panel_right(child, at, cfg, marks);
    if (const char* word = descent_word(child)) {
        draw_text(word, x + 25.6f, m.y + 128.0f, F, WHITE);
        return;
    }
    if (!valid_slot(child.parent_a) || !valid_slot(child.parent_b)) return;
    UnitInfoCfg hidden = {false, true};
    draw_text("=", x + 25.6f, m.y + 128.0f, F, WHITE);
    Unit& a = player.parents[child.parent_a];
    Vector2 at_a = {x + 64.0f, m.y};
    draw_unit_info(a, at_a, hidden);
    x = panel_right(a, at_a, hidden, nullptr);
    draw_text("+", x + 25.6f, m.y + 128.0f, F, WHITE);
    draw_unit_info(player.parents[child.parent_b], Vector2{x + 64.0f, m.y}, hidden);
}

// The mutation screen: the old generation on the left, the new one beside it, the lines of the
// kept units, and for the new unit under the mouse its two parents.
void do_mutation_stage() {
    begin_cross_screen();
    Player& player = game.player;
    float L = game.line_height;
    float F = (float)game.font_size;

    // Only the slots the last crossover filled hold a previous generation.
    Vector2 pos = {ROSTER_X, ROSTER_TOP};
    draw_roster(player, player.parents, player.nroster, pos, player.max_tier);
    Unit* over_parent = game.hovered_roster_unit;

    draw_text("These are your new units for the next battle", NEW_ROSTER_X, ROSTER_TOP - 3.0f * L, F, WHITE);
    draw_text("Hold [Shift] to show unit spells", NEW_ROSTER_X, ROSTER_TOP - 2.0f * L, F, GRAY);
    pos = {NEW_ROSTER_X, ROSTER_TOP};
    draw_roster(player, player.roster, player.nroster, pos, player.max_tier);
    draw_meta_progress();

    Vector2 b = main_button_pos(STAGE_MUTATION);
    if (draw_button("Next Battle!", b, standard_button())) click_next_battle();
    if (draw_button("Crossover Again", b, standard_button())) click_crossover_again();

    for (int i = 0; i < player.nroster && i < MAX_ROSTER; i++) {
        if (player.parents[i].saved) draw_descent(player.roster[i].parent_a, player.roster[i].roster_slot,
                                                  DESCENT_COLOR);
    }

    if (Unit* h = game.hovered_roster_unit) {
        bool shift = IsKeyDown(KEY_LEFT_SHIFT);
        UnitInfoCfg cfg = {false, !shift};
        Vector2 at = {game.ui_mouse.x + 64.0f, game.ui_mouse.y};
        if (over_parent != nullptr) draw_unit_info(*h, at, cfg);
        else if (shift) draw_unit_info(*h, at, cfg, marks_of(*h));
        else draw_child_and_parents(player, *h, cfg);
    }
    draw_lineage_button(lineage_button_pos());
    draw_replays_button_at(replays_button_pos(STAGE_MUTATION));
    end_ui();
}

// The "Rolled" line as drawn: one line when it ends left of the progress column, else broken at
// the last space that lets the first part fit, the rest on the line below (beside the
// selected-unit box). Returns how many lines there are (0 when nothing is shown).
int shop_rolled_lines(char (&lines)[2][SHOP_LINE_SIZE]) {
    lines[0][0] = lines[1][0] = '\0';
    if (!shop_rolled_line(lines[0], SHOP_LINE_SIZE)) return 0;
    float F = (float)game.font_size;
    float room = PROGRESS_X - MIDDLE_MARGIN - shop_rolled_x();
    if (measure_text(lines[0], F) <= room) return 1;
    char* text = lines[0];
    int cut = -1;
    for (int i = 0; text[i] != '\0'; i++) {
        if (text[i] != ' ') continue;
        text[i] = '\0';
        bool fits = measure_text(text, F) <= room;
        text[i] = ' ';
        if (!fits) break;
        cut = i;
    }
    if (cut < 0) return 1;
    snprintf(lines[1], SHOP_LINE_SIZE, "%s", text + cut + 1);
    text[cut] = '\0';
    return 2;
}

// --- Layout checks ---------------------------------------------------------------------------------

// Adds a button's box, and its label with the button as the label's box.
static void add_button_rects(ScreenRects& out, const char* label, Vector2& pos) {
    ButtonLayout b = button_layout(label, pos, standard_button(), Vector2{-1.0f, -1.0f}, false);
    if (out.nbuttons < MAX_SCREEN_RECTS) out.buttons[out.nbuttons++] = b.rect;
    Rectangle text = {b.text_pos.x, b.text_pos.y, measure_text(label, b.text_size), b.text_size};
    if (out.ntexts < MAX_SCREEN_RECTS) out.texts[out.ntexts++] = ScreenText{text, b.rect};
    pos.y += b.advance;
}

// Adds a line of text at the UI font size with the box it must stay inside.
static void add_text_rect(ScreenRects& out, const char* text, Vector2 pos, Rectangle box) {
    float F = (float)game.font_size;
    if (out.ntexts < MAX_SCREEN_RECTS)
        out.texts[out.ntexts++] = ScreenText{Rectangle{pos.x, pos.y, measure_text(text, F), F}, box};
}

// The rectangles each screen computes for its roster slots, buttons and texts. The texts of the
// middle of a screen must stay left of the progress column; the shop is laid out with a unit
// selected and purchases left, so that every option and "Buy" are shown.
void between_screen_rects(GameStage stage, ScreenRects& out) {
    out = ScreenRects{};
    float L = game.line_height;
    float visible_w = game.screen_size.y > 0 ? game.screen_size.x * game.ui_size.y / game.screen_size.y : 0.0f;
    out.visible = Rectangle{0, 0, visible_w, game.ui_size.y};
    Rectangle middle = {0, 0, PROGRESS_X - MIDDLE_MARGIN, game.ui_size.y};
    for (int k = 0; k < MAX_ROSTER; k++) out.slots[out.nslots++] = roster_slot_rect(ROSTER_X, k);
    if (stage == STAGE_MUTATION)
        for (int k = 0; k < MAX_ROSTER; k++) out.slots[out.nslots++] = roster_slot_rect(NEW_ROSTER_X, k);

    Vector2 pos = main_button_pos(stage);
    if (stage == STAGE_SHOP) {
        add_button_rects(out, "Next!", pos);
        add_text_rect(out, SHOP_TITLE, Vector2{400.0f, 300.0f}, middle);
        char rolled[2][SHOP_LINE_SIZE];
        int nrolled = shop_rolled_lines(rolled);
        for (int i = 0; i < nrolled; i++)
            add_text_rect(out, rolled[i], Vector2{shop_rolled_x(), 300.0f + (float)i * L}, middle);
        Vector2 option = shop_options_top();
        for (const auto& o : SHOP_OPTIONS) add_button_rects(out, o.text, option);
        add_button_rects(out, "Buy", option);
    } else if (stage == STAGE_CROSSOVER) {
        add_button_rects(out, "Crossover!", pos);
        for (int i = 0; i < 3; i++) add_text_rect(out, CROSSOVER_ABOUT[i], Vector2{pos.x, pos.y + (float)i * L}, middle);
        Rectangle help = crossover_help_box();
        add_text_rect(out, CROSSOVER_KEEP_TEXT, Vector2{40.0f, 40.0f}, help);
        add_text_rect(out, CROSSOVER_BAN_TEXT, Vector2{40.0f, 40.0f + 2.25f * L}, help);
    } else if (stage == STAGE_MUTATION) {
        add_button_rects(out, "Next Battle!", pos);
        add_button_rects(out, "Crossover Again", pos);
        Vector2 lineage = lineage_button_pos();
        add_button_rects(out, "Lineage [L]", lineage);
    }
    Vector2 replays = replays_button_pos(stage);
    add_button_rects(out, "Replays [H]", replays);
}

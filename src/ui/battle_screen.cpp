// The battle screen: the battlefield through the battle camera, the left-bar HUD (status, money,
// roster, purchases, wave timer, army grid with drag and drop) and the plain rules behind its clicks.
#include "ui/battle_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "battle/ledger.h"
#include "game/game.h"
#include "game/commands.h"
#include "game/input.h"
#include "game/stages.h"
#include "players/ai.h"
#include "players/army.h"
#include "players/economy.h"
#include "ui/battlefield.h"
#include "ui/kit.h"
#include "ui/replay_screen.h"
#include "ui/lineage_screen.h"
#include "ui/sound.h"
#include "ui/unit_info.h"

// Fill of the left bar behind the HUD.
static const Color ARMY_PANEL_COLOR = {85, 85, 119, 255};
// Colour of an empty army cell under the mouse when nothing is dragged.
static const Color EMPTY_CELL_HOVER = {34, 34, 34, 255};
// Roster and army cells are 128 units square.
static const float CELL = 128.0f;
static const float ROSTER_STEP = 138.0f;
static const float ARMY_STEP = 130.0f;

// Fill of a unit info panel asked for at the mouse: to the right of the pointer.
static const UnitInfoCfg HOVER_INFO = {false, false};

// ---------------------------------------------------------------------------------------------
// Clicks: plain rules behind the buttons and the army grid
// ---------------------------------------------------------------------------------------------

const char* time_str(uint64_t t) {
    static char buffers[8][128];
    static unsigned counter = 0;
    char* out = buffers[counter++ % 8];
    float seconds_f = (float)(t * 1e-9);
    float millis_f = (float)(t * 1e-6);
    int seconds = (int)seconds_f;
    int millis = (int)millis_f % 1000;
    snprintf(out, 128, "%02d:%02d:%02d:%03d", seconds / 3600, seconds / 60 % 60, seconds % 60, millis);
    return out;
}

// A command on side p's records.
static Command side_command(CommandKind kind, const Player& p) {
    Command c = make_command(kind);
    c.side = &p == &game.computer ? SIDE_COMPUTER : SIDE_PLAYER;
    return c;
}

// A command on one army cell of side p.
static Command grid_command(CommandKind kind, const Player& p, int row, int col) {
    Command c = side_command(kind, p);
    c.row = (int8_t)row;
    c.col = (int8_t)col;
    return c;
}

// The index of a record in an array of n, or -1 when it is not one of them.
static int index_in(const Unit* u, const Unit* first, int n) {
    if (u < first || u >= first + n) return -1;
    return (int)(u - first);
}

// The locked roster unit held by the pointer since a press on it, refused wherever it is dropped.
static const Unit* locked_held;
static char locked_text[48];

const char* roster_lock_text(int slot) {
    static char text[48];
    snprintf(text, sizeof text, "Locked: needs tier %d", slot / 4 + 1);
    return text;
}

const Unit* locked_roster_unit() { return locked_held; }

void roster_cell_press(Unit& unit, int slot, int tier) {
    if (roster_slot_unlocked(slot, tier)) {
        game.dragged_roster_unit = &unit;
        return;
    }
    bool on_battle_screen = game.stage == STAGE_FIRST_SETUP || game.stage == STAGE_SETUP || game.stage == STAGE_BATTLE;
    if (!on_battle_screen) return;
    locked_held = &unit;
    snprintf(locked_text, sizeof locked_text, "%s", roster_lock_text(slot));
}

// The reason stays where the unit was let go, as a note (the warning's place in the lower left lies
// under "Lineage [L]" on the setup screens).
void drop_locked_roster_unit() {
    if (locked_held) set_note_at(locked_text, Vector2{game.ui_mouse.x + 60.0f, game.ui_mouse.y - 26.0f});
    locked_held = nullptr;
}

Color army_cell_input(Player& p, int row, int col, bool left_pressed, bool left_released, bool right_pressed) {
    Unit& u = p.army[row][col];
    bool occupied = u.id != 0;
    if (locked_held) {
        // Every cell refuses a locked unit; the drop repeats why.
        if (left_released) drop_locked_roster_unit();
        return RED;
    }
    if (game.dragged_roster_unit) {
        if (occupied) return RED;
        const Unit& d = *game.dragged_roster_unit;
        Color color = p.money < d.cost ? DARKGREEN : GREEN;
        int slot = index_in(&d, p.roster, MAX_ROSTER);
        if (left_released && slot >= 0) {
            Command buy = grid_command(CMD_BUY, p, row, col);
            buy.slot = (int8_t)slot;
            issue_command(buy);
        }
        return color;
    }
    if (game.dragged_army_unit) {
        if (occupied) return RED;
        if (left_released) {
            int from = index_in(game.dragged_army_unit, &p.army[0][0], ARMY_ROWS * ARMY_COLS);
            if (from >= 0) {
                Command move = grid_command(CMD_MOVE, p, from / ARMY_COLS, from % ARMY_COLS);
                move.to_row = (int8_t)row;
                move.to_col = (int8_t)col;
                issue_command(move);
            }
            game.dragged_army_unit = nullptr;
        }
        return GREEN;
    }
    if (!occupied) return EMPTY_CELL_HOVER;
    game.hovered_army_unit = &u;
    if (left_pressed) game.dragged_army_unit = &u;
    if (right_pressed) issue_command(grid_command(CMD_SELL, p, row, col));
    return BLACK;
}

bool can_reroll(const Player& p) { return rosters_may_be_rerolled(p, game.stage == STAGE_FIRST_SETUP); }

Vector2 reroll_hint_pos(Rectangle button) {
    return Vector2{button.x + button.width + 20.0f, button.y + (button.height - 75.0f) / 2.0f};
}

void click_reroll(Rectangle button) {
    issue_command(make_command(CMD_REROLL, (int)(uint32_t)monotonic_ns()));
    set_note_at("Press [R] to reroll units", reroll_hint_pos(button));
}

void click_fight() {
    Command c = make_command(CMD_FIGHT);
    if (confirm_main_action(c)) issue_command(c);
}

void click_speed(int s) {
    issue_command(make_command(CMD_SPEED, s));
    set_note("Press [1] - [4] to change speed");
}

void click_pause() {
    issue_command(make_command(CMD_PAUSE));
    if (game.paused) set_note("Press [Space] to toggle pause");
}

void click_camera_mode() {
    static const char* const hints[3] = {
        "Hold [RMB] to pan & use [Wheel] to zoom [1/3]",
        "Auto Camera [2/3]",
        "Use [Wheel] to zoom [3/3]",
    };
    issue_command(make_command(CMD_CAMERA_MODE));
    set_note(hints[game.camera_mode]);
}

void click_win_button() { issue_command(make_command(CMD_POT)); }

void click_difficulty() { issue_command(make_command(CMD_DIFFICULTY)); }

// ---------------------------------------------------------------------------------------------
// Layout and hover texts
// ---------------------------------------------------------------------------------------------

// Gap between neighbouring buttons of the bottom-right row, canvas units.
static const float CORNER_GAP = 20.0f;
static const float BOTTOM_ROW_Y = 2080.0f;

// The HUD's usual button look: default size, BLACK border.
static ButtonConfig hud_config(Color text_color, bool disabled = false, float width = 0) {
    ButtonConfig cfg = {};
    cfg.scale = 1.0f;
    cfg.disabled = disabled;
    cfg.text_color = text_color;
    cfg.border_color = BLACK;
    cfg.width = width;
    return cfg;
}

// The row is laid out from the right: "Quit" at the canvas edge, the win button left of it, the
// difficulty button left of that. Each slot is as wide as the longer of its two labels, so a click
// that changes a label never moves the other buttons.
BattleCornerLayout battle_corner_layout(float canvas_width, bool win_button, bool normal_mode) {
    BattleCornerLayout l;
    l.quit = volume_controls_layout(1.0f, canvas_width).quit;
    float pot_slot = std::max(right_aligned_button("I am a pot", 0, 0, hud_config(GRAY)).width,
                              right_aligned_button("PRESS [X] TO WIN", 0, 0, hud_config(GOLD)).width);
    float pot_right = l.quit.x - CORNER_GAP;
    l.pot_label = win_button ? "PRESS [X] TO WIN" : "I am a pot";
    l.pot = right_aligned_button(l.pot_label, pot_right, BOTTOM_ROW_Y, hud_config(win_button ? GOLD : GRAY));
    float mode_right = pot_right - pot_slot - CORNER_GAP;
    l.mode_label = normal_mode ? "Normal Mode" : "Easy Mode";
    l.mode = right_aligned_button(l.mode_label, mode_right, BOTTOM_ROW_Y, hud_config(GRAY));
    return l;
}

// On the battlefield's foot just right of the left bar, where the setup screens leave the bottom
// row free (the battle puts the difficulty and "I am a pot" at its right end, not here).
Vector2 setup_replays_button_pos(float canvas_width) { return Vector2{0.27f * canvas_width + 30.0f, BOTTOM_ROW_Y}; }

// Right-aligned under "Mute", where the setup screens leave the battlefield's top right free: the
// title at 64 units and the line at 48 stay 21 and 16 pixels high in a 720-pixel window.
SetupModePanel setup_mode_layout(float canvas_width, bool normal_mode) {
    SetupModePanel p;
    const char* lines[2];
    difficulty_hint(normal_mode, lines);
    p.title = normal_mode ? "Difficulty: Normal Mode" : "Difficulty: Easy Mode";
    p.line = lines[0];
    p.button_label = normal_mode ? "Switch to Easy Mode" : "Switch to Normal Mode";
    p.button_cfg = hud_config(WHITE);
    p.button_cfg.font_size = 48.0f;
    p.title_size = 64.0f;
    p.line_size = 48.0f;
    const float pad = 20.0f, right = canvas_width - UI_EDGE_MARGIN, top = 110.0f;
    p.button = right_aligned_button(p.button_label, right - pad, 0, p.button_cfg);
    float w = std::max(measure_text(p.title, p.title_size), measure_text(p.line, p.line_size));
    w = std::max(w, p.button.width) + 2 * pad;
    p.box = Rectangle{right - w, top, w, pad + p.title_size + 10.0f + p.line_size + 20.0f + p.button.height + pad};
    p.title_pos = Vector2{p.box.x + pad, top + pad};
    p.line_pos = Vector2{p.box.x + pad, p.title_pos.y + p.title_size + 10.0f};
    p.button.y = p.line_pos.y + p.line_size + 20.0f;
    return p;
}

// The banner sits at the top of the battlefield, centred on the part of it right of the left bar,
// below the dominance line.
PausedBanner paused_banner_layout(float canvas_width) {
    PausedBanner b;
    b.title = "PAUSED";
    b.hint = "[Space] to resume";
    b.title_size = 120.0f;
    b.hint_size = 50.0f;
    float title_w = measure_text(b.title, b.title_size), hint_w = measure_text(b.hint, b.hint_size);
    float centre = (0.27f * canvas_width + canvas_width) / 2.0f;
    float w = std::max(title_w, hint_w) + 80.0f;
    b.box = Rectangle{centre - w / 2.0f, 70.0f, w, 20.0f + b.title_size + b.hint_size + 30.0f};
    b.title_pos = Vector2{centre - title_w / 2.0f, b.box.y + 20.0f};
    b.hint_pos = Vector2{centre - hint_w / 2.0f, b.title_pos.y + b.title_size};
    return b;
}

int tier_lock_reason(const Player& p, char* out, size_t size) {
    if (p.tier >= 3 || p.tier < p.max_tier) return 0;
    int after = battles_to_unlock_tier(p.tier + 1);
    if (after < 0) return snprintf(out, size, "Tier %d does not unlock", p.tier + 1);
    if (game.battles >= after) return snprintf(out, size, "Tier %d unlocks in the next battle", p.tier + 1);
    return snprintf(out, size, "Tier %d unlocks after battle %d", p.tier + 1, after);
}

int income_lock_reason(const Player& p, char* out, size_t size) {
    if (p.income_upgrades > 3 || p.income_upgrades < p.max_income_upgrades) return 0;
    int n = p.income_upgrades + 1;
    int after = battles_to_unlock_income_upgrade(n);
    if (after < 0) return snprintf(out, size, "Income Upgrade %d does not unlock", n);
    if (game.battles >= after) return snprintf(out, size, "Income Upgrade %d unlocks in the next battle", n);
    return snprintf(out, size, "Income Upgrade %d unlocks after battle %d", n, after);
}

int difficulty_hint(bool normal_mode, const char* lines[2]) {
    static char easy[96];
    snprintf(easy, sizeof easy, "Easy Mode: the computer gives up $%d at every wave", EASY_MODE_HANDICAP);
    if (normal_mode) {
        lines[0] = "Normal Mode: the computer spends all it has at every wave";
        lines[1] = "Click for Easy Mode";
    } else {
        lines[0] = easy;
        lines[1] = "Click for Normal Mode";
    }
    return 2;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

// The hover text of this frame, drawn last so that it lies over the whole HUD.
static const char* tip_lines[2];
static int tip_count;
static char tip_buffer[96];

// Asks for a hover text for this frame; the last request wins.
static void request_tip(const char* const* lines, int count) {
    tip_count = std::min(count, 2);
    for (int i = 0; i < tip_count; i++) tip_lines[i] = lines[i];
}

// The hover text above and right of the pointer.
static void draw_requested_tip() {
    if (tip_count == 0) return;
    float h = (float)tip_count * game.line_height + 30.0f;
    draw_tooltip(tip_lines, tip_count, Vector2{game.ui_mouse.x + 30.0f, game.ui_mouse.y - h - 20.0f});
    tip_count = 0;
}

// A button with the HUD's usual look: default size, BLACK border.
static bool hud_button(const char* text, Vector2& pos, Color text_color, bool disabled = false, float width = 0) {
    return draw_button(text, pos, hud_config(text_color, disabled, width));
}

// Whether the UI mouse is over a HUD button at pos or over the text beside it.
static bool hovering_button_and_text(const char* label, Vector2 pos, const char* text, Vector2 text_pos) {
    Rectangle button = button_layout(label, pos, hud_config(WHITE), game.ui_mouse, false).rect;
    Rectangle side = {text_pos.x, text_pos.y, measure_text(text, (float)game.font_size), game.line_height};
    return CheckCollisionPointRec(game.ui_mouse, button) || CheckCollisionPointRec(game.ui_mouse, side);
}

// Text at the UI font size.
static void hud_text(const char* text, float x, float y, Color color) {
    draw_text(text, x, y, (float)game.font_size, color);
}

// While the mouse is over a locked purchase button or the text beside it, asks for the hover text
// that says when it unlocks.
static void request_lock_tip(const Player& player, int (*reason)(const Player&, char*, size_t), const char* label,
                             Vector2 pos, const char* text, Vector2 text_pos) {
    if (!hovering_button_and_text(label, pos, text, text_pos)) return;
    if (reason(player, tip_buffer, sizeof tip_buffer) <= 0) return;
    const char* tip = tip_buffer;
    request_tip(&tip, 1);
}

void draw_army_ui_bg() {
    DrawRectangleRec(game.army_panel, ARMY_PANEL_COLOR);
}

// The income as the left bar shows it: what update_income pays each second, nothing more (leading
// the field earns nothing extra).
const char* income_text(const Player& player) {
    static char text[32];
    snprintf(text, sizeof text, "(%+d$/sec)", player.income);
    return text;
}

// The battle is counted as it ends, so on the result screen the count already includes it.
int hud_battle_number() { return game.stage == STAGE_POST_BATTLE ? game.battles : game.battles + 1; }

void draw_left_bar_info(Player& player) {
    char line[160];
    float y0 = 30;
    if (game.stage == STAGE_BATTLE || game.stage == STAGE_POST_BATTLE) {
        // Skip the hours and their colon: the clock shows MM:SS.
        snprintf(line, sizeof line, "Battle %d | Round %d | Time: %.5s", hud_battle_number(), game.round + 1,
                 time_str(game.now) + 3);
        hud_text(line, 10, 30, WHITE);
        snprintf(line, sizeof line, "Killed %d | Lost %d", player.kills, player.losses);
        hud_text(line, 10, 70, LIGHTGRAY);
        y0 = 110;
    }
    snprintf(line, sizeof line, "Zirev $%-9d", player.money);
    hud_text(line, 10, y0, GOLD);
    hud_text(income_text(player), 250, y0, GOLD);
    if (IsKeyDown(KEY_LEFT_SHIFT)) {
        snprintf(line, sizeof line, "Acumulated Zirev $%-9d", player.total_income);
        hud_text(line, 10, y0 + game.line_height, GOLD);
    }
    if (game.stage != STAGE_BATTLE) return;

    hud_text("Speed:", 600, 40, WHITE);
    for (int i = 0; i < 4; i++) {
        int s = 1 << i;
        snprintf(line, sizeof line, "x%d", s);
        Vector2 pos = {725.0f + 75.0f * i, 30};
        if (hud_button(line, pos, game.sim_speed == s ? GOLD : WHITE, false, 65)) click_speed(s);
        snprintf(line, sizeof line, "[%d]", i + 1);
        hud_text(line, pos.x + 10, pos.y, GRAY);
    }
    Vector2 pos = {800, 160};
    if (hud_button(game.paused ? "Unpause" : "Pause", pos, WHITE)) click_pause();
}

void draw_roster(Player& player, Unit* roster, int count, Vector2& pos, int tier) {
    bool priced = game.stage == STAGE_FIRST_SETUP || game.stage == STAGE_SETUP || game.stage == STAGE_BATTLE;
    for (int i = 0; i < MAX_ROSTER; i++) {
        Unit& unit = roster[i];
        Rectangle cell = {pos.x, pos.y, CELL, CELL};
        bool hovered = CheckCollisionPointRec(game.ui_mouse, cell);
        Color fill;
        if (unit.banned) {
            fill = hovered ? Fade(MAROON, 0.8f) : MAROON;
        } else if (unit.saved) {
            fill = hovered ? Fade(BLUE, 0.8f) : BLUE;
        } else {
            fill = hovered ? Fade(BEIGE, 0.4f) : Fade(BLACK, 0.4f);
        }
        DrawRectangleRec(cell, fill);
        // Thin bars part the three tier rows.
        if (i == 4 || i == 8) DrawRectangleRec({pos.x - 6, pos.y - 6, 140, 2}, LIGHTGRAY);
        if (i < count) {
            bool unlocked = roster_slot_unlocked(i, tier);
            Color tint = unlocked ? WHITE : Fade(BLACK, 0.5f);
            if (priced && player.money < unit.cost) tint = DARKGRAY;
            draw_unit_body(unit, {pos.x + CELL / 2, pos.y + CELL / 2}, tint, !unlocked);
            if (hovered) {
                game.hovered_roster_unit = &unit;
                if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) roster_cell_press(unit, i, tier);
                if (!unlocked && priced) {
                    snprintf(tip_buffer, sizeof tip_buffer, "%s", roster_lock_text(i));
                    const char* why = tip_buffer;
                    request_tip(&why, 1);
                }
            }
        }
        pos.y += ROSTER_STEP;
    }
}

void draw_roster(Player& player, Vector2& pos, int tier) {
    draw_roster(player, player.roster, player.nroster, pos, tier);
}

void draw_upgrades_controls(Player& player, Vector2& pos) {
    char line[96];
    snprintf(line, sizeof line, "Tier %d | Income Update: %d | Army Size: %d", player.tier, player.income_upgrades,
             player.army_size);
    hud_text(line, pos.x, pos.y, WHITE);
    pos.y += game.line_height;

    if (game.stage == STAGE_BATTLE) {
        if (player.tier < 3) {
            bool allowed = player.tier < player.max_tier;
            snprintf(line, sizeof line, "$%d", tier_upgrade_price(player));
            Vector2 at = pos;
            if (hud_button(line, pos, GOLD, !allowed)) issue_command(side_command(CMD_TIER_UPGRADE, player));
            char side[64];
            if (allowed) snprintf(side, sizeof side, "Unlock Tier %d units", player.tier + 1);
            else snprintf(side, sizeof side, "Tier Upgrade is locked");
            Vector2 side_pos = {at.x + 120, at.y + 10};
            hud_text(side, side_pos.x, side_pos.y, WHITE);
            if (!allowed) request_lock_tip(player, tier_lock_reason, line, at, side, side_pos);
        }
        if (player.income_upgrades <= 3) {
            bool allowed = player.income_upgrades < player.max_income_upgrades;
            snprintf(line, sizeof line, "$%d", income_upgrade_price(player));
            Vector2 at = pos;
            if (hud_button(line, pos, GOLD, !allowed)) issue_command(side_command(CMD_INCOME_UPGRADE, player));
            const char* side = allowed ? "Get more Income" : "Income Upgrade is locked";
            Vector2 side_pos = {at.x + 120, at.y + 10};
            hud_text(side, side_pos.x, side_pos.y, WHITE);
            if (!allowed) request_lock_tip(player, income_lock_reason, line, at, side, side_pos);
        }
        return;
    }
    if (can_reroll(player)) {
        Rectangle button = button_layout("Reroll Units", pos, hud_config(WHITE), game.ui_mouse, false).rect;
        if (hud_button("Reroll Units", pos, WHITE)) click_reroll(button);
    }
    if ((game.stage == STAGE_FIRST_SETUP || game.stage == STAGE_SETUP) && hud_button("Fight!", pos, GOLD)) {
        click_fight();
    }
}

void draw_next_spawn_timer(Vector2& pos, float gap) {
    float width = (CELL + gap) * 6;
    DrawRectangleRec({pos.x, pos.y, width, game.line_height}, Fade(BLACK, 0.4f));

    int64_t left_ns = (int64_t)(game.next_round_at - game.now);
    float remaining = (float)(left_ns * 1e-9);
    float f = remaining / (float)(game.round_length * 1e-9);
    Color color = ColorLerp(Fade(ORANGE, 0.4f), ORANGE, 1 - f);
    // The last 10 seconds before a wave pulse, unless the player is busy in the left bar.
    if (remaining < 10 && !game.mouse_over_army_panel) {
        float now_s = (float)(game.now * 1e-9);
        color = ColorLerp(color, MAROON, sinf(now_s * 3 * PI) * 0.5f + 0.5f);
    }
    DrawRectangleRec({pos.x, pos.y, width * f, game.line_height}, color);
    if (game.stage == STAGE_BATTLE) {
        char line[64];
        snprintf(line, sizeof line, "Next spawn in %.f seconds", remaining);
        draw_text(line, pos.x + 5, pos.y, 0.8f * game.font_size, WHITE);
    }
    pos.y += 64;
}

void draw_army(Player& player, Vector2 pos) {
    draw_next_spawn_timer(pos, 2);
    game.hovered_cell[0] = -1;
    game.hovered_cell[1] = -1;
    bool left_pressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    bool left_released = IsMouseButtonReleased(MOUSE_BUTTON_LEFT);
    bool right_pressed = IsMouseButtonPressed(MOUSE_BUTTON_RIGHT);
    for (int r = 0; r < ARMY_ROWS; r++) {
        for (int c = 0; c < ARMY_COLS; c++) {
            Rectangle cell = {pos.x + ARMY_STEP * c, pos.y + ARMY_STEP * r, CELL, CELL};
            Color color = BLACK;
            if (CheckCollisionPointRec(game.ui_mouse, cell)) {
                game.hovered_cell[0] = r;
                game.hovered_cell[1] = c;
                color = army_cell_input(player, r, c, left_pressed, left_released, right_pressed);
            }
            DrawRectangleRec(cell, Fade(color, 0.4f));
            Unit& u = player.army[r][c];
            if (u.id != 0) draw_unit_body(u, {cell.x + CELL / 2, cell.y + CELL / 2}, WHITE, false);
        }
    }
}

// The army grid as a ghost on the battlefield, where its waves will spawn around the base.
static void draw_army_ghost() {
    Vector2 base = game.player.base->pos;
    for (int r = 0; r < ARMY_ROWS; r++) {
        for (int c = 0; c < ARMY_COLS; c++) {
            bool hovered = game.hovered_cell[0] == r && game.hovered_cell[1] == c;
            Rectangle square = {base.x - 768 + 128 * c + 2, base.y - 768 + 128 * r + 2, 124, 124};
            DrawRectangleRec(square, Fade(hovered ? BLUE : DARKBLUE, 0.2f));
        }
    }
}

// The first-battle hints, right-aligned beside the player's base in the world.
static void draw_tutorial() {
    Vector2 pos = {game.player.base->pos.x + 300, 20};
    draw_line_right_aligned("You are a Boss of a Dungeon", pos, GRAY);
    pos.y += game.line_height;
    draw_line_right_aligned("Add some units from the roster to your army", pos, GRAY);
    draw_line_right_aligned("and press Fight [SPACE]", pos, GRAY);
    pos.y += game.line_height;
    draw_line_right_aligned("Units will spawn near your base", pos, GRAY);
    draw_line_right_aligned("Your goal is to destroy Enemy's Dungeon Boss Base", pos, GRAY);
}

// "You are dominating" / "You are beeing dominated", centred at the top while the battle runs. It
// promises no money: the leader is paid its income like the other side.
static void draw_dominance(const Player& shown) {
    if (!game.leader || game.stage != STAGE_BATTLE) return;
    bool leads = game.leader == &shown;
    const char* text = leads ? "You are dominating" : "You are beeing dominated";
    int w = (int)measure_text(text, (float)game.font_size);
    hud_text(text, (float)(1920 - w / 2), 10, WHITE);
}

// The dragged unit under the pointer, or the info panel of the hovered roster or army unit.
static void draw_pointer_info(Vector2 sell_pos) {
    Unit* dragged = game.dragged_roster_unit ? game.dragged_roster_unit : game.dragged_army_unit;
    Vector2 panel = {game.ui_mouse.x + 64, game.ui_mouse.y};
    if (locked_held) {
        // The refused unit follows the pointer greyed and crossed, with the reason beside it.
        draw_unit_body(*(Unit*)locked_held, game.ui_mouse, Fade(RED, 0.7f), true);
        Vector2 at = {game.ui_mouse.x + 70.0f, game.ui_mouse.y - 20.0f};
        float w = measure_text(locked_text, 48.0f);
        DrawRectangleRec({at.x - 10.0f, at.y - 6.0f, w + 20.0f, 60.0f}, Fade(BLACK, 0.8f));
        draw_text(locked_text, at, 48.0f, Color{255, 120, 90, 255});
    } else if (dragged) {
        draw_unit_body(*dragged, game.ui_mouse, WHITE, false);
    } else if (game.hovered_army_unit) {
        draw_unit_info(*game.hovered_army_unit, panel, HOVER_INFO);
        char line[64];
        snprintf(line, sizeof line, "[rmb] Sell for $%d", sell_price(*game.hovered_army_unit));
        hud_text(line, sell_pos.x, sell_pos.y, WHITE);
    } else if (game.hovered_roster_unit) {
        draw_unit_info(*game.hovered_roster_unit, panel, HOVER_INFO);
    }
}

// The inspected battlefield unit's panel at the bottom centre, with how it fares against the
// hovered enemy.
static void draw_inspected() {
    Unit& inspected = *game.inspected_unit;
    Vector2 at = {(3840 - unit_info_width) / 2, 2160 - (unit_info_height_lines + 1) * game.line_height};
    Vector2 next = draw_unit_info(inspected, at, UnitInfoCfg{true, false});
    Unit* hovered = game.hovered_unit;
    if (!hovered || hovered->owner == inspected.owner) return;
    float m = dmg_matrix[inspected.dmg_type][hovered->armor_type];
    char line[96];
    snprintf(line, sizeof line, "%s vs %s: %.f%%", dmg_type_names[inspected.dmg_type],
             armor_type_names[hovered->armor_type], m * 100);
    hud_text(line, next.x, next.y, m > 1 ? GREEN : m < 1 ? RED : WHITE);
}

// The buttons along the bottom edge and the damage/armour chart.
static void draw_bottom_controls() {
    Vector2 pos = {900, game.ui_size.y - 2 * game.line_height};
    if (hud_button("Info", pos, GOLD)) game.show_info = !game.show_info;

    static const char* const mode_names[3] = {"Free Camera", "Auto Camera", "Auto Follow"};
    pos = {600, 2080};
    if (hud_button(mode_names[game.camera_mode % 3], pos, WHITE)) click_camera_mode();

    if (game.show_info) {
        Texture chart = game.dmg_armor_info_texture;
        DrawRectangleRec({700, 1500, (float)chart.width, (float)chart.height}, Fade(BLACK, 0.6f));
        DrawTexture(chart, 700, 1500, WHITE);
    }

    Vector2 window = {(float)GetScreenWidth(), (float)GetScreenHeight()};
    if (game.stage == STAGE_SETUP || game.stage == STAGE_FIRST_SETUP) {
        SetupModePanel panel = setup_mode_layout(visible_canvas_width(window), game.normal_mode);
        DrawRectangleRec(panel.box, Fade(BLACK, 0.7f));
        draw_text(panel.title, panel.title_pos, panel.title_size, GOLD);
        draw_text(panel.line, panel.line_pos, panel.line_size, WHITE);
        pos = {panel.button.x, panel.button.y};
        if (draw_button(panel.button_label, pos, panel.button_cfg)) click_difficulty();
    }
    if (game.stage != STAGE_BATTLE) return;
    BattleCornerLayout corner = battle_corner_layout(visible_canvas_width(window), game.win_button, game.normal_mode);
    pos = {corner.pot.x, corner.pot.y};
    if (hud_button(corner.pot_label, pos, game.win_button ? GOLD : GRAY)) click_win_button();
    pos = {corner.mode.x, corner.mode.y};
    if (hud_button(corner.mode_label, pos, GRAY)) click_difficulty();
    if (CheckCollisionPointRec(game.ui_mouse, corner.mode)) {
        const char* lines[2];
        int n = difficulty_hint(game.normal_mode, lines);
        request_tip(lines, n);
    }
}

// "PAUSED" and how to resume, over the top of the battlefield.
static void draw_paused_banner() {
    Vector2 window = {(float)GetScreenWidth(), (float)GetScreenHeight()};
    PausedBanner b = paused_banner_layout(visible_canvas_width(window));
    DrawRectangleRec(b.box, Fade(BLACK, 0.6f));
    draw_text(b.title, b.title_pos, b.title_size, GOLD);
    draw_text(b.hint, b.hint_pos, b.hint_size, WHITE);
}

void draw_battle() {
    ClearBackground(BLACK);
    BeginMode2D(game.camera);
    // The background picture changes every 2 seconds of real time, also while paused.
    uint64_t ms = (uint64_t)(float)(monotonic_ns() * 1e-6);
    // It covers 9600 x 5400 field units whatever its size (the browser build ships it smaller).
    const Texture& background = game.backgrounds[ms / 2000 % 3];
    float scale = background.width > 0 ? 9600.0f / (float)background.width : 2.0f;
    DrawTextureEx(background, {-2500, -2550}, 0, scale, WHITE);
    draw_background_noise(0.35f);

    game.mouse_over_army_panel = CheckCollisionPointRec(GetMousePosition(), game.army_panel);
    if (game.mouse_over_army_panel) draw_army_ghost();

    draw_units_bg(game.computer);
    draw_units_bg(game.player);
    draw_units(game.computer);
    draw_units(game.player);
    draw_projectiles(game.computer);
    draw_projectiles(game.player);
    draw_explosions();
    draw_notes();
    draw_bars(game.computer);
    draw_bars(game.player);
    if (game.round == 0 && game.battles == 0) draw_tutorial();
    EndMode2D();

    draw_army_ui_bg();
    begin_ui();
    tip_count = 0;
    Player& shown = game.show_computer_army ? game.computer : game.player;
    if (game.show_computer_army) hud_text("<debug> Showing Computer Army", 3000, 10, YELLOW);
    if (game.autoplay) hud_text("<debug> Autoplay", 3000, 50, YELLOW);
    draw_left_bar_info(shown);
    draw_dominance(shown);

    Vector2 pos = {game.ui_margin, 6 * game.line_height};
    draw_roster(shown, shown.roster, shown.nroster, pos, shown.tier);
    draw_upgrades_controls(shown, pos);
    Vector2 sell_pos = pos;
    draw_army(shown, {160 + game.ui_margin, 6 * game.line_height});
    draw_pointer_info(sell_pos);

    // A drop that the army grid did not take is cancelled.
    if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT)) {
        drop_locked_roster_unit();
        game.dragged_roster_unit = nullptr;
        game.dragged_army_unit = nullptr;
    }
    draw_warning_and_note();
    if (game.inspected_unit) draw_inspected();
    draw_bottom_controls();
    if (game.paused && game.stage == STAGE_BATTLE) draw_paused_banner();
    draw_requested_tip();
    if (game.stage == STAGE_SETUP || game.stage == STAGE_FIRST_SETUP) {
        draw_lineage_button({game.ui_margin, 2080});
        Vector2 window = {(float)GetScreenWidth(), (float)GetScreenHeight()};
        draw_replays_button_at(setup_replays_button_pos(visible_canvas_width(window)));
    }
    end_ui();
}

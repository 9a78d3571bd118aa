// The battle report on the result screen and the last battle's figures beside roster units on the
// shop and crossover screens. Reads the ledger only.
#include "ui/report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "ui/battlefield.h"
#include "ui/cards.h"
#include "ui/charts.h"
#include "ui/kit.h"

// Roster cells of the between-battle screens: 128 square, one every 138 down the column.
static const float CELL = 128.0f;
static const float CELL_STEP = 138.0f;
// The full table's text.
static const float TABLE_FONT = 30.0f;
static const float TABLE_LINE = 38.0f;

// Dark enough that the frozen battle screen under the report does not show through its text.
static const Color REPORT_PANEL = {0, 0, 0, 215};
static const Color SIDE_COLORS[LEDGER_SIDES] = {{102, 191, 255, 255}, {255, 109, 94, 255}};

// --- Plain figures ------------------------------------------------------------------------------

int report_top_units(int side, ReportTopUnit out[3]) {
    if (!ledger_last_battle_exists() || side < 0 || side >= LEDGER_SIDES) return 0;
    ReportTopUnit all[MAX_ROSTER];
    int m = 0;
    for (int k = 0; k < MAX_ROSTER; k++) {
        const LedgerFigures& f = ledger.sides[side].rows[k];
        double dealt = ledger_dealt(f);
        if (dealt > 0.0) all[m++] = {k, dealt, f.kills, f.money_spent > 0 ? dealt / f.money_spent : 0.0};
    }
    // Three rounds of picking the best left: most damage, the lower slot on a tie.
    int n = m < 3 ? m : 3;
    for (int i = 0; i < n; i++) {
        int best = i;
        for (int j = i + 1; j < m; j++) {
            bool more = all[j].dealt > all[best].dealt;
            bool tie_lower = all[j].dealt == all[best].dealt && all[j].slot < all[best].slot;
            if (more || tie_lower) best = j;
        }
        ReportTopUnit t = all[i];
        all[i] = all[best];
        all[best] = t;
        out[i] = all[i];
    }
    return n;
}

// The full table's columns: the unit's name, 15 figures and one per spell.
enum { TABLE_COLS = 16 + SPELL_COUNT - 1 };
static float table_column_width(int c) { return c == 0 ? 440.0f : c < 16 ? 150.0f : 100.0f; }
// The heading line above a table and the table's padding.
static const float TABLE_HEADING = 50.0f;

Vector2 report_table_size(int rows) {
    float width = 20.0f;
    for (int c = 0; c < TABLE_COLS; c++) width += table_column_width(c);
    return Vector2{width, TABLE_HEADING + TABLE_LINE * (float)(rows + 1) + 8.0f};
}

int report_table_rows(const Player& p) {
    int slots = p.nroster < 0 ? 0 : p.nroster < MAX_ROSTER ? p.nroster : MAX_ROSTER;
    return slots + LEDGER_ROWS - MAX_ROSTER;
}

ReportLayout report_layout(Vector2 canvas, float visible_width, int table_rows[2]) {
    ReportLayout l;
    // The corner buttons stand at the visible edge; the panels end inside both it and the canvas.
    float right_edge = std::min(canvas.x, visible_width);
    float mid = canvas.y / 2.0f;
    // The result label starts at the middle of the canvas and the button four lines under it.
    l.kept_clear = Rectangle{canvas.x / 2.0f - 520.0f, mid - 60.0f, 1040.0f, 340.0f};
    // Mute (or Unmute) stands in the top right corner and Quit in the bottom right one: the panels
    // beside them end above Quit and start under Mute.
    Rectangle mute = volume_controls_layout(0.0f, visible_width).volume;
    Rectangle quit = volume_controls_layout(1.0f, visible_width).quit;
    float top = mute.y + mute.height + 30.0f;
    float bottom = quit.y - 30.0f;
    float left_w = l.kept_clear.x - 100.0f;
    float right_x = l.kept_clear.x + l.kept_clear.width + 50.0f;
    float right_w = std::max(0.0f, right_edge - 50.0f - right_x);
    // Two rows of panels, the top-unit lists level with the charts beside them.
    float half = (bottom - top - 50.0f) / 2.0f;
    l.top[0] = Rectangle{50.0f, top, left_w, half};
    l.top[1] = Rectangle{50.0f, top + half + 50.0f, left_w, half};
    l.bars = Rectangle{right_x, top, right_w, half};
    l.lines = Rectangle{right_x, top + half + 50.0f, right_w, half};
    l.tables[0] = Rectangle{50.0f, top, right_edge - 100.0f, l.kept_clear.y - 30.0f - top};
    float below = l.kept_clear.y + l.kept_clear.height + 30.0f;
    l.tables[1] = Rectangle{50.0f, below, right_edge - 100.0f, bottom - below};
    // A full roster's table (17 rows) is taller than the room under the middle band: both tables
    // shrink alike until each fits, so none runs under the buttons at the foot or under Quit.
    l.table_scale = 1.0f;
    for (int s = 0; s < 2; s++) {
        Vector2 size = report_table_size(table_rows[s]);
        l.table_scale = std::min(l.table_scale, std::min(l.tables[s].width / size.x, l.tables[s].height / size.y));
    }
    return l;
}

const char* report_count(int32_t n) {
    static char text[4][24];
    static int next;
    char* out = text[next];
    next = (next + 1) % 4;
    char digits[16];
    snprintf(digits, sizeof digits, "%d", n < 0 ? -n : n);
    int len = (int)strlen(digits);
    int o = 0;
    if (n < 0) out[o++] = '-';
    for (int i = 0; i < len; i++) {
        if (i > 0 && (len - i) % 3 == 0) out[o++] = ',';
        out[o++] = digits[i];
    }
    out[o] = '\0';
    return out;
}

bool report_never_attacked(int side, int slot, char* out, size_t size) {
    if (!ledger_last_battle_exists() || side < 0 || side >= LEDGER_SIDES || slot < 0 || slot >= MAX_ROSTER)
        return false;
    const LedgerFigures& f = ledger.sides[side].rows[slot];
    if (f.spawned == 0 || f.attacks > 0) return false;
    int o = snprintf(out, size, "never attacked");
    const char* join = ": cast ";
    for (int t = 1; t < SPELL_COUNT && o >= 0 && (size_t)o < size; t++) {
        if (f.casts[t] == 0) continue;
        o += snprintf(out + o, size - (size_t)o, "%s%s %s time%s", join, spell_info[t].name, report_count(f.casts[t]),
                      f.casts[t] == 1 ? "" : "s");
        join = ", ";
    }
    return true;
}

bool report_won_with_x() {
    return ledger_last_battle_exists() && ledger.winner == 0 && ledger.sides[1].rows[LEDGER_BASE].deaths == 0;
}

// Units a side fielded (roster rows only) and the damage it dealt to the enemy.
static int side_fielded(int s) {
    int n = 0;
    for (int k = 0; k < MAX_ROSTER; k++) n += ledger.sides[s].rows[k].spawned;
    return n;
}
static double side_dealt(int s) {
    double d = 0.0;
    for (int row = 0; row < LEDGER_ROWS; row++)
        if (row != LEDGER_OTHER) d += ledger_dealt(ledger.sides[s].rows[row]);
    return d;
}

void report_battle_sentence(char* out, size_t size) {
    out[0] = '\0';
    if (!ledger_last_battle_exists() || size == 0) return;
    char army[160], ours[160], theirs[160];
    int mine = side_fielded(0), its = side_fielded(1);
    double r = its > 0 ? (double)mine / its : 0.0;
    if (mine == 0 && its == 0) {
        snprintf(army, sizeof army, "neither side fielded a unit");
    } else if (mine == 0) {
        snprintf(army, sizeof army, "you fielded no army against the computer's %d units", its);
    } else if (its == 0) {
        snprintf(army, sizeof army, "you fielded %d units and the computer none", mine);
    } else if (r >= 1.95 && r < 2.05) {
        snprintf(army, sizeof army, "you fielded twice its army (%d units to %d)", mine, its);
    } else if (r >= 1.5) {
        snprintf(army, sizeof army, "you fielded %.1f times its army (%d units to %d)", r, mine, its);
    } else if (r <= 1.0 / 1.5) {
        snprintf(army, sizeof army, "the computer fielded %.1f times your army (%d units to %d)", 1.0 / r, its,
                 mine);
    } else {
        snprintf(army, sizeof army, "both armies were about as large (%d units to %d)", mine, its);
    }
    ReportTopUnit top[3];
    double dealt = side_dealt(0);
    if (report_top_units(0, top) > 0 && dealt > 0.0)
        snprintf(ours, sizeof ours, "your %s dealt %.0f%% of your damage", ledger.slot_names[0][top[0].slot],
                 100.0 * top[0].dealt / dealt);
    else
        snprintf(ours, sizeof ours, "your units dealt no damage");
    dealt = side_dealt(1);
    if (report_top_units(1, top) > 0 && dealt > 0.0)
        snprintf(theirs, sizeof theirs, "the computer's %s dealt %.0f%% of its damage",
                 ledger.slot_names[1][top[0].slot], 100.0 * top[0].dealt / dealt);
    else
        snprintf(theirs, sizeof theirs, "the computer's units dealt no damage");
    if (report_won_with_x())
        snprintf(out, size, "Won at once with \"I am a pot\" + X; %s; %s; %s.", army, ours, theirs);
    else
        snprintf(out, size, "%s; %s; %s.", army, ours, theirs);
    if (out[0] >= 'a' && out[0] <= 'z') out[0] = (char)(out[0] - 'a' + 'A');
}

bool last_battle_figures(const Player& player, int slot, LedgerSlotSummary& out) {
    int s = ledger_side(&player);
    if (s < 0 || slot < 0 || slot >= player.nroster || slot >= MAX_ROSTER) return false;
    if (!ledger_last_battle_exists() || strcmp(ledger.slot_names[s][slot], player.roster[slot].name) != 0)
        return false;
    return ledger_slot_summary(s, slot, out);
}

// --- Result screen ------------------------------------------------------------------------------

static Player& side_player(int s) { return s == 0 ? game.player : game.computer; }

// A side's three top dealers with sprite, name and figures, and the side's totals under them.
static void draw_top_units(Rectangle r, int s) {
    Player& p = side_player(s);
    const LedgerSide& side = ledger.sides[s];
    // The slots that fielded units which never attacked, said in words under the top dealers.
    enum { MAX_IDLE_LINES = 3 };
    static char idle[MAX_IDLE_LINES][200];
    int nidle = 0;
    for (int k = 0; k < MAX_ROSTER && nidle < MAX_IDLE_LINES; k++) {
        char words[160];
        if (!report_never_attacked(s, k, words, sizeof words)) continue;
        snprintf(idle[nidle++], sizeof idle[0], "%.24s %s", ledger.slot_names[s][k], words);
    }
    // The panel holds the heading, room for three units, those lines and the totals, and no more of
    // the area.
    float height = 90.0f + 3.0f * (CELL + 24.0f) + 44.0f * (float)nidle + 120.0f;
    if (height < r.height) r.height = height;
    DrawRectangleRec(r, REPORT_PANEL);
    char line[256];
    snprintf(line, sizeof line, "%s: most damage dealt", p.name);
    draw_text(line, r.x + 20.0f, r.y + 16.0f, 48.0f, SIDE_COLORS[s]);

    ReportTopUnit top[3];
    int n = report_top_units(s, top);
    float y = r.y + 90.0f;
    if (n == 0) draw_text("No unit of this side dealt damage.", r.x + 20.0f, y, 40.0f, LIGHTGRAY);
    for (int i = 0; i < n; i++) {
        Unit& u = p.roster[top[i].slot];
        Rectangle box = {r.x + 20.0f, y, CELL, CELL};
        DrawRectangleRec(box, Fade(BLACK, 0.5f));
        draw_unit_body(u, Vector2{box.x + CELL / 2.0f, box.y + CELL / 2.0f}, WHITE, false);
        snprintf(line, sizeof line, "%d. %s", i + 1, u.name);
        draw_text(line, box.x + CELL + 24.0f, y + 8.0f, 40.0f, WHITE);
        const char* per = top[i].per_zirev > 0.0 ? TextFormat("%.1f", top[i].per_zirev) : "-";
        snprintf(line, sizeof line, "Damage %s   Kills %d   Damage per Zirev %s", chart_number(top[i].dealt),
                 top[i].kills, per);
        draw_text(line, box.x + CELL + 24.0f, y + 64.0f, 36.0f, GOLD);
        y += CELL + 24.0f;
    }

    y = r.y + 90.0f + 3.0f * (CELL + 24.0f);
    for (int i = 0; i < nidle; i++) draw_text(idle[i], r.x + 20.0f, y + 44.0f * (float)i, 34.0f, ORANGE);

    double dealt = 0.0, taken = 0.0;
    int kills = 0, deaths = 0, spent = 0;
    for (const LedgerFigures& f : side.rows) {
        dealt += ledger_dealt(f);
        taken += f.taken;
        kills += f.kills;
        deaths += f.deaths;
        spent += f.money_spent;
    }
    double own = ledger_dealt(side.rows[LEDGER_OTHER]);
    float by = r.y + r.height - 116.0f;
    snprintf(line, sizeof line, "Dealt %s   Lost %s hp   Kills %d   Deaths %d", chart_number(dealt - own),
             chart_number(taken), kills - side.rows[LEDGER_OTHER].kills, deaths);
    draw_text(line, r.x + 20.0f, by, 36.0f, LIGHTGRAY);
    snprintf(line, sizeof line, "Spent $%d   Income $%d   Upgrades %d   Peak army %d", spent, side.income,
             side.upgrades, side.peak_army);
    draw_text(line, r.x + 20.0f, by + 48.0f, 36.0f, LIGHTGRAY);
}

// Damage dealt and taken by each roster slot of the player.
static void draw_damage_bars(Rectangle r) {
    static char labels[MAX_ROSTER][8];
    static const char* categories[MAX_ROSTER];
    static double values[MAX_ROSTER * 2];
    const Player& p = game.player;
    int n = p.nroster < MAX_ROSTER ? p.nroster : MAX_ROSTER;
    for (int k = 0; k < n; k++) {
        snprintf(labels[k], sizeof labels[k], "%d", k + 1);
        categories[k] = labels[k];
        values[2 * k] = ledger_dealt(ledger.sides[0].rows[k]);
        values[2 * k + 1] = ledger.sides[0].rows[k].taken;
    }
    const ChartSeries series[2] = {{"dealt", GOLD}, {"taken", MAROON}};
    draw_bar_chart(r, "Your units by roster slot", categories, n, values, series, 2);
}

// Both armies' sizes over the battle, waves marked.
static void draw_army_lines(Rectangle r) {
    static float units[LEDGER_SIDES][MAX_LEDGER_SAMPLES];
    for (int i = 0; i < ledger.nsamples; i++) {
        for (int s = 0; s < LEDGER_SIDES; s++) units[s][i] = (float)ledger.samples[i].units[s];
    }
    const float* ys[LEDGER_SIDES] = {units[0], units[1]};
    const ChartSeries series[LEDGER_SIDES] = {{game.player.name, SIDE_COLORS[0]}, {game.computer.name, SIDE_COLORS[1]}};
    float step = (float)ledger_sample_seconds(1);
    float end = (float)((double)ledger.end_ns / 1e9);
    draw_line_chart(r, "Units on the field", ys, ledger.nsamples, step, end, series, LEDGER_SIDES,
                    ledger.wave_seconds, ledger.nwaves, "| waves");
}

// Every row and column of one side's ledger.
// The whole table is drawn at `scale` (its text, lines and columns), inside r.
static void draw_full_table(Rectangle r, int s, float scale) {
    static const char* const spell_heads[SPELL_COUNT] = {"",     "Heal", "Slow", "Curse", "Disp", "Pois",
                                                         "Fire", "MSh",  "Sil",  "Nova",  "ASh"};
    enum { COLS = TABLE_COLS, ROWS = LEDGER_ROWS };
    static TableColumn columns[COLS];
    static char text[ROWS][COLS][40];
    static const char* cells[ROWS * COLS];
    static Color colors[ROWS];
    static const char* const heads[16] = {"Unit",  "Spawned", "Normal", "Pierce", "Magic", "Siege", "Spell", "Own",
                                          "Dealt", "Taken",   "Shield", "Armour", "Healed", "Kills", "Deaths", "Spent"};
    for (int c = 0; c < COLS; c++) {
        columns[c].header = c < 16 ? heads[c] : spell_heads[c - 15];
        columns[c].width = table_column_width(c) * scale;
        columns[c].right_aligned = c > 0;
    }
    const Player& p = side_player(s);
    const LedgerSide& side = ledger.sides[s];
    int nrows = 0;
    for (int row = 0; row < LEDGER_ROWS; row++) {
        if (row < MAX_ROSTER && row >= p.nroster) continue;
        const LedgerFigures& f = side.rows[row];
        char (*t)[40] = text[nrows];
        static const char* const special[5] = {"Base", "Tower", "Spells of the dead", "Explosions", "Own causes"};
        if (row < MAX_ROSTER) {
            snprintf(t[0], 40, "%d %.20s", row + 1, ledger.slot_names[s][row]);
        } else {
            snprintf(t[0], 40, "%s", special[row - MAX_ROSTER]);
        }
        snprintf(t[1], 40, "%d", f.spawned);
        for (int d = 0; d < LEDGER_DMG_KINDS; d++) snprintf(t[2 + d], 40, "%s", chart_number(f.dealt[d]));
        snprintf(t[8], 40, "%s", chart_number(ledger_dealt(f)));
        snprintf(t[9], 40, "%s", chart_number(f.taken));
        snprintf(t[10], 40, "%s", chart_number(f.shield_absorbed));
        snprintf(t[11], 40, "%s", chart_number(f.armour_removed));
        snprintf(t[12], 40, "%s", chart_number(f.healing));
        snprintf(t[13], 40, "%d", f.kills);
        snprintf(t[14], 40, "%d", f.deaths);
        snprintf(t[15], 40, "%d", f.money_spent);
        for (int k = 1; k < SPELL_COUNT; k++) snprintf(t[15 + k], 40, "%d", f.casts[k]);
        for (int c = 0; c < COLS; c++) cells[nrows * COLS + c] = t[c];
        colors[nrows] = row < MAX_ROSTER ? LIGHTGRAY : GRAY;
        nrows++;
    }
    char heading[200];
    snprintf(heading, sizeof heading, "%s: income $%d, upgrades %d, peak army %d", p.name, side.income, side.upgrades,
             side.peak_army);
    float width = 0.0f;
    for (const TableColumn& c : columns) width += c.width;
    DrawRectangleRec(Rectangle{r.x, r.y - 8.0f, width + 20.0f, 54.0f * scale}, REPORT_PANEL);
    draw_text(heading, r.x + 10.0f, r.y, 40.0f * scale, SIDE_COLORS[s]);
    draw_table(Vector2{r.x + 10.0f, r.y + TABLE_HEADING * scale}, columns, COLS, cells, nrows, TABLE_FONT * scale,
               TABLE_LINE * scale, colors);
}

// The sentence on why the battle went as it did, wrapped in a dark box over the middle band, between
// the left and the right panels.
static void draw_battle_sentence(const ReportLayout& l) {
    static char sentence[600];
    report_battle_sentence(sentence, sizeof sentence);
    if (sentence[0] == '\0') return;
    const float size = 36.0f, line = 44.0f;
    struct Lines {
        char text[6][200];
        int n;
    };
    static Lines lines;
    lines.n = 0;
    float width = l.kept_clear.width - 40.0f;
    wrap_text(sentence, width, size,
              [](const char* text, int, void* data) {
                  Lines& to = *(Lines*)data;
                  if (to.n < 6) snprintf(to.text[to.n++], sizeof to.text[0], "%s", text);
              },
              &lines);
    float bottom = l.kept_clear.y - 20.0f;
    float top = bottom - line * (float)lines.n - 20.0f;
    DrawRectangleRec(Rectangle{l.kept_clear.x, top, l.kept_clear.width, bottom - top}, REPORT_PANEL);
    for (int i = 0; i < lines.n; i++)
        draw_text(lines.text[i], l.kept_clear.x + 20.0f, top + 10.0f + line * (float)i, size, WHITE);
}

void draw_battle_report() {
    if (!ledger_last_battle_exists()) return;
    int rows[2] = {report_table_rows(game.player), report_table_rows(game.computer)};
    Vector2 window = {(float)GetScreenWidth(), (float)GetScreenHeight()};
    ReportLayout l = report_layout(game.ui_size, visible_canvas_width(window), rows);
    // A backing under the result label and the button (drawn after the report), so that they read
    // over the units crowded in the middle of the frozen battlefield.
    float mid = game.ui_size.y / 2.0f;
    float band_bottom = l.kept_clear.y + l.kept_clear.height;
    DrawRectangleRec(Rectangle{game.ui_size.x / 2.0f - 360.0f, mid - 40.0f, 720.0f, band_bottom - (mid - 40.0f)},
                     REPORT_PANEL);
    if (IsKeyDown(KEY_LEFT_SHIFT)) {
        draw_full_table(l.tables[0], 0, l.table_scale);
        draw_full_table(l.tables[1], 1, l.table_scale);
        return;
    }
    draw_battle_sentence(l);
    draw_top_units(l.top[0], 0);
    draw_top_units(l.top[1], 1);
    draw_damage_bars(l.bars);
    draw_army_lines(l.lines);
    const char* hint = "Hold [Shift] for the full table";
    draw_text(hint, game.ui_size.x / 2.0f - measure_text(hint, 32.0f) / 2.0f, band_bottom - 44.0f, 32.0f, GRAY);
}

// --- Between battles ----------------------------------------------------------------------------

void draw_last_battle_figures(Player& player, Vector2 roster_pos) {
    if (!ledger_last_battle_exists()) return;
    LedgerSlotSummary f;
    Unit* h = game.hovered_roster_unit;
    if (h && (h < player.roster || h >= player.roster + MAX_ROSTER)) h = nullptr;
    // SHIFT with no unit hovered: every slot's figures beside the roster. With a unit hovered, SHIFT
    // belongs to its expanded info panel, which the column would cover: that unit's line only.
    if (IsKeyDown(KEY_LEFT_SHIFT) && h == nullptr) {
        for (int k = 0; k < player.nroster && k < MAX_ROSTER; k++) {
            if (!last_battle_figures(player, k, f)) continue;
            float x = roster_pos.x + CELL + 10.0f, y = roster_pos.y + CELL_STEP * (float)k;
            DrawRectangleRec(Rectangle{x, y, 220.0f, CELL}, Fade(BLACK, 0.92f));
            if (f.spawned == 0) {
                draw_text("not fielded", x + 8.0f, y + 44.0f, 30.0f, GRAY);
                continue;
            }
            draw_text(TextFormat("dmg %s", chart_number(f.damage_dealt)), x + 8.0f, y + 6.0f, 34.0f, GOLD);
            draw_text(TextFormat("kills %d", f.kills), x + 8.0f, y + 46.0f, 34.0f, WHITE);
            draw_text(TextFormat("deaths %d", f.deaths), x + 8.0f, y + 86.0f, 34.0f, LIGHTGRAY);
        }
        return;
    }
    if (h == nullptr) return;
    if (!last_battle_figures(player, (int)(h - player.roster), f)) return;
    const char* text = f.spawned == 0 ? "Last battle: not fielded"
                                      : TextFormat("Last battle: %s damage, %d kills, %d deaths",
                                                   chart_number(f.damage_dealt), f.kills, f.deaths);
    Vector2 at = {game.ui_mouse.x + 64.0f, game.ui_mouse.y - 56.0f};
    DrawRectangleRec(Rectangle{at.x - 10.0f, at.y - 6.0f, measure_text(text, 40.0f) + 20.0f, 52.0f}, Fade(BLACK, 0.8f));
    draw_text(text, at, 40.0f, GOLD);
}

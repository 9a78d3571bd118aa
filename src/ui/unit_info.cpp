// The unit info panel: name, stats with their icons, spells with description boxes, price, and for
// battlefield units their effects and target. Laid out into a fixed list of items, then drawn.
#include "ui/unit_info.h"

#include <cstdarg>
#include <cstdio>

#include "game/game.h"
#include "ui/kit.h"
#include "units/inheritance.h"

float unit_info_width = 500.0f;
float unit_spell_info_width = 600.0f;
float unit_info_height_lines = 10.0f;

// Panels and spell boxes are nearly opaque, so that their lines read over buttons and units alike.
static const float PANEL_ALPHA = 0.94f;
// Room kept between a box's edge and its text.
static const float BOX_PAD = 20.0f;

// The layout of the panel being drawn; static so that drawing allocates nothing.
static UnitInfoLayout frame_layout;

// Which figure a description line shows.
enum DescArg { ARG_NONE, ARG_POWER, ARG_POWER2, ARG_DURATION, ARG_SUFFIX, ARG_POWER_SUFFIX };

struct DescLine {
    const char* format;
    DescArg arg;
};

// Up to three description lines per spell type; a null format is a missing line.
static const DescLine spell_desc[SPELL_COUNT][3] = {
    {{"???", ARG_NONE}, {nullptr, ARG_NONE}, {nullptr, ARG_NONE}},
    {{"Heals ally for %.fhp%s", ARG_POWER_SUFFIX}, {nullptr, ARG_NONE}, {nullptr, ARG_NONE}},
    {{"Slows enemy attack by %.f%%", ARG_POWER}, {"and movement speed by %.f%%", ARG_POWER2}, {nullptr, ARG_NONE}},
    {{"Deals %.f/sec around target%s", ARG_POWER_SUFFIX}, {nullptr, ARG_NONE}, {nullptr, ARG_NONE}},
    {{"Removes all effects%s", ARG_SUFFIX}, {"(including buffs)", ARG_NONE}, {nullptr, ARG_NONE}},
    {{"Deals %.f damage per second", ARG_POWER}, {"over %.f secs", ARG_DURATION}, {nullptr, ARG_NONE}},
    {{"Releases a fireball", ARG_NONE}, {"that deals %.f damage in an area", ARG_POWER}, {nullptr, ARG_NONE}},
    {{"Protects an ally with a shield", ARG_NONE},
     {"that absorbs %.f damage", ARG_POWER},
     {"and lasts %.f seconds", ARG_DURATION}},
    {{"Prevents enemy from using spells", ARG_NONE}, {"for %.f seconds", ARG_DURATION}, {nullptr, ARG_NONE}},
    {{"Deals damage %.f in a area", ARG_POWER}, {"that also slows enemies", ARG_NONE}, {nullptr, ARG_NONE}},
    {{"Protects an ally from negative spells", ARG_NONE}, {"for %.f seconds", ARG_DURATION}, {nullptr, ARG_NONE}},
};

// Name of a spell type, "???" for a value outside the catalogue.
static const char* spell_name(int32_t type) {
    return type >= 0 && type < SPELL_COUNT ? spell_info[type].name : "???";
}

// Takes the next item of the layout; a full layout hands out a scratch item that is never drawn.
static InfoItem& next_item(UnitInfoLayout& out, int32_t kind) {
    static InfoItem scratch;
    InfoItem& item = out.nitems < MAX_INFO_ITEMS ? out.items[out.nitems++] : scratch;
    item = InfoItem{};
    item.kind = kind;
    return item;
}

// Adds a filled box.
static void add_fill(UnitInfoLayout& out, Rectangle rect, Color color) {
    InfoItem& item = next_item(out, INFO_FILL);
    item.rect = rect;
    item.color = color;
}

// Adds one icon-sheet cell with its top-left at (x, y).
static void add_icon(UnitInfoLayout& out, int col, int row, float x, float y) {
    InfoItem& item = next_item(out, INFO_ICON);
    item.rect = Rectangle{x, y, game.icon_size, game.icon_size};
    item.icon_col = col;
    item.icon_row = row;
    item.color = WHITE;
}

// Adds a formatted text with its top-left at (x, y).
__attribute__((format(printf, 6, 7))) static void add_text(UnitInfoLayout& out, float x, float y, float size,
                                                           Color color, const char* format, ...) {
    InfoItem& item = next_item(out, INFO_TEXT);
    item.rect = Rectangle{x, y, 0.0f, 0.0f};
    item.size = size;
    item.color = color;
    va_list args;
    va_start(args, format);
    vsnprintf(item.text, sizeof item.text, format, args);
    va_end(args);
}

// Right edge of a laid-out item: a text's measured end, an icon's or a fill's box.
static float item_right(const InfoItem& item) {
    if (item.kind == INFO_TEXT) return item.rect.x + measure_text(item.text, item.size);
    return item.rect.x + item.rect.width;
}

// Widens and lengthens the fill at index `fill` to hold every item laid out after it, keeping
// `pad_x` right of the widest and `pad_y` below the lowest line; it never shrinks below its size.
static void fit_box(UnitInfoLayout& out, int fill, float pad_x, float pad_y) {
    if (fill >= out.nitems) return;
    Rectangle& box = out.items[fill].rect;
    float right = box.x + box.width - pad_x;
    float bottom = box.y + box.height - pad_y;
    for (int i = fill + 1; i < out.nitems; i++) {
        const InfoItem& item = out.items[i];
        float r = item_right(item);
        if (r > right) right = r;
        float b = item.rect.y + (item.kind == INFO_TEXT ? item.size : item.rect.height);
        if (b > bottom) bottom = b;
    }
    box.width = right + pad_x - box.x;
    box.height = bottom + pad_y - box.y;
}

// Colour of a mark: parent A red and parent B blue, as the mutation screen's lines to them; the
// mutation gold.
static Color mark_color(int32_t source) {
    switch (source) {
    case SOURCE_A: return RED;
    case SOURCE_B: return BLUE;
    default: return GOLD;
    }
}

// A mark on the line at y, after the last item laid out: a small coloured square with its letter ("A", "B", "M", or
// for spells "+" gained and "-" lost). Nothing for SOURCE_NONE.
static void add_mark(UnitInfoLayout& out, float y, int32_t source, const char* letter_override = nullptr) {
    if (source == SOURCE_NONE || out.nitems == 0) return;
    // The mark follows the line's text, or the mark before it on the same line.
    float x = item_right(out.items[out.nitems - 1]) + 8.0f;
    float size = 0.7f * (float)game.font_size;
    static const char* const letters[4] = {"", "A", "B", "M"};
    const char* letter = letter_override != nullptr ? letter_override : letters[source & 3];
    add_fill(out, Rectangle{x, y + 4.0f, size, size}, mark_color(source));
    Color ink = source == SOURCE_MUTATION ? BLACK : WHITE;
    add_text(out, x + (size - measure_text(letter, size)) / 2.0f, y + 4.0f, size, ink, "%s", letter);
}

// " | Cooldown %.fs | Available%s" for a battlefield unit while SHIFT is held, else empty; the wait
// is added once the spell has been cast.
static void cooldown_suffix(char* out, size_t size, const Spell& spell, bool show) {
    out[0] = '\0';
    if (!show) return;
    char wait[64] = "";
    if (spell.cast_end_time != 0) {
        float since_ms = (float)((double)(game.now - spell.cast_end_time) * 1e-6);
        float left_ms = spell.cooldown_ms - since_ms;
        if (left_ms < 0.0f) left_ms = 0.0f;
        snprintf(wait, sizeof wait, " in %.fs", left_ms / 1000.0f);
    }
    snprintf(out, size, " | Cooldown %.fs | Available%s", spell.cooldown_ms / 1000.0f, wait);
}

// The description box of one spell with its left edge at bx: heading, description lines, cooldown.
static void layout_spell_box(UnitInfoLayout& out, const Spell& spell, float bx, float top, bool show_cooldown) {
    float L = game.line_height;
    float F = (float)game.font_size;
    float I = game.icon_size + 4.0f;
    int fill = out.nitems;
    add_fill(out, Rectangle{bx, top, unit_spell_info_width, L * unit_info_height_lines}, Fade(BLACK, PANEL_ALPHA));

    const char* name = spell_name(spell.type);
    float c = bx + 20.0f + measure_text(name, F) / 2.0f;
    add_icon(out, spell.type - 1, 3, c - I / 2.0f, top + 20.0f);
    add_text(out, c + I / 2.0f, top + 20.0f, F, PURPLE, "%s", name);

    char suffix[96];
    cooldown_suffix(suffix, sizeof suffix, spell, show_cooldown);
    const DescLine* lines = spell_desc[spell.type > 0 && spell.type < SPELL_COUNT ? spell.type : 0];
    float y = top + 20.0f + L;
    for (int i = 0; i < 3 && lines[i].format != nullptr; i++) {
        const char* format = lines[i].format;
        float x = bx + 20.0f;
        switch (lines[i].arg) {
        case ARG_NONE: add_text(out, x, y, F, WHITE, "%s", format); break;
        case ARG_POWER: add_text(out, x, y, F, WHITE, format, spell.power); break;
        case ARG_POWER2: add_text(out, x, y, F, WHITE, format, spell.power2); break;
        case ARG_DURATION: add_text(out, x, y, F, WHITE, format, spell.duration_ms / 1000.0f); break;
        case ARG_SUFFIX: add_text(out, x, y, F, WHITE, format, suffix); break;
        case ARG_POWER_SUFFIX: add_text(out, x, y, F, WHITE, format, spell.power, suffix); break;
        }
        y += L;
    }
    add_icon(out, 2, 2, bx + 20.0f, y);
    add_text(out, bx + 20.0f + I, y, F, GRAY, "Cooldown: %.f sec", spell.cooldown_ms / 1000.0f);
    fit_box(out, fill, BOX_PAD, 20.0f + L);
}

// The lines of the panel in order, each one line height below the last; see draw_unit_info.
void layout_unit_info(UnitInfoLayout& out, const Unit& unit, Vector2 pos, UnitInfoCfg cfg, bool shift,
                      const FigureMarks* marks) {
    out.nitems = 0;
    float L = game.line_height;
    float F = (float)game.font_size;
    float I = game.icon_size + 4.0f;
    uint64_t now = game.now;

    float top = pos.y < 1700.0f ? pos.y : 1700.0f;
    add_fill(out, Rectangle{pos.x, top, unit_info_width, L * unit_info_height_lines}, Fade(BLACK, PANEL_ALPHA));
    float x0 = pos.x + 10.0f;
    float x1 = x0 + I;
    float y = top + 10.0f;
    // A figure's mark, when the panel shows where the unit's figures came from.
    auto mark = [&](int figure) {
        if (marks != nullptr) add_mark(out, y, marks->figure[figure]);
    };

    if (unit.tier != 0) add_text(out, x0, y, F, WHITE, "%.127s | Tier %d", unit.name, unit.tier);
    else add_text(out, x0, y, F, WHITE, "%.127s", unit.name);
    y += L;

    if (cfg.in_battle) add_text(out, x1, y, F, RED, "Hp: %.f/%.f", unit.hp, unit.max_hp);
    else add_text(out, x1, y, F, RED, "Hp: %.f", unit.max_hp);
    mark(FIG_HP);
    y += L;

    if (unit.max_mana != 0.0f && game.use_mana) {
        if (cfg.in_battle) add_text(out, x1, y, F, BLUE, "Mana: %.f/%.f", unit.mana, unit.max_mana);
        else add_text(out, x1, y, F, BLUE, "Mana: %.f", unit.max_mana);
        mark(FIG_MANA);
        y += L;
    }

    add_icon(out, unit.dmg_type, 1, x0, y);
    add_text(out, x1, y, F, WHITE, "Dmg: %.f-%.f [%s]", unit.dmg_min, unit.dmg_max, dmg_type_names[unit.dmg_type]);
    mark(FIG_DMG);
    mark(FIG_DMG_TYPE);
    y += L;

    add_icon(out, unit.armor_type, 0, x0, y);
    add_text(out, x1, y, F, WHITE, "Armor: %d [%s] (-%.f%%)", unit.armor, armor_type_names[unit.armor_type],
             100.0f * armor_reduction(unit.armor));
    mark(FIG_ARMOR);
    mark(FIG_ARMOR_TYPE);
    y += L;

    if (shift) {
        if (unit.attack_range == 0.0f) add_text(out, x1, y, F, GRAY, "Atk. Range: melee");
        else add_text(out, x1, y, F, GRAY, "Atk. Range: %.f", unit.attack_range);
        mark(FIG_RANGE);
        y += L;
    }

    add_text(out, x1, y, F, GRAY, "Atk. Speed: %.1f/sec", 1000.0f / unit.attack_interval_ms);
    mark(FIG_ATTACK_SPEED);
    y += L;

    for (int i = 0; i < MAX_SPELLS; i++) {
        const Spell& spell = unit.spells[i];
        if (spell.type == SPELL_NONE) continue;
        add_icon(out, spell.type - 1, 3, x0, y);
        add_text(out, x1, y, F, PURPLE, "%s", spell_name(spell.type));
        if (marks != nullptr) add_mark(out, y, marks->spell[i], marks->spell[i] == SOURCE_MUTATION ? "+" : nullptr);
        y += L;
    }
    // Spells a parent had and the child lacks, greyed, with a "-" mark.
    const int max_lost = (int)(sizeof marks->lost / sizeof marks->lost[0]);
    for (int i = 0; marks != nullptr && i < marks->nlost && i < max_lost; i++) {
        add_icon(out, marks->lost[i] - 1, 3, x0, y);
        add_text(out, x1, y, F, GRAY, "%s (lost)", spell_name(marks->lost[i]));
        add_mark(out, y, SOURCE_MUTATION, "-");
        y += L;
    }

    add_text(out, x1, y, F, GOLD, "Cost: $%d", unit.cost);
    y += L;

    if (cfg.in_battle) {
        for (int i = 0; i < MAX_EFFECTS; i++) {
            const Effect& e = unit.effects[i];
            if (!interval_running(now, e.start_time, e.spell.duration_ms)) continue;
            uint64_t end = e.start_time + (uint64_t)(e.spell.duration_ms * 1000000.0f);
            add_text(out, x0, y, F, PURPLE, "Effect %s [%.fs]", spell_name(e.spell.type), (double)(end - now) * 1e-9);
            y += L;
        }
        if (unit.cast_target != nullptr) add_text(out, x0, y, F, WHITE, "Cast Target: %.127s", unit.cast_target->name);
        else if (unit.target != nullptr) add_text(out, x0, y, F, WHITE, "Target: %.127s", unit.target->name);
        else add_text(out, x0, y, F, WHITE, "No target");
        y += L;
    }

    const Unit* inspected = game.inspected_unit;
    const Unit* q = game.hovered_army_unit != nullptr ? game.hovered_army_unit : game.hovered_roster_unit;
    if (inspected != nullptr && inspected != &unit && q != nullptr) {
        float m = dmg_matrix[q->dmg_type][inspected->armor_type];
        Color color = m > 1.0f ? GREEN : m < 1.0f ? RED : WHITE;
        add_text(out, x0, y, F, color, "%s vs %s: %.f%%", dmg_type_names[q->dmg_type],
                 armor_type_names[inspected->armor_type], 100.0f * m);
        y += L;
    }

    if (marks != nullptr) {
        add_text(out, x0, y, 0.75f * F, GRAY, "Marks: A, B parent; M mutation; +/- spell gained/lost");
        y += L;
    }

    // The hint sits on the panel's last line; a panel with more lines grows to hold them all.
    float hint_y = top + L * unit_info_height_lines - L;
    if (hint_y < y) hint_y = y;
    if (!shift) add_text(out, x0, hint_y, 0.75f * F, GRAY, "Hold [SHIFT] to show more info");
    fit_box(out, 0, 10.0f, 10.0f);

    // The spell boxes stand right of the panel as it finally is, each sized to its own lines.
    float bx = pos.x + out.items[0].rect.width + 20.0f;
    for (int i = 0; i < MAX_SPELLS && !cfg.hide_spell_details; i++) {
        const Spell& spell = unit.spells[i];
        if (spell.type == SPELL_NONE) continue;
        int fill = out.nitems;
        layout_spell_box(out, spell, bx, top, cfg.in_battle && shift);
        if (fill < out.nitems) bx += out.items[fill].rect.width + 20.0f;
    }

    // A panel that would run off the bottom of the canvas is lifted whole.
    float overflow = out.items[0].rect.y + out.items[0].rect.height - game.ui_size.y;
    if (game.ui_size.y > 0.0f && overflow > 0.0f) {
        for (int i = 0; i < out.nitems; i++) out.items[i].rect.y -= overflow;
        y -= overflow;
    }
    out.end = Vector2{x0, y};
}

Rectangle unit_info_bounds(const UnitInfoLayout& layout) {
    if (layout.nitems == 0) return Rectangle{0, 0, 0, 0};
    Rectangle r = layout.items[0].rect;
    float right = r.x + r.width;
    for (int i = 1; i < layout.nitems; i++) {
        const InfoItem& item = layout.items[i];
        if (item.kind != INFO_FILL) continue;
        if (item.rect.x + item.rect.width > right) right = item.rect.x + item.rect.width;
    }
    r.width = right - r.x;
    return r;
}

// Lays the panel out for the current SHIFT state and draws its items in order.
Vector2 draw_unit_info(Unit& unit, Vector2 pos, UnitInfoCfg cfg, const FigureMarks* marks) {
    UnitInfoLayout& layout = frame_layout;
    layout_unit_info(layout, unit, pos, cfg, IsKeyDown(KEY_LEFT_SHIFT), marks);
    for (int i = 0; i < layout.nitems; i++) {
        const InfoItem& item = layout.items[i];
        switch (item.kind) {
        case INFO_FILL: DrawRectangleRec(item.rect, item.color); break;
        case INFO_ICON: draw_icon(item.icon_col, item.icon_row, Vector2{item.rect.x, item.rect.y}, item.color); break;
        case INFO_TEXT: draw_text(item.text, item.rect.x, item.rect.y, item.size, item.color); break;
        }
    }
    return layout.end;
}

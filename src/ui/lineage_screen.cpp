// The family tree screen: generations as columns (the newest on the right), each unit a card with its
// sprite, name and tier, links to its parents, colour by kind; wheel and drag scroll, hover shows the
// unit's panel and its lineage figures, a click highlights its ancestry and descendants.
// The view keeps its own state and its own canvas camera: it never writes the game record.
#include "ui/lineage_screen.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "ui/cards.h"
#include "ui/kit.h"
#include "ui/unit_info.h"

// Draws one side's recorded generations as columns of cards and lets the mouse scroll, hover and
// select among them. The state sits in lineage_view: opening resets it, input changes it, and the
// hit test and the drawing both take card positions from lineage_card_rect, so a card is hit where
// it is drawn. Each frame draw_lineage_screen converts the mouse to canvas units, runs
// lineage_view_input, then draws links, cards, the heading band and the hover panel in that order.
// A click on a card fills the family marks, which are read only while something is selected.
LineageView lineage_view;

// Above this height the canvas holds the title, the hint and the button, not the tree.
static const float TREE_TOP = 170.0f;
// A held button that moves further than this (canvas units) is a drag, not a click.
static const float DRAG_SLOP = 12.0f;
// Card fill and link colour by LineageKind.
static const Color KIND_COLORS[KIND_COUNT] = {{150, 62, 52, 255}, {58, 128, 64, 255}, {104, 72, 164, 255}};
// Same order as KIND_COLORS, since both are indexed by a unit's kind.
static const char* const KIND_NAMES[KIND_COUNT] = {"melee", "ranged", "caster"};

// --- State and keys --------------------------------------------------------------------------------

bool lineage_screen_is_open() { return lineage_view.open; }

// The marks and the press position keep their old values; they are not read until a click on a
// card or a new press has written them.
void open_lineage_screen() {
    lineage_view.open = true;
    lineage_view.side = 0;
    lineage_view.scroll_x = 0;
    lineage_view.scroll_y = 0;
    lineage_view.pressed = false;
    lineage_view.dragged = false;
    lineage_view.hovered = {-1, -1};
    lineage_view.selected = {-1, -1};
}

// Scroll and selection stay as they are, because the next opening resets them.
void close_lineage_screen() {
    lineage_view.open = false;
    lineage_view.pressed = false;
}

bool lineage_screen_allowed() {
    return game.stage == STAGE_MUTATION || game.stage == STAGE_SETUP || game.stage == STAGE_FIRST_SETUP;
}

// The open view is tested first, so the L that closes it cannot open it again in the same call,
// and closing works in a stage where opening is not allowed.
bool lineage_screen_keys(bool l_pressed, bool escape_pressed) {
    if (lineage_view.open) {
        if (l_pressed || escape_pressed) close_lineage_screen();
        return true;
    }
    if (l_pressed && lineage_screen_allowed()) {
        open_lineage_screen();
        return true;
    }
    return false;
}

// --- Layout ----------------------------------------------------------------------------------------

static int generation_count() { return lineage[lineage_view.side].count; }

// Left edge of generation `gen`'s column.
static float column_x(int gen) {
    // The newest generation has index count - 1, so unscrolled its left edge is 3800 - 640 = 3160
    // and the one before it starts at 2520. A positive scroll moves the columns right and brings
    // older ones into view.
    return LINEAGE_RIGHT - (float)(generation_count() - gen) * LINEAGE_COLUMN_W + lineage_view.scroll_x;
}

// Row of an entry: the slots, then after half a row's gap the ended lines.
static float entry_row(int entry) { return entry < LINEAGE_SLOTS ? (float)entry : (float)entry + 0.5f; }

Rectangle lineage_card_rect(int gen, int entry) {
    // Centres the card in its column: (640 - 470) / 2 leaves 85 units on each side, so links have
    // 170 units between two columns of cards.
    float x = column_x(gen) + (LINEAGE_COLUMN_W - LINEAGE_CARD_W) / 2.0f;
    float y = LINEAGE_TOP + entry_row(entry) * LINEAGE_ROW_STEP - lineage_view.scroll_y;
    return Rectangle{x, y, LINEAGE_CARD_W, LINEAGE_CARD_H};
}

// Works with k, the distance from the newest column, and turns it back into indices at the end.
// Unscrolled, k_max is ceil(3800 / 640) - 1 = 5, so up to six columns show.
void lineage_visible_columns(int& first, int& last) {
    int count = generation_count();
    float s = lineage_view.scroll_x;
    // Column count-1-k spans [RIGHT - (k+1) W + s, RIGHT - k W + s).
    int k_max = (int)ceilf((LINEAGE_RIGHT + s) / LINEAGE_COLUMN_W) - 1;
    // Newest columns pushed past the right edge are left out: with a scroll of 1000 this is
    // floor(960 / 640) = 1, as column k = 0 then starts at x = 4160. Unscrolled it comes to -1 and
    // is raised to 0.
    int k_min = (int)floorf((s + LINEAGE_RIGHT - 3840.0f) / LINEAGE_COLUMN_W);
    if (k_min < 0) k_min = 0;
    first = count - 1 - k_max;
    last = count - 1 - k_min;
    // With fewer generations than fit, first would be negative. With none at all the result is
    // first 0, last -1, and loops over the range do not run.
    if (first < 0) first = 0;
    if (last > count - 1) last = count - 1;
}

// How far the view may scroll back and down.
static float max_scroll_x() {
    // At the limit the oldest column's left edge lies on LINEAGE_LEFT: six columns take 3840 of
    // the 3760 units there are, so the view scrolls by 80, and 3800 - 3840 + 80 = 40.
    float content = (float)generation_count() * LINEAGE_COLUMN_W;
    float room = LINEAGE_RIGHT - LINEAGE_LEFT;
    return content > room ? content - room : 0.0f;
}

// Looks at the ended lines of all generations, not just the visible ones, so the limit does not
// jump while scrolling sideways.
static float max_scroll_y() {
    int most = 0;
    for (int i = 0; i < generation_count(); i++) {
        int n = lineage_generation(lineage_view.side, i)->nended;
        if (n > most) most = n;
    }
    if (most == 0) return 0.0f;
    // Bottom edge of the lowest ended card before scrolling, plus a margin of 20. Entries count
    // from 0, so a single ended line is entry LINEAGE_SLOTS, hence the - 1.
    float bottom = LINEAGE_TOP + entry_row(LINEAGE_SLOTS + most - 1) * LINEAGE_ROW_STEP + LINEAGE_CARD_H + 20.0f;
    return bottom > 2160.0f ? bottom - 2160.0f : 0.0f;
}

static float clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

LineageHit lineage_hit(Vector2 mouse) {
    // Cards scrolled up under the heading band are covered by it and must not react to the mouse.
    if (mouse.y < TREE_TOP) return {-1, -1};
    int first, last;
    lineage_visible_columns(first, last);
    for (int gen = first; gen <= last; gen++) {
        const LineageGeneration& g = *lineage_generation(lineage_view.side, gen);
        for (int e = 0; e < LINEAGE_ENTRIES; e++) {
            // Empty entries give null and are skipped. Cards are 118 high on a step of 130, so
            // they do not overlap and the first match is the only one.
            if (lineage_entry(g, e) && CheckCollisionPointRec(mouse, lineage_card_rect(gen, e))) return {gen, e};
        }
    }
    return {-1, -1};
}

// Scrolling comes before the hit test, and the hit test before the release, so a click selects the
// card that lies under the mouse in the frame about to be drawn.
void lineage_view_input(const LineageInput& in) {
    LineageView& v = lineage_view;
    if (in.wheel != 0.0f) v.scroll_x = clamp(v.scroll_x + in.wheel * LINEAGE_COLUMN_W, 0.0f, max_scroll_x());
    if (in.left_pressed && in.mouse.y >= TREE_TOP) {
        v.pressed = true;
        v.dragged = false;
        v.press_mouse = in.mouse;
        // A drag is computed from the scroll at the press, not added up frame by frame, so pulling
        // past a limit and back returns the cards to the same place under the mouse.
        v.press_scroll_x = v.scroll_x;
        v.press_scroll_y = v.scroll_y;
    }
    if (v.pressed && in.left_down) {
        float dx = in.mouse.x - v.press_mouse.x;
        float dy = in.mouse.y - v.press_mouse.y;
        // Stays set until the next press: a drag that ends where it began is still not a click.
        if (fabsf(dx) > DRAG_SLOP || fabsf(dy) > DRAG_SLOP) v.dragged = true;
        if (v.dragged) {
            v.scroll_x = clamp(v.press_scroll_x + dx, 0.0f, max_scroll_x());
            // The sign differs from scroll_x because scroll_y grows downwards: dragging up by 100
            // gives dy = -100 and adds 100, so the cards follow the mouse on both axes.
            v.scroll_y = clamp(v.press_scroll_y - dy, 0.0f, max_scroll_y());
        }
    }
    v.hovered = lineage_hit(in.mouse);
    // Only a press that began on the tree counts, so releasing a press made on the heading band
    // leaves the selection alone.
    if (v.pressed && in.left_released) {
        v.pressed = false;
        if (!v.dragged) {
            // Off the cards hovered has gen -1, which clears the selection; the old marks may
            // stay, as nothing reads them then.
            v.selected = v.hovered;
            if (v.selected.gen >= 0) lineage_family(v.side, v.selected.gen, v.selected.entry, v.marks);
        }
    }
}

// --- Drawing ---------------------------------------------------------------------------------------

// True when a selection dims the entries outside its family.
static bool dimmed(int gen, int entry) {
    return lineage_view.selected.gen >= 0 && !lineage_view.marks[gen][entry];
}

// A card's second line: tier and how the unit came to be, slots counted from 1 as the roster shows them.
static void card_detail(char* out, size_t size, const LineageUnit& e) {
    // Tested before the origin, so an ended line's card does not tell how the unit came to be.
    if (e.ended) {
        snprintf(out, size, "Tier %d | line ended", e.tier);
        return;
    }
    switch (e.origin) {
    case ORIGIN_BRED: snprintf(out, size, "Tier %d | bred #%d+#%d", e.tier, e.parent_a + 1, e.parent_b + 1); break;
    case ORIGIN_KEPT: snprintf(out, size, "Tier %d | kept", e.tier); break;
    case ORIGIN_CARRIED: snprintf(out, size, "Tier %d | carried over", e.tier); break;
    case ORIGIN_BOUGHT: snprintf(out, size, "Tier %d | bought", e.tier); break;
    default: snprintf(out, size, "Tier %d | rolled", e.tier); break;
    }
}

static const Player* side_player() { return lineage_view.side == 0 ? &game.player : &game.computer; }

// The links of generation `gen`'s units to their parents in the column before.
static void draw_links(int gen) {
    // Needs gen >= 1, because it reads the generation before; draw_lineage_screen starts its loop
    // at 1 for this.
    const LineageGeneration& g = *lineage_generation(lineage_view.side, gen);
    const LineageGeneration& before = *lineage_generation(lineage_view.side, gen - 1);
    for (int e = 0; e < LINEAGE_ENTRIES; e++) {
        const LineageUnit* u = lineage_entry(g, e);
        if (u == nullptr || u->origin == ORIGIN_ROLLED || u->origin == ORIGIN_BOUGHT) continue;
        Rectangle child = lineage_card_rect(gen, e);
        Vector2 to = {child.x, child.y + child.height / 2.0f};
        int parents[2] = {u->parent_a, u->parent_b};
        for (int k = 0; k < 2; k++) {
            int p = parents[k];
            // Skips an absent parent, an index outside the earlier generation's slots, and a
            // second parent equal to the first, whose link would be drawn twice and look stronger
            // than the others.
            if (p < 0 || p >= before.nslots || (k == 1 && p == parents[0])) continue;
            Rectangle parent = lineage_card_rect(gen - 1, p);
            Vector2 from = {parent.x + parent.width, parent.y + parent.height / 2.0f};
            // Both ends must belong to the family: a marked child's link to an unmarked parent
            // stays faint.
            bool lit = lineage_view.selected.gen >= 0 && lineage_view.marks[gen][e] && lineage_view.marks[gen - 1][p];
            Color c = KIND_COLORS[u->kind % KIND_COUNT];
            if (lit) draw_card_link(from, to, 6.0f, GOLD);
            else draw_card_link(from, to, 3.0f, Fade(c, lineage_view.selected.gen >= 0 ? 0.2f : 0.8f));
        }
    }
}

// One generation's column: its heading and cards.
static void draw_column(int gen) {
    const LineageGeneration& g = *lineage_generation(lineage_view.side, gen);
    char heading[64];
    snprintf(heading, sizeof heading, "Generation %d", g.number);
    float x = column_x(gen) + (LINEAGE_COLUMN_W - LINEAGE_CARD_W) / 2.0f;
    draw_text(heading, x, TREE_TOP + 10.0f, 40.0f, WHITE);
    for (int e = 0; e < LINEAGE_ENTRIES; e++) {
        const LineageUnit* u = lineage_entry(g, e);
        if (u == nullptr) continue;
        Rectangle box = lineage_card_rect(gen, e);
        // Leaves out cards that end above y = 230, where the column headings stand, or start below
        // the canvas.
        if (box.y + box.height < TREE_TOP + 60.0f || box.y > 2160.0f) continue;
        Unit record = lineage_unit_record(*u, side_player());
        char detail[64];
        card_detail(detail, sizeof detail, *u);
        bool selected = lineage_view.selected.gen == gen && lineage_view.selected.entry == e;
        bool hovered = lineage_view.hovered.gen == gen && lineage_view.hovered.entry == e;
        // Selection wins over hover and hover over an ended line; other cards get a fully
        // transparent outline.
        Color outline = selected ? GOLD : hovered ? WHITE : u->ended ? GRAY : Color{0, 0, 0, 0};
        Color fill = KIND_COLORS[u->kind % KIND_COUNT];
        if (u->ended) fill = ColorLerp(fill, DARKGRAY, 0.6f);
        draw_unit_card(box, record, fill, u->name, detail, dimmed(gen, e) ? 0.25f : 0.9f, outline);
    }
    if (g.nended > 0) {
        // Placed from the first ended card, so the caption scrolls with it. It starts 58.5 units
        // above that card, inside the 77 units that the half-row gap leaves free.
        Rectangle first = lineage_card_rect(gen, LINEAGE_SLOTS);
        draw_text("Lines ended in the shop:", x, first.y - 0.45f * LINEAGE_ROW_STEP, 32.0f, LIGHTGRAY);
    }
}

// Collects wrapped lines into the hover panel's list.
struct PanelLines {
    char text[12][160];
    const char* lines[12];
    int count;
};

// Has the signature of a wrap_text callback, with the panel passed through data, and is also
// called directly for the fixed lines.
static void add_panel_line(const char* text, int, void* data) {
    PanelLines& p = *(PanelLines*)data;
    // Lines after the twelfth are dropped.
    if (p.count >= 12) return;
    // The text is copied, cut to 159 characters, because draw_hover_panel reuses its line buffer
    // for the next line.
    snprintf(p.text[p.count], sizeof p.text[0], "%s", text);
    // Points into the struct itself, so a PanelLines must not be copied while its lines are in
    // use.
    p.lines[p.count] = p.text[p.count];
    p.count += 1;
}

// The hovered unit's info panel and, under it, its lineage figures and changes.
static void draw_hover_panel(Vector2 mouse) {
    LineageHit h = lineage_view.hovered;
    if (h.gen < 0) return;
    const LineageGeneration& g = *lineage_generation(lineage_view.side, h.gen);
    // lineage_hit reports only entries that lineage_entry found, so the pointer is not null here.
    const LineageUnit& e = *lineage_entry(g, h.entry);
    Unit record = lineage_unit_record(e, side_player());
    float F = (float)game.font_size;
    float width = unit_info_width > 900.0f ? unit_info_width : 900.0f;
    // The panel opens towards the wider side: with the mouse at x = 3000 and a width of 900 it
    // covers 2036 to 2936.
    Vector2 at = {mouse.x < 1920.0f ? mouse.x + 64.0f : mouse.x - 64.0f - width, mouse.y};
    // An estimate made before drawing: the info panel's lines plus ten for the lineage figures
    // below it.
    float room = (unit_info_height_lines + 10.0f) * game.line_height;
    if (at.y + room > 2160.0f) at.y = 2160.0f - room;
    // Comes last, so a panel taller than the canvas keeps its top visible and loses its bottom.
    if (at.y < 0) at.y = 0;
    bool shift = IsKeyDown(KEY_LEFT_SHIFT);
    Vector2 below = draw_unit_info(record, at, UnitInfoCfg{false, !shift});

    PanelLines panel{};
    char line[160];
    snprintf(line, sizeof line, "Generation %d, slot #%d: %s %s%s", g.number, e.slot + 1, KIND_NAMES[e.kind % KIND_COUNT],
             lineage_origin_name(e.origin), e.ended ? ", line ended by a shop exchange" : "");
    add_panel_line(line, 0, &panel);
    if (e.origin == ORIGIN_BRED) {
        snprintf(line, sizeof line, "Parents: #%d and #%d of generation %d", e.parent_a + 1, e.parent_b + 1,
                 g.number - 1);
        add_panel_line(line, 0, &panel);
    }
    snprintf(line, sizeof line, "Battles: %d | Damage dealt: %.f | Kills: %d | Deaths: %d", e.battles,
             e.damage_dealt, e.kills, e.deaths);
    add_panel_line(line, 0, &panel);
    // Wraps at the same text size that draw_text_panel gets below, 32 units narrower than the
    // panel.
    if (e.changes[0] != 0) wrap_text(e.changes, width - 32.0f, F * 0.9f, add_panel_line, &panel);
    draw_text_panel(Vector2{at.x, below.y + game.line_height}, width, panel.lines, panel.count, F * 0.9f, GOLD, WHITE);
}

void draw_lineage_screen() {
    Camera2D canvas{};
    // The canvas height fills the window: at 1080 pixels the zoom is 0.5, and the pixel (400, 300)
    // becomes the canvas point (800, 600).
    canvas.zoom = (float)GetScreenHeight() / 2160.0f;
    Vector2 mouse = GetScreenToWorld2D(GetMousePosition(), canvas);
    bool pressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    LineageInput in = {mouse, GetMouseWheelMoveV().y, pressed, IsMouseButtonDown(MOUSE_BUTTON_LEFT),
                       IsMouseButtonReleased(MOUSE_BUTTON_LEFT)};
    // Must run before the columns are chosen, or the tree would be drawn with the last frame's
    // scroll.
    lineage_view_input(in);

    ClearBackground(Color{28, 28, 36, 255});
    BeginMode2D(canvas);
    int first, last;
    lineage_visible_columns(first, last);
    int from = first > 1 ? first : 1;
    // Goes one generation past the last visible column, because that generation's links begin at
    // cards that can be seen.
    int to = last + 1 < generation_count() ? last + 1 : generation_count() - 1;
    // All links come before any card, so that the cards lie on top of them.
    for (int gen = from; gen <= to; gen++) draw_links(gen);
    for (int gen = first; gen <= last; gen++) draw_column(gen);

    // The heading band stays over the tree.
    DrawRectangleRec(Rectangle{0, 0, 3840.0f, TREE_TOP}, Color{28, 28, 36, 255});
    draw_text("Lineage", 40.0f, 20.0f, 72.0f, GOLD);
    draw_text("Wheel or drag to scroll back | click a unit to follow its line | hover for details, [Shift] for "
              "spells | [L] or [Esc] to return",
              40.0f, 104.0f, 36.0f, LIGHTGRAY);
    Vector2 pos = {3300.0f, 40.0f};
    // Zero font size, text alpha and width take the kit's defaults; the border has none and must
    // be given.
    ButtonConfig cfg{1.0f, 0.0f, false, Color{0, 0, 0, 0}, BLACK, 0.0f};
    // Passes the mouse explicitly, as the point was converted with this screen's own camera. After
    // a click the rest of the frame is still drawn.
    if (draw_button("Back [Esc]", pos, cfg, mouse, pressed)) close_lineage_screen();
    draw_hover_panel(mouse);
    EndMode2D();
}

void draw_lineage_button(Vector2 pos) {
    ButtonConfig cfg{1.0f, 0.0f, false, Color{0, 0, 0, 0}, BLACK, 0.0f};
    if (draw_button("Lineage [L]", pos, cfg)) open_lineage_screen();
}

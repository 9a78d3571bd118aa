// The sandbox on screen: its battle with the "SANDBOX" label, and its end beside the original's.
#include "ui/sandbox_screen.h"

#include <algorithm>
#include <cstdio>

#include "game/commands.h"
#include "game/game.h"
#include "game/stages.h"
#include "ui/battle_screen.h"
#include "ui/charts.h"
#include "ui/kit.h"
#include "ui/replay_screen.h"

// The sandbox's colour: its label, frames and title, unlike the replay's gold.
static const Color SANDBOX_COLOR = {255, 161, 0, 255};
// Both boxes compute their heights and their rows' positions from these sizes, so a change here
// moves the frame and its contents together.
static const float TITLE_SIZE = 90.0f, TEXT_SIZE = 50.0f, LINE = 70.0f;

// The one button look for measuring and drawing: widths taken with this config are used to place
// the buttons drawn with it.
static ButtonConfig sandbox_button(Color text, bool disabled = false) {
    return ButtonConfig{1.0f, TEXT_SIZE, disabled, text, BLACK, 0.0f};
}

// --- The comparison's texts ----------------------------------------------------------------------

static void end_cells(const BattleEnd& e, bool known, char (&cells)[SANDBOX_ROWS][SANDBOX_COLUMNS][SANDBOX_CELL_SIZE],
                      int column) {
    // Until the battle has ended, all four rows of this column read "-" and nothing in `e` is
    // read.
    if (!known) {
        for (int r = 0; r < SANDBOX_ROWS; r++) snprintf(cells[r][column], SANDBOX_CELL_SIZE, "-");
        return;
    }
    snprintf(cells[0][column], SANDBOX_CELL_SIZE, "%s", replay_outcome_text(e.outcome));
    replay_length_text(e.steps, cells[1][column], SANDBOX_CELL_SIZE);
    // Side 0 is the player and side 1 the enemy, matching the order of the row names in
    // sandbox_comparison_cells.
    snprintf(cells[2][column], SANDBOX_CELL_SIZE, "%d", (int)e.losses[0]);
    snprintf(cells[3][column], SANDBOX_CELL_SIZE, "%d", (int)e.losses[1]);
}

// Fills the grid a column at a time: names in 0, the original in 1, the sandbox in 2. The
// original's end is passed as known without a check; the sandbox's depends on `finished`.
void sandbox_comparison_cells(const SandboxResult& r, char (&cells)[SANDBOX_ROWS][SANDBOX_COLUMNS][SANDBOX_CELL_SIZE]) {
    // The order must match the rows end_cells writes, since only the row index ties a name to its
    // figure.
    static const char* const ROW_NAMES[SANDBOX_ROWS] = {"Outcome", "Battle length", "Your units lost",
                                                         "Enemy units lost"};
    for (int row = 0; row < SANDBOX_ROWS; row++) snprintf(cells[row][0], SANDBOX_CELL_SIZE, "%s", ROW_NAMES[row]);
    end_cells(r.original, true, cells, 1);
    end_cells(r.sandbox, r.finished, cells, 2);
}

// The label's and the result's first lines: where the battle was taken over, and that nothing of it
// is saved.
static const char* const NOTHING_SAVED = "Nothing of it is saved to your campaign";

// `out` is cut to `size` by snprintf. The takeover point is a step count, turned into text the
// same way as the battle lengths in the comparison.
static void played_from_text(const SandboxResult& r, char* out, size_t size) {
    char at[16];
    replay_length_text(r.taken_over_at, at, sizeof at);
    snprintf(out, size, "Battle %d played on from %s of its replay", replay_info().battle, at);
}

// --- Commands from keys and buttons --------------------------------------------------------------

static void back_to_campaign() {
    // Leaving takes both the command and the cleared list flag, so the Escape key and the button
    // share this function.
    issue_command(make_command(CMD_REPLAY_LEAVE));
    replay_list_view.back_to_list = false;
}

static void back_to_replay() { issue_command(make_command(CMD_SANDBOX_BACK)); }

// Checks nothing itself: the K key tests `finished` and `kept` first, and the button is drawn
// disabled once the run is kept.
static void keep_run() { issue_command(make_command(CMD_SANDBOX_KEEP)); }

void sandbox_keys(bool escape, bool b_pressed, bool k_pressed) {
    // Does nothing outside a sandbox. At most one command is issued per call: Escape wins over B,
    // and B over K.
    if (!replay_sandbox()) return;
    if (escape) back_to_campaign();
    else if (b_pressed) back_to_replay();
    else if (k_pressed && replay_sandbox_result().finished && !replay_sandbox_result().kept) keep_run();
}

// --- The battle ----------------------------------------------------------------------------------

// "SANDBOX" at the top right where a replay shows "REPLAY": where it was played from, that nothing
// is saved, and the two ways back.
static void draw_sandbox_label(float canvas_width) {
    const SandboxResult& r = replay_sandbox_result();
    char from[128];
    played_from_text(r, from, sizeof from);
    const char* saved = NOTHING_SAVED;
    const char* to_replay = "Back to Replay [B]";
    const char* to_campaign = "Back to Campaign [Esc]";
    float gap = 30.0f;
    // Only the widths of these rectangles are used, so the position 0, 0 has no meaning.
    float buttons = right_aligned_button(to_replay, 0, 0, sandbox_button(WHITE)).width + gap +
                    right_aligned_button(to_campaign, 0, 0, sandbox_button(WHITE)).width;
    float w = std::max({measure_text("SANDBOX", TITLE_SIZE), measure_text(from, TEXT_SIZE),
                        measure_text(saved, TEXT_SIZE), buttons});
    float right = canvas_width - 40.0f;
    // The right edge stays 40 from the canvas edge and the box grows leftwards with its widest
    // line. The height is 20 + 90 + 140 + 30 + 70 + 20 = 370, so it spans y 90 to 460.
    Rectangle box = {right - w - 40.0f, 90.0f, w + 40.0f, 20.0f + TITLE_SIZE + 2.0f * LINE + 30.0f + LINE + 20.0f};
    draw_framed_box(box, SANDBOX_COLOR);
    draw_text("SANDBOX", box.x + 20.0f, box.y + 10.0f, TITLE_SIZE, SANDBOX_COLOR);
    float y = box.y + 20.0f + TITLE_SIZE;
    draw_text(from, box.x + 20.0f, y, TEXT_SIZE, WHITE);
    draw_text(saved, box.x + 20.0f, y + LINE, TEXT_SIZE, LIGHTGRAY);
    Vector2 pos = {box.x + 20.0f, y + 2.0f * LINE + 10.0f};
    bool replay = draw_button(to_replay, pos, sandbox_button(WHITE));
    pos = {box.x + 20.0f + right_aligned_button(to_replay, 0, 0, sandbox_button(WHITE)).width + gap,
           y + 2.0f * LINE + 10.0f};
    bool campaign = draw_button(to_campaign, pos, sandbox_button(WHITE));
    // Clicks are acted on after both buttons are drawn, so a click on the first doesn't leave the
    // second out of the frame.
    if (replay) back_to_replay();
    else if (campaign) back_to_campaign();
}

// --- The end: both battles side by side ----------------------------------------------------------

static void draw_sandbox_result(float canvas_width) {
    const SandboxResult& r = replay_sandbox_result();
    static char cells[SANDBOX_ROWS][SANDBOX_COLUMNS][SANDBOX_CELL_SIZE];
    // Holds pointers into `cells`, not copies. Both are static, so the pointers stay valid between
    // frames while the text is rewritten on each one.
    static const char* table[SANDBOX_ROWS * SANDBOX_COLUMNS];
    sandbox_comparison_cells(r, cells);
    // Flattens the grid row by row, as draw_table takes it: row 2, column 1 (the original's "Your
    // units lost") lands at 2 * 3 + 1 = 7.
    for (int row = 0; row < SANDBOX_ROWS; row++)
        for (int c = 0; c < SANDBOX_COLUMNS; c++) table[row * SANDBOX_COLUMNS + c] = cells[row][c];
    static const TableColumn COLUMNS[SANDBOX_COLUMNS] = {
        {"", 560.0f, false}, {"Original", 440.0f, false}, {"Sandbox", 440.0f, false}};
    // One colour per row; if SANDBOX_ROWS grows, an entry left out here is zero, which is fully
    // transparent.
    const Color rows[SANDBOX_ROWS] = {WHITE, LIGHTGRAY, LIGHTGRAY, LIGHTGRAY};

    char from[128];
    played_from_text(r, from, sizeof from);
    const char* saved = NOTHING_SAVED;
    const char* keep = r.kept ? "Kept as Replay" : "Keep as Replay [K]";
    const char* to_replay = "Back to Replay [B]";
    const char* to_campaign = "Back to Campaign [Esc]";
    float gap = 40.0f;
    float wk = right_aligned_button(keep, 0, 0, sandbox_button(GOLD)).width;
    float wr = right_aligned_button(to_replay, 0, 0, sandbox_button(WHITE)).width;
    float wc = right_aligned_button(to_campaign, 0, 0, sandbox_button(WHITE)).width;
    // Repeats the widths in COLUMNS (560 + 440 + 440 = 1440); change both together or the table no
    // longer fits its frame.
    float table_w = 560.0f + 2.0f * 440.0f;
    float w = std::max({table_w, wk + wr + wc + 2.0f * gap, measure_text(from, TEXT_SIZE)}) + 80.0f;
    // Adds up the steps `y` takes below, with one extra table line for the header: 908 with four
    // rows, so the box centred on 1080 spans 626 to 1534. A change to the spacing below needs the
    // same change here.
    float h = 40.0f + TITLE_SIZE + 2.0f * LINE + 30.0f + LINE * (SANDBOX_ROWS + 1) + 8.0f + 50.0f + LINE + 60.0f + LINE;
    float centre = canvas_width / 2.0f;
    Rectangle box = {centre - w / 2.0f, 1080.0f - h / 2.0f, w, h};
    draw_framed_box(box, SANDBOX_COLOR);
    float x = box.x + 40.0f, y = box.y + 30.0f;
    draw_text("SANDBOX RESULT", x, y, TITLE_SIZE, SANDBOX_COLOR);
    y += TITLE_SIZE + 10.0f;
    draw_text(from, x, y, TEXT_SIZE, WHITE);
    draw_text(saved, x, y + LINE, TEXT_SIZE, LIGHTGRAY);
    y += 2.0f * LINE + 30.0f;
    // draw_table's result moves `y` on, so the buttons follow the table's returned height rather
    // than a fixed offset.
    y += draw_table(Vector2{x + 10.0f, y}, COLUMNS, SANDBOX_COLUMNS, table, SANDBOX_ROWS, TEXT_SIZE, LINE, rows) + 50.0f;

    Vector2 pos = {x, y};
    // `kept` is this frame's click on the button; `r.kept` is whether the run has already been
    // kept.
    bool kept = draw_button(keep, pos, sandbox_button(GOLD, r.kept));
    pos = {x + wk + gap, y};
    bool replay = draw_button(to_replay, pos, sandbox_button(WHITE));
    pos = {x + wk + gap + wr + gap, y};
    bool campaign = draw_button(to_campaign, pos, sandbox_button(WHITE));
    y += LINE + 30.0f;
    // The height above includes this line whether or not it is shown, so keeping the run doesn't
    // make the box taller.
    if (r.kept) draw_text("Kept in the Replays list as a sandbox run", x, y, TEXT_SIZE, GREEN);
    if (kept) keep_run();
    else if (replay) back_to_replay();
    else if (campaign) back_to_campaign();
}

void do_sandbox_frame() {
    float canvas_width = step_and_draw_watched_battle();
    // The stage is read after the step, so if the step ends the battle, the comparison appears in
    // the same frame.
    if (game.stage == STAGE_BATTLE) {
        draw_sandbox_label(canvas_width);
    } else {
        // Dims the battle already drawn; it has to come before the result box, which would
        // otherwise be darkened too.
        DrawRectangleV(Vector2{0, 0}, game.ui_size, Fade(BLACK, 0.5f));
        draw_sandbox_result(canvas_width);
        draw_warning_and_note(); // a run that could not be kept says why
    }
    // Closes the UI drawing for both branches, so anything added to this screen must be drawn
    // before it.
    end_ui();
}

// Replays on screen: "Watch Again" and "Replays" on the result screen, the watched battle with its
// label and its timeline, and the list of the replays on disk with their pins.
#include "ui/replay_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/commands.h"
#include "game/game.h"
#include "game/stages.h"
#include "ui/battle_screen.h"
#include "ui/charts.h"
#include "ui/kit.h"
#include "ui/report.h"
#include "ui/sandbox_screen.h"

// Lets the player pick a replay from a list or from the battle just fought, watch it over a
// seekable timeline, and leave it or play on from the moment shown. Both ways of starting go
// through watch_replay_file, which loads the file and issues the start command only if that
// worked. Starting, seeking, leaving and taking over are issued as commands; this code itself
// keeps only the list, the drag and the last error. replay_list_view.back_to_list carries over the
// watched battle whether leaving it reopens the list. Frame functions that begin the UI must be
// matched by one end_ui.
ReplayListView replay_list_view;

// The error line of the last refused replay, shown in the list until another one is opened.
static char list_error[256];

// --- Plain texts and layout ----------------------------------------------------------------------

void replay_date_text(int64_t seconds, char* out, int size) {
    // Days since 1970-01-01 to a civil date (proleptic Gregorian), so that no C library time
    // function (which differ between platforms) is needed.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    // The day is rounded down, so the rest stays in 0 .. 86399 before 1970 too: -1 second is day
    // -1 with a rest of 86399, which prints as 23:59.
    int64_t rest = seconds - days * 86400;
    // Counts days from 1 March of year 0 instead. With years starting in March the leap day comes
    // last and does not shift the other months.
    int64_t z = days + 719468;
    // The calendar repeats every 400 years, or 146097 days; the adjustment for negative z makes
    // the division round down.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // Takes out the leap days up to this day of the era, so that dividing by 365 gives the year in
    // the era, 0 .. 399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months from March, 0 .. 11: five months in a row from March hold 153 days, and the integer
    // division reproduces their 31 and 30 day pattern.
    int64_t mp = (5 * doy + 2) / 153;
    int64_t day = doy - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year. For day 11016: z = 730484, era 4, doe
    // 146096, yoe 399, doy 365, mp 11, so day 29, month 2 and year 399 + 1600 + 1, which is
    // 2000-02-29.
    int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    snprintf(out, (size_t)size, "%04lld-%02lld-%02lld %02lld:%02lld", (long long)year, (long long)month,
             (long long)day, (long long)(rest / 3600), (long long)(rest / 60 % 60));
}

// Battle steps run at 60 a second and part seconds are dropped: 4530 steps are 75 seconds, "1:15".
// Minutes do not roll over into hours.
void replay_length_text(uint32_t steps, char* out, int size) {
    uint32_t seconds = steps / 60;
    snprintf(out, (size_t)size, "%u:%02u", seconds / 60, seconds % 60);
}

// An unknown value gives a printable text and not null, as callers pass the result straight to %s.
const char* replay_outcome_text(int32_t outcome) {
    switch (outcome) {
    case REPLAY_VICTORY: return "Victory";
    case REPLAY_DEFEAT: return "Defeat";
    case REPLAY_CUT: return "Cut";
    default: return "?";
    }
}

// The timeline spans the battlefield right of the left bar, above the bottom row of buttons.
ReplayTimelineLayout replay_timeline_layout(float canvas_width) {
    ReplayTimelineLayout l;
    // On a canvas 3840 wide this is 1066.8, which leaves an area 2743.2 wide up to the 30 unit
    // margin on the right.
    float left = 0.27f * canvas_width + 30.0f;
    l.area = Rectangle{left, 1720.0f, canvas_width - 30.0f - left, 340.0f};
    // The plot inside the chart's frame (charts.cpp: 120 for the value axis on the left, 30 on the
    // right, 70 for the title row, 80 for the time labels).
    l.plot = Rectangle{l.area.x + 120.0f, l.area.y + 70.0f, l.area.width - 150.0f, l.area.height - 150.0f};
    return l;
}

uint32_t replay_step_at(Rectangle plot, float x, uint32_t steps) {
    // A plot without width has no positions to tell apart, and dividing by it must be avoided.
    if (plot.width <= 0.0f) return 0;
    float f = (x - plot.x) / plot.width;
    f = std::min(1.0f, std::max(0.0f, f));
    // Rounds to the nearest step. The fraction is already limited to 0 .. 1, so a point left of
    // the plot gives 0 and one right of it gives steps: in a plot 100 wide, x = 25 of 1000 steps
    // is step 250.
    return (uint32_t)(f * (float)steps + 0.5f);
}

static ButtonConfig replay_button(Color text) { return ButtonConfig{1.0f, 0.0f, false, text, BLACK, 0.0f}; }

// --- Opening and leaving -------------------------------------------------------------------------

bool watch_replay_file(const char* path) {
    if (!replay_load(path)) {
        // Kept in a buffer of its own, because the list shows the line for as long as no other
        // replay has loaded.
        snprintf(list_error, sizeof list_error, "%s", replay_error());
        set_warning(list_error);
        return false;
    }
    list_error[0] = 0;
    issue_command(make_command(CMD_REPLAY_START));
    // Asks the replay state instead of assuming success, so a start that did not take effect also
    // returns false.
    return replay_playing();
}

// The battle just fought: the file its recording wrote.
static void watch_last_battle() {
    // An empty path means that no file was recorded for this battle.
    const char* path = replay_last_written();
    if (path[0] == 0) {
        set_warning("No replay of this battle was written");
        return;
    }
    // Cleared first, so that leaving this replay does not open the list.
    replay_list_view.back_to_list = false;
    watch_replay_file(path);
}

static void leave_replay() {
    issue_command(make_command(CMD_REPLAY_LEAVE));
    // The flag is read before it is cleared. Reopening starts the list at its top with freshly
    // read rows.
    if (replay_list_view.back_to_list) open_replay_list();
    replay_list_view.back_to_list = false;
}

bool replay_list_allowed() {
    // The listed stages share the one hold test; in the others, STAGE_BATTLE among them, the list
    // does not open.
    switch (game.stage) {
    case STAGE_TITLE:
    case STAGE_POST_BATTLE:
    case STAGE_SHOP:
    case STAGE_CROSSOVER:
    case STAGE_MUTATION:
    case STAGE_FIRST_SETUP:
    case STAGE_SETUP: return !campaign_on_hold();
    default: return false;
    }
}

static void refresh_replay_list() {
    ReplayListView& v = replay_list_view;
    v.count = replay_list(v.rows, MAX_REPLAY_LIST);
    // A list that has become shorter could leave scroll past its end; an empty one gives 0.
    v.scroll = std::min(v.scroll, std::max(0, v.count - 1));
}

// Rows are read here and after a pin change, not in every frame.
void open_replay_list() {
    replay_list_view.open = true;
    replay_list_view.scroll = 0;
    refresh_replay_list();
}

void close_replay_list() { replay_list_view.open = false; }

bool replay_list_is_open() { return replay_list_view.open; }

// The order of the tests decides who gets a key: the open list, then a running replay, then a
// sandbox battle, then the campaign. True means that the frame's keys are used up; a replay or
// sandbox returns false even when a key acted.
bool replay_screen_keys(const ReplayKeys& keys) {
    bool escape = keys.escape, h_pressed = keys.h, v_pressed = keys.v;
    if (replay_list_view.open) {
        if (escape || h_pressed) close_replay_list();
        return true;
    }
    if (replay_playing()) {
        // Escape wins when both keys are pressed in the same frame.
        if (escape) leave_replay();
        else if (keys.f && replay_can_take_over()) issue_command(make_command(CMD_SANDBOX_START));
        return false;
    }
    if (replay_sandbox()) {
        sandbox_keys(escape, keys.b, keys.k);
        return false;
    }
    if (h_pressed && replay_list_allowed()) {
        open_replay_list();
        return true;
    }
    // Returns true even if the replay could not be opened; the player then sees a warning.
    if (v_pressed && game.stage == STAGE_POST_BATTLE) {
        watch_last_battle();
        return true;
    }
    return false;
}

// --- The watched battle --------------------------------------------------------------------------

// The timeline: both sides' units on the field over the whole battle, the waves marked, the
// current position as a white bar; a press on it seeks, and so does dragging while held.
static void draw_replay_timeline(float canvas_width) {
    static float units[LEDGER_SIDES][MAX_LEDGER_SAMPLES];
    // The drag and its last target must outlive the frame, since the press, the moves and the
    // release arrive in different ones.
    static bool dragging;
    static uint32_t last_sought;
    ReplayTimeline tl = replay_timeline();
    for (int i = 0; i < tl.nsamples; i++)
        for (int s = 0; s < LEDGER_SIDES; s++) units[s][i] = (float)tl.samples[i].units[s];
    const float* ys[LEDGER_SIDES] = {units[0], units[1]};
    const ChartSeries series[LEDGER_SIDES] = {{game.player.name, SIDE_COLORS[0]}, {game.computer.name, SIDE_COLORS[1]}};
    // The chart spans the battle from its start; a sandbox run's replay begins part-way into it.
    const uint64_t STEP_NS = 16666668; // the game clock's step (1/60 s in single precision)
    // The start time as a number of steps, rounded to the nearest: 1,000,000,000 ns gives 60,
    // where a plain division would give 59.
    uint32_t before = (uint32_t)((tl.start_ns + STEP_NS / 2) / STEP_NS);
    uint32_t steps = replay_info().steps;
    // Axis, bar and mouse all count from the start of the battle; only the seek command counts
    // from the start of the replay, so before is added for display and taken off again for
    // seeking.
    uint32_t total = before + steps;
    float length = (float)total / 60.0f;
    float step_s = (float)((double)tl.sample_every_ns / 1e9);
    // Only the area is used from here on; the bar and the hit box take the plot that the chart
    // returns, so they agree with what was drawn.
    ReplayTimelineLayout l = replay_timeline_layout(canvas_width);
    Rectangle plot = draw_line_chart(l.area, "Replay timeline: click or drag to seek", ys, tl.nsamples, step_s, length,
                                     series, LEDGER_SIDES, tl.wave_seconds, tl.nwaves, "| waves");

    uint32_t now = before + replay_step_now();
    // An empty battle has a total of 0 and puts the bar at the left edge.
    float x = plot.x + plot.width * (total > 0 ? (float)now / (float)total : 0.0f);
    DrawRectangleRec(Rectangle{x - 3.0f, plot.y - 10.0f, 6.0f, plot.height + 20.0f}, WHITE);
    char line[64], end[16];
    replay_length_text(now, line, sizeof line);
    replay_length_text(total, end, sizeof end);
    // The end time is appended behind the current one, within the space left in the buffer, as in
    // "1:15 / 4:02".
    size_t used = strlen(line);
    snprintf(line + used, sizeof line - used, " / %s", end);
    draw_text(line, l.area.x + l.area.width - 30.0f - measure_text(line, 40.0f), l.area.y + 12.0f, 40.0f, WHITE);

    // The press must land on the plot (or the time labels under it); the drag may then leave it.
    Rectangle hit = {plot.x - 20.0f, plot.y - 20.0f, plot.width + 40.0f, plot.height + 70.0f};
    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT) && CheckCollisionPointRec(game.ui_mouse, hit)) {
        dragging = true;
        // No target on the timeline has this value, so the first press seeks even to the step
        // sought last time.
        last_sought = UINT32_MAX;
    }
    // In the frame of the release the button is no longer down, yet its final position must still
    // be sought, so the drag goes on for that frame.
    if (!IsMouseButtonDown(MOUSE_BUTTON_LEFT) && !IsMouseButtonReleased(MOUSE_BUTTON_LEFT)) dragging = false;
    if (dragging) {
        uint32_t at = replay_step_at(plot, game.ui_mouse.x, total);
        // Points before the replay's own start go to its first step: with before = 600, a press at
        // 450 gives 0 and one at 900 gives 300.
        uint32_t target = at > before ? at - before : 0;
        // Seeks only when the target has changed, so holding the mouse still does not seek again
        // in each frame.
        if (target != last_sought) issue_command(make_command(CMD_REPLAY_SEEK, (int32_t)target));
        last_sought = target;
        if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT)) dragging = false;
    }
}

// The "REPLAY" label at the top right, what is watched, and the button that leaves it.
static void draw_replay_label(float canvas_width) {
    const ReplayInfo& info = replay_info();
    char line[160], length[16];
    replay_length_text(info.steps, length, sizeof length);
    snprintf(line, sizeof line, "Battle %d | %s | %s", info.battle, replay_outcome_text(info.outcome), length);
    // Null while the replay runs. Once it has finished, the box gets one more line and may become
    // wider.
    const char* state = nullptr;
    Color state_color = LIGHTGRAY;
    if (replay_finished()) {
        state = replay_matches() ? "Replay ended as recorded" : "Replay ended unlike the recording";
        state_color = replay_matches() ? GREEN : RED;
    }
    float title = 90.0f, F = (float)game.font_size;
    const char* leave = "Leave Replay [Esc]";
    const char* take_over = "Play from here [F]";
    float gap = 30.0f;
    // The position is irrelevant here, only the width is read; text and config must match those
    // used for drawing, or the box will not fit its buttons.
    float leave_w = right_aligned_button(leave, 0, 0, replay_button(WHITE)).width;
    float buttons = leave_w + gap + right_aligned_button(take_over, 0, 0, replay_button(GOLD)).width;
    float w = std::max({measure_text("REPLAY", title), measure_text(line, F), buttons});
    if (state) w = std::max(w, measure_text(state, F));
    float right = canvas_width - 40.0f;
    // Must agree with the steps of y below: title and text lines take up title + F + 40, leaving F
    // + 70 for the buttons. The state line adds F + 10 to both.
    Rectangle box = {right - w - 40.0f, 90.0f, w + 40.0f, title + 2.0f * F + (state ? F + 10.0f : 0.0f) + 110.0f};
    draw_framed_box(box, GOLD);
    draw_text("REPLAY", box.x + 20.0f, box.y + 10.0f, title, GOLD);
    float y = box.y + 20.0f + title;
    draw_text(line, box.x + 20.0f, y, F, WHITE);
    y += F + 10.0f;
    if (state) {
        draw_text(state, box.x + 20.0f, y, F, state_color);
        y += F + 10.0f;
    }
    Vector2 pos = {box.x + 20.0f, y + 10.0f};
    bool left = draw_button(leave, pos, replay_button(WHITE));
    // The battle goes on as the player's own from this moment; not once it is over.
    pos = {box.x + 20.0f + leave_w + gap, y + 10.0f};
    ButtonConfig take = replay_button(GOLD);
    take.disabled = !replay_can_take_over();
    bool taken = draw_button(take_over, pos, take);
    // Acted on only after both buttons are drawn, because leaving ends the replay that the second
    // button asks about.
    if (left) leave_replay();
    else if (taken) issue_command(make_command(CMD_SANDBOX_START));
}

// Leaves the UI begun, so the caller can draw over the battle and must then call end_ui, as
// do_replay_frame does.
float step_and_draw_watched_battle() {
    // Checks for a decision before stepping, so a decided battle is not run further; outside
    // STAGE_BATTLE neither happens and the battle is just drawn.
    if (game.stage == STAGE_BATTLE && !end_battle_if_decided()) run_battle_frame();
    draw_battle();
    begin_ui();
    Vector2 window = {(float)GetScreenWidth(), (float)GetScreenHeight()};
    return visible_canvas_width(window);
}

// The battle is drawn before the timeline and label are handled, so a seek or a leave shows in the
// picture from the next frame on.
void do_replay_frame() {
    float canvas_width = step_and_draw_watched_battle();
    draw_replay_timeline(canvas_width);
    draw_replay_label(canvas_width);
    end_ui();
}

// --- Buttons of the other screens ----------------------------------------------------------------

void draw_result_replay_buttons(float y) {
    if (IsKeyDown(KEY_LEFT_SHIFT)) return; // the full table takes the middle then
    const char* watch = "Watch Again [V]";
    const char* list = "Replays [H]";
    float gap = 40.0f;
    float ww = right_aligned_button(watch, 0, 0, replay_button(GOLD)).width;
    float lw = right_aligned_button(list, 0, 0, replay_button(WHITE)).width;
    // Centres the pair as one block: widths of 500 and 400 with the gap make 940, so on a canvas
    // 3840 wide the first starts at 1450 and the second at 1990.
    Vector2 pos = {game.ui_size.x / 2.0f - (ww + gap + lw) / 2.0f, y};
    if (draw_button(watch, pos, replay_button(GOLD))) watch_last_battle();
    // Set anew in full, since draw_button has moved pos down.
    pos = {game.ui_size.x / 2.0f - (ww + gap + lw) / 2.0f + ww + gap, y};
    if (draw_button(list, pos, replay_button(WHITE))) open_replay_list();
}

void draw_replays_button(float centre_x, float y) {
    // draw_button places by the left edge, so half the measured width is taken off the centre.
    Vector2 pos = {centre_x - right_aligned_button("Replays [H]", 0, 0, replay_button(WHITE)).width / 2.0f, y};
    if (draw_button("Replays [H]", pos, replay_button(WHITE))) open_replay_list();
}

void draw_replays_button_at(Vector2 pos) {
    if (draw_button("Replays [H]", pos, replay_button(WHITE))) open_replay_list();
}

// --- The list ------------------------------------------------------------------------------------

enum { LIST_COLUMNS = 7, LIST_PIN_COLUMN = 5, LIST_ROWS_MAX = 40 };

// Rows at a size that reads at 1920 x 1080 (half the canvas).
static const float LIST_FONT = 50.0f, LIST_LINE = 70.0f;
// The order must match the texts filled in by draw_replay_list, and "Pinned" must stay at
// LIST_PIN_COLUMN, or clicks would toggle the wrong column.
static const TableColumn LIST_TABLE[LIST_COLUMNS] = {
    {"Battle", 240.0f, false}, {"Date (UTC)", 560.0f, false}, {"Outcome", 300.0f, false},
    {"Length", 220.0f, false}, {"Size", 260.0f, false},       {"Pinned", 380.0f, false},
    {"Played", 620.0f, false},
};

void replay_kind_text(const ReplayInfo& info, char* out, int size) {
    if (!(info.flags & REPLAY_FLAG_SANDBOX)) {
        snprintf(out, (size_t)size, "in the campaign");
        return;
    }
    char at[16];
    // The moment is given in steps: 5400 reads as "sandbox from 1:30".
    replay_length_text(info.taken_over_at, at, sizeof at);
    snprintf(out, (size_t)size, "sandbox from %s", at);
}

void draw_replay_list() {
    ReplayListView& v = replay_list_view;
    ClearBackground(default_bg_color);
    begin_ui();
    const float F = LIST_FONT, L = LIST_LINE;
    draw_text("Replays", 300.0f, 80.0f, 2.0f * F, GOLD);
    draw_text("Click a row to watch it again; click its pin mark to keep it for good (the newest 20 are kept)",
              300.0f, 80.0f + 2.2f * F, F, LIGHTGRAY);

    Vector2 at = {300.0f, 300.0f};
    // Rows that fit above y = 1800, less one line for the table's header: 1500 / 70 gives 21, so
    // 20 rows. LIST_ROWS_MAX is the size of the arrays below and must bound it.
    int shown = std::min((int)LIST_ROWS_MAX, (int)((1800.0f - at.y) / L) - 1);
    // Turning the wheel up moves towards the top. With fewer rows than fit, count - shown is
    // negative, and the outer limit keeps scroll at 0.
    v.scroll = std::max(0, std::min(v.scroll - (int)GetMouseWheelMove(), v.count - shown));
    v.scroll = std::max(0, v.scroll);
    int rows = std::min(shown, v.count - v.scroll);

    // The cells are pointers into these texts, so both have to stay in place until draw_table has
    // used them.
    static char texts[LIST_ROWS_MAX][LIST_COLUMNS][48];
    static const char* cells[LIST_ROWS_MAX * LIST_COLUMNS];
    static Color colors[LIST_ROWS_MAX];
    for (int r = 0; r < rows; r++) {
        const ReplayInfo& info = v.rows[v.scroll + r];
        snprintf(texts[r][0], 48, "%d", info.battle);
        replay_date_text(info.date, texts[r][1], 48);
        snprintf(texts[r][2], 48, "%s", replay_outcome_text(info.outcome));
        replay_length_text(info.steps, texts[r][3], 48);
        snprintf(texts[r][4], 48, "%.1f KB", (double)info.file_size / 1024.0);
        snprintf(texts[r][5], 48, "%s", info.pinned ? "[x] pinned" : "[ ] pin");
        replay_kind_text(info, texts[r][6], 48);
        // The table takes its cells row by row in one flat array: row 2, column 3 is cell 17.
        for (int c = 0; c < LIST_COLUMNS; c++) cells[r * LIST_COLUMNS + c] = texts[r][c];
        colors[r] = info.outcome == REPLAY_VICTORY ? GREEN : info.outcome == REPLAY_DEFEAT ? RED : LIGHTGRAY;
    }
    float width = 0.0f, pin_x = at.x;
    for (int c = 0; c < LIST_COLUMNS; c++) {
        // The left edge of the pin column, the sum of the widths before it: 300 + 1580 = 1880.
        if (c == LIST_PIN_COLUMN) pin_x = at.x + width;
        width += LIST_TABLE[c].width;
    }
    // The row under the mouse is lit behind the table's text.
    int hovered = -1;
    for (int r = 0; r < rows; r++) {
        // Row 0 starts one line below the table's top, because the header takes the first line.
        Rectangle row = {at.x - 10.0f, at.y + L * (float)(r + 1), width + 20.0f, L};
        if (CheckCollisionPointRec(game.ui_mouse, row)) hovered = r;
    }
    draw_table(at, LIST_TABLE, LIST_COLUMNS, cells, rows, F, L, colors);
    if (hovered >= 0)
        DrawRectangleLinesEx(Rectangle{at.x - 10.0f, at.y + L * (float)(hovered + 1), width + 20.0f, L}, 3.0f, GOLD);
    if (v.count == 0) draw_text("No replay yet: every battle fought is kept here", at.x, at.y + 1.5f * L, F, LIGHTGRAY);
    // Shown only when some rows are out of view.
    if (v.count > rows) {
        char more[64];
        snprintf(more, sizeof more, "Rows %d-%d of %d (wheel to scroll)", v.scroll + 1, v.scroll + rows, v.count);
        draw_text(more, at.x, at.y + L * (float)(rows + 1) + 20.0f, F, GRAY);
    }
    if (list_error[0]) draw_text(list_error, at.x, 1840.0f, F, RED);

    Vector2 back = {300.0f, 1940.0f};
    // The click is remembered and the list closed after end_ui; until then it also keeps the same
    // press from acting on a row.
    bool leave = draw_button("Back [Esc]", back, replay_button(WHITE));
    if (hovered >= 0 && IsMouseButtonPressed(MOUSE_BUTTON_LEFT) && !leave) {
        ReplayInfo& info = v.rows[v.scroll + hovered];
        if (game.ui_mouse.x >= pin_x && game.ui_mouse.x < pin_x + LIST_TABLE[LIST_PIN_COLUMN].width) {
            // Refreshing rewrites v.rows, which info refers to, so info must not be used
            // afterwards.
            if (replay_set_pinned(info.name, !info.pinned)) refresh_replay_list();
            else set_warning("The pin could not be written");
        } else {
            char folder[512], path[600];
            if (replay_folder(folder, sizeof folder)) {
                snprintf(path, sizeof path, "%s/%s", folder, info.name);
                // The list closes only when the replay really started; otherwise it stays open and
                // shows the error line. The flag then brings the player back here on leaving.
                if (watch_replay_file(path)) {
                    v.open = false;
                    v.back_to_list = true;
                }
            }
        }
    }
    draw_warning_and_note();
    end_ui();
    if (leave) close_replay_list();
}

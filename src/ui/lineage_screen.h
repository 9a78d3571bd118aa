// The family tree screen: a view over the human side's lineage, opened from the mutation screen and
// the army setup. It keeps its own state, draws no random number and changes nothing in the game.
#pragma once

#include "raylib.h"
#include "units/lineage.h"

// Layout of the tree on the 3840 x 2160 canvas.
constexpr float LINEAGE_COLUMN_W = 640.0f;  // one generation
constexpr float LINEAGE_CARD_W = 470.0f;
constexpr float LINEAGE_CARD_H = 118.0f;
constexpr float LINEAGE_ROW_STEP = 130.0f;
constexpr float LINEAGE_TOP = 250.0f;       // top of slot 0's card before vertical scrolling
constexpr float LINEAGE_LEFT = 40.0f;       // leftmost x a column may use
constexpr float LINEAGE_RIGHT = 3800.0f;    // right edge of the newest column when not scrolled

// What the screen reads from the mouse in one frame, in canvas units.
struct LineageInput {
    Vector2 mouse;
    float wheel;        // notches, positive away from the user: scrolls back in time
    bool left_pressed;
    bool left_down;
    bool left_released;
};

// One entry of the tree under the mouse: generation counted from the oldest kept, entry (slot, or
// LINEAGE_SLOTS + k for ended line k); gen -1 when none.
struct LineageHit {
    int gen;
    int entry;
};

// The view's state; not part of the game record and never saved.
struct LineageView {
    bool open;
    int side;            // 0, the human's tree
    float scroll_x;      // canvas units scrolled back from the newest column, 0 .. max
    float scroll_y;      // canvas units scrolled down, 0 .. max
    bool pressed;        // the left button went down on the tree and is still held
    Vector2 press_mouse;
    float press_scroll_x, press_scroll_y;
    bool dragged;        // the held button has moved far enough to be a drag
    LineageHit hovered;
    LineageHit selected; // gen -1 when nothing is selected
    bool marks[MAX_GENERATIONS][LINEAGE_ENTRIES];
};
extern LineageView lineage_view;

bool lineage_screen_is_open();
// Opens the view on the newest generation, nothing selected; closes it.
void open_lineage_screen();
void close_lineage_screen();
// The stages from which the tree opens: the mutation screen and the army setup.
bool lineage_screen_allowed();
// The L and Escape keys: L opens the view where it is allowed and closes it; Escape closes it. True
// when the view is open or was just closed: the frame's input then belongs to it.
bool lineage_screen_keys(bool l_pressed, bool escape_pressed);

// Where entry `entry` of generation `gen` is drawn in the current scroll.
Rectangle lineage_card_rect(int gen, int entry);
// The range of generations whose columns can be seen, [first, last]; last < first when none.
void lineage_visible_columns(int& first, int& last);
// The entry under `mouse`, gen -1 when none.
LineageHit lineage_hit(Vector2 mouse);
// One frame of mouse input: wheel and drag scroll, a click (a press and release without a drag)
// selects the unit under the mouse and marks its family, or clears the selection off the cards.
void lineage_view_input(const LineageInput& in);

// The view's frame: reads the keyboard and mouse, draws the tree, the hover panel and the button back.
void draw_lineage_screen();
// The "Lineage [L]" button of the mutation and setup screens; opens the view when clicked.
void draw_lineage_button(Vector2 pos);

// The battle screen and its HUD: roster, army grid, upgrades, wave timer, left bar.
#pragma once

#include "ui/kit.h"

#include <cstddef>
#include <cstdint>

#include "players/army.h"
#include "players/player.h"

void draw_battle();
void draw_left_bar_info(Player& player);
// The battle the left bar names: the one being fought, or on the result screen the one just fought.
int hud_battle_number();
// The left bar's income figure, "(+10$/sec)": what the side is paid each second.
const char* income_text(const Player& player);
void draw_roster(Player& player, Unit* roster, int count, Vector2& pos, int tier);
void draw_roster(Player& player, Vector2& pos, int tier);
void draw_upgrades_controls(Player& player, Vector2& pos);
void draw_army(Player& player, Vector2 pos);
void draw_next_spawn_timer(Vector2& pos, float gap);
void draw_army_ui_bg();

// A game-clock time (ns) as "HH:MM:SS:mmm"; eight results can be alive at once.
const char* time_str(uint64_t t);

// What the HUD's clicks do. Plain functions: they change the record and never draw.

// What the mouse does to one hovered army cell this frame; returns the cell's colour.
// A press on roster slot `slot` (its unit `unit`) while `tier` is unlocked: an unlocked unit is
// picked up for the army grid; on the battle screen a locked one is held only to be refused: the
// pointer carries it crossed out with "Locked: needs tier N" beside it, every army cell shows red
// under it, and the drop leaves the same words as a note where the unit was let go.
void roster_cell_press(Unit& unit, int slot, int tier);
// The locked unit held since such a press, or null.
const Unit* locked_roster_unit();
// The drop of a held locked unit: refused, its reason left as a note at the pointer.
void drop_locked_roster_unit();
// "Locked: needs tier N" for a roster slot.
const char* roster_lock_text(int slot);
Color army_cell_input(Player& p, int row, int col, bool left_pressed, bool left_released, bool right_pressed);
// The roster may be rerolled only before the first battle while the army grid is empty.
bool can_reroll(const Player& p);
// Where the reroll hint stands: right of the "Reroll Units" button, level with it.
Vector2 reroll_hint_pos(Rectangle button);
// "Reroll Units": new rosters for both sides from a clock seed; the hint beside the button.
void click_reroll(Rectangle button);
// "Fight!": the prepared battle starts.
void click_fight();
// A speed button: s simulation steps per frame.
void click_speed(int s);
// The pause button.
void click_pause();
// The camera-mode button: next mode, with its hint.
void click_camera_mode();
// "I am a pot" offers the win button; "PRESS [X] TO WIN" knocks down the computer's base.
void click_win_button();
// The difficulty button.
void click_difficulty();

// The bottom-right buttons of a battle: difficulty, win ("I am a pot") and "Quit", by their widths.
struct BattleCornerLayout {
    Rectangle mode;
    Rectangle pot;
    Rectangle quit;
    const char* mode_label;
    const char* pot_label;
};
BattleCornerLayout battle_corner_layout(float canvas_width, bool win_button, bool normal_mode);

// The difficulty on the setup screens, in the free space under "Mute": the mode in large letters,
// what it does, and the button that switches it, right-aligned to the visible canvas.
struct SetupModePanel {
    Rectangle box;          // the dark band behind it
    const char* title;      // "Difficulty: Easy Mode"
    const char* line;       // what the mode does
    const char* button_label;
    ButtonConfig button_cfg;
    Rectangle button;
    float title_size, line_size;
    Vector2 title_pos, line_pos;
};
SetupModePanel setup_mode_layout(float canvas_width, bool normal_mode);
// Top-left of "Replays [H]" on the setup screens.
Vector2 setup_replays_button_pos(float canvas_width);

// The banner over a paused battle.
struct PausedBanner {
    Rectangle box;
    const char* title;  // "PAUSED"
    const char* hint;   // "[Space] to resume"
    float title_size, hint_size;
    Vector2 title_pos, hint_pos;
};
PausedBanner paused_banner_layout(float canvas_width);

// Why a disabled tier / income button is locked: after which battle the next one unlocks. Writes
// the text into out and returns its length, or 0 when the button is not locked.
int tier_lock_reason(const Player& p, char* out, size_t size);
int income_lock_reason(const Player& p, char* out, size_t size);
// What the difficulty button's mode does, in lines; returns the number of lines.
int difficulty_hint(bool normal_mode, const char* lines[2]);

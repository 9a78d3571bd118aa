// The screens between battles: result, shop, crossover and mutation.
#pragma once

#include "game/shop.h"
#include "game/stages.h"
#include "players/player.h"


void do_post_battle_stage();
void do_shop_stage();
void do_crossover_stage();
void do_mutation_stage();
void draw_meta_progress();
void draw_shop(Player& player);
void draw_cross_bg();

// What these screens show and what their clicks do. Plain functions: they change the record and
// never draw, so they run without a window.

// The post-battle overlay: the result of the battle just recorded and where its button leads.
struct PostBattleView {
    const char* title;   // "Victory" or "Defeat"
    Color title_color;   // GREEN for a victory, RED for a defeat
    NextStage next;      // the button's stage and label
};
// Reads the last recorded result; a count of battles past 2047 starts again at 0.
PostBattleView post_battle_view();
// The post-battle button: the shop, or the cutscene after battle 4, the finale after battle 9.
void click_post_battle();

// One box of the battle-progress column.
struct ProgressBox {
    int32_t result;      // battle_results of the box: 0 not fought, 1 victory, 2 defeat
    Color disc_color;    // the winner's colour when the battle was fought
    char text[64];       // "Victory", "Defeat", the hint (with " unlocked!" for the next battle) or ""
    Color text_color;
};
// Box i (0 to 9) of the progress column.
ProgressBox progress_box(int i);

// Right click on the shop unit under the mouse: the selected unit is let go.
void shop_right_click(Unit* shown);
enum { SHOP_LINE_SIZE = 320 };
// The same line as the shop draws it, broken in two where it would run into the progress column.
int shop_rolled_lines(char (&lines)[2][SHOP_LINE_SIZE]);
// "Next!": on to the crossover screen, saved.
void click_shop_next();

// "Crossover!": both rosters bred, on to the mutation screen, saved.
void click_crossover();

// "Next Battle!": the next battle prepared, on to its setup, saved.
void click_next_battle();
// "Crossover Again": back to the crossover screen with the new roster, saved.
void click_crossover_again();
// Centre height on the canvas of roster slot k in the mutation screen's columns.
float descent_y(int k);
// What the mutation screen says of a new-generation unit in place of "= parent A + parent B":
// "kept" (by a Save mark), "carried over" (a locked tier or no parent), or null for a bred unit.
const char* descent_word(const Unit& unit);

// Top-left of the first main button of the shop, crossover or mutation screen, in canvas units.
Vector2 main_button_pos(GameStage stage);
// Top-left of "Lineage [L]" (mutation screen) and of "Replays [H]" (shop, crossover and mutation
// screens): at the foot of the screen, under the roster column; "Replays" right of "Lineage".
Vector2 lineage_button_pos();
Vector2 replays_button_pos(GameStage stage);
// Roster slot k (0 to 11) of the column whose left edge is column_x.
Rectangle roster_slot_rect(float column_x, int k);
// The dark box behind the crossover screen's rules of marking.
Rectangle crossover_help_box();

enum { MAX_SCREEN_RECTS = 32 };

// A line of text and the box it must stay inside.
struct ScreenText {
    Rectangle text;
    Rectangle box;
};

// The rectangles a between-battle screen places, for checks of its layout.
struct ScreenRects {
    Rectangle visible;  // the part of the canvas the window shows
    Rectangle slots[2 * MAX_ROSTER];
    int32_t nslots;
    Rectangle buttons[MAX_SCREEN_RECTS];
    int32_t nbuttons;
    ScreenText texts[MAX_SCREEN_RECTS];
    int32_t ntexts;
};
// Fills `out` for the shop, crossover or mutation screen at the current window size.
void between_screen_rects(GameStage stage, ScreenRects& out);

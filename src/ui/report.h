// The battle report on the result screen (top units, damage per roster slot, army sizes over time,
// the full table under SHIFT) and the last battle's figures beside roster units between battles.
#pragma once

#include <cstddef>

#include "battle/ledger.h"
#include "players/player.h"
#include "raylib.h"

// A roster slot among a side's top damage dealers of the last battle.
struct ReportTopUnit {
    int32_t slot;
    double dealt;
    int32_t kills;
    double per_zirev; // damage per Zirev spent on the slot; 0 when nothing was spent
};

// Up to three roster slots of `side` that dealt the most damage (more than 0), most first, the
// lower slot first on a tie; returns how many were found (0 without a finished ledger).
int report_top_units(int side, ReportTopUnit out[3]);

// The report's panels on the canvas: two top-unit lists on the left, the bar chart and the line
// chart on the right, the two full tables (SHIFT) above and below the middle band, and the middle
// band itself, which holds the result label and the button and is never drawn over. `visible_width`
// is the part of the canvas the window shows (narrower than 3840 in a window taller than 16:9): the
// panels end inside it, whatever the window's shape. `table_scale` shrinks both full tables alike so
// that each fits its rectangle (1 when they fit as they are).
struct ReportLayout {
    Rectangle top[2];
    Rectangle bars;
    Rectangle lines;
    Rectangle tables[2];
    Rectangle kept_clear;
    float table_scale;
};
ReportLayout report_layout(Vector2 canvas, float visible_width, int table_rows[2]);

// A full table's size on the canvas at scale 1 for `rows` ledger rows: its heading, header line and
// rows, and its columns' width with the padding.
Vector2 report_table_size(int rows);
// Rows of one side's full table: its roster slots, the two buildings and the three rows of hp lost to
// no single unit.
int report_table_rows(const Player& p);

// The last battle's figures of the player's roster slot, for the shop and crossover screens: false
// when there is no finished ledger or the slot now holds another unit than the one that fought.
bool last_battle_figures(const Player& player, int slot, LedgerSlotSummary& out);

// A count with commas between its thousands: 5522 as "5,522".
const char* report_count(int32_t n);
// For a roster slot of `side` whose units entered the field in the last battle and never landed a
// blow nor fired a shot: "never attacked", then what they cast instead ("never attacked: cast Magic
// Shield 5,522 times"). False when the slot attacked, never fought, or there is no finished ledger.
bool report_never_attacked(int side, int slot, char* out, size_t size);
// True when the human won the last battle with "I am a pot" and X: the computer's base fell
// without a blow.
bool report_won_with_x();
// One plain sentence, from the ledger, on why the last battle went as it did: the armies' sizes,
// the player's and the computer's best dealers (and an X win). Empty without a finished ledger.
void report_battle_sentence(char* out, size_t size);

// The report over the darkened battlefield of the result screen; nothing without a ledger.
void draw_battle_report();
// Beside the roster column whose first cell is at `roster_pos`: the hovered unit's figures from the
// last battle; with SHIFT and no unit hovered, every slot's.
void draw_last_battle_figures(Player& player, Vector2 roster_pos);

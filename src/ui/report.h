// The battle report on the result screen (top units, damage per roster slot, army sizes over time,
// the full table under SHIFT) and the last battle's figures beside roster units between battles.
#pragma once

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
// band itself, which holds the result label and the button and is never drawn over.
struct ReportLayout {
    Rectangle top[2];
    Rectangle bars;
    Rectangle lines;
    Rectangle tables[2];
    Rectangle kept_clear;
};
ReportLayout report_layout(Vector2 canvas);

// The last battle's figures of the player's roster slot, for the shop and crossover screens: false
// when there is no finished ledger or the slot now holds another unit than the one that fought.
bool last_battle_figures(const Player& player, int slot, LedgerSlotSummary& out);

// The report over the darkened battlefield of the result screen; nothing without a ledger.
void draw_battle_report();
// Beside the roster column whose first cell is at `roster_pos`: the hovered unit's figures from the
// last battle; with SHIFT and no unit hovered, every slot's.
void draw_last_battle_figures(Player& player, Vector2 roster_pos);

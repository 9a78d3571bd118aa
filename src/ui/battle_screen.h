// The battle screen and its HUD: roster, army grid, upgrades, wave timer, left bar.
#pragma once

#include "players/player.h"

void draw_battle();
void draw_left_bar_info(Player& player);
void draw_roster(Player& player, Unit* roster, int count, Vector2& pos, int tier);
void draw_roster(Player& player, Vector2& pos, int tier);
void draw_upgrades_controls(Player& player, Vector2& pos);
void draw_army(Player& player, Vector2 pos);
void draw_next_spawn_timer(Vector2& pos, float gap);
void draw_army_ui_bg();

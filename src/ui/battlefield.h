// Drawing the battlefield: unit plates, bodies and overlays, bars, projectiles, explosions, backdrop noise.
#pragma once

#include "players/player.h"
#include "units/unit.h"

void draw_unit_bg(Unit& unit, Color color);
void draw_units_bg(Player& player);
void draw_unit_body(Unit& unit, Vector2 pos, Color tint, bool grey);
void draw_unit(Unit& unit);
void draw_units(Player& player);
void draw_projectiles(Player& player);
// Draws the live explosions and retires those older than 0.4 s.
void draw_explosions();
void draw_bars(Player& player);
void draw_background_noise(float alpha);

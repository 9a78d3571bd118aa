// Drawing the battlefield: unit plates, bodies and overlays, bars, projectiles, explosions, backdrop noise.
#pragma once

#include <cstdint>

#include "battle/projectile.h"
#include "players/player.h"
#include "units/unit.h"

void draw_unit_bg(Unit& unit, Color color);
void draw_units_bg(Player& player);
// A fighter's two sprite layers (body by damage type, armour by armour type) stretched over `dest`.
void draw_unit_sprite(const Unit& unit, Rectangle dest, Color color);
void draw_unit_body(Unit& unit, Vector2 pos, Color tint, bool grey);
void draw_unit(Unit& unit);
void draw_units(Player& player);
void draw_projectiles(Player& player);
// Draws the live explosions and retires those older than 0.4 s.
void draw_explosions();
void draw_bars(Player& player);
void draw_background_noise(float alpha);

// The lowest effect slot holding an active effect of `type` at game time `now`, or null.
const Effect* first_active_effect(const Unit& unit, SpellType type, uint64_t now);
// Body tint: GREEN while poisoned, else YELLOW while cursed, else WHITE.
Color unit_body_tint(const Unit& unit, uint64_t now);
// Left edge x of a building's cell in the unit sheet, chosen by which player's base or tower it is.
float building_cell_x(const Unit& unit);
// Top y of a unit's health bar: 79 above its centre, buildings further up to clear their sprite.
float bar_top(const Unit& unit);
// Projectile sheet frame of a shot from a unit of `dmg_type`; two frames alternating every three steps.
int projectile_frame(int dmg_type, uint64_t ticks);
// Explosion sheet frame at `age_ns`, one per 50 ms, 0 to 8.
int explosion_frame(uint64_t age_ns);
// Hands every explosion not older than 0.4 s with its frame to `draw`; changes nothing (the battle
// step retires the old ones).
void for_each_explosion(void (*draw)(const Explosion& explosion, int frame));

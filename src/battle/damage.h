// The one damage routine, spell effects on units, explosions and the projectile pool.
#pragma once

#include "battle/projectile.h"
#include "players/player.h"
#include "units/unit.h"

// Appends a projectile aimed at the shooter's target; null when the pool is full.
Projectile* add_projectile(Player& player, Unit& shooter, Range dmg, Color color);
// Places an effect of `spell` on `unit` by the slot rule; the slot used, or null when dropped.
Effect* add_spell_effect(Unit& unit, Spell& spell);
// Deals `amount` raw damage of `type`; `via` is the ticking effect, or null.
void apply_damage(Unit& target, float amount, DmgType type, Unit& source, Effect* via);
// Damages every live enemy army unit of `source` within `radius` of `centre` and records an explosion.
void explode(Unit& source, Vector2 centre, float radius, float damage, Color color, Spell spell);
// Swap-removes the explosions older than EXPLOSION_NS at game clock `now`.
void retire_explosions(uint64_t now);
// Advances or resolves every projectile of the player (second half of move_units).
void update_projectiles(Player& player, float dt);
// True while the unit carries an active effect of the given type.
bool has_effect(const Unit& unit, SpellType type);
// The lowest slot holding an active effect of the given type, or null.
Effect* find_effect(Unit& unit, SpellType type);

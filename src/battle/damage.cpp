// The one damage routine (matrix, shields, armour, death), spell effects on units, explosions and
// the projectile pool with its per-step flight and impact.
#include "battle/damage.h"

#include <cstdio>

#include "battle/ledger.h"
#include "battle/notes.h"
#include "battle/sounds.h"
#include "battle/state.h"
#include "battle/world.h"
#include "raymath.h"
#include "units/random.h"

// Active while the effect's spell duration, measured from its start, has not run out.
static inline bool effect_active(const Effect& e, uint64_t now) {
    return interval_running(now, e.start_time, e.spell.duration_ms);
}

// The lowest slot holding an active effect of the type, or null.
Effect* find_effect(Unit& unit, SpellType type) {
    uint64_t now = world.now;
    for (Effect& e : unit.effects)
        if (e.spell.type == type && effect_active(e, now)) return &e;
    return nullptr;
}

// True while one of the slots holds an active effect of the type.
bool has_effect(const Unit& unit, SpellType type) {
    uint64_t now = world.now;
    for (const Effect& e : unit.effects)
        if (e.spell.type == type && effect_active(e, now)) return true;
    return false;
}

// A plain shot from the shooter at its target: 8 across, no splash; null when the pool is full.
Projectile* add_projectile(Player& player, Unit& shooter, Range dmg, Color color) {
    if (player.nprojectiles >= MAX_PROJECTILES) return nullptr;
    Projectile& p = player.projectiles[player.nprojectiles++];
    p = Projectile{};
    p.pos = shooter.pos;
    p.speed = is_caster(shooter) ? 700.0f : 900.0f;
    p.dmg = dmg;
    p.source = &shooter;
    p.target = shooter.target;
    p.radius = 8.0f;
    p.splash_radius = 0.0f;
    p.color = color;
    return &p;
}

// Refreshes an active effect of the same type in place, else takes the lowest free slot, else
// drops the effect. A placed effect starts with nothing absorbed and no tick yet, so a new shield
// never inherits what an old one in the same slot had soaked up.
Effect* add_spell_effect(Unit& unit, Spell& spell) {
    uint64_t now = world.now;
    Effect* slot = nullptr;
    for (Effect& e : unit.effects) {
        if (e.spell.type == spell.type && effect_active(e, now)) {
            slot = &e;
            break;
        }
    }
    if (!slot) {
        for (Effect& e : unit.effects) {
            if (!effect_active(e, now)) {
                slot = &e;
                break;
            }
        }
    }
    if (!slot) return nullptr;
    slot->spell = spell;
    slot->bearer = &unit;
    slot->start_time = now;
    slot->last_tick = 0;
    slot->absorbed = 0.0f;
    return slot;
}

// Factor, "Crit" note, Arcane Shield, Magic Shield, armour, log line, then death with the loss,
// the death sound and the kill (the enemy's, also for a tick booked to the victim's own side).
void apply_damage(Unit& target, float amount, DmgType type, Unit& source, Effect* via) {
    float f = dmg_matrix[type][target.armor_type];
    if (f >= 2.0f) {
        float shown_ms = source.attack_interval_ms > 1000.0f ? source.attack_interval_ms : 1000.0f;
        Note note{};
        note.text = "Crit";
        note.pos = Vector2{target.pos.x, target.pos.y - target.radius};
        note.color = RED;
        note.duration = (uint64_t)(shown_ms * 1000000.0f);
        add_note(note);
    }
    if (type == DMG_SPELL && has_effect(target, SPELL_ARCANE_SHIELD)) {
        ledger_damage(target, source, via, type, target.hp, f * amount, 0.0f);
        return;
    }

    float d = f * amount;
    float shielded = 0.0f;
    if (Effect* shield = find_effect(target, SPELL_MAGIC_SHIELD)) {
        float left = shield->spell.power - shield->absorbed;
        float a = left < d ? left : d;
        shield->absorbed += a;
        d -= a;
        shielded = a;
        if (world.verbose) printf("%s absorbed %.f damage\n", target.name, a);
    }

    float t = (1.0f - armor_reduction(target.armor)) * d;
    // A unit already at 0 hp (killed earlier in this step, say by a curse before its poison
    // ticks) is dead once: a further hit must not count a second loss, kill and death sound.
    const float hp_before = target.hp;
    bool was_alive = hp_before > 0.0f;
    target.hp -= t;
    if (world.verbose)
        printf("%s deals %.3f (from %.3f) damage to %s via %s\n", source.name, t, amount, target.name,
               via ? spell_info[via->spell.type].name : "auto-attack");

    if (target.hp <= 0.0f) target.hp = 0.0f;
    ledger_damage(target, source, via, type, hp_before, shielded, d - t);
    if (target.hp > 0.0f || !was_alive) return;
    battle_state.unit_deaths++;
    if (target.owner) target.owner->losses += 1;
    queue_sound(SOUND_DEATH, 1.0f, 0.025f);
    if (!source.owner) {
        fprintf(stderr, "TODO: fix freaking cleanup\n");
        return;
    }
    // A tick of a curse or poison hurts in the name of its bearer, a unit of the victim's own side,
    // but the enemy cast it: the kill is the enemy's. Booked to the own side, one death would count
    // as that side's loss and its kill at once.
    Player* killer = source.owner == target.owner && target.owner->enemy ? target.owner->enemy : source.owner;
    killer->kills += 1;
}

// Falloff from full damage at the centre to 20% at the rim, against the enemy's army units only.
void explode(Unit& source, Vector2 centre, float radius, float damage, Color color, Spell spell) {
    float r2 = radius * radius;
    Player* enemy = source.owner ? source.owner->enemy : nullptr;
    if (enemy) {
        for (int i = enemy->first_army_unit; i < enemy->nunits; i++) {
            Unit& u = enemy->units[i];
            if (u.hp <= 0.0f) continue;
            float q = Vector2DistanceSqr(centre, u.pos);
            if (q < r2) {
                apply_damage(u, damage * (1.0f - 0.8f * q / r2), DMG_SPELL, source, nullptr);
                if (spell.type != SPELL_NONE) ledger_effect(u, add_spell_effect(u, spell), source);
            }
        }
    }
    // The blast is recorded (and heard) while the pool has room; its pitch is drawn either way.
    if (world.nexplosions < MAX_EXPLOSIONS) {
        queue_sound(SOUND_EXPLOSION, 1.0f, 0.025f);
        world.explosions[world.nexplosions++] = Explosion{centre, world.now, color};
    } else {
        draw_sound_pitch(0.025f);
    }
}

// Swap-removes the explosions older than EXPLOSION_NS: the battle retires them itself, at every
// step, so the pool (and whether a blast is recorded) is the same at every speed and frame rate.
void retire_explosions(uint64_t now) {
    int i = 0;
    while (i < world.nexplosions) {
        if (now - world.explosions[i].start_time > EXPLOSION_NS) {
            world.nexplosions--;
            world.explosions[i] = world.explosions[world.nexplosions];
            continue;
        }
        i++;
    }
}

// Drops a projectile by moving the last live one into its slot.
static inline void remove_projectile(Player& player, int i) {
    player.nprojectiles -= 1;
    player.projectiles[i] = player.projectiles[player.nprojectiles];
}

// Each projectile first tests the position reached last step against its target, then homes on
// the target's current position; a hit resolves it, a vanished target discards it.
void update_projectiles(Player& player, float dt) {
    int i = 0;
    while (i < player.nprojectiles) {
        Projectile& p = player.projectiles[i];
        Unit* target = p.target;
        if (!target || target->hp <= 0.0f) {
            remove_projectile(player, i);
            continue;
        }
        float reach = p.radius + target->radius;
        if (Vector2DistanceSqr(p.pos, target->pos) < reach * reach) {
            Unit* source = p.source;
            if (source && source->hp > 0.0f) {
                if (p.splash_radius != 0.0f) {
                    explode(*source, p.pos, p.splash_radius, p.dmg.min, WHITE, Spell{});
                } else {
                    int r = game_rand();
                    double amount = (double)p.dmg.min + ((double)p.dmg.max - (double)p.dmg.min) * r / 32767.0;
                    apply_damage(*target, (float)amount, (DmgType)source->dmg_type, *source, nullptr);
                }
            }
            remove_projectile(player, i);
            continue;
        }
        Vector2 v = Vector2Normalize(Vector2Subtract(target->pos, p.pos));
        float step = p.speed * dt;
        p.pos.x = p.pos.x + v.x * step;
        p.pos.y = p.pos.y + v.y * step;
        i++;
    }
}

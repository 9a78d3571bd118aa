// Spell casting: choosing a target per spell kind, starting, running and finishing a cast, and what
// each spell does when it lands.
#include "battle/spells.h"

#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "battle/behaviour.h"
#include "battle/damage.h"
#include "battle/ledger.h"
#include "battle/sounds.h"
#include "battle/state.h"
#include "battle/world.h"

// The Slow that a Dirt Nova leaves on everything it hits.
static const Spell dirt_nova_slow = {SPELL_SLOW, TARGET_ENEMY, 25.0f, 55.0f, 5000.0f, 0.0f, 100.0f, 500.0f, 5500.0f,
                                     {0, 0, 0, 0}, 0, 0};

// The first slot from `i` on (below `n`) of the side whose positions are `at` that is within the
// caster's casting reach, or `n`: a candidate is in reach unless its centre is farther than the
// two bodies plus the caster's reach. Four candidates are tested at a time with the same
// single-precision arithmetic as one at a time.
static int next_in_cast_reach(const Unit& caster, const UnitPositions& at, int i, int n) {
    const float allowance = contact_allowance(caster);
    const float cr = caster.radius, cx = caster.pos.x, cy = caster.pos.y;
#if defined(__SSE2__)
    const __m128 va = _mm_set1_ps(allowance), vcr = _mm_set1_ps(cr);
    const __m128 vcx = _mm_set1_ps(cx), vcy = _mm_set1_ps(cy);
    for (; i < n; i += 4) { // the arrays have room for the last group's spare lanes
        __m128 reach = _mm_add_ps(_mm_add_ps(_mm_loadu_ps(at.radius + i), va), vcr);
        __m128 dx = _mm_sub_ps(vcx, _mm_loadu_ps(at.x + i));
        __m128 dy = _mm_sub_ps(vcy, _mm_loadu_ps(at.y + i));
        __m128 q = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        int in = ~_mm_movemask_ps(_mm_cmpgt_ps(q, _mm_mul_ps(reach, reach))) & 0xf;
        if (n - i < 4) in &= (1 << (n - i)) - 1;
        if (in) return i + __builtin_ctz(in);
    }
    return n;
#else
    for (; i < n; i++) {
        float reach = at.radius[i] + allowance + cr;
        float dx = cx - at.x[i];
        float dy = cy - at.y[i];
        if (!(dx * dx + dy * dy > reach * reach)) return i;
    }
    return n;
#endif
}

// True when a unit of the player other than `except` is casting a spell of `type` at `target`.
static bool being_cast_on(const Player& player, int32_t type, const Unit* target, const Unit* except) {
    for (int i = player.first_army_unit; i < player.nunits; i++) {
        const Unit& u = player.units[i];
        if (&u != except && u.casting_spell && u.cast_target == target && u.casting_spell->type == type) return true;
    }
    return false;
}

// True while the unit carries an active effect cast by the other side.
static bool has_enemy_effect(const Unit& unit) {
    for (const Effect& e : unit.effects)
        if (e.spell.target_kind == TARGET_ENEMY && interval_running(world.now, e.start_time, e.spell.duration_ms))
            return true;
    return false;
}

// Enemy spells: the first live enemy army unit in reach that does not carry the spell yet, is not
// warded by an Arcane Shield, (for Silence) has mana, and that no comrade is already casting this
// spell on. The tests have no side effects, so the costly scan of the comrades comes last.
static Unit* pick_enemy_target(Unit& caster, Spell& spell, Player& own) {
    Player* enemy = own.enemy;
    if (!enemy) return nullptr;
    const UnitPositions& at = unit_positions(*enemy);
    const int n = enemy->nunits;
    for (int i = next_in_cast_reach(caster, at, enemy->first_army_unit, n); i < n;
         i = next_in_cast_reach(caster, at, i + 1, n)) {
        Unit& e = enemy->units[i];
        if (e.hp <= 0.0f) continue;
        if (spell.type == SPELL_SILENCE && e.max_mana <= 0.0f) continue;
        if (has_effect(e, (SpellType)spell.type)) continue;
        if (has_effect(e, SPELL_ARCANE_SHIELD)) continue;
        if (being_cast_on(own, spell.type, &e, nullptr)) continue;
        return &e;
    }
    return nullptr;
}

// Ally spells: the first live comrade in reach that no other comrade is casting this spell on;
// Dispell wants a comrade (the caster too) carrying an enemy effect, the rest never pick the
// caster, Heal skips the unhurt and the others skip those already carrying the spell.
static Unit* pick_ally_target(Unit& caster, Spell& spell, Player& own) {
    const UnitPositions& at = unit_positions(own);
    const int n = own.nunits;
    for (int i = next_in_cast_reach(caster, at, own.first_army_unit, n); i < n;
         i = next_in_cast_reach(caster, at, i + 1, n)) {
        Unit& a = own.units[i];
        if (a.hp <= 0.0f) continue;
        if (spell.type == SPELL_DISPELL) {
            if (!has_enemy_effect(a)) continue;
        } else {
            if (&a == &caster) continue;
            if (spell.type == SPELL_HEAL) {
                if (a.hp >= a.max_hp) continue;
            } else if (has_effect(a, (SpellType)spell.type)) {
                continue;
            }
        }
        if (being_cast_on(own, spell.type, &a, &caster)) continue;
        return &a;
    }
    return nullptr;
}

// The target by the rules of the spell's kind; null for a spell of neither kind.
Unit* pick_spell_target(Unit& caster, Spell& spell) {
    Player* own = caster.owner;
    if (!own) return nullptr;
    if (spell.target_kind == TARGET_ENEMY) return pick_enemy_target(caster, spell, *own);
    if (spell.target_kind == TARGET_ALLY) return pick_ally_target(caster, spell, *own);
    return nullptr;
}

// A slot is ready when never cast, or once its cooldown since the last cast start has passed.
static inline bool spell_ready(const Spell& s, uint64_t now) {
    return s.cast_start_time == 0 || now - s.cast_start_time > (uint64_t)(s.cooldown_ms * 1000000.0f);
}

// What the spell does to `t` (or around it) when the cast lands.
static void land_spell(Unit& caster, Spell& s, Unit& t) {
    uint64_t now = world.now;
    switch (s.type) {
    case SPELL_HEAL: {
        if (world.verbose) printf("%s healing %s for %f\n", caster.name, t.name, s.power);
        const float hp_before = t.hp;
        t.hp = t.hp + s.power < t.max_hp ? t.hp + s.power : t.max_hp;
        ledger_heal(caster, t, hp_before);
        if (t.hp <= 0.0f) battle_state.unit_deaths++; // only a unit whose max_hp is not above 0
        t.last_healed_time = now;
        break;
    }
    case SPELL_SLOW:
    case SPELL_LIGHTING_CURSE:
    case SPELL_POISON:
    case SPELL_MAGIC_SHIELD:
    case SPELL_SILENCE:
    case SPELL_ARCANE_SHIELD:
        ledger_effect(t, add_spell_effect(t, s), caster);
        break;
    case SPELL_DISPELL:
        memset((void*)t.effects, 0, sizeof(t.effects));
        t.last_dispelled_time = now;
        break;
    case SPELL_FIREBALL:
        // Homes on the caster's own attack target, which may be none: then it fizzles next step.
        // The launch sound plays even when a full pool leaves the cast without a projectile.
        if (caster.owner) {
            if (Projectile* p = add_projectile(*caster.owner, caster, Range{s.power, s.power}, ORANGE)) {
                p->radius = 16.0f;
                p->splash_radius = 256.0f;
            }
        }
        queue_sound(SOUND_PEW, 1.0f, 0.025f);
        break;
    case SPELL_DIRT_NOVA:
        explode(caster, t.pos, 256.0f, s.power, SKYBLUE, dirt_nova_slow);
        break;
    default:
        break;
    }
}

// Silenced: nothing. Idle: start the first ready, affordable slot that finds a target. Casting:
// wait out the cast time, then land the spell.
bool cast_spell_maybe(Unit& unit) {
    if (has_effect(unit, SPELL_SILENCE)) return false;
    uint64_t now = world.now;

    if (!unit.casting_spell) {
        for (Spell& slot : unit.spells) {
            if (slot.type == SPELL_NONE || slot.mana_cost > unit.mana || !spell_ready(slot, now)) continue;
            unit.cast_target = pick_spell_target(unit, slot);
            if (!unit.cast_target) continue;
            slot.cast_start_time = now;
            if (world.use_mana) unit.mana -= slot.mana_cost;
            unit.casting_spell = &slot;
            if (world.verbose)
                printf("%s(%d) stars casting %s on %s(%d) {\n", unit.name, unit.id, spell_info[slot.type].name,
                       unit.cast_target->name, unit.cast_target->id);
            return true;
        }
        return false;
    }

    Spell& s = *unit.casting_spell;
    Unit* t = unit.cast_target;
    if (!t) return false;
    if (interval_running(now, s.cast_start_time, s.cast_time_ms)) return true;

    s.cast_end_time = now;
    unit.cast_end_time = now;
    if (world.verbose)
        printf("%s(%d) finishes casting %s on %s(%d) }\n", unit.name, unit.id, spell_info[s.type].name, t->name,
               t->id);
    unit.cast_target = nullptr;
    unit.casting_spell = nullptr;
    ledger_cast(unit, s.type);
    land_spell(unit, s, *t);
    return true;
}

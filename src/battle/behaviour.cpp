// Unit behaviour in battle: regeneration, damage over time, targets, casting, the attack cycle,
// walking with separation from comrades, movement, the enemy-half count and spreading.
#include "battle/behaviour.h"

#include <cmath>
#include <cstdio>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "battle/damage.h"
#include "battle/ledger.h"
#include "battle/sounds.h"
#include "battle/spells.h"
#include "battle/state.h"
#include "battle/world.h"
#include "raymath.h"
#include "units/random.h"

// Damage-over-time effects tick four times a second.
static constexpr uint64_t DOT_TICK_NS = 250000000;
// After finishing a cast a unit stands still for half a second.
static constexpr uint64_t AFTER_CAST_NS = 499999999;

// The Lighting Curse tick: a quarter of its power to every live comrade (the bearer included)
// around the bearer, in the name of the bearer.
static void curse_tick(Unit& unit, Player& own, Effect& e) {
    Unit& bearer = e.bearer ? *e.bearer : unit;
    float reach = unit.radius + e.spell.area_radius;
    float reach2 = reach * reach;
    for (int i = own.first_army_unit; i < own.nunits; i++) {
        Unit& u = own.units[i];
        if (u.hp > 0.0f && Vector2DistanceSqr(u.pos, bearer.pos) < reach2)
            apply_damage(u, 0.25f * e.spell.power, DMG_SPELL, bearer, &e);
    }
}

// Slow stretches the attack interval and wind-up by 1 / (1 - power / 100).
static inline float attack_stretch(const Effect* slow) {
    return slow ? 1.0f / (1.0f - slow->spell.power / 100.0f) : 1.0f;
}

// The attack cycle against `target`, who is in reach: a new cycle starts once the interval has run
// out; the blow (or the shot) comes once in each cycle, after the wind-up.
static void attack(Unit& unit, Player& own, Unit& target) {
    uint64_t now = world.now;
    uint64_t e = now - unit.last_attack_time;
    float k = attack_stretch(find_effect(unit, SPELL_SLOW));
    bool ranged = attacks_at_range(unit);

    if ((uint64_t)(unit.attack_interval_ms * k * 1000000.0f) < e) {
        unit.last_attack_time = now;
        if (!ranged) queue_sound(SOUND_SWING, 1.0f, 0.025f);
        return;
    }
    if (unit.last_hit_time > unit.last_attack_time) return;
    if (!((uint64_t)(unit.attack_delay_ms * k * 1000000.0f) < e)) return;

    unit.last_hit_time = now;
    ledger_attack(unit);
    if (ranged) {
        if (add_projectile(own, unit, Range{unit.dmg_min, unit.dmg_max}, WHITE))
            queue_sound(is_caster(unit) ? SOUND_PEW : SOUND_SHOT, 1.0f, 0.025f);
        return;
    }
    queue_sound(SOUND_HIT, 1.0f, 0.025f);
    int r = game_rand();
    double amount = (double)unit.dmg_min + ((double)unit.dmg_max - (double)unit.dmg_min) * r / 32767.0;
    apply_damage(target, (float)amount, (DmgType)unit.dmg_type, unit, nullptr);
}

// Copies of both sides' positions, made on first use in a step. Units only move in move_units and
// spread_units, which bump the epoch; while it and the clock stand, a copy stays right, apart from
// deaths, which are caught by battle_state.unit_deaths. They live in the battle state, so a snapshot carries them.
static UnitPositions (&position_copies)[2] = battle_state.position_copies;
static uint32_t& positions_epoch = battle_state.positions_epoch;
static int32_t& next_copy = battle_state.next_copy;

// Makes every kept copy stale.
void forget_unit_positions() { positions_epoch++; }

// Copies the positions and radii of the side's units and marks the dead.
static void copy_positions(UnitPositions& to, const Player& player) {
    to.player = &player;
    to.n = player.nunits;
    to.epoch = positions_epoch;
    to.now = world.now;
    to.deaths = battle_state.unit_deaths;
    for (int i = 0; i < player.nunits; i++) {
        const Unit& u = player.units[i];
        to.x[i] = u.pos.x;
        to.y[i] = u.pos.y;
        to.radius[i] = u.radius;
        to.dead[i] = u.hp <= 0.0f ? -1 : 0;
    }
}

// The kept copy of the side when it is still right (its dead marks refreshed), else a new one.
const UnitPositions& unit_positions(const Player& player) {
    for (UnitPositions& p : position_copies) {
        if (p.player != &player || p.epoch != positions_epoch || p.now != world.now || p.n != player.nunits) continue;
        if (p.deaths != battle_state.unit_deaths) {
            p.deaths = battle_state.unit_deaths;
            for (int i = 0; i < p.n; i++) p.dead[i] = player.units[i].hp <= 0.0f ? -1 : 0;
        }
        return p;
    }
    // Replace the side's own stale copy, else the older of the two.
    UnitPositions* to = &position_copies[next_copy];
    if (position_copies[0].player == &player) to = &position_copies[0];
    else if (position_copies[1].player == &player) to = &position_copies[1];
    else next_copy ^= 1;
    copy_positions(*to, player);
    return *to;
}

// The unit's slot in the player's pool, or -1 when it is not in it.
static int slot_of(const Player& player, const Unit& unit) {
    uintptr_t first = (uintptr_t)player.units, at = (uintptr_t)&unit;
    if (at < first || at >= first + sizeof(player.units)) return -1;
    return (int)((at - first) / sizeof(Unit));
}

// Scratch of one walker's separation: the offsets to its comrades and their pushes.
static struct {
    alignas(64) float zx[POOL_LANES];
    alignas(64) float zy[POOL_LANES];
    alignas(64) float ax[POOL_LANES];
    alignas(64) float ay[POOL_LANES];
} sep;

// For every comrade slot i: Z = (x, y) - pos_i, q = |Z|^2 and the push Z / |Z| * (100000 / q).
// The values do not depend on each other, so they are worked out several at a time; each lane gives
// exactly what the one-at-a-time arithmetic gives (IEEE single precision, no fused operations). A
// comrade that does not push (dead, the walker itself at slot `self`, or on the very spot: q = 0)
// gets Z = (inf, inf), which sends it down the straight branch of the walk, and a push of (-0, -0),
// which adds nothing to any sum. The arrays have room for the spare lanes of a last group.
static void separation_terms_plain(float x, float y, const UnitPositions& at, int self) {
    const float inf = INFINITY;
    const int n = at.n;
    int i = 0;
#if defined(__SSE2__)
    const __m128 vx = _mm_set1_ps(x), vy = _mm_set1_ps(y), k = _mm_set1_ps(100000.0f);
    const __m128 vinf = _mm_set1_ps(inf), vnz = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
    const __m128i vself = _mm_set1_epi32(self), four = _mm_set1_epi32(4);
    __m128i slot = _mm_setr_epi32(0, 1, 2, 3);
    for (; i < n; i += 4, slot = _mm_add_epi32(slot, four)) {
        __m128 zx = _mm_sub_ps(vx, _mm_load_ps(at.x + i));
        __m128 zy = _mm_sub_ps(vy, _mm_load_ps(at.y + i));
        __m128 q = _mm_add_ps(_mm_mul_ps(zx, zx), _mm_mul_ps(zy, zy));
        __m128 f = _mm_div_ps(k, q);
        __m128 len = _mm_sqrt_ps(q);
        __m128 ax = _mm_mul_ps(_mm_div_ps(zx, len), f);
        __m128 ay = _mm_mul_ps(_mm_div_ps(zy, len), f);
        __m128i skip = _mm_or_si128(_mm_load_si128((const __m128i*)(at.dead + i)), _mm_cmpeq_epi32(slot, vself));
        __m128 off = _mm_or_ps(_mm_castsi128_ps(skip), _mm_cmpeq_ps(q, zero));
        _mm_store_ps(sep.zx + i, _mm_or_ps(_mm_and_ps(off, vinf), _mm_andnot_ps(off, zx)));
        _mm_store_ps(sep.zy + i, _mm_or_ps(_mm_and_ps(off, vinf), _mm_andnot_ps(off, zy)));
        _mm_store_ps(sep.ax + i, _mm_or_ps(_mm_and_ps(off, vnz), _mm_andnot_ps(off, ax)));
        _mm_store_ps(sep.ay + i, _mm_or_ps(_mm_and_ps(off, vnz), _mm_andnot_ps(off, ay)));
    }
#endif
    for (; i < n; i++) {
        float zx = x - at.x[i];
        float zy = y - at.y[i];
        float q = zx * zx + zy * zy;
        bool off = at.dead[i] != 0 || i == self || q == 0.0f;
        float f = 100000.0f / q;
        float len = sqrtf(q);
        sep.zx[i] = off ? inf : zx;
        sep.zy[i] = off ? inf : zy;
        sep.ax[i] = off ? -0.0f : zx / len * f;
        sep.ay[i] = off ? -0.0f : zy / len * f;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, sixteen at a time, for processors with AVX-512 (chosen at run time).
__attribute__((target("avx512f"))) static void separation_terms_avx512(float x, float y, const UnitPositions& at,
                                                                        int self) {
    const __m512 vx = _mm512_set1_ps(x), vy = _mm512_set1_ps(y), k = _mm512_set1_ps(100000.0f);
    const __m512 vinf = _mm512_set1_ps(INFINITY), vnz = _mm512_set1_ps(-0.0f), zero = _mm512_setzero_ps();
    const __m512i vself = _mm512_set1_epi32(self), sixteen = _mm512_set1_epi32(16), none = _mm512_setzero_si512();
    __m512i slot = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int i = 0; i < at.n; i += 16, slot = _mm512_add_epi32(slot, sixteen)) {
        __m512 zx = _mm512_sub_ps(vx, _mm512_load_ps(at.x + i));
        __m512 zy = _mm512_sub_ps(vy, _mm512_load_ps(at.y + i));
        __m512 q = _mm512_add_ps(_mm512_mul_ps(zx, zx), _mm512_mul_ps(zy, zy));
        __m512 f = _mm512_div_ps(k, q);
        __m512 len = _mm512_maskz_sqrt_ps(0xffff, q); // all lanes; the plain form trips a GCC 12 warning
        __m512 ax = _mm512_mul_ps(_mm512_div_ps(zx, len), f);
        __m512 ay = _mm512_mul_ps(_mm512_div_ps(zy, len), f);
        __mmask16 off = _mm512_cmpneq_epi32_mask(_mm512_load_si512(at.dead + i), none) |
                        _mm512_cmpeq_epi32_mask(slot, vself) | _mm512_cmp_ps_mask(q, zero, _CMP_EQ_OQ);
        _mm512_store_ps(sep.zx + i, _mm512_mask_mov_ps(zx, off, vinf));
        _mm512_store_ps(sep.zy + i, _mm512_mask_mov_ps(zy, off, vinf));
        _mm512_store_ps(sep.ax + i, _mm512_mask_mov_ps(ax, off, vnz));
        _mm512_store_ps(sep.ay + i, _mm512_mask_mov_ps(ay, off, vnz));
    }
}

// The widest form the processor runs.
static void separation_terms(float x, float y, const UnitPositions& at, int self) {
    static const bool wide = __builtin_cpu_supports("avx512f");
    if (wide) separation_terms_avx512(x, y, at, self);
    else separation_terms_plain(x, y, at, self);
}
#else
// Only the portable form on other processors.
static void separation_terms(float x, float y, const UnitPositions& at, int self) {
    separation_terms_plain(x, y, at, self);
}
#endif

// Walks along `v` at the unit's speed (Slow scales it) and adds a push away from every live
// comrade that falls with the square of the distance; a comrade almost straight ahead or behind
// is passed at right angles instead, which depends on the push gathered so far.
static void walk(Unit& unit, Player& own, Vector2 v) {
    if (unit.move_speed <= 0.0f || (v.x == 0.0f && v.y == 0.0f)) return;
    float speed = unit.move_speed;
    if (const Effect* slow = find_effect(unit, SPELL_SLOW)) speed = speed * (slow->spell.power2 / 100.0f);
    Vector2 dir = Vector2Normalize(v);
    float px = unit.push.x + dir.x * speed;
    float py = unit.push.y + dir.y * speed;

    const int n = own.nunits;
    separation_terms(unit.pos.x, unit.pos.y, unit_positions(own), slot_of(own, unit));

    for (int i = 0; i < n; i++) {
        // (-Z.y, Z.x) / |Z| * f is the right-angled turn of the straight push, sign for sign.
        float c = fabsf(py * sep.zx[i] - px * sep.zy[i]);
        if (c < 100.0f) {
            px += -sep.ay[i];
            py += sep.ax[i];
        } else {
            px += sep.ax[i];
            py += sep.ay[i];
        }
    }
    unit.push = Vector2{px, py};
}

// The nearest live enemy army unit and the nearest live enemy caster closer than sqrt(limit2), a
// later one replacing the best only when strictly nearer. Distances are worked out four at a time;
// a group is looked at closely only when one of its distances beats a best so far (the bests only
// shrink, so a group that beats neither at its start beats neither later).
static void find_nearest(const Unit& unit, Player& enemy, float limit2, Unit*& nearest, Unit*& nearest_caster) {
    const UnitPositions& at = unit_positions(enemy);
    const float x = unit.pos.x, y = unit.pos.y;
    const int n = enemy.nunits;
    float best = limit2;
    float best_caster = limit2;
    auto consider = [&](int i, float q) {
        Unit& u = enemy.units[i];
        if (u.hp <= 0.0f) return;
        if (q < best) {
            best = q;
            nearest = &u;
        }
        if (q < best_caster && u.max_mana > 0.0f) {
            best_caster = q;
            nearest_caster = &u;
        }
    };
    int i = enemy.first_army_unit;
#if defined(__SSE2__)
    const __m128 vx = _mm_set1_ps(x), vy = _mm_set1_ps(y);
    for (; i + 4 <= n; i += 4) {
        __m128 dx = _mm_sub_ps(vx, _mm_loadu_ps(at.x + i));
        __m128 dy = _mm_sub_ps(vy, _mm_loadu_ps(at.y + i));
        __m128 q = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        __m128 beats = _mm_or_ps(_mm_cmplt_ps(q, _mm_set1_ps(best)), _mm_cmplt_ps(q, _mm_set1_ps(best_caster)));
        if (_mm_movemask_ps(beats) == 0) continue;
        alignas(16) float qs[4];
        _mm_store_ps(qs, q);
        for (int l = 0; l < 4; l++) consider(i + l, qs[l]);
    }
#endif
    for (; i < n; i++) {
        float dx = x - at.x[i];
        float dy = y - at.y[i];
        consider(i, dx * dx + dy * dy);
    }
}

// Regeneration, damage over time, target checks, casting, then attacking or walking.
void update_unit(Unit& unit, float dt) {
    Player* owner = unit.owner;
    if (!owner) return;
    Player& own = *owner;
    uint64_t now = world.now;

    // Regeneration.
    const float hp_before = unit.hp;
    float hp = unit.hp + unit.hp_regen * dt;
    unit.hp = hp < unit.max_hp ? hp : unit.max_hp;
    if (unit.hp != hp_before) ledger_regeneration(unit, hp_before);
    if (unit.hp <= 0.0f) battle_state.unit_deaths++; // a negative regeneration can kill
    float mana = unit.mana + unit.mana_regen * dt;
    unit.mana = mana < unit.max_mana ? mana : unit.max_mana;

    unit.push = Vector2{0.0f, 0.0f};

    // Damage over time, in the name of the effect's bearer.
    if (Effect* curse = find_effect(unit, SPELL_LIGHTING_CURSE)) {
        if (now - curse->last_tick > DOT_TICK_NS) {
            curse->last_tick = now;
            curse_tick(unit, own, *curse);
        }
    }
    if (Effect* poison = find_effect(unit, SPELL_POISON)) {
        if (now - poison->last_tick > DOT_TICK_NS) {
            poison->last_tick = now;
            Unit& bearer = poison->bearer ? *poison->bearer : unit;
            apply_damage(unit, 0.25f * poison->spell.power, DMG_SPELL, bearer, poison);
        }
    }

    // Keep the target only while it lives and stays in sight; the objective is re-chosen every step.
    float sight2 = unit.sight_range * unit.sight_range;
    if (Unit* t = unit.target) {
        if (t == own.objective) {
            if (t->hp <= 0.0f && own.enemy) own.objective = own.enemy->base;
            unit.target = nullptr;
        } else if (t->hp <= 0.0f || Vector2DistanceSqr(unit.pos, t->pos) > sight2) {
            unit.target = nullptr;
            if (world.verbose) printf("%s(%d) loses target %s(%d)\n", unit.name, unit.id, t->name, t->id);
        }
    }

    // A cast is abandoned when its target dies or leaves casting reach.
    if (Unit* ct = unit.cast_target) {
        float reach = unit.radius + contact_allowance(unit) + ct->radius;
        if (ct->hp <= 0.0f || Vector2DistanceSqr(unit.pos, ct->pos) > reach * reach) {
            if (world.verbose) printf("%s(%d) loses cast target %s(%d)\n", unit.name, unit.id, ct->name, ct->id);
            unit.cast_target = nullptr;
            unit.casting_spell = nullptr;
        }
    }

    if (cast_spell_maybe(unit)) return;
    if (now - unit.cast_end_time <= AFTER_CAST_NS) return;

    // Nearest enemy army unit in sight; a ranged non-caster goes for the nearest caster first.
    if (!unit.target) {
        Unit* nearest = nullptr;
        Unit* nearest_caster = nullptr;
        if (Player* enemy = own.enemy) find_nearest(unit, *enemy, sight2, nearest, nearest_caster);
        if (nearest_caster && attacks_at_range(unit) && !is_caster(unit)) {
            unit.target = nearest_caster;
        } else if (nearest) {
            unit.target = nearest;
        } else {
            Unit* objective = own.objective;
            if (!objective) return;
            if (Vector2DistanceSqr(unit.pos, objective->pos) < sight2) {
                unit.target = objective;
            } else {
                walk(unit, own, Vector2Subtract(objective->pos, unit.pos));
                return;
            }
        }
    }

    // Fight when the bodies are within reach, else walk to where they would touch.
    Unit& target = *unit.target;
    float reach = contact_allowance(unit) + unit.radius + target.radius;
    if (Vector2DistanceSqr(unit.pos, target.pos) < reach * reach) {
        attack(unit, own, target);
        return;
    }
    Vector2 d = Vector2Subtract(target.pos, unit.pos);
    Vector2 n = Vector2Normalize(d);
    float touch = unit.radius + target.radius;
    walk(unit, own, Vector2{d.x - n.x * touch, d.y - n.y * touch});
}

// Every live unit of the pool in slot order; the count is read again after every unit.
void update_units(Player& player, float dt) {
    for (int i = 0; i < player.nunits; i++)
        if (player.units[i].hp > 0.0f) update_unit(player.units[i], dt);
}

// Applies every live unit's velocity, counts those past the middle line on the enemy's side,
// then flies the player's projectiles.
void move_units(Player& player, float dt) {
    player.units_in_enemy_half = 0;
    float h = world.field_size.x / 2.0f;
    const Unit* base = player.base ? player.base : &player.units[0];
    bool base_on_right = base->pos.x > h;
    int count = 0;
    for (int i = 0; i < player.nunits; i++) {
        Unit& u = player.units[i];
        if (u.hp <= 0.0f) continue;
        u.pos.x = u.pos.x + u.push.x * dt;
        u.pos.y = u.pos.y + u.push.y * dt;
        if (base_on_right ? u.pos.x < h : u.pos.x > h) count++;
    }
    player.units_in_enemy_half = count;
    forget_unit_positions();
    update_projectiles(player, dt);
}

// Scratch of the spreading: the live army units' positions and radii, worked on in place.
static struct {
    alignas(16) float x[POOL_LANES];
    alignas(16) float y[POOL_LANES];
    alignas(16) float radius[POOL_LANES];
    int slot[MAX_UNITS];
} spread;

// Pushes the pair (a, b) of gathered units apart by half their overlap each, if they overlap.
static inline void spread_pair(int a, int b) {
    float dx = spread.x[a] - spread.x[b];
    float dy = spread.y[a] - spread.y[b];
    float d = sqrtf(dx * dx + dy * dy);
    float o = d - (spread.radius[a] + spread.radius[b]);
    if (!(o < 0.0f)) return;
    float mx = 0.0f, my = 0.0f;
    if (d != 0.0f) {
        float half = o / 2.0f;
        mx = dx / d * half;
        my = dy / d * half;
    }
    spread.x[a] -= mx;
    spread.y[a] -= my;
    spread.x[b] += mx;
    spread.y[b] += my;
}

// The first b from `b` on (below `n`) that may overlap gathered unit a, or `n`. Exact: when the
// squared distance q exceeds the rounded square s2 of the radii sum s, q is above s^2 itself, so
// the rounded distance is at least s and there is no overlap. Four are looked at a time.
static int next_overlap_candidate(int a, int b, int n) {
#if defined(__SSE2__)
    const __m128 ax = _mm_set1_ps(spread.x[a]), ay = _mm_set1_ps(spread.y[a]), ar = _mm_set1_ps(spread.radius[a]);
    for (; b < n; b += 4) { // the arrays have room for the last group's spare lanes
        __m128 dx = _mm_sub_ps(ax, _mm_loadu_ps(spread.x + b));
        __m128 dy = _mm_sub_ps(ay, _mm_loadu_ps(spread.y + b));
        __m128 q = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
        __m128 s = _mm_add_ps(ar, _mm_loadu_ps(spread.radius + b));
        int near = _mm_movemask_ps(_mm_cmpngt_ps(q, _mm_mul_ps(s, s)));
        if (n - b < 4) near &= (1 << (n - b)) - 1;
        if (near) return b + __builtin_ctz(near);
    }
    return n;
#else
    for (; b < n; b++) {
        float dx = spread.x[a] - spread.x[b];
        float dy = spread.y[a] - spread.y[b];
        float s = spread.radius[a] + spread.radius[b];
        if (!(dx * dx + dy * dy > s * s)) return b;
    }
    return n;
#endif
}

// Each overlapping pair of live army units moves apart by half the overlap each, at once, so
// later pairs see the corrected positions.
void spread_units(Player& player, float dt) {
    (void)dt;
    // Dead units take no part and no unit dies here, so only the live ones are gathered, in order.
    int n = 0;
    for (int i = player.first_army_unit; i < player.nunits; i++) {
        const Unit& u = player.units[i];
        if (u.hp <= 0.0f) continue;
        spread.x[n] = u.pos.x;
        spread.y[n] = u.pos.y;
        spread.radius[n] = u.radius;
        spread.slot[n] = i;
        n++;
    }
    // A pair that moves unit a changes what the later pairs of a see, so the search for the next
    // candidate starts afresh after every pair.
    for (int a = 0; a < n; a++)
        for (int b = next_overlap_candidate(a, a + 1, n); b < n; b = next_overlap_candidate(a, b + 1, n))
            spread_pair(a, b);
    for (int k = 0; k < n; k++) {
        Unit& u = player.units[spread.slot[k]];
        u.pos.x = spread.x[k];
        u.pos.y = spread.y[k];
    }
    forget_unit_positions();
}

// The nearest-enemy search of a unit without a target and the spell-target search look at several
// units at a time. Both must choose exactly what a plain search over the pool, one unit at a time
// in slot order, chooses: in crowded scenes with ties at equal distance, dead units left in the
// pool, units killed between two searches of the same step, and pools of every size around the
// group widths.
#include <gtest/gtest.h>

#include <random>

#include "battle/damage.h"
#include "battle/spells.h"
#include "battle_fixture.h"

namespace {

using namespace battle_fixture;

// Army sizes of the searched pool: empty, around the group widths of 4 and 16, and the largest
// army a pool holds beside its base and tower.
const int army_sizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 63, MAX_UNITS - 2};

// Scenes per army size.
const int scenes_per_size = 12;

// A point on a 30-unit lattice within `spread` of `centre`: units on a lattice around a searcher
// on the lattice meet it at many equal distances, and some stand exactly at a reach or sight limit.
Vector2 lattice_point(std::mt19937& rng, Vector2 centre, int spread) {
    std::uniform_int_distribution<int> step(-spread / 30, spread / 30);
    return Vector2{centre.x + 30.0f * step(rng), centre.y + 30.0f * step(rng)};
}

// Fills the player's pool with `n` army units around `centre`: some dead, some casters, the rest
// plain fighters of full or partial health.
void crowd(Player& p, std::mt19937& rng, int n, Vector2 centre, int spread) {
    std::uniform_int_distribution<int> kind(0, 9);
    for (int k = 0; k < n; k++) {
        int roll = kind(rng);
        Unit& u = add_unit(p, roll < 3 ? CASTER : roll < 6 ? RANGED : MELEE, lattice_point(rng, centre, spread));
        if (roll == 9) u.hp = 0.0f;       // dead, still in the pool until the clean-up
        else if (roll == 8) u.hp = 40.0f; // hurt
    }
    forget_unit_positions(); // the pool was filled by hand
}

// The squared distance from `from` to the unit, as the battle computes it.
float distance2(const Unit& from, const Unit& u) {
    float dx = from.pos.x - u.pos.x;
    float dy = from.pos.y - u.pos.y;
    return dx * dx + dy * dy;
}

// The plain search: the nearest live enemy army unit (only casters when asked) closer than the
// unit's sight, the first in slot order among equals.
Unit* plain_nearest(const Unit& unit, Player& enemy, bool casters_only) {
    float best = unit.sight_range * unit.sight_range;
    Unit* found = nullptr;
    for (int i = enemy.first_army_unit; i < enemy.nunits; i++) {
        Unit& u = enemy.units[i];
        if (u.hp <= 0.0f || (casters_only && u.max_mana <= 0.0f)) continue;
        float q = distance2(unit, u);
        if (q < best) {
            best = q;
            found = &u;
        }
    }
    return found;
}

// The target a unit without one takes: a ranged fighter that is no caster prefers casters.
Unit* plain_target(const Unit& unit, Player& enemy) {
    if (attacks_at_range(unit) && !is_caster(unit)) {
        if (Unit* caster = plain_nearest(unit, enemy, true)) return caster;
    }
    return plain_nearest(unit, enemy, false);
}

TEST(TargetSearch, NearestEnemyMatchesThePlainSearchAsUnitsDieDuringTheStep) {
    // Searchers of every kind stand on the lattice among the enemy crowd; the enemy tower (the
    // objective) is out of their sight, so a unit that sees nobody stays without a target.
    const Kind kinds[] = {MELEE, RANGED, CASTER};
    std::mt19937 rng(11);
    for (int n : army_sizes) {
        for (int scene = 0; scene < scenes_per_size; scene++) {
            SCOPED_TRACE(testing::Message() << "army of " << n << ", scene " << scene);
            reset_battle();
            Player& enemy = game.computer;
            crowd(enemy, rng, n, Vector2{2400, 800}, 1100);
            Unit* searchers[3];
            for (int k = 0; k < 3; k++) searchers[k] = &add_unit(game.player, kinds[k], lattice_point(rng, {2400, 800}, 600));
            forget_unit_positions();

            // Each round every searcher looks for a target as update_unit does; then the unit the
            // first one found is killed, as a blow in the same step would, and the search repeats
            // on the same kept positions, until nobody is left in sight.
            for (int round = 0; round <= n; round++) {
                Unit* first_found = nullptr;
                for (int k = 0; k < 3; k++) {
                    Unit& s = *searchers[k];
                    s.target = nullptr;
                    Unit* expected = plain_target(s, enemy);
                    update_unit(s, 0.0f);
                    ASSERT_EQ(s.target, expected) << "round " << round << ", searcher of kind " << kinds[k] << " at "
                                                  << s.pos.x << "," << s.pos.y;
                    if (!first_found) first_found = s.target;
                }
                if (!first_found) break;
                apply_damage(*first_found, 1e9f, DMG_NORMAL, *searchers[0], nullptr);
                ASSERT_LE(first_found->hp, 0.0f);
            }
        }
    }
}

// True while the unit carries an effect cast by the other side.
bool carries_enemy_effect(const Unit& u) {
    for (const Effect& e : u.effects) {
        if (e.spell.target_kind == TARGET_ENEMY && interval_running(game.now, e.start_time, e.spell.duration_ms))
            return true;
    }
    return false;
}

// True when a comrade of the player other than `except` is casting a spell of `type` at `target`.
bool comrade_casting(const Player& own, int32_t type, const Unit* target, const Unit* except) {
    for (int i = own.first_army_unit; i < own.nunits; i++) {
        const Unit& u = own.units[i];
        if (&u != except && u.casting_spell && u.cast_target == target && u.casting_spell->type == type) return true;
    }
    return false;
}

// The plain spell-target search: the first army unit in slot order, on the spell's side, within the
// caster's casting reach (its centre no farther than both bodies plus the caster's reach) that the
// spell may be cast on.
Unit* plain_spell_target(Unit& caster, const Spell& spell) {
    Player& own = *caster.owner;
    bool on_enemy = spell.target_kind == TARGET_ENEMY;
    Player& side = on_enemy ? *own.enemy : own;
    for (int i = side.first_army_unit; i < side.nunits; i++) {
        Unit& u = side.units[i];
        float reach = u.radius + contact_allowance(caster) + caster.radius;
        if (distance2(caster, u) > reach * reach || u.hp <= 0.0f) continue;
        if (on_enemy) {
            if (spell.type == SPELL_SILENCE && u.max_mana <= 0.0f) continue;
            if (has_effect(u, (SpellType)spell.type) || has_effect(u, SPELL_ARCANE_SHIELD)) continue;
            if (comrade_casting(own, spell.type, &u, nullptr)) continue;
        } else {
            if (spell.type == SPELL_DISPELL) {
                if (!carries_enemy_effect(u)) continue;
            } else if (&u == &caster) {
                continue;
            } else if (spell.type == SPELL_HEAL ? u.hp >= u.max_hp : has_effect(u, (SpellType)spell.type)) {
                continue;
            }
            if (comrade_casting(own, spell.type, &u, &caster)) continue;
        }
        return &u;
    }
    return nullptr;
}

// Gives some units of the crowd what the spell searches look at: an effect of the spell itself,
// an Arcane Shield, an enemy's Poison, a Slow that ran out long ago; and some casters already
// casting the spell at a unit of `aimed` (the next slot, or the last one).
void decorate(Player& p, std::mt19937& rng, SpellType type, Player& aimed) {
    std::uniform_int_distribution<int> roll(0, 11);
    const Spell marks[] = {spell_of(type), spell_of(SPELL_ARCANE_SHIELD), spell_of(SPELL_POISON),
                           spell_of(SPELL_SLOW)};
    for (int i = p.first_army_unit; i < p.nunits; i++) {
        Unit& u = p.units[i];
        int r = roll(rng);
        if (r < 4) {
            Effect& e = u.effects[r];
            e.spell = marks[r];
            e.bearer = &u;
            e.start_time = r == 3 ? 0 : game.now - 1000000;
        }
        if (r == 5 && is_caster(u)) {
            u.spells[0] = spell_of(type);
            u.casting_spell = &u.spells[0];
            u.cast_target = &aimed.units[i + 1 < aimed.nunits ? i + 1 : aimed.nunits - 1];
        }
    }
}

TEST(TargetSearch, SpellTargetMatchesThePlainSearchAsTargetsDie) {
    const SpellType types[] = {SPELL_SLOW, SPELL_SILENCE, SPELL_POISON, SPELL_HEAL, SPELL_DISPELL,
                               SPELL_MAGIC_SHIELD};
    std::mt19937 rng(5);
    for (SpellType type : types) {
        for (int n : army_sizes) {
            for (int scene = 0; scene < scenes_per_size; scene++) {
                SCOPED_TRACE(testing::Message() << spell_info[type].name << ", army of " << n << ", scene " << scene);
                reset_battle();
                crowd(game.player, rng, n, Vector2{2400, 800}, 700);
                crowd(game.computer, rng, n, Vector2{2400, 800}, 700);
                Unit& caster = add_unit(game.player, CASTER, lattice_point(rng, {2400, 800}, 300));
                Player& aimed = spell_of(type).target_kind == TARGET_ENEMY ? game.computer : game.player;
                decorate(game.player, rng, type, aimed);
                decorate(game.computer, rng, type, game.player);
                caster.casting_spell = nullptr;
                caster.cast_target = nullptr;
                caster.hp = 60.0f; // a Heal may pick any hurt comrade but never the caster itself
                Spell spell = spell_of(type);
                forget_unit_positions();

                // Pick, kill the pick (an earlier unit's blow in the same step), pick again.
                for (int round = 0; round <= 2 * n; round++) {
                    Unit* expected = plain_spell_target(caster, spell);
                    Unit* got = pick_spell_target(caster, spell);
                    ASSERT_EQ(got, expected) << "round " << round;
                    if (!got || got == &caster) break;
                    apply_damage(*got, 1e9f, DMG_NORMAL, caster, nullptr);
                    ASSERT_LE(got->hp, 0.0f);
                }
            }
        }
    }
}

} // namespace

// Unit behaviour: target choice, marching on the objective, the attack cycle, Slow, damage over
// time, separation, movement with the enemy-half count, and spreading.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "battle/behaviour.h"
#include "battle/damage.h"
#include "battle_fixture.h"
#include "raymath.h"

using namespace battle_fixture;

namespace {

constexpr float DT = 1.0f / 60.0f;

// Puts an effect of `type` on `u` as of now.
void give_effect(Unit& u, SpellType type) {
    Spell s = spell_of(type);
    add_spell_effect(u, s);
}

// Takes the side's own base and tower out, so that nothing but the units a test places pushes.
void without_buildings(Player& p) {
    p.units[0].hp = 0.0f;
    p.units[1].hp = 0.0f;
}

TEST(Behaviour, RangedNonCastersGoForTheNearestCasterOthersForTheNearestUnit) {
    const struct {
        Kind kind;
        bool takes_caster;
    } cases[] = {{RANGED, true}, {CASTER, false}, {MELEE, false}};
    for (const auto& c : cases) {
        reset_battle();
        Unit& u = add_unit(game.player, c.kind, {2000, 800});
        Unit& caster = add_unit(game.computer, CASTER, {2800, 800});
        Unit& far_caster = add_unit(game.computer, CASTER, {2000, 1650}); // 850 away, later in the pool
        Unit& melee = add_unit(game.computer, MELEE, {2100, 800});
        (void)far_caster;
        update_unit(u, DT);
        EXPECT_EQ(u.target, c.takes_caster ? &caster : &melee) << "kind " << c.kind;
    }
}

TEST(Behaviour, AHeldTargetIsKeptTillItDiesOrLeavesSight) {
    reset_battle();
    game.verbose = true;
    Unit& u = add_unit(game.player, MELEE, {2000, 800}, "Swift Blade");
    Unit& held = add_unit(game.computer, MELEE, {2500, 800}, "Stone Fist");
    u.target = &held;
    Unit& nearer = add_unit(game.computer, MELEE, {2100, 800}); // the target is held all the same
    update_unit(u, DT);
    EXPECT_EQ(u.target, &held);

    held.pos.x = 2900.5f; // just out of sight (900)
    forget_unit_positions();
    testing::internal::CaptureStdout();
    update_unit(u, DT);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Swift Blade(3) loses target Stone Fist(3)\n");
    EXPECT_EQ(u.target, &nearer); // re-chosen in the same step
}

TEST(Behaviour, MarchesOnTheEnemyTowerThenTakesItAndReChoosesItEveryStep) {
    reset_battle();
    Unit& u = add_unit(game.player, MELEE, {2200, 800});
    Unit& tower = game.computer.units[1];
    update_unit(u, DT);
    EXPECT_EQ(u.target, nullptr);
    EXPECT_NEAR(u.push.x, 100.0f, 0.01f); // straight at the tower, the own buildings pushing only a little
    EXPECT_LT(fabsf(u.push.y), 1.0f);

    u.pos.x = 4200.0f - 850.0f;
    forget_unit_positions();
    update_unit(u, DT);
    EXPECT_EQ(u.target, &tower);
    EXPECT_GT(u.push.x, 99.0f); // walking on towards the touching point

    // Unlike a held unit, the objective gives way to an enemy that comes into sight.
    Unit& enemy = add_unit(game.computer, MELEE, {3350, 300});
    update_unit(u, DT);
    EXPECT_EQ(u.target, &enemy);
}

TEST(Behaviour, WhenTheTowerFallsTheObjectiveBecomesTheBase) {
    reset_battle();
    Unit& u = add_unit(game.player, MELEE, {3350, 800});
    Unit& other = add_unit(game.player, MELEE, {3350, 1200});
    update_unit(u, DT);
    ASSERT_EQ(u.target, game.computer.tower);
    other.target = game.computer.tower;

    game.computer.units[1].hp = 0.0f;
    forget_unit_positions();
    update_unit(u, DT);
    EXPECT_EQ(game.player.objective, game.computer.base);
    EXPECT_EQ(u.target, nullptr); // the base is out of sight: marching on it
    EXPECT_GT(u.push.x, 99.0f);
    update_unit(other, DT);
    EXPECT_EQ(other.target, nullptr);
    EXPECT_EQ(game.computer.objective, game.player.tower); // the other side is untouched
}

TEST(Behaviour, MeleeAttackCycleTiming) {
    reset_battle();
    Unit& u = add_unit(game.player, MELEE, {2000, 800});
    Unit& enemy = add_unit(game.computer, MELEE, {2070, 800}); // within 12 + 40 + 40
    enemy.hp = enemy.max_hp = 10000.0f;
    u.target = &enemy;

    // Steps of 16,666,668 ns: the first step past 300 ms is the 18th, past 1000 ms the 60th.
    int starts[3] = {-1, -1, -1}, blows[3] = {-1, -1, -1};
    int nstarts = 0, nblows = 0;
    for (int k = 0; k <= 80; k++) {
        game.now = T0 + (uint64_t)k * STEP_NS;
        uint64_t attack_before = u.last_attack_time, hit_before = u.last_hit_time;
        update_unit(u, DT);
        if (u.last_attack_time != attack_before && nstarts < 3) starts[nstarts++] = k;
        if (u.last_hit_time != hit_before && nblows < 3) blows[nblows++] = k;
        EXPECT_EQ(u.push.x, 0.0f);
    }
    EXPECT_EQ(starts[0], 0);
    EXPECT_EQ(blows[0], 18);
    EXPECT_EQ(starts[1], 60);
    EXPECT_EQ(blows[1], 78);
    EXPECT_EQ(starts[2], -1);
    EXPECT_EQ(nblows, 2);
}

TEST(Behaviour, TheSwingDrawsItsPitchAtEverySpeedAndTheBlowRollsAfterItsSound) {
    for (int speed : {1, 2}) {
        reset_battle();
        game.sim_speed = speed;
        Unit& u = add_unit(game.player, MELEE, {2000, 800});
        Unit& enemy = add_unit(game.computer, MELEE, {2070, 800});
        enemy.hp = enemy.max_hp = 1000.0f;
        u.target = &enemy;
        game.sounds.count = 0;
        EXPECT_EQ(count_draws([&] { update_unit(u, DT); }), 1);
        ASSERT_EQ(game.sounds.count, 1);
        EXPECT_EQ(game.sounds.events[0].sound, SOUND_SWING);

        game.now = T0 + 300000001ull;
        game_srand(42);
        game_rand(); // the hit sound
        int r = game_rand();
        game_srand(42);
        update_unit(u, DT);
        EXPECT_NEAR(1000.0f - enemy.hp, 10.0 + 10.0 * r / 32767.0, 1e-3);
    }
}

TEST(Behaviour, AWindUpAsLongAsTheIntervalNeverLands) {
    for (float delay : {1000.0f, 1200.0f}) {
        reset_battle();
        Unit& u = add_unit(game.player, MELEE, {2000, 800});
        u.attack_delay_ms = delay;
        Unit& enemy = add_unit(game.computer, MELEE, {2070, 800});
        u.target = &enemy;
        for (int k = 0; k < 300; k++) {
            game.now = T0 + (uint64_t)k * STEP_NS;
            update_unit(u, DT);
        }
        EXPECT_EQ(u.last_hit_time, 0u);
        EXPECT_EQ(enemy.hp, 100.0f);
        EXPECT_GT(u.last_attack_time, T0); // cycles kept starting
    }
}

TEST(Behaviour, SlowStretchesTheCycleByFourThirdsAndWalksAt55Percent) {
    const struct {
        bool slowed;
        uint64_t no_blow_ms, blow_ms, no_cycle_ms, cycle_ms;
        float speed;
    } cases[] = {{false, 300, 301, 1000, 1001, 100.0f}, {true, 400, 401, 1333, 1334, 55.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slowed ? "slowed" : "normal");
        reset_battle();
        Unit& u = add_unit(game.player, MELEE, {2000, 800});
        Unit& enemy = add_unit(game.computer, MELEE, {2070, 800});
        if (c.slowed) give_effect(u, SPELL_SLOW);
        u.target = &enemy;
        auto at = [&](uint64_t ms) {
            game.now = T0 + ms * 1000000ull;
            update_unit(u, DT);
        };
        at(0);
        ASSERT_EQ(u.last_attack_time, T0);
        at(c.no_blow_ms);
        EXPECT_EQ(u.last_hit_time, 0u);
        at(c.blow_ms);
        EXPECT_EQ(u.last_hit_time, game.now);
        at(c.no_cycle_ms);
        EXPECT_EQ(u.last_attack_time, T0);
        at(c.cycle_ms);
        EXPECT_EQ(u.last_attack_time, game.now);

        // Walking alone: nothing but the speed shapes the push.
        without_buildings(game.player);
        u.target = nullptr;
        enemy.hp = 0.0f;
        u.pos = Vector2{3000, 800};
        forget_unit_positions();
        update_unit(u, DT);
        EXPECT_FLOAT_EQ(u.push.x, c.speed);
        EXPECT_EQ(u.push.y, 0.0f);
    }
}

TEST(Behaviour, SeparationSidestepsAComradeAheadAndPushesAwayFromOneBeside) {
    reset_battle();
    without_buildings(game.player);
    Unit& u = add_unit(game.player, MELEE, {3000, 800}); // marching right, on the enemy tower
    add_unit(game.player, MELEE, {3100, 800});            // straight ahead, 100 away: sidestep of 10
    add_unit(game.player, MELEE, {3000, 900});            // beside, 100 away: pushed 10 away from it
    add_unit(game.player, MELEE, {3000, 800});            // on the very spot: no force
    add_unit(game.player, MELEE, {3000, 810}).hp = 0.0f;  // dead: no force
    update_unit(u, DT);
    EXPECT_EQ(u.target, nullptr);
    EXPECT_FLOAT_EQ(u.push.x, 100.0f);
    EXPECT_FLOAT_EQ(u.push.y, -20.0f);

    // Nearly straight ahead (the cross product under 100) still counts as ahead: the turn is a
    // right angle of the offset, so its small sideways part bends the walk slightly forward.
    reset_battle();
    without_buildings(game.player);
    Unit& w = add_unit(game.player, MELEE, {3000, 800});
    add_unit(game.player, MELEE, {3100, 800.5f});
    update_unit(w, DT);
    EXPECT_NEAR(w.push.x, 100.0f + 0.5f / 100.00125f * (100000.0f / 10000.25f), 1e-4);
    EXPECT_NEAR(w.push.y, -100.0f / 100.00125f * (100000.0f / 10000.25f), 1e-4);

    // Ten units away the push is a thousand.
    reset_battle();
    without_buildings(game.player);
    Unit& v = add_unit(game.player, MELEE, {3000, 800});
    add_unit(game.player, MELEE, {3000, 790});
    update_unit(v, DT);
    EXPECT_FLOAT_EQ(v.push.x, 100.0f);
    EXPECT_FLOAT_EQ(v.push.y, 1000.0f);
}

TEST(Behaviour, AComradeKilledEarlierInTheStepNoLongerPushes) {
    reset_battle();
    without_buildings(game.player);
    Unit& first = add_unit(game.player, MELEE, {3000, 400});
    Unit& walker = add_unit(game.player, MELEE, {3000, 800});
    Unit& victim = add_unit(game.player, MELEE, {3000, 900});
    Unit& foe = add_unit(game.computer, MELEE, {5000, 1500});
    update_unit(first, DT);
    apply_damage(victim, 1000.0f, DMG_NORMAL, foe, nullptr);
    ASSERT_EQ(victim.hp, 0.0f);
    update_unit(walker, DT);
    EXPECT_EQ(walker.push.x, 100.0f);
    EXPECT_EQ(walker.push.y, 0.625f); // from the first one alone, 400 away
}

// A crowd of `count` army units of the human side, melee and ranged in turn, scattered over `area`
// by a fixed sequence from `seed`; by a fixed pattern some stand on the unit before, 80 beside it,
// in a row 2.5 apart, nearly in a row, or are dead.
void add_crowd(int count, uint32_t seed, Rectangle area) {
    Player& h = game.player;
    uint32_t state = seed;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return (float)(state >> 8) / 16777216.0f;
    };
    const float mid = area.y + area.height / 2.0f;
    for (int k = 0; k < count; k++) {
        Vector2 pos{area.x + next() * area.width, area.y + next() * area.height};
        const Vector2 last = h.units[h.nunits - 1].pos;
        if (k % 7 == 1) pos = last;
        if (k % 10 == 2) pos = Vector2{last.x + 80.0f, last.y};
        if (k % 11 == 3) pos = Vector2{area.x + 2.5f * k, mid};
        if (k % 13 == 4) pos = Vector2{area.x + 400.0f + k, mid + 0.001f * k};
        Unit& u = add_unit(h, k % 2 ? MELEE : RANGED, pos);
        if (k % 17 == 5) u.hp = 0.0f;
    }
}

// The walking push of `unit` as the walk rule states it, one comrade after another in pool order:
// the march towards `v`, then every live comrade's push, each worked out on its own.
Vector2 push_one_at_a_time(const Unit& unit, const Player& own, Vector2 v) {
    Vector2 push{0.0f, 0.0f};
    Vector2 dir = Vector2Normalize(v);
    push.x += dir.x * unit.move_speed;
    push.y += dir.y * unit.move_speed;
    for (int i = 0; i < own.nunits; i++) {
        const Unit& u = own.units[i];
        if (u.hp <= 0.0f || &u == &unit) continue;
        float zx = unit.pos.x - u.pos.x, zy = unit.pos.y - u.pos.y;
        float q = zx * zx + zy * zy;
        if (q == 0.0f) continue;
        float f = 100000.0f / q;
        float len = sqrtf(q);
        if (fabsf(push.y * zx - push.x * zy) < 100.0f) {
            push.x += -zy / len * f;
            push.y += zx / len * f;
        } else {
            push.x += zx / len * f;
            push.y += zy / len * f;
        }
    }
    return push;
}

TEST(Behaviour, CrowdSeparationIsBitForBitTheOneAtATimeSum) {
    // A crowd marching on the enemy tower (out of sight): stacked pairs, units in a row straight
    // ahead of each other (the sidestep branch), near misses of the c < 100 test, scattered
    // units, dead ones, and comrades killed halfway through the pass. The pooled arithmetic must
    // give exactly what adding the comrades one at a time gives.
    reset_battle();
    Player& h = game.player;
    add_crowd(300, 12345, Rectangle{2000, 500, 800, 600});
    int checked = 0;
    for (int i = h.first_army_unit; i < h.nunits; i++) {
        Unit& u = h.units[i];
        if (i == h.nunits / 2) { // deaths in the middle of the pass change who pushes
            for (int j = h.first_army_unit + 3; j < h.nunits; j += 19)
                apply_damage(h.units[j], 1000.0f, DMG_NORMAL, h.units[0], nullptr);
        }
        if (u.hp <= 0.0f) continue;
        Vector2 expected = push_one_at_a_time(u, h, Vector2Subtract(game.computer.units[1].pos, u.pos));
        update_unit(u, DT);
        ASSERT_EQ(u.target, nullptr) << "unit " << i;
        EXPECT_EQ(u.push.x, expected.x) << "unit " << i;
        EXPECT_EQ(u.push.y, expected.y) << "unit " << i;
        checked++;
    }
    EXPECT_GT(checked, 200);
}

TEST(Behaviour, StandsStillForHalfASecondAfterACast) {
    reset_battle();
    Unit& u = add_unit(game.player, CASTER, {2000, 800});
    Unit& enemy = add_unit(game.computer, MELEE, {2100, 800});
    u.cast_end_time = T0 - 300000000ull;
    update_unit(u, DT);
    EXPECT_EQ(u.last_attack_time, 0u);
    EXPECT_EQ(u.target, nullptr);
    u.cast_end_time = T0 - 500000000ull;
    update_unit(u, DT);
    EXPECT_EQ(u.target, &enemy);
    EXPECT_EQ(u.last_attack_time, T0);
}

TEST(Behaviour, TowersShootButNeverWalk) {
    reset_battle();
    Unit& tower = game.player.units[1];
    Unit& near = add_unit(game.computer, MELEE, {1800 + 700, 800}); // within 700 + 76 + 40
    update_units(game.player, DT);
    EXPECT_EQ(tower.target, &near);
    EXPECT_EQ(tower.last_attack_time, T0);
    game.now += STEP_NS; // no wind-up: the shot leaves on the next step
    int draws = count_draws([&] { update_units(game.player, DT); });
    ASSERT_EQ(game.player.nprojectiles, 1);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(game.player.projectiles[0].target, &near);
    EXPECT_EQ(game.player.projectiles[0].speed, 900.0f);
    EXPECT_EQ(game.player.projectiles[0].dmg.min, 15.0f);
    EXPECT_EQ(game.player.projectiles[0].dmg.max, 25.0f);

    near.pos.x = 1800 + 1100; // in sight, out of reach
    forget_unit_positions();
    update_units(game.player, DT);
    EXPECT_EQ(tower.push.x, 0.0f);
    EXPECT_EQ(tower.push.y, 0.0f);

    // A full pool: the blow of the cycle is spent without a shot or a sound.
    near.pos.x = 1800 + 700;
    forget_unit_positions();
    game.player.nprojectiles = MAX_PROJECTILES;
    game.now += 1000000000ull;
    update_units(game.player, DT); // a new cycle
    game.now += STEP_NS;
    draws = count_draws([&] { update_units(game.player, DT); });
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(tower.last_hit_time, game.now);
}

TEST(Behaviour, CurseAndPoisonTickFourTimesASecondInTheBearersName) {
    reset_battle();
    Unit& bearer = add_unit(game.player, MELEE, {3000, 800});
    Unit& close = add_unit(game.player, MELEE, {3063, 800}); // within 40 + 24
    Unit& apart = add_unit(game.player, MELEE, {3064, 800});
    Unit& foe = add_unit(game.computer, MELEE, {3000, 820});
    give_effect(bearer, SPELL_LIGHTING_CURSE); // 40 per second
    give_effect(bearer, SPELL_POISON);         // 75 per second
    close.hp = 5.0f;

    update_unit(bearer, DT);
    EXPECT_FLOAT_EQ(bearer.hp, 100.0f - 10.0f - 18.75f);
    EXPECT_EQ(close.hp, 0.0f);
    EXPECT_EQ(apart.hp, 100.0f);
    EXPECT_EQ(foe.hp, 100.0f);
    EXPECT_EQ(game.player.losses, 1);
    EXPECT_EQ(game.player.kills, 0); // the comrade's death is the enemy's kill, not its own side's
    EXPECT_EQ(game.computer.kills, 1);

    game.now = T0 + 250000000ull;
    update_unit(bearer, DT);
    EXPECT_FLOAT_EQ(bearer.hp, 100.0f - 10.0f - 18.75f);
    game.now = T0 + 250000001ull;
    update_unit(bearer, DT);
    EXPECT_FLOAT_EQ(bearer.hp, 100.0f - 2.0f * (10.0f + 18.75f));
}

// A death by a tick is counted once, as a loss of the victim's side and a kill of the side that
// cast the curse or poison: never as a kill of the side that lost the unit.
TEST(Behaviour, ADeathByACurseOrPoisonTickIsTheEnemysKill) {
    const struct {
        const char* name;
        SpellType spell;
        bool comrade_dies;  // the curse's aura kills a comrade; else the poisoned bearer dies
    } cases[] = {{"poison kills its bearer", SPELL_POISON, false},
                 {"curse kills a comrade", SPELL_LIGHTING_CURSE, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int side = 0; side < 2; side++) {
            reset_battle();
            Player& own = side == 0 ? game.player : game.computer;
            Player& enemy = *own.enemy;
            Unit& bearer = add_unit(own, MELEE, {3000, 800});
            Unit& comrade = add_unit(own, MELEE, {3050, 800});
            give_effect(bearer, c.spell);
            (c.comrade_dies ? comrade : bearer).hp = 1.0f;
            update_unit(bearer, DT);
            EXPECT_EQ((c.comrade_dies ? comrade : bearer).hp, 0.0f);
            EXPECT_EQ(own.losses, 1);
            EXPECT_EQ(own.kills, 0);
            EXPECT_EQ(enemy.kills, 1);
            EXPECT_EQ(enemy.losses, 0);
        }
    }
}

TEST(Behaviour, RegenerationStopsAtTheMaximum) {
    reset_battle();
    Unit& u = add_unit(game.player, CASTER, {2000, 800});
    u.hp = 99.9f;
    u.hp_regen = 12.0f;
    u.mana = 150.0f;
    u.mana_regen = 6.0f;
    update_unit(u, DT);
    EXPECT_EQ(u.hp, 100.0f);
    EXPECT_FLOAT_EQ(u.mana, 150.1f);
}

TEST(Behaviour, MovementAndTheMiddleLine) {
    reset_battle();
    Player& h = game.player;
    Player& c = game.computer;
    for (float x : {3000.0f, 3000.5f, 2999.0f}) add_unit(h, MELEE, {x, 800});
    add_unit(h, MELEE, {4000, 800}).hp = 0.0f;
    for (float x : {2999.0f, 3000.0f, 3000.5f}) add_unit(c, MELEE, {x, 800});
    add_unit(c, MELEE, {2000, 800}).hp = 0.0f;
    Unit& walker = add_unit(h, MELEE, {2990, 800});
    walker.push = Vector2{120.0f, -60.0f}; // crosses the line this step
    move_units(h, 0.1f);
    move_units(c, 0.1f);
    EXPECT_EQ(walker.pos.x, 3002.0f);
    EXPECT_EQ(walker.pos.y, 794.0f);
    EXPECT_EQ(h.units_in_enemy_half, 2); // 3000.5 and the walker; 3000 is on the line
    EXPECT_EQ(c.units_in_enemy_half, 1); // 2999 only
}

TEST(Behaviour, MoveUnitsAlsoFliesTheSidesProjectiles) {
    reset_battle();
    Unit& shooter = add_unit(game.player, RANGED, {2000, 800});
    Unit& target = add_unit(game.computer, MELEE, {2500, 800});
    shooter.target = &target;
    add_projectile(game.player, shooter, Range{1, 1}, WHITE);
    move_units(game.computer, DT);
    EXPECT_EQ(game.player.projectiles[0].pos.x, 2000.0f);
    move_units(game.player, DT);
    EXPECT_NEAR(game.player.projectiles[0].pos.x, 2015.0f, 1e-3);
}

TEST(Behaviour, SpreadPushesOverlappingComradesApartByHalfTheOverlapEach) {
    reset_battle();
    Player& h = game.player;
    Unit& a = add_unit(h, MELEE, {3000, 800});
    Unit& b = add_unit(h, MELEE, {3050, 800});
    Unit& same1 = add_unit(h, MELEE, {1800, 800}); // both on top of their own tower
    Unit& same2 = add_unit(h, MELEE, {1800, 800});
    Unit& dead = add_unit(h, MELEE, {3030, 800});
    dead.hp = 0.0f;
    Unit& foe = add_unit(game.computer, MELEE, {3010, 800});
    spread_units(h, DT);
    EXPECT_FLOAT_EQ(a.pos.x, 2985.0f);
    EXPECT_FLOAT_EQ(b.pos.x, 3065.0f);
    EXPECT_EQ(a.pos.y, 800.0f);
    EXPECT_EQ(same1.pos.x, 1800.0f);
    EXPECT_EQ(same2.pos.x, 1800.0f);
    EXPECT_EQ(dead.pos.x, 3030.0f);
    EXPECT_EQ(foe.pos.x, 3010.0f);
    EXPECT_EQ(h.units[1].pos.x, 1800.0f); // buildings are never spread
}

TEST(Behaviour, CrowdSpreadingIsBitForBitThePairByPairRule) {
    // A dense crowd with stacked units, close pairs and dead units, spread once; the expected
    // positions come from the pair rule applied pair by pair to a plain copy of the pool.
    reset_battle();
    Player& h = game.player;
    add_crowd(400, 777, Rectangle{2500, 500, 700, 500});
    std::vector<Vector2> before(h.nunits);
    for (int i = 0; i < h.nunits; i++) before[i] = h.units[i].pos;
    std::vector<Vector2> expected = before;
    for (int i = h.first_army_unit; i < h.nunits; i++) {
        if (h.units[i].hp <= 0.0f) continue;
        for (int j = i + 1; j < h.nunits; j++) {
            if (h.units[j].hp <= 0.0f) continue;
            Vector2& a = expected[i];
            Vector2& b = expected[j];
            float dx = a.x - b.x, dy = a.y - b.y;
            float d = sqrtf(dx * dx + dy * dy);
            float o = d - (h.units[i].radius + h.units[j].radius);
            if (!(o < 0.0f) || d == 0.0f) continue;
            float mx = dx / d * (o / 2.0f), my = dy / d * (o / 2.0f);
            a.x -= mx;
            a.y -= my;
            b.x += mx;
            b.y += my;
        }
    }
    spread_units(h, DT);
    int moved = 0;
    for (int i = 0; i < h.nunits; i++) {
        EXPECT_EQ(h.units[i].pos.x, expected[i].x) << "unit " << i;
        EXPECT_EQ(h.units[i].pos.y, expected[i].y) << "unit " << i;
        moved += h.units[i].pos.x != before[i].x || h.units[i].pos.y != before[i].y;
    }
    EXPECT_GT(moved, 200); // the crowd really overlapped
}

} // namespace

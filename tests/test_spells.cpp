// Spell casting: target rules per spell kind, cast timing, Silence, and what Fireball, Dirt Nova,
// Heal and Dispell do when they land.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "battle/behaviour.h"
#include "battle/damage.h"
#include "battle/spells.h"
#include "battle_fixture.h"

using namespace battle_fixture;

namespace {

// A caster of the human side at `pos` whose slots hold the given spells.
Unit& add_caster(Vector2 pos, std::initializer_list<SpellType> spells, const char* name = nullptr) {
    // Adds the caster on the player's side and fills its slots from index 0 in the order listed,
    // so a test that passes Slow then Poison finds Slow in spells[0] and Poison in spells[1].
    // Slots past the list are left as add_unit made them.
    Unit& c = add_unit(game.player, CASTER, pos, name);
    int i = 0;
    for (SpellType t : spells) c.spells[i++] = spell_of(t);
    return c;
}

// Puts an effect of `type` on `u` as of now.
void give_effect(Unit& u, SpellType type) {
    Spell s = spell_of(type);
    add_spell_effect(u, s);
}

// Two enemies in reach, the first carrying an effect of `carried`; returns the second.
Unit* second_enemy_after_one_carrying(SpellType carried) {
    // The carrier is both added first and nearer to a caster at {2000, 800}: 200 away against
    // about 224 for the second. Neither order nor distance can therefore explain why the second
    // one is picked.
    give_effect(add_unit(game.computer, MELEE, {2200, 800}), carried);
    return &add_unit(game.computer, MELEE, {2200, 900});
}

TEST(Spells, TwoCastersAndOneEnemyShareTheWork) {
    reset_battle();
    Unit& a = add_caster({2000, 800}, {SPELL_SLOW, SPELL_POISON});
    Unit& b = add_caster({2000, 900}, {SPELL_SLOW, SPELL_POISON});
    Unit& enemy = add_unit(game.computer, MELEE, {2300, 850});

    EXPECT_TRUE(cast_spell_maybe(a));
    EXPECT_EQ(a.casting_spell, &a.spells[0]);
    EXPECT_EQ(a.cast_target, &enemy);
    EXPECT_EQ(a.spells[0].cast_start_time, T0);

    // The first caster's Slow has not landed, so the enemy carries no effect yet. What rules it
    // out is the comrade's running cast, seen through its casting_spell and cast_target.
    EXPECT_EQ(pick_spell_target(b, b.spells[0]), nullptr); // already being slowed by a comrade
    EXPECT_TRUE(cast_spell_maybe(b));
    EXPECT_EQ(b.casting_spell, &b.spells[1]);
    EXPECT_EQ(b.cast_target, &enemy);
    // A slot passed over for want of a target keeps a zero start time, so the refused Slow is not
    // counted as cast.
    EXPECT_EQ(b.spells[0].cast_start_time, 0u);
}

TEST(Spells, TargetRulesPerSpellKind) {
    struct Case {
        const char* what;
        SpellType spell;
        // Builds the scene around the caster and returns the unit that must be chosen (or null).
        std::function<Unit*(Unit& caster)> scene;
    };
    // Each scene may move the caster, hurt units or shift the clock. A null result means that no
    // unit present qualifies, so such scenes hold only candidates that the rule must refuse.
    const Case cases[] = {
        {"Heal never on the caster itself", SPELL_HEAL,
         [](Unit& c) {
             c.hp = 10.0f;
             return nullptr;
         }},
        {"Heal skips allies at full health and takes the hurt one", SPELL_HEAL,
         [](Unit&) {
             // The healthy ally comes first and stands nearer, yet the other is chosen: one
             // missing point, 99 of 100, is enough to count as hurt.
             add_unit(game.player, MELEE, {2100, 800});
             Unit& hurt = add_unit(game.player, MELEE, {2100, 900});
             hurt.hp = 99.0f;
             return &hurt;
         }},
        {"Heal skips the dead and those out of reach", SPELL_HEAL,
         [](Unit&) {
             add_unit(game.player, MELEE, {2100, 800}).hp = 0.0f;
             // Reach here is 30 + 500 + 40 = 570 between centres. This ally stands at 571 and is
             // refused, while the next one, at exactly 570 along the other axis, is accepted, so
             // the limit itself is in reach.
             add_unit(game.player, MELEE, {2000 + 30 + 500 + 40 + 1, 800}).hp = 50.0f;
             Unit& edge = add_unit(game.player, MELEE, {2000, 800 + 30 + 500 + 40});
             edge.hp = 50.0f;
             return &edge;
         }},
        {"Dispell ignores allies carrying only friendly effects", SPELL_DISPELL,
         [](Unit& c) {
             give_effect(c, SPELL_MAGIC_SHIELD);
             give_effect(add_unit(game.player, MELEE, {2100, 800}), SPELL_ARCANE_SHIELD);
             return nullptr;
         }},
        {"Dispell may choose the caster itself when it carries an enemy effect", SPELL_DISPELL,
         [](Unit& c) {
             // The ally's shield is a friendly effect and does not qualify it. Slow is an enemy
             // spell, so the caster becomes the only valid choice; unlike Heal, Dispell does not
             // exclude its own caster.
             give_effect(add_unit(game.player, MELEE, {2100, 800}), SPELL_MAGIC_SHIELD);
             give_effect(c, SPELL_SLOW);
             return &c;
         }},
        {"Dispell ignores expired enemy effects", SPELL_DISPELL,
         [](Unit& c) {
             give_effect(c, SPELL_POISON);
             // The clock passes the end of the Poison with no unit update in between, so the
             // picker itself has to judge the effect by time.
             game.now += 5000000000ull;
             return nullptr;
         }},
        {"Silence only on casters", SPELL_SILENCE,
         [](Unit&) {
             add_unit(game.computer, MELEE, {2200, 800});
             add_unit(game.computer, RANGED, {2200, 850});
             // The enemy caster is added last and stands farthest away, so only its kind can get
             // it chosen over the other two.
             return &add_unit(game.computer, CASTER, {2200, 900});
         }},
        {"Arcane Shield wards an enemy from enemy spells", SPELL_POISON,
         [](Unit&) { return second_enemy_after_one_carrying(SPELL_ARCANE_SHIELD); }},
        {"An enemy already carrying the spell is skipped", SPELL_SLOW,
         [](Unit&) { return second_enemy_after_one_carrying(SPELL_SLOW); }},
        {"Buildings are never spell targets", SPELL_SLOW,
         [](Unit& c) {
             c.pos = Vector2{4000, 800}; // next to the enemy tower
             return nullptr;
         }},
        {"Ally spells skip the caster and allies already carrying them", SPELL_MAGIC_SHIELD,
         [](Unit&) {
             give_effect(add_unit(game.player, MELEE, {2100, 800}), SPELL_MAGIC_SHIELD);
             return &add_unit(game.player, MELEE, {2100, 900});
         }},
        {"An ally another comrade is already shielding is skipped", SPELL_MAGIC_SHIELD,
         [](Unit&) {
             Unit& first = add_unit(game.player, MELEE, {2100, 800});
             // At 700 from the tested caster this comrade is beyond the reach of 570 and cannot be
             // the answer itself. The two assignments below set by hand the state that a started
             // cast leaves.
             Unit& other = add_caster({2000, 100}, {SPELL_MAGIC_SHIELD}); // itself out of reach
             other.casting_spell = &other.spells[0];
             other.cast_target = &first;
             return &add_unit(game.player, MELEE, {2100, 900});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_battle();
        Unit& caster = add_caster({2000, 800}, {c.spell});
        // The scene has to run before the pick, and the caster reference must stay valid while the
        // scene adds more units.
        Unit* expected = c.scene(caster);
        EXPECT_EQ(pick_spell_target(caster, caster.spells[0]), expected);
    }
}

// Walks one Heal through its time limits, stepping to one nanosecond before or after a limit, to
// pin down on which side the exact moment falls.
TEST(Spells, HealFinishesAtOneSecondIsReadyAfterTwoAndTheCasterPausesHalfASecond) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_HEAL});
    Unit& ally = add_unit(game.player, MELEE, {2100, 800});
    // After one Heal of 15 the ally is at 65, still hurt, so it remains a valid target for the
    // second cast at the end of the test.
    ally.hp = 50.0f;
    add_unit(game.computer, MELEE, {2200, 800}); // an enemy within the caster's reach the whole time
    const float dt = 1.0f / 60.0f;

    auto step_at = [&](uint64_t ms_after, uint64_t extra_ns = 0) {
        // The time is set from T0 on each step rather than added up, so the limits are hit
        // exactly; dt stays one frame however far the clock jumps.
        game.now = T0 + ms_after * 1000000ull + extra_ns;
        update_unit(caster, dt);
    };

    step_at(0);
    EXPECT_EQ(caster.casting_spell, &caster.spells[0]);
    EXPECT_EQ(caster.mana, 200.0f); // casting spends no mana while use_mana is off

    step_at(999, 999999);
    EXPECT_EQ(ally.hp, 50.0f);
    EXPECT_EQ(caster.last_attack_time, 0u);

    step_at(1000);
    EXPECT_EQ(ally.hp, 65.0f);
    EXPECT_EQ(ally.last_healed_time, T0 + 1000000000ull);
    EXPECT_EQ(caster.cast_end_time, T0 + 1000000000ull);
    EXPECT_EQ(caster.spells[0].cast_end_time, T0 + 1000000000ull);
    EXPECT_EQ(caster.casting_spell, nullptr);
    EXPECT_EQ(caster.cast_target, nullptr);

    step_at(1499, 999999); // still standing: no attack though the enemy is in reach
    EXPECT_EQ(caster.last_attack_time, 0u);
    EXPECT_EQ(caster.push.x, 0.0f);

    step_at(1500); // free again: fights
    EXPECT_EQ(caster.last_attack_time, T0 + 1500000000ull);
    EXPECT_EQ(caster.casting_spell, nullptr);

    // The cooldown ends just after two seconds from the start of the cast: at exactly 2000 ms the
    // spell is still refused, one nanosecond later it starts. The cast time and the pause, by
    // contrast, end on the exact moment.
    step_at(2000); // cooldown not yet over
    EXPECT_EQ(caster.casting_spell, nullptr);
    step_at(2000, 1);
    EXPECT_EQ(caster.casting_spell, &caster.spells[0]);
    EXPECT_EQ(caster.spells[0].cast_start_time, T0 + 2000000001ull);
}

TEST(Spells, ManaGatesTheCastAndIsPaidOnlyWithUseMana) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_FIREBALL, SPELL_SLOW});
    caster.mana = 150.0f; // Fireball costs 175, Slow 100
    add_unit(game.computer, MELEE, {2200, 800});
    game.use_mana = true;
    // With 150 mana the first slot is too dear at 175, so the search goes on to Slow. Its 100 is
    // taken when the cast starts, not when it lands, which leaves 50.
    EXPECT_TRUE(cast_spell_maybe(caster));
    EXPECT_EQ(caster.casting_spell, &caster.spells[1]);
    EXPECT_EQ(caster.mana, 50.0f);
}

TEST(Spells, SilenceFreezesARunningCast) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_SLOW});
    Unit& enemy = add_unit(game.computer, MELEE, {2200, 800});
    ASSERT_TRUE(cast_spell_maybe(caster));
    give_effect(caster, SPELL_SILENCE); // 6000 ms from T0

    game.now = T0 + 5999999999ull; // the 500 ms cast time is long over
    // A silenced caster neither finishes nor loses its cast: the call reports false and
    // casting_spell stays set, so the spell can land once the Silence is over.
    EXPECT_FALSE(cast_spell_maybe(caster));
    EXPECT_EQ(caster.casting_spell, &caster.spells[0]);
    EXPECT_FALSE(has_effect(enemy, SPELL_SLOW));

    game.now = T0 + 6000000000ull;
    EXPECT_TRUE(cast_spell_maybe(caster));
    EXPECT_EQ(caster.casting_spell, nullptr);
    ASSERT_TRUE(has_effect(enemy, SPELL_SLOW));
    EXPECT_EQ(enemy.effects[0].bearer, &enemy);
    // The effect keeps the start time of the original cast, T0, although it landed six seconds
    // later; the Silence does not restart the cast.
    EXPECT_EQ(enemy.effects[0].spell.cast_start_time, T0);
}

TEST(Spells, ACastWithoutTargetIsNoCast) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_SLOW});
    // Sets a state with a running spell but a null cast_target. The call must report false and
    // leave the spell pointer as it was.
    caster.casting_spell = &caster.spells[0];
    EXPECT_FALSE(cast_spell_maybe(caster));
    EXPECT_EQ(caster.casting_spell, &caster.spells[0]);
}

TEST(Spells, FireballFliesAtTheCastersAttackTarget) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_FIREBALL});
    Unit& aimed = add_unit(game.computer, MELEE, {2300, 800});
    Unit& fought = add_unit(game.computer, MELEE, {2400, 800});
    // The spell's own target is the unit at 300, but the caster is fighting the one at 400. The
    // cast keeps the first as cast_target, while the projectile is sent at the second.
    caster.target = &fought;
    ASSERT_TRUE(cast_spell_maybe(caster));
    EXPECT_EQ(caster.cast_target, &aimed);
    game.now = T0 + 1000000000ull;
    int draws = count_draws([&] { EXPECT_TRUE(cast_spell_maybe(caster)); });
    // The damage range is 100 to 100 and launching rolls nothing for it, so the sound's pitch
    // accounts for the single draw.
    EXPECT_EQ(draws, 1); // the launch sound
    ASSERT_EQ(game.player.nprojectiles, 1);
    const Projectile& p = game.player.projectiles[0];
    EXPECT_EQ(p.target, &fought);
    EXPECT_EQ(p.source, &caster);
    EXPECT_EQ(p.dmg.min, 100.0f);
    EXPECT_EQ(p.dmg.max, 100.0f);
    EXPECT_EQ(p.speed, 700.0f);
    EXPECT_EQ(p.radius, 16.0f);
    EXPECT_EQ(p.splash_radius, 256.0f);
    EXPECT_EQ(ColorToInt(p.color), ColorToInt(ORANGE));
    EXPECT_EQ(p.pos.x, 2000.0f);
}

// Unlike an ordinary shot, whose whole blow is spent when the pool is full, the Fireball cast
// completes as usual, launch sound included; only the projectile is missing.
TEST(Spells, FireballWithAFullPoolCompletesWithItsSoundButNoShot) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_FIREBALL});
    add_unit(game.computer, MELEE, {2300, 800});
    ASSERT_TRUE(cast_spell_maybe(caster));
    // The pool is filled only after the cast has begun, by raising the count alone, so the lack of
    // room is first met when the spell lands.
    game.player.nprojectiles = MAX_PROJECTILES;
    game.now = T0 + 1000000000ull;
    int draws = count_draws([&] { EXPECT_TRUE(cast_spell_maybe(caster)); });
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(game.player.nprojectiles, MAX_PROJECTILES);
    EXPECT_EQ(caster.cast_end_time, game.now);
}

TEST(Spells, DirtNovaBlastsAndSlowsAroundItsTarget) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_DIRT_NOVA});
    // A caster starts with 200 mana, less than the nova's cost, so both the mana and its maximum
    // are raised before casting.
    caster.mana = caster.max_mana = 300.0f; // the nova costs 225
    Unit& aimed = add_unit(game.computer, MELEE, {2300, 800});
    Unit& warded = add_unit(game.computer, MELEE, {2300, 900});
    // This enemy stands 257 from the aimed one, beyond the blast, while the warded one at 100 is
    // inside it.
    Unit& outside = add_unit(game.computer, MELEE, {2300, 1057});
    // The larger health pool lets the full 200 damage show as a difference, where a unit of 100
    // health could not.
    for (Unit* u : {&aimed, &warded, &outside}) u->hp = u->max_hp = 1000.0f;
    give_effect(warded, SPELL_ARCANE_SHIELD);
    ASSERT_TRUE(cast_spell_maybe(caster));
    ASSERT_EQ(caster.cast_target, &aimed);
    game.now = T0 + 1000000000ull;
    EXPECT_TRUE(cast_spell_maybe(caster));

    EXPECT_NEAR(1000.0f - aimed.hp, 200.0f, 1e-3);
    EXPECT_EQ(warded.hp, 1000.0f); // no damage through the Arcane Shield, but slowed all the same
    EXPECT_EQ(outside.hp, 1000.0f);
    EXPECT_FALSE(has_effect(outside, SPELL_SLOW));
    for (Unit* u : {&aimed, &warded}) {
        // The nova leaves an ordinary Slow effect, found by type like a cast one, with its power
        // and duration checked below.
        Effect* slow = find_effect(*u, SPELL_SLOW);
        ASSERT_NE(slow, nullptr);
        EXPECT_EQ(slow->spell.power, 25.0f);
        EXPECT_EQ(slow->spell.power2, 55.0f);
        EXPECT_EQ(slow->spell.duration_ms, 5000.0f);
        EXPECT_EQ(slow->spell.target_kind, TARGET_ENEMY);
    }
    ASSERT_EQ(game.nexplosions, 1);
    EXPECT_EQ(game.explosions[0].pos.x, 2300.0f);
    EXPECT_EQ(ColorToInt(game.explosions[0].color), ColorToInt(SKYBLUE));
}

TEST(Spells, DispellClearsEveryEffectOfItsTarget) {
    reset_battle();
    Unit& caster = add_caster({2000, 800}, {SPELL_DISPELL});
    Unit& ally = add_unit(game.player, MELEE, {2100, 800});
    // One friendly and one enemy effect: the Poison makes the ally a valid target, and the landing
    // spell then removes the shield as well.
    give_effect(ally, SPELL_MAGIC_SHIELD);
    give_effect(ally, SPELL_POISON);
    ASSERT_TRUE(cast_spell_maybe(caster));
    EXPECT_EQ(caster.cast_target, &ally);
    game.now = T0 + 500000000ull;
    EXPECT_TRUE(cast_spell_maybe(caster));
    // Goes through all effect slots, used or not: an empty slot has type SPELL_NONE, a zero start
    // time and no bearer.
    for (const Effect& e : ally.effects) {
        EXPECT_EQ(e.spell.type, SPELL_NONE);
        EXPECT_EQ(e.start_time, 0u);
        EXPECT_EQ(e.bearer, nullptr);
    }
    EXPECT_EQ(ally.last_dispelled_time, game.now);
}

TEST(Spells, CastLogLines) {
    reset_battle();
    game.verbose = true;
    Unit& caster = add_caster({2000, 800}, {SPELL_HEAL}, "Bright Seer");
    Unit& ally = add_unit(game.player, MELEE, {2100, 800}, "Swift Blade");
    // The Heal of 15 would bring 90 to 105. The log still reports the full 15.000000, while the
    // health stops at 100.
    ally.hp = 90.0f;
    testing::internal::CaptureStdout();
    cast_spell_maybe(caster);
    game.now = T0 + 1000000000ull;
    cast_spell_maybe(caster);
    // The opening brace is printed when the cast starts and the closing one when it finishes,
    // followed by the healing line. The numbers in brackets depend on the order in which units are
    // added, so adding another before these two would change the expected text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Bright Seer(3) stars casting Heal on Swift Blade(4) {\n"
              "Bright Seer(3) finishes casting Heal on Swift Blade(4) }\n"
              "Bright Seer healing Swift Blade for 15.000000\n");
    EXPECT_EQ(ally.hp, 100.0f); // capped at max_hp
}

} // namespace

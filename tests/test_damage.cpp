// The damage routine (matrix, "Crit" notes, shields, armour, death), effect slots, explosions and
// the projectile pool.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/damage.h"
#include "battle_fixture.h"

using namespace battle_fixture;

namespace {

// A spell effect of `type` placed on `u` now.
void give_effect(Unit& u, SpellType type) {
    Spell s = spell_of(type);
    // The caller does not choose the slot: an active effect of the same type is renewed, otherwise
    // the lowest inactive slot is taken, and with no such slot the spell is dropped. Tests that
    // need a slot in a particular state write to the effects array themselves.
    add_spell_effect(u, s);
}

// Every pairing gets one hit of 10 from a fresh battle, so the health lost is ten times the
// factor: 2.0 takes the target from 1000 to 980, 0.4 only to 996.
TEST(Damage, MatrixFactorAndCritNotes) {
    // The multipliers as the game's chart shows them: rows attacker type, columns target armour.
    const float expected[DMG_COUNT][ARMOR_COUNT] = {
        {0.4f, 1.0f, 2.0f, 1.0f},
        {0.6f, 2.0f, 1.0f, 1.0f},
        {0.4f, 1.0f, 1.0f, 2.0f},
        {1.5f, 1.0f, 0.5f, 1.0f},
        {0.4f, 1.0f, 1.0f, 1.0f},
    };
    for (int type = 0; type < DMG_COUNT; type++) {
        for (int armor = 0; armor < ARMOR_COUNT; armor++) {
            SCOPED_TRACE(std::string(dmg_type_names[type]) + " on " + armor_type_names[armor]);
            // The reset also empties the notes, so a crit in this pairing has to be note 0 and the
            // only one.
            reset_battle();
            Unit& source = add_unit(game.player, MELEE, {1000, 800});
            Unit& target = add_unit(game.computer, MELEE, {1050, 700});
            target.armor_type = armor;
            target.hp = target.max_hp = 1000.0f;
            apply_damage(target, 10.0f, (DmgType)type, source, nullptr);
            EXPECT_NEAR(target.hp, 1000.0f - 10.0f * expected[type][armor], 1e-3);
            // The note belongs to the factor 2 and up. The 1.5 in the fourth row raises the damage
            // but must leave no note.
            bool crit = expected[type][armor] >= 2.0f;
            ASSERT_EQ(game.nnotes, crit ? 1 : 0);
            if (crit) {
                const Note& n = game.notes[0];
                EXPECT_STREQ(n.text, "Crit");
                EXPECT_EQ(n.pos.x, 1050.0f);
                // The text sits 40 above the target's centre, here at y 660, because y grows
                // downwards on the screen.
                EXPECT_EQ(n.pos.y, 700.0f - 40.0f);
                EXPECT_EQ(ColorToInt(n.color), ColorToInt(RED));
                // Durations and the game clock count nanoseconds, so this is one second.
                EXPECT_EQ(n.duration, 1000000000u);
                EXPECT_EQ(n.start_time, T0);
            }
        }
    }
}

// The interval is in milliseconds and the note's duration in nanoseconds: 2500 ms becomes
// 2,500,000,000, while 400 ms would give 400,000,000 and is raised to the one-second floor.
TEST(Damage, CritNoteLastsTheAttackIntervalButAtLeastOneSecond) {
    const struct {
        float interval_ms;
        uint64_t duration;
    } cases[] = {{400.0f, 1000000000u}, {2500.0f, 2500000000u}};
    for (const auto& c : cases) {
        reset_battle();
        Unit& source = add_unit(game.player, MELEE, {1000, 800});
        // The interval that counts is the attacker's, not the target's.
        source.attack_interval_ms = c.interval_ms;
        Unit& target = add_unit(game.computer, MELEE, {1050, 800});
        target.armor_type = ARMOR_MEDIUM;
        apply_damage(target, 1.0f, DMG_NORMAL, source, nullptr);
        ASSERT_EQ(game.nnotes, 1);
        EXPECT_EQ(game.notes[0].duration, c.duration);
    }
}

// The note depends on the matrix factor alone, not on health lost. The doubled hit of 20 fits into
// the shield's 200, so health stays at 100 and the note still appears.
TEST(Damage, CritNoteShowsEvenWhenAShieldTakesEverything) {
    reset_battle();
    Unit& source = add_unit(game.player, MELEE, {1000, 800});
    Unit& target = add_unit(game.computer, MELEE, {1050, 800});
    target.armor_type = ARMOR_MEDIUM;
    give_effect(target, SPELL_MAGIC_SHIELD);
    apply_damage(target, 10.0f, DMG_NORMAL, source, nullptr);
    EXPECT_EQ(target.hp, 100.0f);
    EXPECT_EQ(game.nnotes, 1);
}

TEST(Damage, ArcaneShieldWardsOffSpellDamageOnly) {
    const struct {
        DmgType type;
        bool shield_expired;
        float hp_after;
    } cases[] = {
        {DMG_SPELL, false, 100.0f},  // warded: nothing changes
        {DMG_NORMAL, false, 70.0f},  // other damage is applied as usual
        {DMG_SPELL, true, 70.0f},    // an expired shield wards nothing
    };
    for (const auto& c : cases) {
        reset_battle();
        // The log check below tells a warded hit from an ordinary one, so the damage line has to
        // be switched on.
        game.verbose = true;
        Unit& source = add_unit(game.player, MELEE, {1000, 800});
        Unit& target = add_unit(game.computer, MELEE, {1050, 800});
        give_effect(target, SPELL_ARCANE_SHIELD);
        // The shield stays in its slot and only the clock moves, one nanosecond more than ten
        // seconds. Being expired is a matter of time, not of the slot having been emptied.
        if (c.shield_expired) game.now += 10000000001ull;
        testing::internal::CaptureStdout();
        apply_damage(target, 30.0f, c.type, source, nullptr);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NEAR(target.hp, c.hp_after, 1e-4);
        // A warded hit ends before anything is printed, so the log is empty exactly when health is
        // still 100.
        EXPECT_EQ(log.empty(), c.hp_after == 100.0f);
    }
}

// The shield takes raw damage and armour works on what is left. The first hit uses 150 of the 200.
// The second loses 50 to the shield, and armour 10 lets through about 0.538 of the other 50, which
// is 26.894. With armour first, 53.79 would reach the shield and only 3.79 would get past it.
TEST(Damage, MagicShieldAbsorbsAcrossTwoHitsThenArmourTakesItsShare) {
    reset_battle();
    game.verbose = true;
    Unit& source = add_unit(game.player, MELEE, {1000, 800}, "Swift Blade");
    Unit& target = add_unit(game.computer, MELEE, {1050, 800}, "Stone Fist");
    give_effect(target, SPELL_MAGIC_SHIELD); // power 200
    target.hp = target.max_hp = 500.0f;

    testing::internal::CaptureStdout();
    apply_damage(target, 150.0f, DMG_NORMAL, source, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Stone Fist absorbed 150 damage\n"
              "Swift Blade deals 0.000 (from 150.000) damage to Stone Fist via auto-attack\n");
    EXPECT_EQ(target.hp, 500.0f);
    EXPECT_EQ(target.effects[0].absorbed, 150.0f);

    target.armor = 10;
    testing::internal::CaptureStdout();
    // The last argument names the effect that the damage comes from. Here it changes only the end
    // of the log line, from auto-attack to the spell's name, so the target's own shield can stand
    // in for any effect.
    apply_damage(target, 100.0f, DMG_NORMAL, source, &target.effects[0]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Stone Fist absorbed 50 damage\n"
              "Swift Blade deals 26.894 (from 100.000) damage to Stone Fist via Magic Shield\n");
    EXPECT_NEAR(target.hp, 500.0f - 50.0f * (1.0f - armor_reduction(10)), 1e-4);
    // The absorbed amount stops at the shield's power of 200. It does not count the 50 that went
    // through.
    EXPECT_EQ(target.effects[0].absorbed, 200.0f);

    // Used up, the shield passes everything on.
    game.verbose = false;
    apply_damage(target, 10.0f, DMG_NORMAL, source, nullptr);
    EXPECT_NEAR(target.hp, 500.0f - 60.0f * (1.0f - armor_reduction(10)), 1e-3);
}

TEST(Damage, OnlyTheFirstActiveMagicShieldIsConsulted) {
    reset_battle();
    Unit& source = add_unit(game.player, MELEE, {1000, 800});
    Unit& target = add_unit(game.computer, MELEE, {1050, 800});
    // The slots are filled by hand because give_effect would renew the first shield instead of
    // adding a second of the same type.
    for (int slot : {0, 1}) {
        Effect& e = target.effects[slot];
        e.spell = spell_of(SPELL_MAGIC_SHIELD);
        e.bearer = &target;
        e.start_time = T0;
    }
    target.effects[0].absorbed = 200.0f; // the first is used up, the second still full
    apply_damage(target, 30.0f, DMG_NORMAL, source, nullptr);
    // The search stops at the first unexpired shield even when it has nothing left to give, so all
    // 30 arrive and the full shield behind it stays untouched.
    EXPECT_EQ(target.hp, 70.0f);
    EXPECT_EQ(target.effects[1].absorbed, 0.0f);
}

TEST(Damage, ANewShieldStartsEmptyInTheSlotOfAnOldOne) {
    reset_battle();
    Unit& target = add_unit(game.computer, MELEE, {1050, 800});
    Effect& old = target.effects[0];
    old.spell = spell_of(SPELL_POISON);
    // A start time of 1 lies so far before T0 that the poison has long expired, which makes slot 0
    // free for reuse.
    old.start_time = 1;
    old.absorbed = 180.0f;
    old.last_tick = 5;
    give_effect(target, SPELL_MAGIC_SHIELD); // the expired slot 0 is reused
    EXPECT_EQ(target.effects[0].spell.type, SPELL_MAGIC_SHIELD);
    // If the old 180 were carried over, the new shield of 200 would absorb only 20 more.
    EXPECT_EQ(target.effects[0].absorbed, 0.0f);
    EXPECT_EQ(target.effects[0].last_tick, 0u);
    EXPECT_EQ(target.effects[0].bearer, &target);
    EXPECT_EQ(target.effects[0].start_time, T0);
}

// Armour 10 keeps off about 46 percent, armour 0 nothing, and negative armour adds damage: -5
// turns 100 into 124.49. The expected values are rounded to two decimals, hence the tolerance of
// 0.005.
TEST(Damage, ArmourReducesOrIncreasesTheDamageTaken) {
    const struct {
        int32_t armor;
        float taken;
    } cases[] = {{10, 53.79f}, {0, 100.0f}, {-5, 124.49f}};
    for (const auto& c : cases) {
        reset_battle();
        Unit& source = add_unit(game.player, MELEE, {1000, 800});
        Unit& target = add_unit(game.computer, MELEE, {1050, 800});
        target.hp = target.max_hp = 1000.0f;
        target.armor = c.armor;
        apply_damage(target, 100.0f, DMG_NORMAL, source, nullptr);
        EXPECT_NEAR(1000.0f - target.hp, c.taken, 0.005f) << "armour " << c.armor;
    }
}

// The three amounts stand around the 10 health left: 10.5 overshoots and is clamped to 0, exactly
// 10 already kills, and 9 leaves 1. The loss goes to the target's side and the kill to the
// source's side.
TEST(Damage, DeathAtZeroCountsTheLossTheKillAndPlaysOneSound) {
    const struct {
        float amount;
        bool dies;
    } cases[] = {{10.5f, true}, {10.0f, true}, {9.0f, false}};
    for (const auto& c : cases) {
        reset_battle();
        Unit& source = add_unit(game.player, MELEE, {1000, 800});
        Unit& target = add_unit(game.computer, MELEE, {1050, 800});
        target.hp = 10.0f;
        // The death sound shows up here as one number drawn from the game's generator, so a hit
        // that does not kill must draw none.
        int draws = count_draws([&] { apply_damage(target, c.amount, DMG_NORMAL, source, nullptr); });
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(target.hp, c.dies ? 0.0f : 1.0f);
        EXPECT_EQ(game.computer.losses, c.dies ? 1 : 0);
        EXPECT_EQ(game.player.kills, c.dies ? 1 : 0);
        EXPECT_EQ(draws, c.dies ? 1 : 0);
    }
}

TEST(Damage, AUnitIsCountedDeadOnlyOnce) {
    reset_battle();
    Unit& source = add_unit(game.player, MELEE, {1000, 800});
    Unit& target = add_unit(game.computer, MELEE, {1050, 800});
    target.hp = 5.0f;
    apply_damage(target, 20.0f, DMG_NORMAL, source, nullptr);
    // A second hit in the same step, like a poison tick after the curse that killed it.
    int draws = count_draws([&] { apply_damage(target, 20.0f, DMG_SPELL, source, nullptr); });
    // The second hit finds health already at 0. Only the step from above 0 down to 0 is a death,
    // so the loss, the kill and the sound's draw must not happen again.
    EXPECT_EQ(target.hp, 0.0f);
    EXPECT_EQ(game.computer.losses, 1);
    EXPECT_EQ(game.player.kills, 1);
    EXPECT_EQ(draws, 0);
}

TEST(Damage, AKillByAnOwnerlessSourceIsReportedAndNotCounted) {
    reset_battle();
    Unit& target = add_unit(game.computer, MELEE, {1050, 800});
    target.hp = 5.0f;
    Unit cleared{}; // a slot emptied by the clean-up
    testing::internal::CaptureStderr();
    apply_damage(target, 20.0f, DMG_SPELL, cleared, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TODO: fix freaking cleanup\n");
    EXPECT_EQ(target.hp, 0.0f);
    // The loss is booked on the target's own side and needs nothing from the source. The kill
    // needs the source's owner, so it stays at 0.
    EXPECT_EQ(game.computer.losses, 1);
    EXPECT_EQ(game.player.kills, 0);
}

TEST(Damage, EffectSlotsRefreshInPlaceFillTheLowestFreeAndDropWhenFull) {
    reset_battle();
    Unit& u = add_unit(game.computer, MELEE, {1050, 800});
    // Slot 0 expired poison, slot 1 active slow.
    u.effects[0].spell = spell_of(SPELL_POISON);
    u.effects[0].start_time = 1;
    u.effects[1].spell = spell_of(SPELL_SLOW);
    // Started a little earlier than now, the slow is still active, yet its renewal can be seen in
    // the start time.
    u.effects[1].start_time = T0 - 1000;

    // Slot 0 is free and comes first, but the search for an active effect of the same type has
    // precedence. Otherwise the unit would carry two slows at once.
    give_effect(u, SPELL_SLOW); // refreshed in place
    EXPECT_EQ(u.effects[1].start_time, T0);
    EXPECT_EQ(u.effects[0].spell.type, SPELL_POISON);

    give_effect(u, SPELL_SILENCE); // the lowest inactive slot, whatever its type
    EXPECT_EQ(u.effects[0].spell.type, SPELL_SILENCE);

    // All eleven busy with other types: a new effect is dropped.
    for (int i = 0; i < MAX_EFFECTS; i++) {
        u.effects[i].spell = spell_of(SPELL_SLOW);
        u.effects[i].start_time = T0;
    }
    give_effect(u, SPELL_POISON);
    for (const Effect& e : u.effects) EXPECT_EQ(e.spell.type, SPELL_SLOW);
    EXPECT_FALSE(has_effect(u, SPELL_POISON));
}

// The share falls with the square of the distance: damage * (1 - 0.8 * d² / r²). The centre takes
// 100 and a point just inside the rim about 20. At the rim itself, 256, the blast no longer
// reaches.
TEST(Damage, ExplosionFallsOffToTheRimAndSparesBuildings) {
    reset_battle();
    Unit& source = add_unit(game.player, CASTER, {3000, 800});
    Player& enemy = game.computer;
    Vector2 centre = enemy.units[1].pos; // right on the enemy tower
    // At this distance, about 181, the squared distance is half the squared radius, so the share
    // is 1 - 0.8 * 0.5 and the damage 60.
    const float half_sq = 256.0f * sqrtf(0.5f);
    const struct {
        float dx;
        float taken;
    } cases[] = {{0.0f, 100.0f}, {half_sq, 60.0f}, {255.9f, 20.06f}, {256.0f, 0.0f}, {300.0f, 0.0f}};
    // These pointers are kept while more units are added, which relies on add_unit leaving the
    // earlier units where they are.
    Unit* hit[5];
    for (int i = 0; i < 5; i++) {
        hit[i] = &add_unit(enemy, MELEE, {centre.x, centre.y + cases[i].dx});
        hit[i]->hp = hit[i]->max_hp = 1000.0f;
    }
    Unit& dead = add_unit(enemy, MELEE, centre);
    dead.hp = 0.0f;
    Spell slow = spell_of(SPELL_SLOW);
    explode(source, centre, 256.0f, 100.0f, SKYBLUE, slow);
    for (int i = 0; i < 5; i++) {
        EXPECT_NEAR(1000.0f - hit[i]->hp, cases[i].taken, 0.01f) << "at " << cases[i].dx;
        // The spell lands on exactly the units that the blast damages; outside the rim there is
        // neither.
        EXPECT_EQ(has_effect(*hit[i], SPELL_SLOW), cases[i].taken > 0.0f);
    }
    EXPECT_EQ(enemy.units[1].hp, 1500.0f);
    EXPECT_EQ(dead.hp, 0.0f);
    EXPECT_FALSE(has_effect(dead, SPELL_SLOW));
    ASSERT_EQ(game.nexplosions, 1);
    EXPECT_EQ(game.explosions[0].pos.x, centre.x);
    EXPECT_EQ(game.explosions[0].start_time, T0);
    EXPECT_EQ(ColorToInt(game.explosions[0].color), ColorToInt(SKYBLUE));
}

// The pitch and the damage rolls draw from the same generator. If a full pool skipped the draw,
// every later roll would shift, and the battle would depend on how many explosions are on record.
TEST(Damage, AFullExplosionPoolStillHurtsAndDrawsThePitchButRecordsAndSoundsNothing) {
    reset_battle();
    Unit& source = add_unit(game.player, CASTER, {3000, 800});
    Unit& victim = add_unit(game.computer, MELEE, {3100, 800});
    victim.hp = victim.max_hp = 1000.0f;
    game.nexplosions = MAX_EXPLOSIONS;
    game.sounds.count = 0;
    int draws = count_draws([&] { explode(source, victim.pos, 256.0f, 100.0f, WHITE, Spell{}); });
    EXPECT_EQ(victim.hp, 900.0f);
    EXPECT_EQ(game.nexplosions, MAX_EXPLOSIONS);
    EXPECT_EQ(draws, 1) << "the pitch is drawn whatever the pool holds";
    EXPECT_EQ(game.sounds.count, 0);

    game.nexplosions = 0;
    // The centre is far more than 256 from the victim, so nobody is hit.
    draws = count_draws([&] { explode(source, Vector2{100, 100}, 256.0f, 100.0f, WHITE, Spell{}); });
    EXPECT_EQ(game.nexplosions, 1); // recorded even though it hit nothing
    EXPECT_EQ(draws, 1);
    ASSERT_EQ(game.sounds.count, 1);
    EXPECT_EQ(game.sounds.events[0].sound, SOUND_EXPLOSION);
}

TEST(Damage, ProjectileFliesHomesAndHitsWithARolledDamage) {
    reset_battle();
    Unit& shooter = add_unit(game.player, RANGED, {2000, 800});
    Unit& target = add_unit(game.computer, MELEE, {2100, 800});
    target.hp = target.max_hp = 1000.0f;
    shooter.target = &target;
    Projectile* p = add_projectile(game.player, shooter, Range{10.0f, 20.0f}, WHITE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->speed, 900.0f);
    EXPECT_EQ(p->radius, 8.0f);
    EXPECT_EQ(p->splash_radius, 0.0f);
    EXPECT_EQ(p->target, &target);
    EXPECT_EQ(p->source, &shooter);

    // 100 apart, touching at 48: one step of 1/60 s moves it 15, then the target steps aside.
    update_projectiles(game.player, 1.0f / 60.0f);
    EXPECT_NEAR(game.player.projectiles[0].pos.x, 2015.0f, 1e-3);
    // The shot now stands at 2015, 800. The next step of 15 heads for 2100, 860, about 104 away,
    // and takes y to roughly 808.7, still short of a hit.
    target.pos.y = 860.0f;
    update_projectiles(game.player, 1.0f / 60.0f);
    Vector2 q = game.player.projectiles[0].pos;
    EXPECT_GT(q.y, 800.0f); // homed on the target's new position
    EXPECT_EQ(target.hp, 1000.0f);

    game.player.projectiles[0].pos = Vector2{2100.0f, 820.0f}; // within 8 + 40 of the target
    // The seed is set twice: once to look at the first number, then again so that the impact draws
    // the same one. The check holds only while the damage roll is the first draw of that update.
    game_srand(99);
    int r = game_rand();
    game_srand(99);
    update_projectiles(game.player, 1.0f / 60.0f);
    // The roll maps 0 to 32767 evenly onto the range: 0 gives 10 and 32767 gives 20.
    double rolled = 10.0 + (20.0 - 10.0) * r / 32767.0;
    EXPECT_NEAR(1000.0f - target.hp, rolled, 1e-3);
    EXPECT_EQ(game.player.nprojectiles, 0);
}

TEST(Damage, ProjectilesOfADeadTargetOrSourceVanishWithoutEffect) {
    reset_battle();
    Unit& shooter = add_unit(game.player, CASTER, {2000, 800});
    // Ten apart is well within touching distance, 8 + 40, so the shots make contact in the first
    // step. The bystander, 30 from the shooter, is inside the splash radius and would lose health
    // if the fireball went off.
    Unit& target = add_unit(game.computer, MELEE, {2010, 800});
    Unit& bystander = add_unit(game.computer, MELEE, {2030, 800});
    shooter.target = &target;
    Projectile* plain = add_projectile(game.player, shooter, Range{10, 20}, WHITE);
    Projectile* fireball = add_projectile(game.player, shooter, Range{100, 100}, ORANGE);
    fireball->radius = 16.0f;
    fireball->splash_radius = 256.0f;
    EXPECT_EQ(plain->speed, 700.0f);

    target.hp = 0.0f; // died before impact
    update_projectiles(game.player, 1.0f / 60.0f);
    EXPECT_EQ(game.player.nprojectiles, 0);
    EXPECT_EQ(bystander.hp, 100.0f);
    EXPECT_EQ(game.nexplosions, 0);

    // The shooter dies instead: the shot still flies, and touches without effect.
    target.hp = 100.0f;
    add_projectile(game.player, shooter, Range{100, 100}, ORANGE)->splash_radius = 256.0f;
    shooter.hp = 0.0f;
    update_projectiles(game.player, 1.0f / 60.0f);
    EXPECT_EQ(game.player.nprojectiles, 0);
    EXPECT_EQ(target.hp, 100.0f);
    EXPECT_EQ(bystander.hp, 100.0f);
    EXPECT_EQ(game.nexplosions, 0);

    // No target at all: discarded at the next step.
    shooter.hp = 100.0f;
    shooter.target = nullptr;
    add_projectile(game.player, shooter, Range{1, 1}, WHITE);
    update_projectiles(game.player, 1.0f / 60.0f);
    EXPECT_EQ(game.player.nprojectiles, 0);
}

TEST(Damage, RemovalMovesTheLastProjectileIntoTheHole) {
    reset_battle();
    Unit& shooter = add_unit(game.player, RANGED, {2000, 800});
    Unit& gone = add_unit(game.computer, MELEE, {2500, 800});
    Unit& far = add_unit(game.computer, MELEE, {2600, 800});
    // A shot takes over the shooter's target when it is fired, so changing the target between
    // shots aims them differently. The one to be removed has to be fired first to leave its hole
    // at index 0.
    shooter.target = &gone;
    add_projectile(game.player, shooter, Range{1, 1}, WHITE);
    shooter.target = &far;
    add_projectile(game.player, shooter, Range{1, 1}, WHITE)->color = GOLD;
    add_projectile(game.player, shooter, Range{1, 1}, WHITE)->color = RED;
    gone.hp = 0.0f;
    update_projectiles(game.player, 1.0f / 60.0f);
    ASSERT_EQ(game.player.nprojectiles, 2);
    EXPECT_EQ(ColorToInt(game.player.projectiles[0].color), ColorToInt(RED));
    EXPECT_EQ(ColorToInt(game.player.projectiles[1].color), ColorToInt(GOLD));
    // The moved one was examined in the same pass and moved like the other.
    EXPECT_EQ(game.player.projectiles[0].pos.x, game.player.projectiles[1].pos.x);
    // Slot 0 must be looked at again after the last projectile moves in. Otherwise the red one
    // would still be at 2000 while the gold one had reached 2015.
    EXPECT_GT(game.player.projectiles[0].pos.x, 2000.0f);
}

TEST(Damage, FireballImpactBlastsEveryoneAroundWithAWhiteExplosion) {
    reset_battle();
    Unit& caster = add_unit(game.player, CASTER, {2000, 800});
    Unit& target = add_unit(game.computer, MELEE, {2020, 800});
    Unit& near = add_unit(game.computer, MELEE, {2020, 900});
    Unit& out = add_unit(game.computer, MELEE, {2020, 1100});
    for (Unit* u : {&target, &near, &out}) u->hp = u->max_hp = 1000.0f;
    caster.target = &target;
    // Both ends of the range are 100, so the roll cannot blur the falloff values below.
    Projectile* p = add_projectile(game.player, caster, Range{100, 100}, ORANGE);
    p->radius = 16.0f;
    p->splash_radius = 256.0f;
    update_projectiles(game.player, 1.0f / 60.0f);
    ASSERT_EQ(game.player.nprojectiles, 0);
    // Blast centred on the projectile (at the caster, 20 from the target).
    EXPECT_NEAR(1000.0f - target.hp, 100.0f * (1.0f - 0.8f * 400.0f / 65536.0f), 1e-3);
    // This unit is 20 across and 100 down from the blast, so the squared distance is 400 + 10000
    // and about 87.3 of the 100 arrives. The third unit, 300 down, is beyond the radius of 256.
    EXPECT_NEAR(1000.0f - near.hp, 100.0f * (1.0f - 0.8f * 10400.0f / 65536.0f), 1e-3);
    EXPECT_EQ(out.hp, 1000.0f);
    ASSERT_EQ(game.nexplosions, 1);
    // The blast is white whatever the projectile's colour, here orange.
    EXPECT_EQ(ColorToInt(game.explosions[0].color), ColorToInt(WHITE));
}

TEST(Damage, TheProjectilePoolHoldsAtMost2048) {
    reset_battle();
    Unit& shooter = add_unit(game.player, RANGED, {2000, 800});
    for (int i = 0; i < MAX_PROJECTILES; i++)
        ASSERT_NE(add_projectile(game.player, shooter, Range{1, 2}, WHITE), nullptr);
    // A full pool returns null and drops the shot, so callers must check the pointer before they
    // set its colour or radius. Each side has its own pool, and the other one stays empty here.
    EXPECT_EQ(add_projectile(game.player, shooter, Range{1, 2}, WHITE), nullptr);
    EXPECT_EQ(game.player.nprojectiles, MAX_PROJECTILES);
    EXPECT_EQ(game.computer.nprojectiles, 0);
}

} // namespace

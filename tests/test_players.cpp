// Tests of one side's economy and army: buildings, roster, tier unlocks, waves, dead-unit removal,
// income, income upgrades, the progress schedule and the free-cell search.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/game.h"
#include "players/army.h"
#include "players/economy.h"
#include "units/generate.h"
#include "units/random.h"

namespace {

// A clean game with both bases, towers and mutual enemy links in their start positions.
class PlayersTest : public ::testing::Test {
protected:
    // Both names refer to the two sides inside the global game, so a test and the functions it
    // calls see the same state.
    Player& human = game.player;
    Player& computer = game.computer;

    // The order matters: the reset comes first because it would wipe the rest, and the positions
    // come last because setup_base rewrites the building slots. A test may call this again to
    // start afresh between cases.
    void SetUp() override {
        reset_game();
        init_dmg_matrix();
        game.field_size = {6000, 1600};
        strcpy(human.name, "Player");
        strcpy(computer.name, "Computer");
        human.enemy = &computer;
        computer.enemy = &human;
        setup_base(human);
        setup_base(computer);
        // The sides mirror each other across the 6000 wide field: 6000 - 768 = 5232 for the bases
        // and 6000 - 1800 = 4200 for the towers.
        human.units[0].pos = {768, 800};
        human.units[1].pos = {1800, 800};
        computer.units[0].pos = {5232, 800};
        computer.units[1].pos = {4200, 800};
    }

    // A live melee fighter named `name`, as it would sit in a grid cell or the pool.
    static Unit fighter(Player& owner, const char* name, float hp = 100) {
        Unit u = {};
        strcpy(u.name, name);
        // A nonzero id marks a grid cell as taken; a cleared cell has id 0.
        u.id = 1;
        u.tier = 1;
        u.radius = 60;
        u.attack_interval_ms = 1000;
        u.max_hp = 100;
        // Only the current hit points vary. Zero or less makes a dead unit in the pool, while
        // max_hp stays at 100.
        u.hp = hp;
        u.owner = &owner;
        return u;
    }

    // Appends a unit to the battle pool and returns its slot.
    static int add_to_pool(Player& p, const Unit& u) {
        // The slot is written before the count grows, and there is no bounds check, so callers
        // must keep nunits below MAX_UNITS.
        p.units[p.nunits] = u;
        return p.nunits++;
    }
};

TEST_F(PlayersTest, BuildingsHaveTheirFixedStats) {
    // The base sits in slot 0 and the tower in slot 1, so the army starts at slot 2. Many expected
    // slots and ids further down build on this.
    const Unit& base = human.units[0];
    const Unit& tower = human.units[1];
    EXPECT_EQ(human.nunits, 2);
    EXPECT_EQ(human.first_army_unit, 2);
    EXPECT_EQ(human.base, &human.units[0]);
    EXPECT_EQ(human.tower, &human.units[1]);
    EXPECT_STREQ(base.name, "Base");
    EXPECT_STREQ(tower.name, "Tower");
    EXPECT_EQ(base.radius, 140);
    EXPECT_EQ(tower.radius, 76);
    EXPECT_EQ(base.attack_interval_ms, 300);
    EXPECT_EQ(tower.attack_interval_ms, 400);
    EXPECT_EQ(base.hp, 5000);
    EXPECT_EQ(base.max_hp, 5000);
    EXPECT_EQ(tower.hp, 1500);
    EXPECT_EQ(tower.max_hp, 1500);
    EXPECT_EQ(base.dmg_min, 30);
    EXPECT_EQ(base.dmg_max, 50);
    EXPECT_EQ(tower.dmg_min, 15);
    EXPECT_EQ(tower.dmg_max, 25);
    EXPECT_EQ(base.hp_regen, 0);
    // 1.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(tower.hp_regen, 1.5f);
    for (const Unit* b : {&base, &tower}) {
        EXPECT_EQ(b->sight_range, 1200);
        EXPECT_EQ(b->attack_range, 700);
        EXPECT_EQ(b->dmg_type, DMG_SPELL);
        EXPECT_EQ(b->armor_type, ARMOR_BUILDING);
        EXPECT_EQ(b->id, 0);
        EXPECT_EQ(b->tier, 0);
        EXPECT_EQ(b->max_mana, 0);
        EXPECT_EQ(b->owner, &human);
    }
}

TEST_F(PlayersTest, SetupBaseClearsTheBuildingsButLeavesStaleSlots) {
    // The old target and the zero hit points must both vanish from slot 0, which shows that the
    // building is rebuilt and not just healed.
    human.units[0].target = &computer.units[0];
    human.units[0].hp = 0;
    // Slot 2 lies outside the buildings. After setup_base it still holds its old bytes, but nunits
    // is 2 again, so it no longer counts as a unit. Code that walks the pool must stop at nunits.
    human.units[2] = fighter(human, "Stale");
    human.nunits = 3;
    setup_base(human);
    EXPECT_EQ(human.nunits, 2);
    EXPECT_EQ(human.units[0].target, nullptr);
    EXPECT_EQ(human.units[0].hp, 5000);
    EXPECT_STREQ(human.units[2].name, "Stale");
}

// ---- Waves ----

struct WaveCase {
    bool computer_side;
    Vector2 first_pos;  // cell (0, 0)
    Vector2 last_pos;   // cell (11, 5)
};

TEST_F(PlayersTest, WaveSpawnsTheGridBesideEachBase) {
    // Cells are 128 apart: (704 - 64) / 5 columns and (1504 - 96) / 11 rows. The human grid ends
    // at x 704, just behind the base at 768, and the computer's starts at 5296, just behind 5232.
    // Column 5 is therefore next to the human base, but column 0 is next to the computer's.
    const WaveCase cases[] = {
        {false, {64, 96}, {704, 1504}},
        {true, {5296, 96}, {5936, 1504}},
    };
    for (const WaveCase& wc : cases) {
        SCOPED_TRACE(wc.computer_side ? "computer" : "human");
        // Builds the whole game again, so the second case does not inherit units or counts from
        // the first.
        SetUp();
        Player& p = wc.computer_side ? computer : human;
        p.army[11][5] = fighter(p, "Last");
        p.army[0][0] = fighter(p, "First", 0);  // grid units carry no hit points until they spawn
        p.army[0][0].max_mana = 80;
        // Nonzero timestamps make the reset in the spawned copy visible; with zeros the checks
        // below would prove nothing.
        p.army[0][0].last_healed_time = 7;
        p.army[0][0].last_dispelled_time = 9;
        // The cells were filled by hand, so the count is set by hand too. Spawning must leave it
        // alone, since the grid is a template that survives the wave.
        p.army_size = 2;

        spawn_units(p);
        ASSERT_EQ(p.nunits, 4);
        const Unit& first = p.units[2];
        const Unit& last = p.units[3];
        // Row-major order: (0, 0) spawns before (11, 5).
        EXPECT_STREQ(first.name, "First");
        EXPECT_STREQ(last.name, "Last");
        EXPECT_EQ(first.pos.x, wc.first_pos.x);
        EXPECT_EQ(first.pos.y, wc.first_pos.y);
        EXPECT_EQ(last.pos.x, wc.last_pos.x);
        EXPECT_EQ(last.pos.y, wc.last_pos.y);
        // A spawned unit's id is its slot plus one, so slot 2 gets 3 and slot 3 gets 4.
        EXPECT_EQ(first.id, 3);
        EXPECT_EQ(last.id, 4);
        EXPECT_EQ(first.hp, first.max_hp);
        EXPECT_EQ(first.mana, 80);
        EXPECT_EQ(first.last_healed_time, 0u);
        EXPECT_EQ(first.last_dispelled_time, 0u);
        // The grid cell's counter goes up before the copy is made, so the first copy already says
        // 1 and the second wave's copy says 2.
        EXPECT_EQ(first.spawn_count, 1);
        EXPECT_EQ(p.army[0][0].spawn_count, 1);
        // The grid keeps its own timestamps; only the spawned copy is reset.
        EXPECT_EQ(p.army[0][0].last_healed_time, 7u);

        // Nobody has died, so the second wave is appended behind the first in slots 4 and 5 and
        // does not replace it.
        spawn_units(p);
        ASSERT_EQ(p.nunits, 6);
        EXPECT_EQ(p.units[4].id, 5);
        EXPECT_EQ(p.units[5].id, 6);
        EXPECT_EQ(p.units[4].spawn_count, 2);
        EXPECT_EQ(p.army[0][0].spawn_count, 2);
        EXPECT_EQ(p.army[11][5].spawn_count, 2);
        EXPECT_EQ(p.army_size, 2);
    }
}

TEST_F(PlayersTest, WaveRemovesTheDeadBeforeSpawning) {
    // The dead unit holds slot 2. Because removal runs first, the new unit takes that slot and
    // gets id 3; spawning first would give it id 4.
    add_to_pool(human, fighter(human, "Dead", 0));
    human.army[3][3] = fighter(human, "New");
    spawn_units(human);
    ASSERT_EQ(human.nunits, 3);
    EXPECT_STREQ(human.units[2].name, "New");
    EXPECT_EQ(human.units[2].id, 3);
}

TEST_F(PlayersTest, WaveStopsAtAFullPool) {
    // The grid has 12 * 6 = 72 units, but a pool of 512 that already holds 450 has room for just
    // 62. Counting cells from 0, the last one to spawn is number 61 = 10 * 6 + 1, which is cell
    // (10, 1).
    for (int r = 0; r < ARMY_ROWS; r++)
        for (int c = 0; c < ARMY_COLS; c++) human.army[r][c] = fighter(human, "Grid");
    while (human.nunits < 450) add_to_pool(human, fighter(human, "Old"));

    spawn_units(human);
    EXPECT_EQ(human.nunits, MAX_UNITS);
    EXPECT_EQ(human.units[511].id, 512);
    // The counters tell which cells really spawned, so their sum must match the free slots and not
    // the size of the grid.
    int counted = 0;
    for (int r = 0; r < ARMY_ROWS; r++)
        for (int c = 0; c < ARMY_COLS; c++) counted += human.army[r][c].spawn_count;
    EXPECT_EQ(counted, 62);
    // The 62nd cell in row-major order is (10, 1); (10, 2) is the first that did not spawn.
    EXPECT_EQ(human.army[10][1].spawn_count, 1);
    EXPECT_EQ(human.army[10][2].spawn_count, 0);

    // A wave into a pool that is already full spawns nothing and counts nothing.
    spawn_units(human);
    // The units in the pool all have hit points left, so the removal step before the wave frees no
    // slot.
    EXPECT_EQ(human.nunits, MAX_UNITS);
    EXPECT_EQ(human.army[0][0].spawn_count, 1);
}

// ---- Removal of the dead ----

TEST_F(PlayersTest, SeveralDeadLeaveInOneStepAndEnemyTargetsFollowTheMovedUnits) {
    // Slots 2..7: a dead, b, c dead, d, e, f dead.
    const char* names[] = {"a", "b", "c", "d", "e", "f"};
    // Both 0 and -3 count as dead, since damage can take a unit below zero.
    const float hps[] = {0, 50, -3, 50, 50, 0};
    for (int k = 0; k < 6; k++) {
        Unit u = fighter(human, names[k], hps[k]);
        // Slot plus one, as a spawned unit would have, so that the ids checked after the removal
        // show who moved where.
        u.id = 3 + k;
        add_to_pool(human, u);
    }
    // Enemy k (slot 2 + k) targets human slot 2 + k.
    for (int k = 0; k < 6; k++) {
        Unit e = fighter(computer, "enemy");
        // Targets are raw addresses of pool slots. When another unit moves into a slot, an address
        // left unchanged would silently mean the newcomer.
        e.target = &human.units[2 + k];
        add_to_pool(computer, e);
    }

    cleanup_units(human);

    // f (dead, last) fills a's hole and is removed at once, then e fills it; d fills c's hole.
    ASSERT_EQ(human.nunits, 5);
    EXPECT_STREQ(human.units[2].name, "e");
    EXPECT_STREQ(human.units[3].name, "b");
    EXPECT_STREQ(human.units[4].name, "d");
    EXPECT_EQ(human.units[2].id, 7);  // ids are not renumbered
    EXPECT_EQ(human.units[4].id, 6);
    // Three of the eight slots are given up, and each must be blank, whether its unit died or
    // moved to a lower slot.
    for (int s = 5; s < 8; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(human.units[s].hp, 0);
        EXPECT_EQ(human.units[s].name[0], '\0');
        EXPECT_EQ(human.units[s].owner, nullptr);
    }
    // Listed by original target. Slot 2 holds a, then f, then e, yet only the enemy that aimed at
    // e may end up pointing there. References to a dead unit must therefore be cleared before its
    // hole is filled, or the enemies of a and f would aim at e.
    Unit* expected[] = {nullptr, &human.units[3], nullptr, &human.units[4], &human.units[2], nullptr};
    for (int k = 0; k < 6; k++) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(computer.units[2 + k].target, expected[k]);
    }
}

TEST_F(PlayersTest, BuildingsAreNeverRemoved) {
    // Removal begins behind the buildings, so a base at 0 and a tower at -20 keep their slots, and
    // an enemy aiming at the base keeps its target. The dead fighter in slot 2 proves that the
    // removal did run.
    human.units[0].hp = 0;
    human.units[1].hp = -20;
    add_to_pool(human, fighter(human, "Dead", 0));
    Unit attacker = fighter(computer, "Attacker");
    attacker.target = &human.units[0];
    add_to_pool(computer, attacker);

    cleanup_units(human);
    EXPECT_EQ(human.nunits, 2);
    EXPECT_STREQ(human.units[0].name, "Base");
    EXPECT_STREQ(human.units[1].name, "Tower");
    EXPECT_EQ(human.units[1].hp, -20);
    EXPECT_EQ(computer.units[2].target, &human.units[0]);
}

// One dead unit and one moved unit on the human side, with every kind of reference to each.
class RemovalReferencesTest : public PlayersTest {
protected:
    Unit* dead = nullptr;    // slot 2, dies
    Unit* ally = nullptr;    // slot 3, stays
    Unit* moved = nullptr;   // slot 4, the last unit: moves into slot 2
    Unit* enemy_a = nullptr; // computer slot 2
    Unit* enemy_b = nullptr; // computer slot 3

    // The order of these calls fixes the slots. The pointers name slots and not units, so after
    // the removal `dead` is the address where the moved unit lives and `moved` is the vacated last
    // slot.
    void SetUp() override {
        PlayersTest::SetUp();
        dead = &human.units[add_to_pool(human, fighter(human, "Dead", 0))];
        ally = &human.units[add_to_pool(human, fighter(human, "Ally"))];
        moved = &human.units[add_to_pool(human, fighter(human, "Moved"))];
        enemy_a = &computer.units[add_to_pool(computer, fighter(computer, "EnemyA"))];
        enemy_b = &computer.units[add_to_pool(computer, fighter(computer, "EnemyB"))];
    }

    // Returns a reference into the side's own projectile array. The tests read it after
    // cleanup_units, so they also depend on shots keeping their slots.
    Projectile& add_shot(Player& side, Unit* source, Unit* target) {
        Projectile& shot = side.projectiles[side.nprojectiles++];
        shot = {};
        shot.source = source;
        shot.target = target;
        return shot;
    }
};

TEST_F(RemovalReferencesTest, ReferencesToTheDeadUnitAreCleared) {
    // The enemy both attacks and casts at the dying unit. The two pointers are separate, and
    // clearing one does not clear the other.
    enemy_a->target = dead;
    enemy_a->cast_target = dead;
    enemy_a->casting_spell = &enemy_a->spells[0];
    ally->cast_target = dead;  // an ally's heal on the dying unit
    // A cast needs its target, so the spell pointer must be dropped together with cast_target.
    // This has to work within the dead unit's own side as well as for the enemy.
    ally->casting_spell = &ally->spells[1];
    Projectile& incoming = add_shot(computer, enemy_b, dead);
    Projectile& fired = add_shot(human, dead, enemy_b);
    game.inspected_unit = dead;
    game.hovered_unit = dead;

    cleanup_units(human);

    ASSERT_EQ(human.nunits, 4);
    EXPECT_STREQ(human.units[2].name, "Moved");
    // Slot 2 is occupied again by now, so a forgotten pointer would not look broken; it would
    // quietly refer to the wrong unit. Null is the only right answer for these.
    EXPECT_EQ(enemy_a->target, nullptr);
    EXPECT_EQ(enemy_a->cast_target, nullptr);
    EXPECT_EQ(enemy_a->casting_spell, nullptr);
    EXPECT_EQ(ally->cast_target, nullptr);
    EXPECT_EQ(ally->casting_spell, nullptr);
    EXPECT_EQ(incoming.target, nullptr);
    // Only the end of the shot that named the dead unit is cleared; the other end still points at
    // a living unit.
    EXPECT_EQ(incoming.source, enemy_b);
    EXPECT_EQ(fired.source, nullptr);
    EXPECT_EQ(fired.target, enemy_b);
    EXPECT_EQ(game.inspected_unit, nullptr);
    EXPECT_EQ(game.hovered_unit, nullptr);
}

TEST_F(RemovalReferencesTest, ReferencesToTheMovedUnitFollowIt) {
    Unit* hole = dead;  // the moved unit's new address
    enemy_a->target = moved;
    enemy_b->cast_target = moved;
    // This spell pointer leads into enemy_b's own array. Since enemy_b stays where it is, only its
    // cast_target may change and the spell must stay as it is.
    enemy_b->casting_spell = &enemy_b->spells[2];
    ally->cast_target = moved;
    ally->casting_spell = &ally->spells[0];
    moved->target = enemy_a;
    // Pointers from the unit to itself are the hard case: a plain copy into the hole would still
    // refer to the old slot, which is blanked afterwards.
    moved->cast_target = moved;  // a shield on itself
    // Points inside the moving unit. It must be shifted to the same index in the new slot, from
    // spells[1] of slot 4 to spells[1] of slot 2.
    moved->casting_spell = &moved->spells[1];
    // The first effect and a later one are both set, with unused ones between them, so that the
    // update has to go through the array and not stop at a gap.
    moved->effects[0].bearer = moved;
    moved->effects[4].bearer = moved;
    Projectile& incoming = add_shot(computer, enemy_a, moved);
    Projectile& fired = add_shot(human, moved, enemy_a);
    game.inspected_unit = moved;
    game.hovered_unit = moved;

    cleanup_units(human);

    ASSERT_EQ(human.nunits, 4);
    ASSERT_STREQ(hole->name, "Moved");
    EXPECT_EQ(enemy_a->target, hole);
    EXPECT_EQ(enemy_b->cast_target, hole);
    EXPECT_EQ(enemy_b->casting_spell, &enemy_b->spells[2]);
    EXPECT_EQ(ally->cast_target, hole);
    EXPECT_EQ(ally->casting_spell, &ally->spells[0]);
    EXPECT_EQ(hole->target, enemy_a);
    EXPECT_EQ(hole->cast_target, hole);
    EXPECT_EQ(hole->casting_spell, &hole->spells[1]);
    EXPECT_EQ(hole->effects[0].bearer, hole);
    EXPECT_EQ(hole->effects[4].bearer, hole);
    // An unused effect has no bearer and must not gain one from the move.
    EXPECT_EQ(hole->effects[1].bearer, nullptr);
    EXPECT_EQ(incoming.target, hole);
    EXPECT_EQ(fired.source, hole);
    EXPECT_EQ(fired.target, enemy_a);
    EXPECT_EQ(game.inspected_unit, hole);
    EXPECT_EQ(game.hovered_unit, hole);
    // Nothing points at the vacated last slot any more.
    EXPECT_EQ(moved->name[0], '\0');
}

TEST_F(RemovalReferencesTest, ALastUnitThatDiesIsRemovedWithoutMovingAnyone) {
    // The roles are swapped: the unit in the last slot dies and the one in slot 2 lives. Lowering
    // the count is enough here, and no unit may be copied.
    moved->hp = 0;
    dead->hp = 10;
    enemy_a->target = moved;
    enemy_b->target = ally;
    Projectile& incoming = add_shot(computer, enemy_a, moved);

    cleanup_units(human);

    ASSERT_EQ(human.nunits, 4);
    EXPECT_STREQ(human.units[2].name, "Dead");
    EXPECT_STREQ(human.units[3].name, "Ally");
    // No move takes place, but references to the dead unit still have to be cleared, while those
    // to the living ally stay untouched.
    EXPECT_EQ(enemy_a->target, nullptr);
    EXPECT_EQ(enemy_b->target, ally);
    EXPECT_EQ(incoming.target, nullptr);
}

// ---- Roster, tiers and progress ----

TEST_F(PlayersTest, PrepareRosterStampsAllSlotsAndPricesTheUnits) {
    Unit u = {};
    u.max_hp = 100;
    u.dmg_min = 10;
    u.dmg_max = 20;
    u.attack_interval_ms = 1000;
    u.dmg_type = DMG_NORMAL;
    // A wrong price on purpose: prepare_roster must work out its own and not keep what it finds.
    u.cost = 999;
    human.roster[0] = u;
    human.nroster = 1;
    human.roster[7].cost = 12345;  // an empty slot

    prepare_roster(human);
    EXPECT_EQ(human.roster[0].cost, 56);
    // The loop runs over the whole array, past nroster, because empty slots are stamped too. Ids
    // start at 1 and roster_slot at 0, so slot 7 carries id 8.
    for (int s = 0; s < MAX_ROSTER; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(human.roster[s].id, s + 1);
        EXPECT_EQ(human.roster[s].roster_slot, s);
        EXPECT_EQ(human.roster[s].owner, &human);
    }
    // An empty slot has no price (its formula would divide by a zero attack interval).
    EXPECT_EQ(human.roster[7].cost, 0);
}

TEST_F(PlayersTest, FixedFirstRosterIsMeleeRangedAndTwoCasters) {
    // A fixed seed gives the same units on each run. The checks below look at kind, tier and
    // price, not at particular rolled stats.
    game_srand(3);
    human.max_tier = 1;
    generate_units(human, false);

    // Generation fills the roster only; the battle pool still holds just the two buildings.
    EXPECT_EQ(human.nunits, 2);
    EXPECT_EQ(human.first_army_unit, 2);
    EXPECT_EQ(human.max_tier, 1);
    ASSERT_EQ(human.nroster, 4);
    const Unit* r = human.roster;
    EXPECT_TRUE(!is_caster(r[0]) && !attacks_at_range(r[0]));
    EXPECT_TRUE(!is_caster(r[1]) && attacks_at_range(r[1]));
    EXPECT_TRUE(is_caster(r[2]));
    EXPECT_TRUE(is_caster(r[3]));
    for (int s = 0; s < 4; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(r[s].tier, 1);
        EXPECT_EQ(r[s].cost, unit_cost(r[s]));
        EXPECT_GT(r[s].cost, 0);
    }
    for (int s = 0; s < MAX_ROSTER; s++) EXPECT_EQ(r[s].id, s + 1);
}

TEST_F(PlayersTest, RandomFirstRosterKeepsMaxTierAndIsRepeatableFromASeed) {
    // The same seed is set again before the other side generates, so equal names show that the
    // result depends on the seed and not on the side or on earlier draws.
    game_srand(77);
    human.max_tier = 1;
    generate_units(human, true);
    ASSERT_EQ(human.nroster, 4);
    EXPECT_EQ(human.max_tier, 1);
    for (int s = 0; s < 4; s++) EXPECT_EQ(human.roster[s].tier, 1);

    game_srand(77);
    generate_units(computer, true);
    for (int s = 0; s < 4; s++) EXPECT_STREQ(computer.roster[s].name, human.roster[s].name);
}

struct UnlockStep {
    // The battle count is the input; the other three are the values expected once unlock_features
    // has run for it.
    int battles;
    int max_income_upgrades;
    int max_tier;
    int nroster;
};

TEST_F(PlayersTest, ProgressUnlocksFollowTheBattleSchedule) {
    game_srand(3);
    human.max_tier = 1;
    generate_units(human, false);
    // The rows build on each other and must stay in order. Tiers open at battles 2 and 5, and each
    // adds four units, 4 to 8 to 12. The income limit rises at battles 1, 3, 4 and 6. The last row
    // shows that a battle without an entry changes nothing.
    const UnlockStep schedule[] = {
        {0, 0, 1, 4}, {1, 1, 1, 4}, {2, 1, 2, 8}, {3, 2, 2, 8},
        {4, 3, 2, 8}, {5, 3, 3, 12}, {6, 4, 3, 12}, {7, 4, 3, 12},
    };
    for (const UnlockStep& step : schedule) {
        SCOPED_TRACE(step.battles);
        game.battles = step.battles;
        unlock_features(human);
        EXPECT_EQ(human.max_income_upgrades, step.max_income_upgrades);
        EXPECT_EQ(human.max_tier, step.max_tier);
        EXPECT_EQ(human.nroster, step.nroster);
    }
    // Each new tier adds a melee unit, a ranged unit and two casters, in that order.
    for (int tier = 2; tier <= 3; tier++) {
        // Each tier fills a block of four slots, so tier 2 starts at slot 4 and tier 3 at slot 8.
        const Unit* r = &human.roster[(tier - 1) * 4];
        SCOPED_TRACE(tier);
        EXPECT_TRUE(!is_caster(r[0]) && !attacks_at_range(r[0]));
        EXPECT_TRUE(!is_caster(r[1]) && attacks_at_range(r[1]));
        EXPECT_TRUE(is_caster(r[2]) && is_caster(r[3]));
        for (int k = 0; k < 4; k++) EXPECT_EQ(r[k].tier, tier);
    }
    for (int s = 0; s < MAX_ROSTER; s++) {
        EXPECT_EQ(human.roster[s].id, s + 1);
        EXPECT_EQ(human.roster[s].owner, &human);
    }

    // After the battle counter wraps round, the schedule runs again without harm.
    Unit before = human.roster[11];
    // Battles 2 and 5 come round with their tiers already open. They must add nothing: nroster
    // stays 12, and the last unit is compared byte for byte to show that it was not generated
    // anew.
    for (int battles = 1; battles <= 6; battles++) {
        game.battles = battles;
        unlock_features(human);
    }
    EXPECT_EQ(human.nroster, 12);
    EXPECT_EQ(human.max_tier, 3);
    EXPECT_EQ(human.max_income_upgrades, 4);
    EXPECT_EQ(memcmp(&before, &human.roster[11], sizeof(Unit)), 0);
}

TEST_F(PlayersTest, UnlockingATierOnTheWrongRosterStopsTheProgram) {
    // EXPECT_DEATH runs the call in a child process, so this one survives the abort and can try a
    // second size. The message is matched as a regular expression, which is why the star is
    // escaped.
    human.nroster = 0;
    EXPECT_DEATH(unlock_tier(human, 2), "player.nroster == tier\\*4");
    human.nroster = 12;
    EXPECT_DEATH(unlock_tier(human, 4), "player.nroster == tier\\*4");
}

// ---- Income ----

TEST_F(PlayersTest, IncomeIsPaidOnEverySixtiethStep) {
    // A step pays when ticks divides evenly by 60, and step 0 counts as well.
    struct {
        uint64_t ticks;
        bool paid;
    } cases[] = {{0, true}, {59, false}, {60, true}, {120, true}, {121, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        // All three values are set again for each row, so a payment in one row cannot add to the
        // next.
        human.money = 300;
        human.income = 14;
        human.total_income = 5;
        game.ticks = c.ticks;
        update_income(human);
        // A payment raises both sums by the same income: 300 + 14 = 314 and 5 + 14 = 19.
        EXPECT_EQ(human.money, c.paid ? 314 : 300);
        EXPECT_EQ(human.total_income, c.paid ? 19 : 5);
    }
    // Over 180 consecutive steps exactly three payments.
    human.money = 0;
    human.income = 10;
    // The game's own counter is the loop variable because update_income reads it. Starting at 1
    // leaves out the payment at step 0, so only 60, 120 and 180 pay: 3 * 10 = 30.
    for (game.ticks = 1; game.ticks <= 180; game.ticks++) update_income(human);
    EXPECT_EQ(human.money, 30);
}

TEST_F(PlayersTest, IncomeUpgradePricesClimbAndStopAtTheLimit) {
    human.max_income_upgrades = 6;  // more than four still allows only four
    human.money = 10000;
    human.income = 10;
    // The price goes up by 100 with each upgrade already owned, starting from 150.
    const int prices[] = {150, 250, 350, 450};
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        int before = human.money;
        ASSERT_EQ(buy_income_upgrade(human), PURCHASE_DONE);
        EXPECT_EQ(before - human.money, prices[k]);
        // Each upgrade adds 2 to the income, which climbs from 10 through 12, 14 and 16 to 18.
        EXPECT_EQ(human.income, 12 + 2 * k);
        EXPECT_EQ(human.income_upgrades, k + 1);
    }
    int before = human.money;
    // The four upgrades cost 1200 together, so 8800 is left. The refusal can only come from the
    // limit, and it must take no money.
    EXPECT_EQ(buy_income_upgrade(human), PURCHASE_REFUSED);
    EXPECT_EQ(human.money, before);
    EXPECT_EQ(human.income, 18);
}

TEST_F(PlayersTest, IncomeUpgradeRefusals) {
    struct {
        // The number owned sets the price: with 3 owned it is 450, so 449 is one short and 450
        // buys and leaves 0. With 2 of 2 owned, any amount of money is refused.
        int max_upgrades, upgrades, money;
        bool bought;
        int money_after;
    } cases[] = {
        {0, 0, 1000, false, 1000},  // first battle: none allowed
        {4, 3, 449, false, 449},
        {4, 3, 450, true, 0},
        {2, 2, 1000, false, 1000},
        {1, 0, 149, false, 149},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.money);
        human.max_income_upgrades = c.max_upgrades;
        human.income_upgrades = c.upgrades;
        human.money = c.money;
        human.income = 10;
        EXPECT_EQ(buy_income_upgrade(human) == PURCHASE_DONE, c.bought);
        // A refusal must change none of the three values, so each is checked in the refused rows
        // as well.
        EXPECT_EQ(human.money, c.money_after);
        EXPECT_EQ(human.income, c.bought ? 12 : 10);
        EXPECT_EQ(human.income_upgrades, c.upgrades + (c.bought ? 1 : 0));
    }
}

// ---- Free-cell search ----

struct SpotCase {
    const char* label;
    bool computer_side;
    // Counted outwards from the base, 0 being the nearest. For the computer this equals the grid
    // column; for the human it is 5 minus it, so column 2 means grid column 3.
    int column;
    std::vector<int> full_columns;              // grid columns filled completely
    std::vector<std::pair<int, int>> occupied;  // single cells (row, column)
    // Holds a grid column, not one counted from the base. When nothing is found, row and column
    // are both 0.
    Spot expected;
};

TEST_F(PlayersTest, FindSpotSearchesFromTheBaseOutwards) {
    // Within a column the search starts at row 6 and alternates around the middle: 6, 5, 7, 4, 8,
    // 3, 9, 2, 10, 1, 11, 0. A full column sends it one column further out, and no further: with
    // columns 1 and 2 full the computer finds nothing, though column 3 is empty. It never turns
    // back towards the base, so a full outermost column fails at once.
    const SpotCase cases[] = {
        {"computer, empty grid", true, 0, {}, {}, {true, 6, 0}},
        {"human, empty grid", false, 0, {}, {}, {true, 6, 5}},
        {"human, column next to base full", false, 0, {5}, {}, {true, 6, 4}},
        {"computer, column next to base full", true, 0, {0}, {}, {true, 6, 1}},
        {"computer, outermost column full", true, 5, {5}, {}, {false, 0, 0}},
        {"human, outermost column full", false, 5, {0}, {}, {false, 0, 0}},
        {"computer, column and the next full", true, 1, {1, 2}, {}, {false, 0, 0}},
        {"human, column 2 is grid column 3", false, 2, {}, {}, {true, 6, 3}},
        {"middle rows taken", true, 2, {}, {{6, 2}, {5, 2}, {7, 2}, {4, 2}, {8, 2}}, {true, 3, 2}},
        {"bottom row before top row", false, 4, {}, {{6, 1}, {5, 1}, {7, 1}, {4, 1}, {8, 1}, {3, 1}, {9, 1},
                                                      {2, 1}, {10, 1}, {1, 1}}, {true, 11, 1}},
        {"only the top row free", false, 4, {}, {{6, 1}, {5, 1}, {7, 1}, {4, 1}, {8, 1}, {3, 1}, {9, 1},
                                                 {2, 1}, {10, 1}, {1, 1}, {11, 1}}, {true, 0, 1}},
        {"other columns do not matter", true, 3, {2, 4}, {}, {true, 6, 3}},
    };
    for (const SpotCase& sc : cases) {
        SCOPED_TRACE(sc.label);
        Player& p = sc.computer_side ? computer : human;
        // Empties the grid left by the row before; both sides are reused across the table.
        memset(p.army, 0, sizeof(p.army));
        for (int c : sc.full_columns)
            for (int r = 0; r < ARMY_ROWS; r++) p.army[r][c].id = 1;
        // The id alone marks a cell as taken, so the other fields can stay zero.
        for (auto cell : sc.occupied) p.army[cell.first][cell.second].id = 1;
        Spot s = find_spot(p, sc.column);
        EXPECT_EQ(s.found, sc.expected.found);
        EXPECT_EQ(s.row, sc.expected.row);
        EXPECT_EQ(s.column, sc.expected.column);
    }
}

}  // namespace

// Stage flow: battle preparation, the unit roll, waves and the battle clock, pause and single steps,
// the end of a battle, the post-battle labels and the entry work of every stage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"
#include "game_start.h"

using game_start::expect_prepared;
using game_start::new_game;
using game_start::read_file;
using game_start::SaveDir;

namespace {

// Every test starts from a fresh game already switched to the battle stage. SetUp runs once per
// test, not once per table row, so a loop that starts another game for each case and then steps
// the battle has to set STAGE_BATTLE again itself.
class StageFlow : public ::testing::Test {
protected:
    void SetUp() override {
        new_game();
        // Assigned directly instead of through set_stage, so no stage entry work runs before the
        // test body.
        game.stage = STAGE_BATTLE;
    }
    // As a member it is built before SetUp runs and lives until the test is over, so it already
    // covers the new_game call there.
    SaveDir save; // stage entries write the save file; keep it out of the working directory
};

// The stage stored in the save file, or -1 when there is no file.
int saved_stage(const std::string& path) {
    std::vector<unsigned char> bytes = read_file(path);
    // A file of any other size also gives -1, and the check keeps the read at offset 8196 within
    // the buffer.
    if (bytes.size() != (size_t)SAVE_FILE_SIZE) return -1;
    int32_t stage;
    // Copied byte by byte because the offset in a char buffer promises no alignment for an
    // int32_t.
    memcpy(&stage, &bytes[8196], 4);
    return stage;
}

// True when every byte of the block is zero.
bool all_zero(const void* data, size_t size) {
    // Padding bytes and null pointers inside the block count too, so this is stricter than
    // comparing fields. An empty block counts as zero.
    const unsigned char* bytes = (const unsigned char*)data;
    for (size_t i = 0; i < size; i++) {
        if (bytes[i]) return false;
    }
    return true;
}

TEST_F(StageFlow, NewGameStartsWithPreparedBattleAndFixedBuildings) {
    for (Player* p : {&game.player, &game.computer}) {
        expect_prepared(*p);
        EXPECT_EQ(p->max_tier, 1);
        EXPECT_EQ(p->max_income_upgrades, 0);
        EXPECT_EQ(p->nroster, 4);
    }

    // The rows hold references, so they read the live units. The two sides mirror each other
    // around x 3000: 768 + 5232 and 1800 + 4200 both give 6000.
    struct Where {
        const Unit& unit;
        float x, y;
    } places[] = {{game.player.units[0], 768, 800},
                  {game.player.units[1], 1800, 800},
                  {game.computer.units[0], 5232, 800},
                  {game.computer.units[1], 4200, 800}};
    for (const Where& w : places) {
        EXPECT_EQ(w.unit.pos.x, w.x) << w.unit.name;
        EXPECT_EQ(w.unit.pos.y, w.y) << w.unit.name;
    }
    EXPECT_EQ(game.camera.target.x, 348.0f);
    EXPECT_EQ(game.camera.target.y, 800.0f);
}

// The rosters left by new_game are the reference, so this also requires new_game itself to roll
// with seed 3.
TEST_F(StageFlow, SeedThreeAlwaysGivesTheSameRostersAndARerollDiffers) {
    Unit first[2][MAX_ROSTER];
    memcpy((void*)first[0], game.player.roster, sizeof first[0]);
    memcpy((void*)first[1], game.computer.roster, sizeof first[1]);

    roll_units(3, false);
    // The whole array is compared as raw bytes, so slots beyond the four in use must match as
    // well.
    EXPECT_EQ(memcmp(first[0], game.player.roster, sizeof first[0]), 0);
    EXPECT_EQ(memcmp(first[1], game.computer.roster, sizeof first[1]), 0);

    roll_units(123456789, true);
    EXPECT_EQ(game.player.nroster, 4);
    EXPECT_NE(memcmp(first[0], game.player.roster, sizeof first[0]), 0);
    for (int s = 0; s < 4; s++) EXPECT_EQ(game.player.roster[s].tier, 1);
    // A reroll must leave the buildings at their starting places.
    EXPECT_EQ(game.player.units[0].pos.x, 768.0f);
    EXPECT_EQ(game.computer.units[1].pos.x, 4200.0f);
}

// Spoils the fields of one side and the shared battle state first, so that a value which is right
// afterwards was put right by prepare_battle and not simply left over from new_game.
TEST_F(StageFlow, PrepareBattleResetsTheSideAndDropsEveryBuildingReference) {
    Player& p = game.player;
    p.money = 5;
    p.income = 14;
    p.total_income = 99;
    p.income_upgrades = 2;
    p.tier = 2;
    p.units[0].hp = 1;
    p.units[1].hp = 0;
    // One copied unit in the middle of the grid is enough to make the all-zero check on the army
    // fail if the grid is not cleared.
    p.army[3][4] = p.roster[0];
    p.army_size = 1;
    p.nunits = 9;
    p.nprojectiles = 4;
    p.kills = 3;
    p.losses = 6;
    p.objective = nullptr;
    for (int b = 0; b < 2; b++) {
        // These point into the enemy's pool beyond its two buildings, at slots that hold no unit
        // in the next battle.
        p.units[b].target = &game.computer.units[5];
        p.units[b].cast_target = &game.computer.units[6];
        p.units[b].casting_spell = &p.units[b].spells[0];
        // Slot 2 rather than slot 0, so clearing only the first effect would not pass.
        p.units[b].effects[2].spell.type = SPELL_POISON;
        p.units[b].effects[2].start_time = 77;
        p.units[b].effects[2].bearer = &p.units[b];
    }
    game.now = 123456;
    game.round = 4;
    game.round_started_at = 999;
    game.dragged_roster_unit = &p.roster[1];
    game.dragged_army_unit = &p.army[0][0];

    prepare_battle(true);

    expect_prepared(p);
    EXPECT_TRUE(all_zero(p.army, sizeof p.army));
    for (int b = 0; b < 2; b++) {
        EXPECT_EQ(p.units[b].target, nullptr);
        EXPECT_EQ(p.units[b].cast_target, nullptr);
        EXPECT_EQ(p.units[b].casting_spell, nullptr);
        EXPECT_TRUE(all_zero(p.units[b].effects, sizeof p.units[b].effects));
    }
    EXPECT_EQ(game.round_started_at, 999u) << "the time of the last wave is not reset";
    EXPECT_EQ(game.dragged_roster_unit, nullptr);
    EXPECT_EQ(game.dragged_army_unit, nullptr);
}

// The two ways the next battle is prepared: "Next!" on the mutation screen enters the setup, and
// a game saved in the setup is loaded (the loader prepares that stage again).
struct PreparePath {
    const char* name;
    // A plain function pointer suffices because the lambdas capture nothing and work on the global
    // game.
    void (*prepare)();
};
const PreparePath prepare_paths[] = {
    {"entering the setup", [] { set_stage(STAGE_SETUP); }},
    {"loading a setup save",
     [] {
         // Set directly because set_stage would prepare the battle at once, and the save would
         // then hold no stale values for the loader to clear.
         game.stage = STAGE_SETUP;
         save_game();
         load_game();
     }},
};

TEST_F(StageFlow, PrepareBattleSetsEveryBuildingClockBackToNever) {
    // The game clock restarts at 0 every battle; stamps from late in the last one must not survive.
    for (const PreparePath& path : prepare_paths) {
        SCOPED_TRACE(path.name);
        new_game();
        // Counting up gives each field its own non-zero value, so a failure message tells which
        // stamp survived.
        uint64_t stamp = 1375000000000ull; // 1,375 s into the last battle
        for (Player* p : {&game.player, &game.computer}) {
            for (int b = 0; b < 2; b++) {
                Unit& u = p->units[b];
                u.last_attack_time = stamp++;
                u.last_hit_time = stamp++;
                u.cast_end_time = stamp++;
                u.last_healed_time = stamp++;
                u.last_dispelled_time = stamp++;
                for (Spell& spell : u.spells) {
                    spell.cast_start_time = stamp++;
                    spell.cast_end_time = stamp++;
                }
            }
        }
        path.prepare();
        for (const Player* p : {&game.player, &game.computer}) {
            for (int b = 0; b < 2; b++) {
                const Unit& u = p->units[b];
                SCOPED_TRACE(testing::Message() << p->name << " " << u.name);
                EXPECT_EQ(u.last_attack_time, 0u);
                EXPECT_EQ(u.last_hit_time, 0u);
                EXPECT_EQ(u.cast_end_time, 0u);
                EXPECT_EQ(u.last_healed_time, 0u);
                EXPECT_EQ(u.last_dispelled_time, 0u);
                for (const Spell& spell : u.spells) {
                    EXPECT_EQ(spell.cast_start_time, 0u);
                    EXPECT_EQ(spell.cast_end_time, 0u);
                }
            }
        }
    }
}

// Both paths must clear the three pointers, since the unit they refer to belongs to a pool that
// the next battle starts afresh.
TEST_F(StageFlow, TheNextSetupShowsNoLeaderAndNoUnitOfTheLastBattle) {
    for (const PreparePath& path : prepare_paths) {
        SCOPED_TRACE(path.name);
        new_game();
        game.stage = STAGE_BATTLE;
        // A computer unit deep in the human's half: the computer dominates the battle.
        Unit& intruder = game.computer.units[game.computer.nunits++];
        intruder = game.computer.roster[0];
        intruder.pos = {1000, 100};
        intruder.hp = intruder.max_hp;
        ASSERT_TRUE(battle_step());
        // Makes sure there is a leader to forget; otherwise the null check below would pass
        // without proving anything.
        ASSERT_EQ(game.leader, &game.computer);
        game.inspected_unit = &intruder;
        game.hovered_unit = &intruder;

        path.prepare();
        EXPECT_EQ(game.leader, nullptr);
        EXPECT_EQ(game.inspected_unit, nullptr);
        EXPECT_EQ(game.hovered_unit, nullptr);
    }
}

// Each row jumps from a fresh game straight to a battle count and gets only what that count
// unlocks. Count 1 gives an income upgrade, count 2 gives eight roster units and tier 2 but no
// income upgrade, and count 7 gives nothing. With keep set, count 2 changes nothing.
TEST_F(StageFlow, ProgressUnlocksApplyOnlyWithoutKeep) {
    struct Case {
        int battles;
        bool keep;
        int nroster, max_tier, max_income_upgrades;
    } cases[] = {
        {1, false, 4, 1, 1}, {2, true, 4, 1, 0}, {2, false, 8, 2, 0}, {7, false, 4, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "battles " << c.battles << " keep " << c.keep);
        new_game();
        game.battles = c.battles;
        prepare_battle(c.keep);
        for (Player* p : {&game.player, &game.computer}) {
            EXPECT_EQ(p->nroster, c.nroster);
            EXPECT_EQ(p->max_tier, c.max_tier);
            EXPECT_EQ(p->max_income_upgrades, c.max_income_upgrades);
        }
    }
}

TEST_F(StageFlow, ShopRerollGivesFourOffersOfEachTierInOrder) {
    shop_reroll_units();
    // Integer division groups the offers by four: offers 0 to 3 are tier 1, and offer 5 gives 5 /
    // 4 + 1 = 2.
    for (int i = 0; i < SHOP_OFFERS; i++) EXPECT_EQ(game.shop_offers[i].tier, i / 4 + 1) << "offer " << i;
}

TEST_F(StageFlow, FirstWaveOnThe180thStepThenEvery1800Steps) {
    for (int step = 1; step < 180; step++) ASSERT_TRUE(battle_step());
    EXPECT_EQ(game.round, 0);
    EXPECT_EQ(game.now, 179 * STEP_NS);
    ASSERT_TRUE(battle_step());
    EXPECT_EQ(game.round, 1);
    EXPECT_EQ(game.round_started_at, 180 * STEP_NS);
    // 30 seconds in nanoseconds, which is 1800 steps at 60 steps a second.
    EXPECT_EQ(game.round_length, 30000000000u);
    EXPECT_EQ(game.next_round_at, 180 * STEP_NS + 30000000000u);
    EXPECT_GT(game.computer.nunits, 2) << "the computer bought and spawned its first wave";
    EXPECT_EQ(game.player.nunits, 2) << "the human placed nothing and autoplay is off";

    // Runs 1799 steps, up to tick 1979, where the first round must still be running. The next step
    // is 180 + 1800 = 1980 and opens the second.
    for (int step = 1; step < 1800; step++) ASSERT_TRUE(battle_step());
    EXPECT_EQ(game.round, 1);
    ASSERT_TRUE(battle_step());
    EXPECT_EQ(game.round, 2);
    EXPECT_EQ(game.round_started_at, 1980 * STEP_NS);
    EXPECT_EQ(game.ticks, 1980u);
}

// After 22 frames 22 * 8 = 176 steps have run, four short of the wave. The 180th step is the
// fourth of frame 23, and the frame still finishes its eight steps, which gives 184 ticks.
TEST_F(StageFlow, AtSpeedEightTheFirstWaveComesOnThe23rdFrame) {
    game.sim_speed = 8;
    for (int frame = 1; frame < 23; frame++) run_battle_frame();
    EXPECT_EQ(game.round, 0);
    run_battle_frame();
    EXPECT_EQ(game.round, 1);
    EXPECT_EQ(game.ticks, 23u * 8u);
}

// Counterpart of the first-wave test, where the human side stays at its two buildings because
// autoplay is off.
TEST_F(StageFlow, AutoplayBuysForTheHumanAtEveryWave) {
    game.autoplay = true;
    for (int step = 0; step < 180; step++) ASSERT_TRUE(battle_step());
    EXPECT_GT(game.player.army_size, 0);
    EXPECT_GT(game.player.nunits, 2);
}

TEST_F(StageFlow, IncomeIsPaidOnEverySixtiethStep) {
    // Stops at 150, before the first wave on step 180, because the computer spends money there and
    // the plain sum would no longer hold.
    for (int step = 1; step <= 150; step++) {
        ASSERT_TRUE(battle_step());
        // Whole payments so far: tick 59 gives 0 and 300 money, tick 60 gives 1 and 310, tick 150
        // gives 2 and 320.
        int paid = (int)(game.ticks / 60);
        ASSERT_EQ(game.player.money, 300 + 10 * paid) << "tick " << game.ticks;
        ASSERT_EQ(game.computer.money, 300 + 10 * paid) << "tick " << game.ticks;
        ASSERT_EQ(game.player.total_income, 10 * paid);
    }
}

TEST_F(StageFlow, PauseSingleStepsAndSpeedDecideTheStepsOfAFrame) {
    // A single step lets a paused game run one whole frame at the current speed, so speed 4 gives
    // four steps. One is used up per frame even when the game is not paused or the speed is 0, and
    // three requests leave two. Only a paused frame without a request has a step_dt of 0.
    struct Case {
        bool paused;
        int single_steps, sim_speed;
        int steps;
        float step_dt;
        int single_steps_after;
    } cases[] = {
        {false, 0, 1, 1, 1.0f / 60.0f, 0}, {false, 0, 8, 8, 1.0f / 60.0f, 0}, {true, 0, 4, 0, 0.0f, 0},
        {true, 1, 4, 4, 1.0f / 60.0f, 0},  {false, 1, 2, 2, 1.0f / 60.0f, 0}, {true, 1, 0, 0, 1.0f / 60.0f, 0},
        {true, 3, 1, 1, 1.0f / 60.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paused " << c.paused << " single " << c.single_steps << " speed "
                                        << c.sim_speed);
        new_game();
        game.stage = STAGE_BATTLE;
        game.paused = c.paused;
        game.single_steps = c.single_steps;
        game.sim_speed = c.sim_speed;
        run_battle_frame();
        EXPECT_EQ(game.ticks, (uint64_t)c.steps);
        EXPECT_EQ(game.now, (uint64_t)c.steps * STEP_NS);
        EXPECT_EQ(game.step_dt, c.step_dt);
        EXPECT_EQ(game.single_steps, c.single_steps_after);
        // Using up a single step must not lift the pause.
        EXPECT_EQ(game.paused, c.paused);
    }
}

TEST_F(StageFlow, AFallenBaseEndsTheBattleAtTheNextCheckAndBothFallenIsADefeat) {
    // The bases are checked before the step runs, so a decided battle stays at tick 0. The human's
    // base decides first: 0 against 0 is result 2, a defeat. Health below zero counts as fallen,
    // while 1 still stands.
    struct Case {
        float player_base_hp, computer_base_hp;
        int battles_before;
        bool over;
        int result;
    } cases[] = {
        {0, 5000, 0, true, 2}, {-12, 5000, 3, true, 2}, {5000, 0, 0, true, 1},
        {0, 0, 6, true, 2},    {5000, 5000, 0, false, 0}, {1, 1, 2, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hp " << c.player_base_hp << " / " << c.computer_base_hp);
        new_game();
        game.stage = STAGE_BATTLE;
        game.battles = c.battles_before;
        game.player.units[0].hp = c.player_base_hp;
        game.computer.units[0].hp = c.computer_base_hp;
        // battle_step returns false when it finds the battle decided.
        EXPECT_EQ(battle_step(), !c.over);
        EXPECT_EQ(game.ticks, c.over ? 0u : 1u) << "no step runs once the battle is decided";
        EXPECT_EQ(game.stage, c.over ? STAGE_POST_BATTLE : STAGE_BATTLE);
        EXPECT_EQ(game.battles, c.battles_before + (c.over ? 1 : 0));
        // The result goes into the slot of the count before the battle; an undecided battle leaves
        // 0 there.
        EXPECT_EQ(game.battle_results[c.battles_before], c.result);
    }
}

// Of the frame's four steps only the first runs. The check ahead of the second finds the fallen
// base and ends the battle, so the rest of the frame is dropped.
TEST_F(StageFlow, ABaseThatFallsMidFrameEndsTheBattleAtThatStep) {
    game.sim_speed = 4;
    game.computer.units[0].hp = 1; // falls in the frame's first step
    game.computer.units[0].hp_regen = -120.0f;
    run_battle_frame();
    EXPECT_EQ(game.ticks, 1u) << "no step runs after the base fell";
    EXPECT_EQ(game.stage, STAGE_POST_BATTLE);
    EXPECT_EQ(game.battles, 1);
    EXPECT_EQ(game.battle_results[0], 1);
}

// The argument is the winner: the human is stored as 1, the computer as 2, and slots not yet
// played stay 0.
TEST_F(StageFlow, RecordBattleCountsVictoriesAndDefeats) {
    record_battle(game.player);
    record_battle(game.computer);
    record_battle(game.player);
    EXPECT_EQ(game.battles, 3);
    EXPECT_EQ(game.battle_results[0], 1);
    EXPECT_EQ(game.battle_results[1], 2);
    EXPECT_EQ(game.battle_results[2], 1);
    EXPECT_EQ(game.battle_results[3], 0);
}

TEST_F(StageFlow, PostBattleButtonLeadsToTheStoryAfterBattlesFourAndNine) {
    struct Case {
        int battles;
        GameStage stage;
        const char* label;
    } cases[] = {
        {1, STAGE_SHOP, "Salvage!"},         {3, STAGE_SHOP, "Salvage!"},  {4, STAGE_CUTSCENE, "Cut to the scene!"},
        {5, STAGE_SHOP, "Salvage!"},         {8, STAGE_SHOP, "Salvage!"},  {9, STAGE_FINALE, "Finale!"},
        {10, STAGE_SHOP, "Salvage!"},        {14, STAGE_SHOP, "Salvage!"},
    };
    // No new game is needed per row, as the battle count is the only thing that varies.
    for (const Case& c : cases) {
        game.battles = c.battles;
        NextStage next = get_next_stage();
        EXPECT_EQ(next.stage, c.stage) << "battles " << c.battles;
        EXPECT_STREQ(next.label, c.label) << "battles " << c.battles;
    }
}

TEST_F(StageFlow, EnteringAStageSavesExactlyTheStagesBetweenAndBeforeBattles) {
    // Runs up to STAGE_COUNT, so a newly added stage is covered too and is expected not to save
    // unless it is listed below.
    for (int s = STAGE_TITLE; s < STAGE_COUNT; s++) {
        SCOPED_TRACE(testing::Message() << "stage " << s);
        new_game();
        // Removes what the previous round or new_game may have left, so that a file found
        // afterwards was written by this stage entry.
        remove(save.path().c_str());
        set_stage((GameStage)s);
        EXPECT_EQ(game.stage, s);
        bool saves = s == STAGE_FIRST_SETUP || s == STAGE_SETUP || s == STAGE_SHOP || s == STAGE_CROSSOVER ||
                     s == STAGE_MUTATION;
        // The file must name the stage just entered, so the save has to come after game.stage has
        // changed.
        EXPECT_EQ(saved_stage(save.path()), saves ? s : -1);
    }
}

TEST_F(StageFlow, EnteringTheShopClearsTheShopBlockAndRollsNewOffers) {
    shop_reroll_units();
    Unit old_offers[SHOP_OFFERS];
    memcpy((void*)old_offers, game.shop_offers, sizeof old_offers);
    game.shop_choice = 2;
    game.shop_shown_unit = &game.player.roster[0];
    // The name is a pointer and the detail a character buffer, which is why one is checked for
    // null below and the other for zero bytes.
    game.shop_rolled_name = "hp";
    snprintf(game.shop_rolled_detail, sizeof game.shop_rolled_detail, "%s", "100 -> 120");
    game.shop_action = 3;
    game.shop_purchases = 5;
    game.shop_selected_unit = &game.player.roster[1];

    set_stage(STAGE_SHOP);

    EXPECT_EQ(game.shop_choice, 0);
    EXPECT_EQ(game.shop_shown_unit, nullptr);
    EXPECT_EQ(game.shop_rolled_name, nullptr);
    EXPECT_TRUE(all_zero(game.shop_rolled_detail, sizeof game.shop_rolled_detail));
    EXPECT_EQ(game.shop_action, 0);
    EXPECT_EQ(game.shop_purchases, 0);
    // The limit is not left at zero like the rest of the block; entering the shop sets it to 5.
    EXPECT_EQ(game.shop_max_purchases, 5);
    EXPECT_EQ(game.shop_selected_unit, nullptr);
    for (int i = 0; i < SHOP_OFFERS; i++) {
        EXPECT_EQ(game.shop_offers[i].tier, i / 4 + 1);
        EXPECT_NE(memcmp(&old_offers[i], &game.shop_offers[i], sizeof(Unit)), 0) << "offer " << i;
    }
}

// The same unlocks as for count 2 without keep: entering the setup must prepare the battle with
// progress applied, not just reset money and army.
TEST_F(StageFlow, EnteringSetupPreparesTheNextBattleWithItsUnlocks) {
    game.battles = 2;
    game.player.money = 12;
    game.computer.army_size = 3;
    set_stage(STAGE_SETUP);
    EXPECT_EQ(game.player.money, 300);
    EXPECT_EQ(game.computer.army_size, 0);
    EXPECT_EQ(game.player.nroster, 8);
    EXPECT_EQ(game.computer.max_tier, 2);
}

TEST_F(StageFlow, EnteringMutationBreedsBothRostersFromTheirCurrentGeneration) {
    Unit before[MAX_ROSTER];
    memcpy((void*)before, game.player.roster, sizeof before);
    Unit computer_before[MAX_ROSTER];
    memcpy((void*)computer_before, game.computer.roster, sizeof computer_before);

    set_stage(STAGE_MUTATION);

    // Only the slots in use are compared, so the test says nothing about the ones behind them.
    int n = game.player.nroster;
    EXPECT_EQ(memcmp(before, game.player.parents, n * sizeof(Unit)), 0) << "parents hold the old generation";
    EXPECT_NE(memcmp(before, game.player.roster, n * sizeof(Unit)), 0);
    EXPECT_NE(memcmp(computer_before, game.computer.roster, n * sizeof(Unit)), 0);
    EXPECT_EQ(saved_stage(save.path()), STAGE_MUTATION);
}

// Only the slide number goes back to 0; the start time keeps its old value. That these two stages
// write no file is checked by the loop over all stages.
TEST_F(StageFlow, EnteringTheStorySlidesRestartsThemWithoutSaving) {
    for (GameStage s : {STAGE_CUTSCENE, STAGE_FINALE}) {
        game.slide = 4;
        game.slide_start = 5555;
        set_stage(s);
        EXPECT_EQ(game.slide, 0);
        EXPECT_EQ(game.slide_start, 5555u);
        EXPECT_EQ(game.stage, s);
    }
}

TEST_F(StageFlow, TheLeaderIsTheSideWithMoreUnitsInTheEnemyHalf) {
    struct Case {
        float human_x, computer_x; // 0 = no unit of that side
        Player* leader;
    } cases[] = {
        {3500, 0, &game.player},
        {0, 2500, &game.computer},
        {3500, 2500, nullptr},
        {2000, 4000, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.human_x << " / " << c.computer_x);
        new_game();
        game.stage = STAGE_BATTLE;
        struct Place {
            Player& side;
            float x;
        } places[] = {{game.player, c.human_x}, {game.computer, c.computer_x}};
        for (const Place& place : places) {
            if (place.x == 0) continue;
            Unit& u = place.side.units[place.side.nunits++];
            u = place.side.roster[0];
            // y 100 keeps the unit away from the buildings, which stand at y 800.
            u.pos = {place.x, 100};
            u.hp = u.max_hp;
        }
        ASSERT_TRUE(battle_step());
        EXPECT_EQ(game.leader, c.leader);
    }
}

} // namespace

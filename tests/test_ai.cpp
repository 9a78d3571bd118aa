// Tests of the computer opponent: its upgrades, its unit purchases with their log, and the units it
// keeps at crossover.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "players/ai.h"
#include "players/economy.h"

namespace {

// Runs the computer's buying code against hand-made rosters and grids and compares the money, the
// army cells and the printed log with worked-out figures. The tests share the global game record:
// the fixture puts it into a known state, a test changes a few fields, then calls either the whole
// buying turn or just the unit purchases while standard output is captured. Tests with a table of
// cases rebuild that state for each row, because a turn leaves money, units and upgrades changed.
// The last test leaves the fixture aside and checks which roster slots are marked as saved at
// crossover.
enum Kind { MELEE, RANGED, CASTER, MANA_MELEE };

// A hand-made roster unit of the given kind: the kind tests only look at reach, radius and mana.
Unit make_unit(Kind kind, int tier, int cost, const char* name) {
    // Zeroing leaves id at 0, which the grid count below reads as an empty cell, so a unit meant
    // for the army needs an id from the caller.
    Unit u = {};
    strcpy(u.name, name);
    u.tier = tier;
    u.cost = cost;
    u.max_hp = 100;
    u.attack_interval_ms = 1000;
    u.radius = kind == MELEE || kind == MANA_MELEE ? 60.0f : 40.0f;
    // Zero reach goes with both melee kinds. MANA_MELEE therefore differs from CASTER in having
    // mana without reach, the borderline case of the crossover test.
    u.attack_range = kind == RANGED ? 600.0f : kind == CASTER ? 500.0f : 0.0f;
    u.max_mana = kind == CASTER || kind == MANA_MELEE ? 300.0f : 0.0f;
    return u;
}

// A computer with a two-tier roster (melee, ranged, caster, caster per tier) in the first wave of a
// later battle, normal mode, tier 1 of 2 unlocked.
class AiTest : public ::testing::Test {
protected:
    // Refers to the global record itself, so it stays valid when reset_game runs again in the
    // middle of a test.
    Player& ai = game.computer;

    // Also called by hand from loops and between two halves of a test. Reset comes first, as the
    // assignments below build on a blank record with an empty grid.
    void SetUp() override {
        reset_game();
        init_dmg_matrix();
        game.field_size = {6000, 1600};
        strcpy(game.player.name, "Player");
        strcpy(ai.name, "Computer");
        // The sides must know each other: the upgrade decisions compare the computer's tier and
        // income upgrades with its enemy's.
        game.player.enemy = &ai;
        ai.enemy = &game.player;
        game.player.tier = 1;
        // Slots 0 to 3 are tier 1 and slots 4 to 7 tier 2, each in the order melee, ranged,
        // caster, caster, with rising costs. The tests address units by slot number and expect
        // exact prices, so a change of order or cost shifts many expected results.
        const Unit roster[8] = {
            make_unit(MELEE, 1, 60, "Ironclad Blade"),   make_unit(RANGED, 1, 70, "Sturdy Arrow"),
            make_unit(CASTER, 1, 90, "Swift Seer"),      make_unit(CASTER, 1, 100, "Bright Nova"),
            make_unit(MELEE, 2, 160, "Bulky Fist"),      make_unit(RANGED, 2, 170, "Stone Bow"),
            make_unit(CASTER, 2, 190, "Silent Hex"),     make_unit(CASTER, 2, 200, "Vapor Rune"),
        };
        for (int s = 0; s < 8; s++) {
            ai.roster[s] = roster[s];
            // Starts at 1 because id 0 means an empty cell once the unit is copied into the army.
            ai.roster[s].id = s + 1;
            ai.roster[s].roster_slot = s;
            ai.roster[s].owner = &ai;
        }
        ai.nroster = 8;
        ai.tier = 1;
        ai.max_tier = 2;
        ai.money = 300;
        ai.income = 10;
        // One battle already played lifts the ban on casters in the early waves, and normal mode
        // avoids the money handicap; tests of those rules set the fields back.
        game.battles = 1;
        game.round = 1;
        game.normal_mode = true;
    }

    // Occupies every army cell with a melee unit.
    void fill_grid() {
        for (int r = 0; r < ARMY_ROWS; r++)
            for (int c = 0; c < ARMY_COLS; c++) ai.army[r][c] = ai.roster[0];
        // Cells written directly bypass the purchase code, so the counter has to be set to match.
        ai.army_size = ARMY_ROWS * ARMY_COLS;
    }

    // Runs one buying turn and returns what it printed.
    std::string turn() {
        // The capture spans the whole turn: header, upgrades, purchases and the closing sum. Tests
        // that want the purchases alone call do_simple_ai themselves.
        testing::internal::CaptureStdout();
        setup_ai_army(ai);
        return testing::internal::GetCapturedStdout();
    }

    // Counts the occupied cells of each kind.
    void count_grid(int& melee, int& ranged, int& casters) {
        melee = ranged = casters = 0;
        for (int r = 0; r < ARMY_ROWS; r++) {
            for (int c = 0; c < ARMY_COLS; c++) {
                const Unit& u = ai.army[r][c];
                if (u.id == 0) continue;
                // Casters made here have a reach of 500 too, so the caster question comes before
                // the range question to keep them out of the ranged count.
                if (is_caster(u)) casters++;
                else if (attacks_at_range(u)) ranged++;
                else melee++;
            }
        }
    }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(AiTest, FirstWaveOfTheFirstBattleInEasyMode) {
    game.battles = 0;
    game.normal_mode = false;
    ai.max_tier = 1;
    std::string out = turn();
    // 300 - 125 leaves 175: two melee units, nothing else is affordable with the 55 left.
    EXPECT_EQ(out,
              "--- AI move for Computer---\n"
              "Zirev: 300 (+10) | Tier: 1\n"
              "Adding [melee|t1] Ironclad Blade to 6, 0; Cost = $60\n"
              "Adding [melee|t1] Ironclad Blade to 5, 0; Cost = $60\n"
              "\tspent $245\n");
    // The sum in the log covers the handicap as well as the units: 125 + 2 * 60 = 245, and 300 -
    // 245 = 55.
    EXPECT_EQ(ai.money, 55);
    EXPECT_EQ(ai.army_size, 2);
    EXPECT_STREQ(ai.army[6][0].name, "Ironclad Blade");
    EXPECT_EQ(ai.army[6][0].cost, 60);
    // Slot 0 was given id 1, and the bought copy carries it along.
    EXPECT_EQ(ai.army[6][0].id, 1);
}

TEST_F(AiTest, EasyModeForfeitsItsHandicapEvenWhenNothingCanBeBought) {
    struct {
        bool normal_mode;
        int money;
        int money_after;
        const char* spent;
    } cases[] = {
        {false, 300, 175, "\tspent $125\n"},
        {false, 100, 0, "\tspent $100\n"},  // never below zero
        {true, 300, 300, "\tspent $0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.money);
        SetUp();
        // With no free cell there can be no purchase, so any change in money comes from the
        // handicap.
        fill_grid();
        game.normal_mode = c.normal_mode;
        ai.money = c.money;
        std::string out = turn();
        EXPECT_EQ(ai.money, c.money_after);
        EXPECT_EQ(ai.army_size, 72);
        EXPECT_FALSE(contains(out, "Adding"));
        EXPECT_TRUE(contains(out, c.spent)) << out;
    }
}

TEST_F(AiTest, NoCastersInTheFirstNineWavesOfTheFirstBattle) {
    struct {
        int battles;
        int round;
        bool casters;
    } cases[] = {{0, 1, false}, {0, 9, false}, {0, 10, true}, {1, 1, true}, {1, 9, true}};
    // Rounds 9 and 10 stand on either side of the limit, and the rows with one battle played show
    // that it applies to the first battle alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "battles " << c.battles << " round " << c.round);
        SetUp();
        ai.max_tier = 1;
        // Two melee units and one ranged unit far out: melee outnumbers the others, so casters are due.
        ai.army[0][5] = ai.roster[0];
        ai.army[1][5] = ai.roster[0];
        ai.army[2][5] = ai.roster[1];
        ai.army_size = 3;
        // Enough for five of the dearest units, so the number of purchase rounds sets the totals:
        // 0 + 5 casters, or 2 + 5 = 7 melee.
        ai.money = 10000;
        game.battles = c.battles;
        game.round = c.round;
        testing::internal::CaptureStdout();
        do_simple_ai(ai);
        std::string out = testing::internal::GetCapturedStdout();
        int melee, ranged, casters;
        count_grid(melee, ranged, casters);
        EXPECT_EQ(casters, c.casters ? 5 : 0);
        EXPECT_EQ(melee, c.casters ? 2 : 7);
        EXPECT_EQ(ranged, 1);
        if (c.casters) {
            // The last affordable caster of the allowed tier, in column 2 from the middle outwards.
            EXPECT_TRUE(contains(out, "Adding [caster|t1] Bright Nova to 6, 2; Cost = $100\n")) << out;
            // Row 8 is the fifth in the order 6, 5, 7, 4, 8, so a unit there means all five
            // purchases went into column 2.
            EXPECT_STREQ(ai.army[8][2].name, "Bright Nova");
        }
    }
}

// Casters are affordable too, yet the units bought during the call do not tip the choice away from
// melee. Five at 60 take 300 of the 1000.
TEST_F(AiTest, WithoutAnyUnitsAllFiveRoundsBuyMelee) {
    ai.money = 1000;
    testing::internal::CaptureStdout();
    do_simple_ai(ai);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ai.money, 700);
    EXPECT_EQ(ai.army_size, 5);
    for (int row : {6, 5, 7, 4, 8}) {
        SCOPED_TRACE(row);
        EXPECT_STREQ(ai.army[row][0].name, "Ironclad Blade");
        EXPECT_TRUE(contains(out, "Adding [melee|t1] Ironclad Blade to " + std::to_string(row) + ", 0;"));
    }
}

TEST_F(AiTest, BranchesKeepTheKindsInBalance) {
    struct {
        const char* label;
        int melee, ranged, casters;  // units already in the grid
        bool dear_melee, dear_casters;
        const char* first_purchase;
    } cases[] = {
        {"empty grid: melee first", 0, 0, 0, false, false, "Adding [melee|t1] Ironclad Blade to 6, 0;"},
        {"melee too dear: casters, as many as melee", 0, 0, 0, true, false, "Adding [caster|t1] Bright Nova to 6, 2;"},
        {"melee and casters too dear: ranged", 0, 0, 0, true, true, "Adding [ranged|t1] Sturdy Arrow to 6, 4;"},
        {"melee ahead: casters", 2, 1, 0, false, false, "Adding [caster|t1] Bright Nova to 6, 2;"},
        {"melee level with casters: melee", 2, 0, 2, false, false, "Adding [melee|t1] Ironclad Blade to 6, 0;"},
        {"casters too dear, ranged behind casters", 2, 0, 1, false, true, "Adding [ranged|t1] Sturdy Arrow to 6, 4;"},
        {"casters too dear, ranged ahead of casters", 3, 2, 1, false, true, "Adding [fallback|t2] Stone Bow to 6, 0;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // A price of 1000 against 180 in hand rules a kind out. Both tiers are raised, since the
        // fallback purchase ignores the tier and could still pick the tier-2 unit.
        if (c.dear_melee) ai.roster[0].cost = ai.roster[4].cost = 1000;
        if (c.dear_casters) ai.roster[2].cost = ai.roster[3].cost = ai.roster[6].cost = ai.roster[7].cost = 1000;
        // Existing units stand in the outermost column, out of the way of the searched columns.
        int row = 0;
        // One row counter runs through the three loops, so the units stack down the column without
        // overwriting each other.
        for (int k = 0; k < c.melee; k++) ai.army[row++][5] = ai.roster[0];
        for (int k = 0; k < c.ranged; k++) ai.army[row++][5] = ai.roster[1];
        for (int k = 0; k < c.casters; k++) ai.army[row++][5] = ai.roster[2];
        // Covers any tier-1 unit and, for the fallback, the tier-2 ranged unit at 170 but not the
        // casters at 190. That is why the last case expects Stone Bow, the dearest unit within
        // reach.
        ai.money = 180;
        testing::internal::CaptureStdout();
        do_simple_ai(ai);
        std::string out = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match only at the very start, so this checks the
        // first purchase and leaves later ones open.
        EXPECT_EQ(out.rfind(c.first_purchase, 0), 0u) << out;
    }
}

TEST_F(AiTest, SavingForTheNextTierBuysNothing) {
    struct {
        const char* label;
        int round;
        int max_tier;
        int enemy_tier;
        int money;
        int tier_after;
        // Tells whether the turn reaches its closing sum, not whether a unit is bought. In the
        // case with 500, the tier takes 400 and the handicap the remaining 100, so the sum is
        // printed without any unit. The tier must come before the handicap there: 500 - 125 = 375
        // would fall short of 400.
        bool buys;
    } cases[] = {
        {"due, too poor", 4, 2, 1, 300, 1, false},
        {"enemy ahead, too poor", 3, 2, 2, 300, 1, false},
        {"due and affordable", 4, 2, 1, 500, 2, true},
        {"not due yet", 3, 2, 1, 300, 1, true},
        {"nothing left to unlock", 10, 1, 1, 300, 1, true},
        {"late wave, too poor: no bonus either", 31, 2, 1, 300, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        game.normal_mode = false;  // the easy-mode handicap is not lost while saving either
        game.round = c.round;
        ai.max_tier = c.max_tier;
        game.player.tier = c.enemy_tier;
        ai.money = c.money;
        std::string out = turn();
        EXPECT_EQ(ai.tier, c.tier_after);
        EXPECT_EQ(contains(out, "Got to the next tier: 2\n"), c.tier_after == 2);
        EXPECT_EQ(contains(out, "\tspent $"), c.buys) << out;
        if (!c.buys) {
            // Unchanged money rules out both the handicap and the late bonus. In round 31 the
            // bonus of 200 would have lifted 300 to 500, enough for the tier, so it must not
            // arrive before that check.
            EXPECT_EQ(ai.money, c.money);
            EXPECT_EQ(ai.army_size, 0);
        }
    }
}

TEST_F(AiTest, IncomeUpgradeIsBoughtBeforeTheTier) {
    // Both are due at round 4; the upgrade's 150 leaves 350, short of the tier's 400, so the turn ends.
    game.round = 4;
    ai.max_income_upgrades = 1;
    // The amount tells the two orders apart: buying the tier first would leave 100, too little for
    // the upgrade at 150.
    ai.money = 500;
    std::string out = turn();
    EXPECT_EQ(out,
              "--- AI move for Computer---\n"
              "Zirev: 500 (+10) | Tier: 1\n"
              "Got income upgrade: 1\n");
    EXPECT_EQ(ai.money, 350);
    EXPECT_EQ(ai.tier, 1);
    EXPECT_EQ(ai.income_upgrades, 1);
    EXPECT_EQ(ai.army_size, 0);
}

TEST_F(AiTest, IncomeUpgradeWhenDueLeadingOrBehind) {
    struct {
        const char* label;
        int round;
        bool leading;
        int enemy_upgrades;
        int max_upgrades;
        int upgrades;
        int money;
        bool bought;
    } cases[] = {
        {"due at round 3", 3, false, 0, 1, 0, 300, true},
        {"not due at round 2", 2, false, 0, 1, 0, 300, false},
        {"leading", 2, true, 0, 1, 0, 300, true},
        {"enemy has more", 2, false, 1, 1, 0, 300, true},
        {"none allowed", 3, false, 0, 0, 0, 300, false},
        {"second not due at round 11", 11, false, 0, 2, 1, 300, false},
        {"second due at round 12", 12, false, 0, 2, 1, 300, true},
        {"second unaffordable", 12, false, 0, 2, 1, 249, false},
        {"allowance above four", 48, false, 0, 9, 4, 5000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // A full grid and no tier left to unlock leave the income upgrade and the late bonus as
        // the only things that can move the money.
        fill_grid();
        ai.max_tier = 1;
        game.round = c.round;
        game.leader = c.leading ? &ai : nullptr;
        game.player.income_upgrades = c.enemy_upgrades;
        ai.max_income_upgrades = c.max_upgrades;
        ai.income_upgrades = c.upgrades;
        ai.money = c.money;
        // The first upgrade costs 150 and the second 250, so the case with 249 is one short. With
        // four owned the price would be 550, well within 5000, which shows that a cap and not the
        // price stops the fifth.
        int price = 150 + 100 * c.upgrades;
        std::string out = turn();
        // Applies to the round 48 case alone, which ends with 5000 + 200 = 5200.
        int bonus = c.round > 30 ? 200 : 0;
        EXPECT_EQ(ai.money, c.money + bonus - (c.bought ? price : 0));
        EXPECT_EQ(ai.income, c.bought ? 12 : 10);
        EXPECT_EQ(ai.income_upgrades, c.upgrades + (c.bought ? 1 : 0));
        std::string line = "Got income upgrade: " + std::to_string(c.upgrades + 1) + "\n";
        EXPECT_EQ(contains(out, line), c.bought) << out;
    }
}

TEST_F(AiTest, LogShowsTheLeadersBonusAndCountsUpgradesAsSpent) {
    // Leading makes the upgrade due already in round 1.
    game.leader = &ai;
    ai.max_income_upgrades = 1;
    ai.max_tier = 1;
    ai.money = 180;
    std::string out = turn();
    // 150 for the upgrade leaves 30: no unit is affordable.
    EXPECT_EQ(out,
              "--- AI move for Computer---\n"
              "Zirev: 180 (+12) | Tier: 1\n"
              "Got income upgrade: 1\n"
              "\tspent $150\n");
    // The two twelves differ in origin: the log shows the base of 10 plus 2 for leading, printed
    // before the upgrade, while the stored income is 10 plus 2 from the upgrade, without the
    // leader's share.
    EXPECT_EQ(ai.income, 12);
}

TEST_F(AiTest, LateWavesBringABonusThatCountsAgainstTheSpending) {
    fill_grid();
    game.round = 31;
    // With a tier still to unlock, the turn would end in saving and the bonus would not be paid.
    ai.max_tier = 1;
    ai.money = 100;
    std::string out = turn();
    EXPECT_EQ(ai.money, 300);
    // Spending is the money at the start less the money at the end: 100 - 300 = -200.
    EXPECT_TRUE(contains(out, "\tspent $-200\n")) << out;

    SetUp();
    fill_grid();
    // The last round without the bonus. SetUp gives 300, so the same final figure as above here
    // means that nothing was added.
    game.round = 30;
    ai.max_tier = 1;
    turn();
    EXPECT_EQ(ai.money, 300);
}

TEST_F(AiTest, FallbackBuysAcrossColumnsAndIgnoresTheTier) {
    // Every unit of the current tier is too dear; only a tier-2 melee unit is affordable.
    for (int s = 0; s < 8; s++) ai.roster[s].cost = 1000;
    // Three purchases at 50 bring 175 down to 25, too little for a fourth. Each goes one column
    // further along the middle row.
    ai.roster[4].cost = 50;
    ai.money = 175;
    testing::internal::CaptureStdout();
    do_simple_ai(ai);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Adding [fallback|t2] Bulky Fist to 6, 0; Cost = $50\n"
              "Adding [fallback|t2] Bulky Fist to 6, 1; Cost = $50\n"
              "Adding [fallback|t2] Bulky Fist to 6, 2; Cost = $50\n");
    EXPECT_EQ(ai.money, 25);
    EXPECT_EQ(ai.army_size, 3);
    EXPECT_EQ(ai.army[6][2].tier, 2);
}

TEST_F(AiTest, FallbackStopsWhenNoColumnHasRoom) {
    for (int r = 0; r < ARMY_ROWS; r++)
        for (int c = 0; c < ARMY_COLS; c++)
            if (!(r == 0 && c == 5)) ai.army[r][c] = ai.roster[1];
    // Must agree with the 71 cells filled above, as the purchase counts on from it to 72.
    ai.army_size = 71;
    ai.money = 5000;
    testing::internal::CaptureStdout();
    do_simple_ai(ai);
    std::string out = testing::internal::GetCapturedStdout();
    // All 71 units are ranged, so melee is due, but column 0 and its neighbour are full: only the
    // fallback reaches the last free cell, in the outermost column, with the dearest roster unit.
    EXPECT_EQ(out, "Adding [fallback|t2] Vapor Rune to 0, 5; Cost = $200\n");
    EXPECT_EQ(ai.army_size, 72);
    // One purchase at 200 although the money would pay for many more: the missing room ends the
    // buying.
    EXPECT_EQ(ai.money, 4800);
}

struct KeepCase {
    const char* label;
    std::vector<std::pair<Kind, int>> roster;  // kind and tier per slot
    int tier;
    // Expected slots in ascending order, as the test collects them by walking the roster from slot
    // 0.
    std::vector<int> saved;
};

// Rosters are expected in rising tier order, because the walk ends at the first unit above the
// current tier: with tiers 1, 2, 1 and current tier 1, the caster in slot 2 is not reached. In the
// last case slot 1 has mana but no reach, so it takes the melee place and the real melee unit in
// slot 3 is left out.
TEST(CrossoverAi, KeepsOneCasterAndOneMeleeUnitPerTier) {
    const KeepCase cases[] = {
        {"two tiers", {{MELEE, 1}, {RANGED, 1}, {CASTER, 1}, {CASTER, 1},
                       {MELEE, 2}, {RANGED, 2}, {CASTER, 2}, {CASTER, 2}}, 2, {0, 2, 4, 6}},
        {"stops above the current tier", {{MELEE, 1}, {RANGED, 1}, {CASTER, 1}, {CASTER, 1},
                                          {MELEE, 2}, {RANGED, 2}, {CASTER, 2}, {CASTER, 2}}, 1, {0, 2}},
        {"first of each kind in roster order", {{CASTER, 1}, {CASTER, 1}, {RANGED, 1}, {MELEE, 1}}, 1, {0, 3}},
        {"second melee is bred", {{MELEE, 1}, {MELEE, 1}, {CASTER, 1}, {RANGED, 1}}, 1, {0, 2}},
        {"stops at the first unit above the tier", {{MELEE, 1}, {MELEE, 2}, {CASTER, 1}}, 1, {0}},
        {"no melee, no caster", {{RANGED, 1}, {RANGED, 1}, {RANGED, 1}, {RANGED, 1}}, 1, {}},
        {"a second caster without reach counts as melee", {{CASTER, 1}, {MANA_MELEE, 1}, {RANGED, 1}, {MELEE, 1}},
         1, {0, 1}},
    };
    for (const KeepCase& kc : cases) {
        SCOPED_TRACE(kc.label);
        // Clears the saved marks of the previous case, which would otherwise show up in this one's
        // result.
        reset_game();
        Player& p = game.computer;
        p.nroster = (int)kc.roster.size();
        p.tier = kc.tier;
        // Cost and name are the same in every slot, so the choice can rest only on kind, tier and
        // position.
        for (int s = 0; s < p.nroster; s++) p.roster[s] = make_unit(kc.roster[s].first, kc.roster[s].second, 50, "U");
        crossover_ai(p);
        std::vector<int> saved;
        for (int s = 0; s < p.nroster; s++) {
            if (p.roster[s].saved) saved.push_back(s);
            // Units that are not kept are merely left unmarked; crossover does not ban them.
            EXPECT_FALSE(p.roster[s].banned);
        }
        EXPECT_EQ(saved, kc.saved);
    }
}

}  // namespace

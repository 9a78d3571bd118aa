// The rules behind the battle screen's clicks, without a window: the clock text, buying by drag,
// moving and selling army units, tier and income purchases, and the other HUD buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/commands.h"
#include "game/game.h"
#include "game/stages.h"
#include "players/economy.h"
#include "ui/battle_screen.h"
#include "ui/kit.h"

namespace {

// A clean game in the first setup with a human roster of four tier-1 units.
class BattleScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game();
        init_dmg_matrix();
        game.field_size = {6000, 1600};
        game.stage = STAGE_FIRST_SETUP;
        game.player.enemy = &game.computer;
        game.computer.enemy = &game.player;
        game.player.base = &game.player.units[0];
        game.computer.base = &game.computer.units[0];
        game.computer.units[0].hp = 1000;
        game.player.money = 300;
        game.player.tier = game.player.max_tier = 1;
        for (int i = 0; i < 4; i++) {
            Unit& u = game.player.roster[i];
            u.id = i + 1;
            u.tier = 1;
            u.cost = 100 + 25 * i;
            u.hp = u.max_hp = 200;
            u.owner = &game.player;
            snprintf(u.name, sizeof u.name, "Unit %d", i + 1);
        }
        game.player.nroster = 4;
    }

    static bool cell_empty(const Unit& cell) {
        static const Unit zero = {};
        return memcmp(&cell, &zero, sizeof cell) == 0;
    }

    static bool warned() {
        return game.warning_text != nullptr && std::string(game.warning_text) == "Not enough money";
    }

    static std::string note() { return game.note_text ? game.note_text : ""; }

    // The side's money and the number of occupied army cells.
    static void expect_purse(const Player& p, int money, int army_size) {
        EXPECT_EQ(p.money, money);
        EXPECT_EQ(p.army_size, army_size);
    }
};

TEST(TimeStr, FormatsHoursMinutesSecondsAndMilliseconds) {
    struct Case {
        uint64_t ns;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00:00:000"},
        {999999, "00:00:00:000"},
        {1500000000ull, "00:00:01:500"},
        {61234000000ull, "00:01:01:234"},
        {3723004000000ull, "01:02:03:004"},
        {36000000000000ull, "10:00:00:000"},
    };
    for (const Case& c : cases) EXPECT_STREQ(time_str(c.ns), c.text) << c.ns;
}

TEST(TimeStr, EightResultsStayAliveAtOnce) {
    const char* results[9];
    for (int i = 0; i < 9; i++) results[i] = time_str((uint64_t)(i + 1) * 1000000000ull);
    for (int i = 0; i < 8; i++) {
        char expected[16];
        snprintf(expected, sizeof expected, "00:00:%02d:000", i + 1);
        if (i == 0) {
            // The ninth call reuses the first buffer.
            EXPECT_STREQ(results[0], "00:00:09:000");
        } else {
            EXPECT_STREQ(results[i], expected);
        }
    }
    EXPECT_EQ(results[0], results[8]);
}

TEST_F(BattleScreenTest, SellPriceIsFullBeforeTheFirstWaveAnd70PercentAfter) {
    struct Case {
        int cost;
        int spawn_count;
        int price;
    };
    const Case cases[] = {
        {125, 0, 125}, {125, 1, 87}, {100, 3, 70}, {3, 1, 2}, {1, 1, 0}, {1000, 0, 1000},
    };
    for (const Case& c : cases) {
        Unit u = {};
        u.id = 1;
        u.cost = c.cost;
        u.spawn_count = c.spawn_count;
        EXPECT_EQ(sell_price(u), c.price) << c.cost << " spawned " << c.spawn_count;
    }
}

TEST_F(BattleScreenTest, BuyingCopiesTheRosterUnitIntoAnEmptyCell) {
    Player& p = game.player;
    const Unit& unit = p.roster[1];  // cost 125
    EXPECT_EQ(buy_army_unit(p, unit, 3, 2), PURCHASE_DONE);
    expect_purse(p, 175, 1);
    EXPECT_EQ(memcmp(&p.army[3][2], &unit, sizeof unit), 0);
    EXPECT_EQ(p.roster[1].id, 2);  // the roster keeps its unit

    // The same roster unit can be bought again; an occupied cell refuses.
    EXPECT_EQ(buy_army_unit(p, unit, 3, 2), PURCHASE_REFUSED);
    EXPECT_EQ(p.money, 175);
    EXPECT_EQ(buy_army_unit(p, unit, 0, 0), PURCHASE_DONE);
    expect_purse(p, 50, 2);

    // Without the money: short, and nothing changes.
    EXPECT_EQ(buy_army_unit(p, unit, 5, 5), PURCHASE_SHORT);
    expect_purse(p, 50, 2);
    EXPECT_TRUE(cell_empty(p.army[5][5]));
}

TEST_F(BattleScreenTest, DragFromTheRosterBuysOnReleaseOverAnEmptyCell) {
    Player& p = game.player;
    game.dragged_roster_unit = &p.roster[0];  // cost 100
    // Hovering without releasing only colours the cell.
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 2, 2, false, false, false), GREEN));
    EXPECT_EQ(p.army_size, 0);
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 2, 2, false, true, false), GREEN));
    expect_purse(p, 200, 1);
    EXPECT_EQ(p.army[2][2].id, 1);
    // Over an occupied cell: red, and a drop there does nothing.
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 2, 2, false, true, false), RED));
    expect_purse(p, 200, 1);
}

TEST_F(BattleScreenTest, DragWithoutEnoughMoneyShowsDarkGreenAndWarnsOnDrop) {
    Player& p = game.player;
    p.money = 100;
    p.roster[0].cost = 120;
    game.stage = STAGE_SETUP;
    game.dragged_roster_unit = &p.roster[0];
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 0, 0, false, false, false), DARKGREEN));
    EXPECT_FALSE(warned());
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 0, 0, false, true, false), DARKGREEN));
    EXPECT_TRUE(warned());
    expect_purse(p, 100, 0);
    EXPECT_TRUE(cell_empty(p.army[0][0]));
}

TEST_F(BattleScreenTest, PressOnAnArmyUnitStartsAFreeMoveToAnEmptyCell) {
    Player& p = game.player;
    ASSERT_EQ(buy_army_unit(p, p.roster[2], 4, 1), PURCHASE_DONE);
    Unit bought = p.army[4][1];
    int money = p.money;

    // Hover, then press: the cell is the dragged unit.
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 4, 1, false, false, false), BLACK));
    EXPECT_EQ(game.hovered_army_unit, &p.army[4][1]);
    army_cell_input(p, 4, 1, true, false, false);
    EXPECT_EQ(game.dragged_army_unit, &p.army[4][1]);

    // Back over its own cell it is red and a drop there keeps it.
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 4, 1, false, true, false), RED));
    EXPECT_EQ(p.army[4][1].id, bought.id);

    // Released over an empty cell: moved, the old cell all zero, no money spent.
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 7, 5, false, true, false), GREEN));
    EXPECT_EQ(memcmp(&p.army[7][5], &bought, sizeof bought), 0);
    EXPECT_TRUE(cell_empty(p.army[4][1]));
    EXPECT_EQ(game.dragged_army_unit, nullptr);
    expect_purse(p, money, 1);
}

TEST_F(BattleScreenTest, RightPressSellsTheHoveredArmyUnit) {
    Player& p = game.player;
    ASSERT_EQ(buy_army_unit(p, p.roster[1], 0, 3), PURCHASE_DONE);  // cost 125
    ASSERT_EQ(buy_army_unit(p, p.roster[1], 0, 4), PURCHASE_DONE);
    EXPECT_EQ(p.money, 50);

    // Never spawned: the whole cost back.
    EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 0, 3, false, false, true), BLACK));
    expect_purse(p, 175, 1);
    EXPECT_TRUE(cell_empty(p.army[0][3]));

    // Fought in a wave: 70%, rounded down.
    p.army[0][4].spawn_count = 1;
    army_cell_input(p, 0, 4, false, false, true);
    expect_purse(p, 175 + 87, 0);

    // An empty cell under the mouse is dark grey and a right press there does nothing.
    Color c = army_cell_input(p, 0, 4, false, false, true);
    EXPECT_TRUE(ColorIsEqual(c, Color{34, 34, 34, 255}));
    expect_purse(p, 262, 0);
}

TEST_F(BattleScreenTest, RosterRowsUnlockByTier) {
    struct Case {
        int slot, tier;
        bool unlocked;
    };
    const Case cases[] = {{0, 1, true}, {3, 1, true}, {4, 1, false}, {4, 2, true}, {8, 2, false}, {11, 3, true}};
    for (const Case& c : cases) EXPECT_EQ(roster_slot_unlocked(c.slot, c.tier), c.unlocked) << c.slot << " " << c.tier;
}

// A press on a locked roster unit is not ignored: the pointer holds it to be refused (drawn with
// the words that say which tier it needs), every army cell shows red, the drop buys nothing and
// leaves the same words as a note. An unlocked unit is picked up as before.
TEST_F(BattleScreenTest, ALockedRosterUnitIsRefusedAndSaysWhichTierItNeeds) {
    Player& p = game.player;
    p.max_tier = 3;
    p.tier = 1;
    p.money = 5000;
    for (int i = 4; i < 12; i++) {
        p.roster[i] = p.roster[i % 4];
        p.roster[i].tier = i / 4 + 1;
    }
    p.nroster = 12;
    struct Case {
        GameStage stage;
        int slot, tier;
        const char* words;
    };
    const Case cases[] = {{STAGE_SETUP, 4, 1, "Locked: needs tier 2"},
                          {STAGE_FIRST_SETUP, 7, 1, "Locked: needs tier 2"},
                          {STAGE_BATTLE, 8, 2, "Locked: needs tier 3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        game.stage = c.stage;
        game.note_text = nullptr;
        roster_cell_press(p.roster[c.slot], c.slot, c.tier);
        EXPECT_EQ(game.dragged_roster_unit, nullptr);
        EXPECT_EQ(locked_roster_unit(), &p.roster[c.slot]);
        EXPECT_STREQ(roster_lock_text(c.slot), c.words) << "the words drawn beside the held unit";
        EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 1, 1, false, false, false), RED)) << "the grid refuses it";
        EXPECT_TRUE(ColorIsEqual(army_cell_input(p, 1, 1, false, true, false), RED));
        expect_purse(p, 5000, 0);
        EXPECT_TRUE(cell_empty(p.army[1][1]));
        EXPECT_EQ(note(), c.words) << "the drop leaves why as a note";
        EXPECT_EQ(locked_roster_unit(), nullptr) << "the drop lets it go";
    }
    // An unlocked unit is picked up, with nothing said; between battles nothing is held.
    game.stage = STAGE_SETUP;
    game.note_text = nullptr;
    roster_cell_press(p.roster[5], 5, 2);
    EXPECT_EQ(game.dragged_roster_unit, &p.roster[5]);
    EXPECT_EQ(locked_roster_unit(), nullptr);
    game.dragged_roster_unit = nullptr;
    game.stage = STAGE_CROSSOVER;
    roster_cell_press(p.roster[9], 9, 2);
    EXPECT_EQ(locked_roster_unit(), nullptr);
    EXPECT_EQ(game.dragged_roster_unit, nullptr);
    EXPECT_EQ(note(), "");
}

TEST_F(BattleScreenTest, TierUpgradeCostsAndLimits) {
    struct Case {
        int tier, max_tier, money;
        bool bought;
        bool warns;
        int tier_after, money_after;
    };
    const Case cases[] = {
        {1, 2, 500, true, false, 2, 100},   // 400 for tier 2
        {2, 3, 600, true, false, 3, 0},     // 600 for tier 3
        {1, 3, 399, false, true, 1, 399},   // too poor
        {1, 1, 5000, false, false, 1, 5000},  // locked by progress: the button is disabled
        {3, 3, 5000, false, false, 3, 5000},  // top tier: no button
    };
    for (const Case& c : cases) {
        game.warning_text = nullptr;
        Player& p = game.player;
        p.tier = c.tier;
        p.max_tier = c.max_tier;
        p.money = c.money;
        EXPECT_EQ(tier_upgrade_price(p), 200 * (c.tier + 1));
        // As the button asks for it: the command, which warns when the money is short.
        apply_command(make_command(CMD_TIER_UPGRADE));
        EXPECT_EQ(p.tier > c.tier, c.bought) << c.tier << "/" << c.max_tier << " $" << c.money;
        EXPECT_EQ(warned(), c.warns);
        EXPECT_EQ(p.tier, c.tier_after);
        EXPECT_EQ(p.money, c.money_after);
    }
}

TEST_F(BattleScreenTest, IncomeUpgradeCostsAndLimits) {
    struct Case {
        int upgrades, max_upgrades, money;
        bool bought, warns;
        int price;
    };
    const Case cases[] = {
        {0, 4, 150, true, false, 150},
        {1, 4, 250, true, false, 250},
        {3, 4, 1000, true, false, 450},
        {2, 4, 349, false, true, 350},
        {1, 1, 1000, false, false, 250},  // limit reached: disabled
        {4, 9, 1000, false, false, 550},  // four bought: the button is gone
    };
    for (const Case& c : cases) {
        game.warning_text = nullptr;
        Player& p = game.player;
        p.income_upgrades = c.upgrades;
        p.max_income_upgrades = c.max_upgrades;
        p.money = c.money;
        p.income = 10;
        EXPECT_EQ(income_upgrade_price(p), c.price);
        apply_command(make_command(CMD_INCOME_UPGRADE));
        EXPECT_EQ(warned(), c.warns) << c.upgrades << "/" << c.max_upgrades << " $" << c.money;
        EXPECT_EQ(p.income_upgrades, c.upgrades + (c.bought ? 1 : 0));
        EXPECT_EQ(p.income, c.bought ? 12 : 10);
        EXPECT_EQ(p.money, c.money - (c.bought ? c.price : 0));
    }
}

// The left bar's income figure is what one second of the battle pays, whoever leads the field.
TEST_F(BattleScreenTest, TheIncomeShownIsWhatASecondOfBattlePays) {
    Player& p = game.player;
    const struct {
        Player* leader;
        int income;
    } cases[] = {{nullptr, 10}, {&game.player, 10}, {&game.player, 12}, {&game.computer, 12}};
    for (const auto& c : cases) {
        game.leader = c.leader;
        p.income = c.income;
        p.money = 300;
        int shown = 0;
        ASSERT_EQ(sscanf(income_text(p), "(%d$/sec)", &shown), 1) << income_text(p);
        for (int step = 1; step <= 60; step++) {
            game.ticks = step;
            update_income(p);
        }
        EXPECT_EQ(p.money - 300, shown) << income_text(p) << (c.leader == &p ? " while leading" : "");
    }
}

// The result screen names the battle just fought, not the next one, and the battle's banners end
// with it.
TEST_F(BattleScreenTest, TheResultNamesTheBattleJustFoughtWithoutItsBanners) {
    game.stage = STAGE_BATTLE;
    game.battles = 2;
    EXPECT_EQ(hud_battle_number(), 3);
    set_warning("Not enough money");
    set_note("Tier upgraded");
    game.computer.units[0].hp = 0;
    ASSERT_TRUE(end_battle_if_decided());
    EXPECT_EQ(game.stage, STAGE_POST_BATTLE);
    EXPECT_EQ(game.battles, 3);
    EXPECT_EQ(hud_battle_number(), 3);
    EXPECT_EQ(game.warning_text, nullptr);
    EXPECT_EQ(game.note_text, nullptr);
    game.stage = STAGE_SHOP;
    EXPECT_EQ(hud_battle_number(), 4);
}

TEST_F(BattleScreenTest, RerollOnlyBeforeTheFirstBattleWithAnEmptyGrid) {
    EXPECT_TRUE(can_reroll(game.player));
    game.player.army_size = 1;
    EXPECT_FALSE(can_reroll(game.player));
    game.player.army_size = 0;
    game.stage = STAGE_SETUP;
    EXPECT_FALSE(can_reroll(game.player));

    // The click rebuilds both sides' rosters and shows its key hint beside the button, not in the
    // middle of the battlefield.
    game.stage = STAGE_FIRST_SETUP;
    game.player.nroster = 0;
    game.computer.nroster = 0;
    const Rectangle button = {10, 1936, 262, 60};
    click_reroll(button);
    EXPECT_EQ(game.player.nroster, 4);
    EXPECT_EQ(game.computer.nroster, 4);
    EXPECT_EQ(note(), "Press [R] to reroll units");
    EXPECT_FLOAT_EQ(game.note_pos.x, 292.0f);                      // 20 right of the button's edge
    EXPECT_FLOAT_EQ(game.note_pos.y + 75.0f / 2, 1936.0f + 30.0f); // the banner's middle on the button's
}

TEST_F(BattleScreenTest, FightStartsThePreparedBattleAndNothingElse) {
    game.player.army_size = 1; // with an army "Fight!" asks nothing
    for (GameStage s : {STAGE_FIRST_SETUP, STAGE_SETUP}) {
        game.stage = s;
        game.now = 0;
        game.player.money = 300;
        click_fight();
        EXPECT_EQ(game.stage, STAGE_BATTLE);
        EXPECT_EQ(game.now, 0u);
        EXPECT_EQ(game.player.money, 300);
    }
}

TEST_F(BattleScreenTest, SpeedPauseAndCameraButtons) {
    click_speed(4);
    EXPECT_EQ(game.sim_speed, 4);
    EXPECT_EQ(note(), "Press [1] - [4] to change speed");

    game.note_text = nullptr;
    click_pause();
    EXPECT_TRUE(game.paused);
    EXPECT_EQ(note(), "Press [Space] to toggle pause");
    game.note_text = nullptr;
    click_pause();
    EXPECT_FALSE(game.paused);
    EXPECT_EQ(note(), "");  // resuming shows no hint

    const char* hints[3] = {"Hold [RMB] to pan & use [Wheel] to zoom [1/3]", "Auto Camera [2/3]",
                            "Use [Wheel] to zoom [3/3]"};
    game.camera_mode = 2;
    for (int i = 0; i < 3; i++) {
        click_camera_mode();
        EXPECT_EQ(game.camera_mode, i);
        EXPECT_EQ(note(), hints[i]);
    }
}

TEST_F(BattleScreenTest, PotButtonOffersTheWinWhichKnocksDownTheEnemyBase) {
    game.stage = STAGE_BATTLE;
    click_win_button();
    EXPECT_TRUE(game.win_button);
    EXPECT_GT(game.computer.base->hp, 0);
    click_win_button();
    EXPECT_FALSE(game.win_button);
    EXPECT_EQ(game.computer.base->hp, 0);

    click_difficulty();
    EXPECT_TRUE(game.normal_mode);
    click_difficulty();
    EXPECT_FALSE(game.normal_mode);
}

}  // namespace

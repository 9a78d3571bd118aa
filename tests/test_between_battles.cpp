// Tests of the screens between battles without a window: the post-battle result and button, the
// progress column, every shop purchase and its limits, the save and ban marks of the crossover
// screen, and the buttons of the shop, crossover and mutation screens with the saves they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font_metrics.h"
#include "game/game.h"
#include "game/stages.h"
#include "game_start.h"
#include "players/economy.h"
#include "ui/between_battles.h"
#include "ui/kit.h"
#include "ui/unit_info.h"
#include "units/generate.h"
#include "units/genetics.h"
#include "units/random.h"

using game_start::new_game;
using game_start::read_file;
using game_start::SaveDir;

namespace {

// Where the stage sits in the save file.
const size_t STAGE_AT = 8196;

bool same_color(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool same_unit(const Unit& a, const Unit& b) { return memcmp(&a, &b, sizeof(Unit)) == 0; }

// The stage stored in the save file, or -1 when there is no whole file.
int saved_stage(const std::string& path) {
    std::vector<unsigned char> bytes = read_file(path);
    if (bytes.size() < STAGE_AT + 4) return -1;
    int32_t stage;
    memcpy(&stage, bytes.data() + STAGE_AT, 4);
    return stage;
}

class BetweenBattlesTest : public ::testing::Test {
protected:
    SaveDir save;

    void SetUp() override {
        SetTraceLogLevel(LOG_WARNING);
        new_game();
    }

    // The game as "Salvage!" leaves it: in the shop with fresh offers and five purchases.
    void enter_shop() {
        game.battle_results[0] = 1;
        game.battles = 1;
        set_stage(STAGE_SHOP);
        ASSERT_EQ(game.stage, STAGE_SHOP);
        ASSERT_EQ(game.shop_max_purchases, 5);
    }
};

// --- Post-battle -----------------------------------------------------------------------------------

TEST_F(BetweenBattlesTest, PostBattleTitleAndButtonByBattleCount) {
    struct Case {
        int battles;
        int result;
        const char* title;
        Color title_color;
        const char* label;
        GameStage next;
    };
    const Case cases[] = {
        {1, 1, "Victory", GREEN, "Salvage!", STAGE_SHOP},   {2, 2, "Defeat", RED, "Salvage!", STAGE_SHOP},
        {3, 1, "Victory", GREEN, "Salvage!", STAGE_SHOP},   {4, 1, "Victory", GREEN, "Cut to the scene!", STAGE_CUTSCENE},
        {5, 2, "Defeat", RED, "Salvage!", STAGE_SHOP},      {8, 1, "Victory", GREEN, "Salvage!", STAGE_SHOP},
        {9, 2, "Defeat", RED, "Finale!", STAGE_FINALE},     {10, 1, "Victory", GREEN, "Salvage!", STAGE_SHOP},
        {14, 1, "Victory", GREEN, "Salvage!", STAGE_SHOP},  {2047, 2, "Defeat", RED, "Salvage!", STAGE_SHOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.battles);
        new_game();
        game.battles = c.battles;
        game.battle_results[c.battles - 1] = c.result;
        game.stage = STAGE_POST_BATTLE;
        PostBattleView view = post_battle_view();
        EXPECT_STREQ(view.title, c.title);
        EXPECT_TRUE(same_color(view.title_color, c.title_color));
        EXPECT_STREQ(view.next.label, c.label);
        EXPECT_EQ(view.next.stage, c.next);
        EXPECT_EQ(game.battles, c.battles);

        game.slide = 3;
        click_post_battle();
        EXPECT_EQ(game.stage, c.next);
        if (c.next == STAGE_SHOP) {
            // Entering the shop fills the offers and saves the game in the shop.
            EXPECT_EQ(game.shop_max_purchases, 5);
            EXPECT_EQ(game.shop_offers[11].tier, 3);
            EXPECT_EQ(saved_stage(save.path()), STAGE_SHOP);
        } else {
            EXPECT_EQ(game.slide, 0);
            EXPECT_EQ(saved_stage(save.path()), -1) << "the story scenes are not saved";
        }
        remove(save.path().c_str());
    }
}

// Only the result of the battle just recorded counts, not the earlier ones.
TEST_F(BetweenBattlesTest, PostBattleReadsTheLastResult) {
    game.battle_results[0] = 1;
    game.battle_results[1] = 2;
    game.battles = 2;
    EXPECT_STREQ(post_battle_view().title, "Defeat");
    game.battle_results[1] = 1;
    game.battle_results[2] = 2;
    EXPECT_STREQ(post_battle_view().title, "Victory");
}

// The 2048th battle fills the last result slot; the count then starts again at 0 while the screen
// keeps showing that battle's result on every frame.
TEST_F(BetweenBattlesTest, PostBattleCountWrapsAfter2048Battles) {
    game.battles = MAX_BATTLES;
    game.battle_results[MAX_BATTLES - 1] = 1;
    game.battle_results[0] = 2;
    for (int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame);
        PostBattleView view = post_battle_view();
        EXPECT_EQ(game.battles, 0);
        EXPECT_STREQ(view.title, "Victory");
        EXPECT_STREQ(view.next.label, "Salvage!");
    }
}

// --- Progress column -------------------------------------------------------------------------------

// Box i shows the result of battle i once fought, else its hint; the box of the next battle
// (i = battles) announces its unlock in white, later ones are grey, and boxes 0 and 8 have no hint.
TEST_F(BetweenBattlesTest, ProgressColumnTexts) {
    struct Case {
        std::vector<int> results;  // battle_results of the battles fought, in order
        int box;
        const char* text;
        Color text_color;
    };
    const Case cases[] = {
        {{1, 2}, 0, "Victory", RED},
        {{1, 2}, 1, "Defeat", BLUE},
        {{1, 2}, 2, "Next Tier unlocked!", WHITE},
        {{1, 2}, 3, "Next Income Upgrade", GRAY},
        {{1, 2}, 4, "Cutscene", GRAY},
        {{1, 2}, 6, "Next Tier", GRAY},
        {{1, 2}, 8, "", BLANK},
        {{1, 2}, 9, "Finale", GRAY},
        {{}, 0, "", BLANK},
        {{}, 1, "Next Income Upgrade", GRAY},
        {{2}, 1, "Next Income Upgrade unlocked!", WHITE},
        {{1, 1, 1, 1}, 4, "Cutscene unlocked!", WHITE},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, "Finale unlocked!", WHITE},
        {{1, 1, 1, 1, 1, 1, 1, 2, 1}, 7, "Defeat", BLUE},
        {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, "Victory", RED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.results.size()) + " battles, box " + std::to_string(c.box));
        memset(game.battle_results, 0, sizeof game.battle_results);
        for (size_t i = 0; i < c.results.size(); i++) game.battle_results[i] = c.results[i];
        game.battles = (int)c.results.size();
        ProgressBox box = progress_box(c.box);
        EXPECT_EQ(box.result, c.box < game.battles ? c.results[c.box] : 0);
        EXPECT_STREQ(box.text, c.text);
        if (c.text[0] != 0) {
            EXPECT_TRUE(same_color(box.text_color, c.text_color));
        }
        // The disc takes the winner's colour: the player's for a victory, the computer's for a defeat.
        if (box.result != 0) {
            EXPECT_TRUE(same_color(box.disc_color, box.result == 1 ? game.player.color : game.computer.color));
        }
    }
}

// --- Shop ------------------------------------------------------------------------------------------

TEST_F(BetweenBattlesTest, ShopSelectionAndRightClick) {
    enter_shop();
    Unit* a = &game.player.roster[0];
    Unit* b = &game.player.roster[1];
    game.shop_rolled_name = "armor";
    select_shop_unit(a);
    EXPECT_EQ(game.shop_selected_unit, a);
    EXPECT_EQ(game.shop_rolled_name, nullptr);

    shop_right_click(&game.shop_offers[0]);  // an offer under the mouse is not the selected unit
    EXPECT_EQ(game.shop_selected_unit, a);
    shop_right_click(nullptr);
    EXPECT_EQ(game.shop_selected_unit, a);
    shop_right_click(a);
    EXPECT_EQ(game.shop_selected_unit, nullptr);

    select_shop_unit(b);
    pick_shop_offer(2);
    EXPECT_EQ(game.shop_action, SHOP_EXCHANGE);
    EXPECT_EQ(game.shop_choice, 2);
    pick_shop_action(SHOP_RANGE);
    EXPECT_EQ(game.shop_action, SHOP_RANGE);
}

// What every purchase has in common: the count, new offers, the choice reset and one upgrade
// sound; every upgrade reprices the unit by the cost formula.
TEST_F(BetweenBattlesTest, ShopEveryUpgradeCountsRerollsAndReprices) {
    const ShopAction actions[] = {SHOP_RANDOM_UPGRADE, SHOP_ARMOR_TYPE, SHOP_DMG_TYPE, SHOP_SPELLS, SHOP_RANGE};
    for (ShopAction action : actions) {
        SCOPED_TRACE(action);
        new_game();
        enter_shop();
        Unit& sel = game.player.roster[1];
        sel.cost = 12345;
        select_shop_unit(&sel);
        Unit before = sel;
        Unit offers_before[SHOP_OFFERS];
        memcpy(offers_before, game.shop_offers, sizeof offers_before);
        strcpy(game.shop_rolled_detail, "old detail");
        pick_shop_offer(3);
        pick_shop_action(action);

        ASSERT_TRUE(shop_buy(game.player));
        EXPECT_EQ(game.shop_purchases, 1);
        EXPECT_EQ(game.shop_action, SHOP_NONE);
        EXPECT_EQ(game.shop_choice, 0);
        EXPECT_EQ(game.shop_selected_unit, &sel) << "an upgrade keeps the unit selected";
        EXPECT_FALSE(same_unit(sel, before));
        EXPECT_EQ(sel.cost, unit_cost(sel));
        EXPECT_STRNE(game.shop_rolled_detail, "old detail");
        for (int k = 0; k < SHOP_OFFERS; k++) {
            EXPECT_FALSE(same_unit(game.shop_offers[k], offers_before[k])) << "offer " << k;
            EXPECT_EQ(game.shop_offers[k].tier, k / 4 + 1);
        }
    }
}

TEST_F(BetweenBattlesTest, ShopTypeRerollsAlwaysChangeTheType) {
    enter_shop();
    Unit& sel = game.player.roster[0];
    select_shop_unit(&sel);
    for (int i = 0; i < 5; i++) {
        int armor = sel.armor_type;
        pick_shop_action(SHOP_ARMOR_TYPE);
        ASSERT_TRUE(shop_buy(game.player));
        EXPECT_NE(sel.armor_type, armor);
        EXPECT_GE(sel.armor_type, ARMOR_LIGHT);
        EXPECT_LE(sel.armor_type, ARMOR_HEAVY);
        EXPECT_STREQ(game.shop_rolled_name, armor_type_names[sel.armor_type]);
        // The armour type is not priced: the price stays.
        EXPECT_EQ(std::string(game.shop_rolled_detail), "($" + std::to_string(sel.cost) + " -> $" + std::to_string(sel.cost) + ")");
    }
    game.shop_purchases = 0;
    sel.dmg_type = DMG_SIEGE;
    for (int i = 0; i < 5; i++) {
        int dmg = sel.dmg_type;
        pick_shop_action(SHOP_DMG_TYPE);
        ASSERT_TRUE(shop_buy(game.player));
        EXPECT_NE(sel.dmg_type, dmg);
        EXPECT_TRUE(sel.dmg_type == DMG_NORMAL || sel.dmg_type == DMG_PIERCE || sel.dmg_type == DMG_MAGIC);
        EXPECT_STREQ(game.shop_rolled_name, dmg_type_names[sel.dmg_type]);
    }
}

TEST_F(BetweenBattlesTest, ShopRandomUpgradeNamesWhatItImproved) {
    enter_shop();
    Unit& sel = game.player.roster[0];
    select_shop_unit(&sel);
    for (int i = 0; i < 5; i++) {
        Unit before = sel;
        pick_shop_action(SHOP_RANDOM_UPGRADE);
        ASSERT_TRUE(shop_buy(game.player));
        ASSERT_NE(game.shop_rolled_name, nullptr);
        std::string name = game.shop_rolled_name;
        SCOPED_TRACE(name);
        if (name == "hp") {
            EXPECT_GT(sel.max_hp, before.max_hp);
        } else if (name == "damage") {
            EXPECT_GT(sel.dmg_max, before.dmg_max);
        } else if (name == "attack speed") {
            EXPECT_LT(sel.attack_interval_ms, before.attack_interval_ms);
        } else if (name == "armor") {
            EXPECT_EQ(sel.armor, before.armor + 1);
        } else {
            ADD_FAILURE() << "unknown characteristic";
        }
        EXPECT_STRNE(game.shop_rolled_detail, "");
    }
}

// A melee unit bought spells becomes a caster with 250 to 400 mana, no regeneration, and one spell
// per tier.
TEST_F(BetweenBattlesTest, ShopSpellsMakeACaster) {
    unlock_tier(game.player, 2);
    prepare_roster(game.player);
    enter_shop();
    for (int slot : {0, 4}) {
        SCOPED_TRACE(slot);
        Unit& sel = game.player.roster[slot];
        ASSERT_EQ(sel.max_mana, 0.0f) << "slot " << slot << " starts as a melee unit";
        ASSERT_EQ(sel.attack_range, 0.0f);
        float regen = sel.mana_regen;
        select_shop_unit(&sel);
        pick_shop_action(SHOP_SPELLS);
        ASSERT_TRUE(shop_buy(game.player));
        EXPECT_GE(sel.max_mana, 250.0f);
        EXPECT_LE(sel.max_mana, 400.0f);
        EXPECT_EQ(sel.mana_regen, regen);
        EXPECT_TRUE(is_caster(sel));
        int spells = 0;
        for (const Spell& s : sel.spells) spells += s.type != SPELL_NONE;
        EXPECT_EQ(spells, sel.tier);
    }
}

TEST_F(BetweenBattlesTest, ShopRangeTogglesReachAndDescribesIt) {
    enter_shop();
    Unit& melee = game.player.roster[0];
    Unit& ranged = game.player.roster[1];
    ASSERT_EQ(melee.attack_range, 0.0f);
    ASSERT_EQ(ranged.attack_range, 600.0f);

    select_shop_unit(&melee);
    pick_shop_action(SHOP_RANGE);
    ASSERT_TRUE(shop_buy(game.player));
    EXPECT_STREQ(game.shop_rolled_name, "range");
    std::string detail = game.shop_rolled_detail;
    std::string melee_price = "($" + std::to_string(melee.cost) + " -> $" + std::to_string(melee.cost) + ")";
    EXPECT_EQ(detail, (melee.attack_range == 500.0f ? "0 -> 500 " : "0 -> 600 ") + melee_price);

    select_shop_unit(&ranged);
    pick_shop_action(SHOP_RANGE);
    ASSERT_TRUE(shop_buy(game.player));
    EXPECT_STREQ(game.shop_rolled_name, "range");
    std::string ranged_price = "($" + std::to_string(ranged.cost) + " -> $" + std::to_string(ranged.cost) + ")";
    EXPECT_EQ(std::string(game.shop_rolled_detail), "600 -> 0 " + ranged_price);
    EXPECT_EQ(ranged.attack_range, 0.0f);
}

// A purchase draws in a fixed order: the action's own numbers (none when a reach is removed), one for
// the upgrade sound, then the twelve new offers in tier order.
TEST_F(BetweenBattlesTest, ShopPurchaseDrawsSoundThenOffers) {
    enter_shop();
    Unit& ranged = game.player.roster[1];
    ASSERT_NE(ranged.attack_range, 0.0f);
    select_shop_unit(&ranged);
    pick_shop_action(SHOP_RANGE);

    game_srand(777);
    ASSERT_TRUE(shop_buy(game.player));
    Unit bought[SHOP_OFFERS];
    memcpy(bought, game.shop_offers, sizeof bought);

    game_srand(777);
    game_rand();  // the upgrade sound
    for (int k = 0; k < SHOP_OFFERS; k++) {
        Unit expected = generate_unit(k / 4 + 1);
        EXPECT_TRUE(same_unit(bought[k], expected)) << "offer " << k;
    }
}

// An exchange puts the offer in the slot, reprices the whole roster and lets the slot go; a tier-2
// slot receives a tier-1 unit, since the shown offers are all tier 1.
TEST_F(BetweenBattlesTest, ShopExchangeReplacesAndReprices) {
    unlock_tier(game.player, 2);
    prepare_roster(game.player);
    enter_shop();
    Unit& sel = game.player.roster[5];
    ASSERT_EQ(sel.tier, 2);
    Unit offer = game.shop_offers[2];
    ASSERT_EQ(offer.tier, 1);
    for (int s = 0; s < game.player.nroster; s++) game.player.roster[s].cost = 1;

    select_shop_unit(&sel);
    pick_shop_offer(2);
    ASSERT_TRUE(shop_buy(game.player));
    EXPECT_EQ(game.shop_selected_unit, nullptr);
    EXPECT_EQ(sel.tier, 1);
    EXPECT_STREQ(sel.name, offer.name);
    EXPECT_EQ(sel.max_hp, offer.max_hp);
    EXPECT_EQ(sel.dmg_type, offer.dmg_type);
    EXPECT_EQ(sel.roster_slot, 5);
    EXPECT_EQ(sel.id, 6);
    EXPECT_EQ(sel.owner, &game.player);
    for (int s = 0; s < game.player.nroster; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(game.player.roster[s].cost, unit_cost(game.player.roster[s]));
        EXPECT_GT(game.player.roster[s].cost, 1);
    }
    EXPECT_EQ(game.shop_purchases, 1);
    EXPECT_FALSE(same_unit(game.shop_offers[2], offer)) << "the offers are rolled anew";
}

// Five purchases per visit; then "Buy" is refused and nothing changes, not even the random sequence.
TEST_F(BetweenBattlesTest, ShopAllowsFivePurchasesPerVisit) {
    enter_shop();
    Unit& sel = game.player.roster[2];
    select_shop_unit(&sel);
    for (int i = 0; i < 5; i++) {
        pick_shop_action(SHOP_RANDOM_UPGRADE);
        ASSERT_TRUE(shop_buy(game.player)) << "purchase " << i + 1;
    }
    EXPECT_EQ(game.shop_purchases, 5);

    pick_shop_action(SHOP_ARMOR_TYPE);
    Unit before = sel;
    Unit offers_before[SHOP_OFFERS];
    memcpy(offers_before, game.shop_offers, sizeof offers_before);
    game_srand(77);
    EXPECT_FALSE(shop_buy(game.player));
    int next_draw = game_rand();
    game_srand(77);
    EXPECT_EQ(next_draw, game_rand());
    EXPECT_TRUE(same_unit(sel, before));
    EXPECT_EQ(memcmp(offers_before, game.shop_offers, sizeof offers_before), 0);
    EXPECT_EQ(game.shop_purchases, 5);
    EXPECT_EQ(game.shop_action, SHOP_ARMOR_TYPE);

    // The next visit starts with five purchases again.
    set_stage(STAGE_SHOP);
    EXPECT_EQ(game.shop_purchases, 0);
    select_shop_unit(&sel);
    pick_shop_action(SHOP_ARMOR_TYPE);
    EXPECT_TRUE(shop_buy(game.player));
}

TEST_F(BetweenBattlesTest, ShopRefusesAnIncompletePurchase) {
    enter_shop();
    struct Case {
        const char* name;
        bool selected;
        int action;
        int choice;
    };
    const Case cases[] = {
        {"no unit selected", false, SHOP_RANDOM_UPGRADE, 0},
        {"no purchase chosen", true, SHOP_NONE, 0},
        {"an unknown purchase", true, 7, 0},
        {"an exchange for a hidden offer", true, SHOP_EXCHANGE, 4},
        {"an exchange for a negative offer", true, SHOP_EXCHANGE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.shop_selected_unit = c.selected ? &game.player.roster[0] : nullptr;
        game.shop_action = c.action;
        game.shop_choice = c.choice;
        Unit before = game.player.roster[0];
        EXPECT_FALSE(shop_buy(game.player));
        EXPECT_TRUE(same_unit(game.player.roster[0], before));
        EXPECT_EQ(game.shop_purchases, 0);
    }
}

// --- Crossover marks -------------------------------------------------------------------------------

enum Click { LEFT, RIGHT };

struct ClickStep {
    Click click;
    int slot;
    int nsaved;       // expected after the click
    int nbanned;
    bool saved;       // the clicked unit afterwards
    bool banned;
};

// Plays a sequence of clicks with tier t, checking the counts and the clicked unit after each, and
// that the counts always match the marks and no unit is ever both saved and banned.
void play_clicks(const std::vector<ClickStep>& steps, int t) {
    Player& p = game.player;
    for (size_t i = 0; i < steps.size(); i++) {
        const ClickStep& s = steps[i];
        SCOPED_TRACE("click " + std::to_string(i + 1));
        Unit& u = p.roster[s.slot];
        if (s.click == LEFT) crossover_left_click(p, u, t);
        else crossover_right_click(p, u, t);
        EXPECT_EQ(p.nsaved, s.nsaved);
        EXPECT_EQ(p.nbanned, s.nbanned);
        EXPECT_EQ(u.saved, s.saved);
        EXPECT_EQ(u.banned, s.banned);
        int saved = 0, banned = 0;
        for (int k = 0; k < p.nroster; k++) {
            saved += p.roster[k].saved;
            banned += p.roster[k].banned;
            EXPECT_FALSE(p.roster[k].saved && p.roster[k].banned) << "slot " << k;
        }
        EXPECT_EQ(saved, p.nsaved);
        EXPECT_EQ(banned, p.nbanned);
    }
}

// With tier 1: two saves and one ban; a left click on the banned unit unbans it and saves it.
TEST_F(BetweenBattlesTest, CrossoverMarksWithOneTier) {
    set_stage(STAGE_CROSSOVER);
    ASSERT_EQ(game.player.max_tier, 1);
    play_clicks(
        {
            {LEFT, 0, 1, 0, true, false},
            {LEFT, 1, 2, 0, true, false},
            {LEFT, 2, 2, 0, false, false},   // a third save is ignored
            {RIGHT, 2, 2, 1, false, true},
            {RIGHT, 3, 2, 1, false, false},  // a second ban is ignored
            {LEFT, 0, 1, 1, false, false},   // a second left click unsaves
            {LEFT, 2, 2, 0, true, false},    // the banned unit: unbanned and saved
            {RIGHT, 1, 1, 1, false, true},   // a saved unit right-clicked: unsaved and banned
            {RIGHT, 1, 1, 0, false, false},  // right click again: unbanned
        },
        1);
}

// A left click on a banned unit when both saves are taken only unbans it.
TEST_F(BetweenBattlesTest, CrossoverLeftClickOnBannedUnitWithSavesFull) {
    play_clicks(
        {
            {RIGHT, 3, 0, 1, false, true},
            {LEFT, 0, 1, 1, true, false},
            {LEFT, 1, 2, 1, true, false},
            {LEFT, 3, 2, 0, false, false},
        },
        1);
}

// The limits are 2t saves and t bans over the whole roster, whatever the tiers of the units.
TEST_F(BetweenBattlesTest, CrossoverLimitsGrowWithTheTier) {
    unlock_tier(game.player, 2);
    unlock_tier(game.player, 3);
    prepare_roster(game.player);
    Player& p = game.player;
    ASSERT_EQ(p.nroster, 12);
    for (int s = 0; s < 12; s++) crossover_left_click(p, p.roster[s], 3);
    EXPECT_EQ(p.nsaved, 6);
    for (int s = 0; s < 12; s++) EXPECT_EQ(p.roster[s].saved, s < 6) << s;
    for (int s = 11; s >= 6; s--) crossover_right_click(p, p.roster[s], 3);
    EXPECT_EQ(p.nbanned, 3);
    for (int s = 6; s < 12; s++) EXPECT_EQ(p.roster[s].banned, s >= 9) << s;
    // Tier 2 allows four saves: a count already above it lets no new save in.
    crossover_left_click(p, p.roster[6], 2);
    EXPECT_FALSE(p.roster[6].saved);
    EXPECT_EQ(p.nsaved, 6);
}

// --- Screen buttons and the saves they make --------------------------------------------------------

TEST_F(BetweenBattlesTest, ShopNextGoesToCrossoverAndSaves) {
    enter_shop();
    remove(save.path().c_str());
    click_shop_next();
    EXPECT_EQ(game.stage, STAGE_CROSSOVER);
    EXPECT_EQ(saved_stage(save.path()), STAGE_CROSSOVER);
}

// "Crossover!" breeds both sides: the human's marked unit is kept, the computer keeps its own
// choice, and the marks are spent.
TEST_F(BetweenBattlesTest, CrossoverBreedsBothSidesAndSaves) {
    set_stage(STAGE_CROSSOVER);
    Player& p = game.player;
    crossover_left_click(p, p.roster[2], 1);
    crossover_right_click(p, p.roster[0], 1);
    Unit roster_before[MAX_ROSTER];
    memcpy(roster_before, p.roster, sizeof roster_before);
    Unit computer_before[MAX_ROSTER];
    memcpy(computer_before, game.computer.roster, sizeof computer_before);

    click_crossover();
    EXPECT_EQ(game.stage, STAGE_MUTATION);
    EXPECT_EQ(saved_stage(save.path()), STAGE_MUTATION);
    EXPECT_EQ(p.nsaved, 0);
    EXPECT_EQ(p.nbanned, 0);
    for (int s = 0; s < p.nroster; s++) EXPECT_TRUE(same_unit(p.parents[s], roster_before[s])) << s;
    EXPECT_TRUE(p.parents[2].saved);
    EXPECT_TRUE(p.parents[0].banned);
    EXPECT_FALSE(p.roster[2].saved);
    EXPECT_STREQ(p.roster[2].name, roster_before[2].name);
    EXPECT_EQ(p.roster[2].parent_a, 2);
    EXPECT_EQ(p.roster[2].parent_b, 2);
    for (int s : {1, 3}) {
        SCOPED_TRACE(s);
        EXPECT_NE(p.roster[s].parent_a, 0) << "a banned unit is never a parent";
        EXPECT_NE(p.roster[s].parent_b, 0);
    }
    for (int s = 0; s < game.computer.nroster; s++)
        EXPECT_TRUE(same_unit(game.computer.parents[s], computer_before[s]) ||
                    game.computer.parents[s].saved) << s;
    bool computer_bred = false;
    for (int s = 0; s < game.computer.nroster; s++)
        computer_bred |= !same_unit(game.computer.roster[s], computer_before[s]);
    EXPECT_TRUE(computer_bred);
}

// "Crossover Again" returns to the crossover screen; breeding then starts from the generation just
// made, which becomes the new `parents`.
TEST_F(BetweenBattlesTest, CrossoverAgainBreedsFromTheNewGeneration) {
    set_stage(STAGE_CROSSOVER);
    click_crossover();
    Player& p = game.player;
    Unit first_generation[MAX_ROSTER];
    memcpy(first_generation, p.roster, sizeof first_generation);

    click_crossover_again();
    EXPECT_EQ(game.stage, STAGE_CROSSOVER);
    EXPECT_EQ(saved_stage(save.path()), STAGE_CROSSOVER);
    EXPECT_TRUE(same_unit(p.roster[0], first_generation[0])) << "going back breeds nothing";

    crossover_left_click(p, p.roster[1], 1);
    click_crossover();
    EXPECT_EQ(game.stage, STAGE_MUTATION);
    for (int s = 0; s < p.nroster; s++) {
        SCOPED_TRACE(s);
        Unit expected = first_generation[s];
        expected.saved = s == 1;
        EXPECT_TRUE(same_unit(p.parents[s], expected));
    }
    EXPECT_STREQ(p.roster[1].name, first_generation[1].name);
}

TEST_F(BetweenBattlesTest, NextBattlePreparesTheSetupAndSaves) {
    game.battle_results[0] = 1;
    game.battles = 1;
    set_stage(STAGE_CROSSOVER);
    click_crossover();
    game.player.money = 5;
    game.player.army_size = 3;
    game.now = 999;
    game.round = 4;

    click_next_battle();
    EXPECT_EQ(game.stage, STAGE_SETUP);
    EXPECT_EQ(saved_stage(save.path()), STAGE_SETUP);
    game_start::expect_prepared(game.player);
    game_start::expect_prepared(game.computer);
}

TEST(DescentLines, SlotCentres) {
    EXPECT_FLOAT_EQ(descent_y(0), 285.0f);
    EXPECT_FLOAT_EQ(descent_y(4), 216.0f + 4.5f * 138.0f);
    EXPECT_FLOAT_EQ(descent_y(11), 1803.0f);
}

// --- Prices and the "Rolled" line ------------------------------------------------------------------

// "($old -> $new)".
std::string price_change(int before, int after) {
    return "($" + std::to_string(before) + " -> $" + std::to_string(after) + ")";
}

// The names of a unit's spells as the shop lists them.
std::string spell_names(const Unit& unit) {
    std::string out;
    for (const Spell& spell : unit.spells) {
        if (spell.type == SPELL_NONE) continue;
        if (!out.empty()) out += ", ";
        out += spell_info[spell.type].name;
    }
    return out.empty() ? "none" : out;
}

// The price the unit info panel shows for a unit.
std::string shown_price(const Unit& unit) {
    static UnitInfoLayout layout;
    layout_unit_info(layout, unit, Vector2{100, 100}, UnitInfoCfg{false, true}, false);
    for (int i = 0; i < layout.nitems; i++)
        if (strncmp(layout.items[i].text, "Cost: ", 6) == 0) return layout.items[i].text;
    return "";
}

// After an earlier purchase of another kind on another unit, each kind of purchase shows its own
// words, never the earlier ones, and ends with the price change it caused; the new price is the
// formula's. Exchanges and spells used to leave the earlier purchase's text.
TEST_F(BetweenBattlesTest, ShopRolledLineDescribesThePurchaseJustMade) {
    struct Case {
        ShopAction action;
        int slot;
    };
    const Case cases[] = {{SHOP_EXCHANGE, 2},  {SHOP_RANDOM_UPGRADE, 2}, {SHOP_ARMOR_TYPE, 2},
                          {SHOP_DMG_TYPE, 2},  {SHOP_SPELLS, 0},         {SHOP_RANGE, 2},
                          {SHOP_SPELLS, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " slot " << c.slot);
        new_game();
        enter_shop();
        // The earlier purchase: an armour type on slot 3 names "Light", "Medium" or "Heavy".
        select_shop_unit(&game.player.roster[3]);
        pick_shop_action(SHOP_ARMOR_TYPE);
        ASSERT_TRUE(shop_buy(game.player));
        const std::string earlier = game.shop_rolled_name;

        Unit& sel = game.player.roster[c.slot];
        select_shop_unit(&sel);
        const int before = sel.cost;
        const Unit offer = game.shop_offers[1];
        if (c.action == SHOP_EXCHANGE) pick_shop_offer(1);
        else pick_shop_action(c.action);
        ASSERT_TRUE(shop_buy(game.player));

        char line[320];
        ASSERT_TRUE(shop_rolled_line(line, sizeof line));
        const std::string text = line;
        SCOPED_TRACE(text);
        std::string words;
        switch (c.action) {
        case SHOP_EXCHANGE: words = std::string("exchange for ") + offer.name; break;
        case SHOP_ARMOR_TYPE: words = armor_type_names[sel.armor_type]; break;
        case SHOP_DMG_TYPE: words = dmg_type_names[sel.dmg_type]; break;
        case SHOP_SPELLS: words = "spells " + spell_names(sel); break;
        case SHOP_RANGE: words = "range"; break;
        default: words = game.shop_rolled_name; break;
        }
        EXPECT_EQ(text.rfind("Rolled: " + words + " ", 0), 0u);
        const std::string tail = price_change(before, unit_cost(sel));
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_EQ(sel.cost, unit_cost(sel));
        if (c.action != SHOP_ARMOR_TYPE) {
            EXPECT_EQ(text.find("Rolled: " + earlier + " "), std::string::npos);
        }
    }
}

// Selecting another unit clears the line; a refused purchase leaves it as it was.
TEST_F(BetweenBattlesTest, ShopRolledLineClearsOnSelectionAndSurvivesARefusal) {
    enter_shop();
    char line[320];
    EXPECT_FALSE(shop_rolled_line(line, sizeof line));
    EXPECT_STREQ(line, "");
    select_shop_unit(&game.player.roster[0]);
    pick_shop_action(SHOP_RANGE);
    ASSERT_TRUE(shop_buy(game.player));
    ASSERT_TRUE(shop_rolled_line(line, sizeof line));
    const std::string shown = line;
    EXPECT_FALSE(shop_buy(game.player)) << "no purchase chosen";
    ASSERT_TRUE(shop_rolled_line(line, sizeof line));
    EXPECT_EQ(shown, line);
    select_shop_unit(&game.player.roster[1]);
    EXPECT_FALSE(shop_rolled_line(line, sizeof line));
}

// The price every screen shows is the cost formula's: after a crossover of both sides (children
// and kept units, three tiers, casters among them) and after every kind of shop purchase, for
// every roster unit. The child of a crossover used to keep the price of its first parent's spells
// before the mutation, and shop upgrades the old price.
TEST_F(BetweenBattlesTest, ShownPriceIsTheFormulaAfterBreedingAndEveryPurchase) {
    for (uint32_t seed : {5u, 77u, 1234u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        new_game();
        game_srand(seed);
        for (Player* p : {&game.player, &game.computer}) {
            unlock_tier(*p, 2);
            unlock_tier(*p, 3);
        }
        game.player.roster[5].saved = true;  // a kept unit among the children
        game.player.nsaved = 1;
        auto expect_formula = [](const char* when) {
            for (Player* p : {&game.player, &game.computer}) {
                for (int s = 0; s < p->nroster; s++) {
                    const Unit& u = p->roster[s];
                    EXPECT_EQ(shown_price(u), "Cost: $" + std::to_string(unit_cost(u)))
                        << when << ", " << p->name << " slot " << s;
                }
            }
        };
        click_crossover();
        expect_formula("after the crossover");
        click_crossover_again();
        click_crossover();
        expect_formula("after a second crossover");

        set_stage(STAGE_SHOP);
        const ShopAction actions[] = {SHOP_RANDOM_UPGRADE, SHOP_ARMOR_TYPE, SHOP_DMG_TYPE, SHOP_SPELLS, SHOP_RANGE,
                                      SHOP_EXCHANGE};
        int slot = 0;
        for (ShopAction action : actions) {
            if (game.shop_purchases >= game.shop_max_purchases) game.shop_purchases = 0;
            select_shop_unit(&game.player.roster[slot]);
            if (action == SHOP_EXCHANGE) pick_shop_offer(0);
            else pick_shop_action(action);
            ASSERT_TRUE(shop_buy(game.player));
            expect_formula(game.shop_rolled_name);
            slot = (slot + 5) % game.player.nroster;
        }
    }
}

// --- Layout of the shop, crossover and mutation screens --------------------------------------------

bool overlap(Rectangle a, Rectangle b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(Rectangle inner, Rectangle outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::string rect_text(Rectangle r) {
    return "(" + std::to_string((int)r.x) + ", " + std::to_string((int)r.y) + ", " + std::to_string((int)r.width) +
           " x " + std::to_string((int)r.height) + ")";
}

using font_metrics::widest;

// The three widest spell names, as a unit of tier 3 may hold them.
std::string longest_spell_list() {
    std::vector<std::string> names;
    for (int t = 1; t < SPELL_COUNT; t++) names.push_back(spell_info[t].name);
    std::string out;
    for (int k = 0; k < 3; k++) {
        std::string w = widest(names);
        names.erase(std::find(names.begin(), names.end(), w));
        out += (k > 0 ? ", " : "") + w;
    }
    return out;
}

class LayoutTest : public BetweenBattlesTest {
protected:
    void SetUp() override {
        BetweenBattlesTest::SetUp();
        ASSERT_TRUE(font_metrics::use_ui_font()) << font_metrics::FONT_PATH << " is missing";
    }
};

// At 16:9 and 4:3, on every screen: no button over a roster slot or another button, every button
// inside the window and left of the battle-progress column, and every text inside its box (the
// button labels in their buttons, the crossover rules in their dark box, the middle texts left of
// the progress column), with the longest "Rolled" lines the shop can write.
TEST_F(LayoutTest, ButtonsBesideTheRosterAndTextsInsideTheirBoxes) {
    struct Window {
        float w, h;
    };
    const Window windows[] = {{1920, 1080}, {1280, 720}, {1024, 768}, {1600, 1200}, {800, 600}};
    const std::string longest_name = font_metrics::widest_unit_name();
    struct Rolled {
        const char* name;
        std::string detail;
    };
    const Rolled rolled[] = {
        {"exchange for", longest_name + " ($99999 -> $99999)"},
        {"spells", longest_spell_list() + " ($99999 -> $99999)"},
        {"attack speed", "99.9 -> 99.9 ($99999 -> $99999)"},
    };
    const GameStage stages[] = {STAGE_SHOP, STAGE_CROSSOVER, STAGE_MUTATION};
    for (const Window& win : windows) {
        game.screen_size = Vector2{win.w, win.h};
        for (GameStage stage : stages) {
            for (const Rolled& r : rolled) {
                SCOPED_TRACE(testing::Message() << win.w << " x " << win.h << ", stage " << stage << ", rolled "
                                                << r.name);
                game.shop_rolled_name = r.name;
                snprintf(game.shop_rolled_detail, sizeof game.shop_rolled_detail, "%s", r.detail.c_str());
                // A broken line loses no word.
                char full[SHOP_LINE_SIZE], lines[2][SHOP_LINE_SIZE];
                ASSERT_TRUE(shop_rolled_line(full, sizeof full));
                int n = shop_rolled_lines(lines);
                EXPECT_EQ(n == 2 ? std::string(lines[0]) + " " + lines[1] : std::string(lines[0]), full);
                ScreenRects rects;
                between_screen_rects(stage, rects);
                ASSERT_GT(rects.nbuttons, 0);
                for (int b = 0; b < rects.nbuttons; b++) {
                    Rectangle button = rects.buttons[b];
                    SCOPED_TRACE("button " + rect_text(button));
                    EXPECT_TRUE(inside(button, rects.visible)) << "visible " << rect_text(rects.visible);
                    EXPECT_LT(button.x + button.width, 1920.0f) << "runs into the progress column";
                    for (int k = 0; k < rects.nslots; k++)
                        EXPECT_FALSE(overlap(button, rects.slots[k])) << "over slot " << rect_text(rects.slots[k]);
                    for (int o = b + 1; o < rects.nbuttons; o++)
                        EXPECT_FALSE(overlap(button, rects.buttons[o])) << "over " << rect_text(rects.buttons[o]);
                }
                for (int t = 0; t < rects.ntexts; t++) {
                    const ScreenText& text = rects.texts[t];
                    EXPECT_TRUE(inside(text.text, text.box)) << rect_text(text.text) << " in " << rect_text(text.box);
                    EXPECT_TRUE(inside(text.text, rects.visible)) << rect_text(text.text);
                }
            }
        }
    }
}

// The main buttons keep their place on the canvas whatever the window's size.
TEST_F(LayoutTest, MainButtonsDoNotFollowTheWindowSize) {
    for (GameStage stage : {STAGE_SHOP, STAGE_CROSSOVER, STAGE_MUTATION}) {
        game.screen_size = Vector2{1920, 1080};
        Vector2 wide = main_button_pos(stage);
        game.screen_size = Vector2{1024, 768};
        Vector2 narrow = main_button_pos(stage);
        EXPECT_FLOAT_EQ(wide.x, narrow.x) << stage;
        EXPECT_FLOAT_EQ(wide.y, narrow.y) << stage;
    }
}

} // namespace

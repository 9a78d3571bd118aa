// What Quit and Load keep beside the save file: a shop purchase and the offers after it, the
// difficulty, and the last battle's ledger; damaged side files fall back without stopping the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "battle/ledger.h"
#include "game/campaign_files.h"
#include "game/commands.h"
#include "game/game.h"
#include "game/save.h"
#include "game/shop.h"
#include "game/stages.h"
#include "game_start.h"
#include "players/shop.h"

using namespace game_start;

namespace {

class CampaignFiles : public ::testing::Test {
protected:
    void SetUp() override { new_game(); }

    // The game as "Salvage!" after battle 1 leaves it: in the shop, saved.
    void enter_shop() {
        game.battle_results[0] = 1;
        game.battles = 1;
        set_stage(STAGE_SHOP);
        ASSERT_EQ(game.stage, STAGE_SHOP);
    }

    // Quits (a fresh start-up in between) and loads; returns what the load wrote to standard error.
    std::string quit_and_load() {
        new_game();
        testing::internal::CaptureStderr();
        EXPECT_TRUE(load_game());
        return testing::internal::GetCapturedStderr();
    }

    std::string mode_file() const { return save.dir() + "/game.mode"; }
    std::string ledger_file() const { return save.dir() + "/game.ledger"; }

    SaveDir save;
};

Command shop_command(CommandKind kind, int slot = 0, int32_t value = 0) {
    Command c = make_command(kind, value);
    c.slot = (int8_t)slot;
    return c;
}

// A purchase in the shop is saved at once: after Quit and Load the bought unit, the offers rolled
// after the purchase and the purchases left are what the player had, not the shop's entry again.
TEST_F(CampaignFiles, AShopPurchaseAndTheOffersAfterItSurviveQuitAndLoad) {
    const int actions[] = {SHOP_RANDOM_UPGRADE, SHOP_ARMOR_TYPE, SHOP_EXCHANGE};
    for (int action : actions) {
        SCOPED_TRACE(testing::Message() << "shop action " << action);
        new_game();
        enter_shop();
        Unit entry_offers[SHOP_OFFERS];
        memcpy((void*)entry_offers, game.shop_offers, sizeof entry_offers);
        issue_command(shop_command(CMD_SHOP_SELECT, 2));
        if (action == SHOP_EXCHANGE) issue_command(shop_command(CMD_SHOP_OFFER, 1));
        else issue_command(shop_command(CMD_SHOP_OPTION, 0, action));
        issue_command(shop_command(CMD_SHOP_BUY));
        ASSERT_EQ(game.shop_purchases, 1);
        ASSERT_NE(memcmp(entry_offers, game.shop_offers, sizeof entry_offers), 0) << "a purchase rolls new offers";
        Unit roster[MAX_ROSTER], offers[SHOP_OFFERS];
        memcpy((void*)roster, game.player.roster, sizeof roster);
        memcpy((void*)offers, game.shop_offers, sizeof offers);

        quit_and_load();
        EXPECT_EQ(game.stage, STAGE_SHOP);
        EXPECT_EQ(memcmp(roster, game.player.roster, sizeof roster), 0) << "the bought unit is kept";
        EXPECT_EQ(memcmp(offers, game.shop_offers, sizeof offers), 0) << "the offers are not rolled again";
        EXPECT_EQ(game.shop_purchases, 1);
        EXPECT_EQ(game.shop_max_purchases, 5);
    }
}

// A refused purchase changes nothing and writes nothing.
TEST_F(CampaignFiles, ARefusedPurchaseDoesNotSave) {
    enter_shop();
    std::vector<unsigned char> before = read_file(save.path());
    remove(save.path().c_str());
    issue_command(shop_command(CMD_SHOP_BUY)); // nothing selected
    EXPECT_TRUE(read_file(save.path()).empty());
    EXPECT_FALSE(before.empty());
}

// The difficulty chosen on any screen between battles, the first setup of a new campaign among
// them, is saved at once and comes back with the save; choosing Easy again is kept as well.
TEST_F(CampaignFiles, TheDifficultySurvivesQuitAndLoadFromEveryScreenBetweenBattles) {
    const GameStage stages[] = {STAGE_FIRST_SETUP, STAGE_SETUP, STAGE_SHOP, STAGE_CROSSOVER, STAGE_MUTATION};
    for (GameStage stage : stages) {
        SCOPED_TRACE(testing::Message() << "stage " << stage);
        new_game();
        if (stage != STAGE_FIRST_SETUP) {
            game.battle_results[0] = 1;
            game.battles = 1;
        }
        set_stage(stage);
        ASSERT_FALSE(game.normal_mode) << "a new campaign starts in Easy Mode";
        issue_command(make_command(CMD_DIFFICULTY));
        ASSERT_TRUE(game.normal_mode);
        EXPECT_EQ(quit_and_load(), "");
        EXPECT_EQ(game.stage, stage);
        EXPECT_TRUE(game.normal_mode) << "Normal Mode is kept";

        issue_command(make_command(CMD_DIFFICULTY));
        quit_and_load();
        EXPECT_FALSE(game.normal_mode) << "Easy Mode chosen again is kept";
    }
}

// A battle is never saved: the difficulty chosen in one goes with the save point after it.
TEST_F(CampaignFiles, TheDifficultyChosenInABattleIsSavedByTheNextSavePoint) {
    set_stage(STAGE_FIRST_SETUP);
    game.stage = STAGE_BATTLE;
    issue_command(make_command(CMD_DIFFICULTY));
    record_battle(game.player);
    set_stage(STAGE_SHOP);
    quit_and_load();
    EXPECT_TRUE(game.normal_mode);
}

// Fills the ledger with a finished battle whose every kind of field holds something.
void fill_ledger() {
    ledger_reset();
    LedgerFigures& archers = ledger.sides[0].rows[2];
    archers.dealt[DMG_PIERCE] = 21400.5;
    archers.kills = 37;
    archers.deaths = 4;
    archers.spawned = 41;
    archers.attacks = 912;
    archers.casts[SPELL_MAGIC_SHIELD] = 5;
    ledger.sides[1].rows[LEDGER_BASE].taken = 5000.0;
    ledger.sides[1].income = 590;
    ledger.nsamples = 3;
    for (int i = 0; i < 3; i++) ledger.samples[i] = LedgerSample{{i, 2 * i}, {300 + i, 300}, {100.0f * i, 50.0f}};
    ledger.nwaves = 1;
    ledger.wave_seconds[0] = 3.0f;
    snprintf(ledger.slot_names[0][2], UNIT_NAME_SIZE, "%s", "Shielded Wisp");
    ledger_finish(game.player);
}

// A new game's first battle won in Normal Mode (its ledger filled), then the shop, saved.
void won_first_battle_in_normal_mode() {
    new_game();
    set_stage(STAGE_FIRST_SETUP);
    fill_ledger();
    record_battle(game.player);
    game.normal_mode = true;
    set_stage(STAGE_SHOP);
}

// The last battle's ledger (the SHIFT tables, the "Last battle" figures) comes back with the save
// of every screen after the battle, byte for byte, and its slot figures are read again.
TEST_F(CampaignFiles, TheLastBattlesLedgerSurvivesQuitAndLoad) {
    const GameStage stages[] = {STAGE_SHOP, STAGE_CROSSOVER, STAGE_MUTATION};
    for (GameStage stage : stages) {
        SCOPED_TRACE(testing::Message() << "stage " << stage);
        new_game();
        set_stage(STAGE_FIRST_SETUP);
        fill_ledger();
        record_battle(game.player);
        set_stage(stage);
        ASSERT_TRUE(ledger_last_battle_exists());
        static Ledger kept;
        memcpy((void*)&kept, &ledger, sizeof kept);

        EXPECT_EQ(quit_and_load(), "");
        ASSERT_TRUE(ledger_last_battle_exists()) << "the report of the last battle is back";
        EXPECT_EQ(memcmp(&kept, &ledger, sizeof kept), 0);
        LedgerSlotSummary sum;
        ASSERT_TRUE(ledger_slot_summary(0, 2, sum));
        EXPECT_DOUBLE_EQ(sum.damage_dealt, 21400.5);
        EXPECT_EQ(sum.kills, 37);
    }
}

// A save of the setup before the next battle has no last battle to show.
TEST_F(CampaignFiles, ASetupSaveHasNoLastBattle) {
    set_stage(STAGE_FIRST_SETUP);
    fill_ledger();
    record_battle(game.player);
    set_stage(STAGE_SETUP);
    EXPECT_EQ(quit_and_load(), "");
    EXPECT_FALSE(ledger_last_battle_exists());
}

// Damaged, foreign or missing side files never stop the game: the save loads, the difficulty falls
// back to Easy Mode and the ledger to "no last battle", each with one line naming the file.
TEST_F(CampaignFiles, DamagedSideFilesFallBackWithOneLineAndTheGameLoads) {
    struct Case {
        const char* name;
        bool ledger;  // the ledger file is spoilt, else the mode file
        std::function<void(std::vector<unsigned char>&)> spoil; // empties the vector: the file is removed
    };
    const Case cases[] = {
        {"mode missing", false, [](std::vector<unsigned char>& b) { b.clear(); }},
        {"mode cut short", false, [](std::vector<unsigned char>& b) { b.resize(b.size() - 1); }},
        {"mode flipped bit", false, [](std::vector<unsigned char>& b) { b[12] ^= 1; }},
        {"mode check", false, [](std::vector<unsigned char>& b) { b[20] ^= 1; }},
        {"mode foreign", false, [](std::vector<unsigned char>& b) { b.assign(24, 'x'); }},
        {"ledger missing", true, [](std::vector<unsigned char>& b) { b.clear(); }},
        {"ledger cut short", true, [](std::vector<unsigned char>& b) { b.resize(b.size() / 2); }},
        {"ledger longer", true, [](std::vector<unsigned char>& b) { b.push_back(0); }},
        {"ledger flipped bit", true, [](std::vector<unsigned char>& b) { b[b.size() / 2] ^= 4; }},
        {"ledger header", true, [](std::vector<unsigned char>& b) { b[9] ^= 1; }},
        {"ledger of another battle", true, [](std::vector<unsigned char>& b) { b[12] += 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        won_first_battle_in_normal_mode();
        const std::string file = c.ledger ? ledger_file() : mode_file();
        std::vector<unsigned char> bytes = read_file(file);
        ASSERT_FALSE(bytes.empty());
        c.spoil(bytes);
        remove(file.c_str());
        if (!bytes.empty()) write_file(file, bytes.data(), bytes.size());

        std::string errors = quit_and_load();
        EXPECT_EQ(game.stage, STAGE_SHOP) << "the save itself loads";
        EXPECT_EQ(game.normal_mode, c.ledger) << "only a spoilt mode file falls back to Easy Mode";
        EXPECT_EQ(ledger_last_battle_exists(), !c.ledger) << "only a spoilt ledger loses the last battle";
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(file), std::string::npos) << errors;
    }
}

// A campaign brought from elsewhere (the browser's upload, read from a temporary folder) becomes the
// campaign's save point where the game keeps it: the save byte for byte, and beside it the side
// files its loaders took, byte for byte, with a commit record that binds them; a side file that did
// not come with it is started afresh there (Easy Mode, no last battle), never left from before.
TEST_F(CampaignFiles, ALoadedSaveFromElsewhereBecomesTheSavePointWithItsSideFiles) {
    struct Case {
        const char* name;
        bool mode_comes, ledger_comes;
    };
    const Case cases[] = {{"with every side file", true, true}, {"without its difficulty and ledger", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDir elsewhere;  // save_game_path points here while it lives
        won_first_battle_in_normal_mode();
        if (!c.mode_comes) remove((elsewhere.dir() + "/game.mode").c_str());
        if (!c.ledger_comes) remove((elsewhere.dir() + "/game.ledger").c_str());
        // The place the game keeps its campaign holds another one's side files: Normal Mode there
        // too, so that a file left from before would show.
        const std::vector<unsigned char> mode_before = read_file(elsewhere.dir() + "/game.mode");
        const char* from = save_game_path;
        save_game_path = save.path().c_str();
        new_game();
        game.normal_mode = true;
        set_stage(STAGE_FIRST_SETUP);
        save_game_path = from;

        new_game();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(load_game());
        testing::internal::GetCapturedStderr();
        save_game_path = save.path().c_str();
        ASSERT_TRUE(save_game_as_loaded());
        save_game_path = from;

        EXPECT_EQ(read_file(save.path()), read_file(elsewhere.path()));
        EXPECT_EQ(read_file(save.dir() + "/game.lineage"), read_file(elsewhere.dir() + "/game.lineage"));
        if (c.mode_comes) {
            EXPECT_EQ(read_file(mode_file()), mode_before);
        }
        if (c.ledger_comes) {
            EXPECT_EQ(read_file(ledger_file()), read_file(elsewhere.dir() + "/game.ledger"));
        }
        save_game_path = save.path().c_str();
        EXPECT_EQ(quit_and_load(), "") << "the commit and its side files agree";
        EXPECT_EQ(game.stage, STAGE_SHOP);
        EXPECT_EQ(game.normal_mode, c.mode_comes);
        EXPECT_EQ(ledger_last_battle_exists(), c.ledger_comes);
        save_game_path = from;
    }
}

// A ledger record that passes its check but holds counts or numbers no battle makes is refused.
TEST_F(CampaignFiles, ALedgerWithImpossibleFiguresIsRefused) {
    struct Case {
        const char* name;
        std::function<void(Ledger&)> spoil;
    };
    const Case cases[] = {
        {"samples beyond the timeline", [](Ledger& l) { l.nsamples = MAX_LEDGER_SAMPLES + 1; }},
        {"negative waves", [](Ledger& l) { l.nwaves = -1; }},
        {"winner", [](Ledger& l) { l.winner = 2; }},
        {"not a number", [](Ledger& l) { l.sides[0].rows[3].taken = std::nan(""); }},
        {"no spacing", [](Ledger& l) { l.sample_every_ns = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_ledger();
        c.spoil(ledger);
        SaveSideFile side;
        ledger_side_file(&side, 4);
        static Ledger out;
        EXPECT_NE(ledger_file_fault((const uint8_t*)side.bytes, side.size, 4, out), nullptr);
    }
    fill_ledger();
    SaveSideFile side;
    ledger_side_file(&side, 4);
    static Ledger out;
    EXPECT_EQ(ledger_file_fault((const uint8_t*)side.bytes, side.size, 4, out), nullptr) << "the sound one is taken";
}

}  // namespace

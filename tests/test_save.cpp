// The save file: its exact layout, round trips through every saved stage, refusal of damaged files
// without touching the game, and saves that fail without harming the previous file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"
#include "game_start.h"

using namespace game_start;

namespace {

// Offsets of the file's blocks and of a few fields inside a side's record.
const size_t BATTLES_AT = 8192, STAGE_AT = 8196, SHOP_AT = 8200, PLAYER_AT = 26264, COMPUTER_AT = 1041040;

// A copy of the whole game record, to prove that a refused load changed nothing.
Game snapshot;

// Copies the whole game record aside.
void take_snapshot() { memcpy((void*)&snapshot, &game, sizeof(Game)); }
// True when the game record is byte for byte what the last snapshot holds.
bool game_unchanged() { return memcmp(&snapshot, &game, sizeof(Game)) == 0; }

// The int32 stored at `offset` of a file image.
int32_t int_at(const std::vector<unsigned char>& bytes, size_t offset) {
    int32_t v;
    memcpy(&v, &bytes[offset], 4);
    return v;
}

// Overwrites four bytes of a file image with an int32 or a float.
void put_int(std::vector<unsigned char>& bytes, size_t offset, int32_t v) { memcpy(&bytes[offset], &v, 4); }
void put_float(std::vector<unsigned char>& bytes, size_t offset, float v) { memcpy(&bytes[offset], &v, 4); }

class SaveFile : public ::testing::Test {
protected:
    void SetUp() override { new_game(); }

    // Loads and returns what the loader wrote to standard error.
    std::string load_capturing_errors() {
        testing::internal::CaptureStderr();
        load_game();
        return testing::internal::GetCapturedStderr();
    }

    // Saves and returns what the saver wrote to standard error.
    std::string save_capturing_errors() {
        testing::internal::CaptureStderr();
        save_game();
        return testing::internal::GetCapturedStderr();
    }

    SaveDir save;
};

TEST_F(SaveFile, WrittenFileIsTheExactImageOfResultsStageShopAndBothSides) {
    game.battles = 3;
    game.battle_results[0] = 1;
    game.battle_results[1] = 2;
    game.battle_results[2] = 1;
    set_stage(STAGE_SHOP);

    std::vector<unsigned char> bytes = read_file(save.path());
    ASSERT_EQ(bytes.size(), 2055816u);
    EXPECT_EQ(int_at(bytes, BATTLES_AT), 3);
    EXPECT_EQ(int_at(bytes, STAGE_AT), STAGE_SHOP);
    EXPECT_STREQ((const char*)&bytes[PLAYER_AT], "Player");
    EXPECT_STREQ((const char*)&bytes[COMPUTER_AT], "Computer");
    EXPECT_EQ(memcmp(&bytes[0], game.battle_results, sizeof game.battle_results), 0);
    EXPECT_EQ(memcmp(&bytes[SHOP_AT], &game.shop_offers, SHOP_BLOCK_SIZE), 0);
    EXPECT_EQ(memcmp(&bytes[PLAYER_AT], &game.player, sizeof(Player)), 0);
    EXPECT_EQ(memcmp(&bytes[COMPUTER_AT], &game.computer, sizeof(Player)), 0);
    struct stat st;
    EXPECT_NE(stat((save.path() + ".tmp").c_str(), &st), 0) << "no temporary file is left behind";
}

TEST_F(SaveFile, SaveThenLoadRoundTripsRosterShopAndResultsWithTextModeBytes) {
    // Seven battles fought: the unlocks of battles 2 and 5 gave both sides all three tiers.
    for (int b : {2, 5}) {
        game.battles = b;
        prepare_battle(false);
    }
    ASSERT_EQ(game.player.nroster, 12);
    game.battles = 7;
    for (int i = 0; i < 7; i++) game.battle_results[i] = i % 3 == 0 ? 2 : 1;
    set_stage(STAGE_SHOP);
    // Line feed, carriage return and end-of-file bytes must survive: the file is raw binary.
    snprintf(game.player.roster[0].name, UNIT_NAME_SIZE, "%s", "Line\nFeed\rReturn\x1a" "End");
    game.player.money = 0x001A0D0A;
    const unsigned char regen_bytes[4] = {10, 13, 26, 0x3f};
    memcpy(&game.computer.roster[2].hp_regen, regen_bytes, 4);
    save_game();

    Unit roster[2][MAX_ROSTER], parents[MAX_ROSTER], offers[SHOP_OFFERS];
    memcpy((void*)roster[0], game.player.roster, sizeof roster[0]);
    memcpy((void*)roster[1], game.computer.roster, sizeof roster[1]);
    memcpy((void*)parents, game.player.parents, sizeof parents);
    memcpy((void*)offers, game.shop_offers, sizeof offers);
    int32_t results[MAX_BATTLES];
    memcpy(results, game.battle_results, sizeof results);

    // Another game in between: other rosters, another stage, no results.
    new_game();
    roll_units(42, true);
    shop_reroll_units();
    game.stage = STAGE_TITLE;

    std::string errors = load_capturing_errors();
    EXPECT_EQ(errors, "");
    EXPECT_EQ(loaded_state_problem(), "");
    EXPECT_EQ(game.stage, STAGE_SHOP);
    EXPECT_EQ(game.battles, 7);
    EXPECT_EQ(memcmp(results, game.battle_results, sizeof results), 0);
    EXPECT_EQ(memcmp(roster[0], game.player.roster, sizeof roster[0]), 0);
    EXPECT_EQ(memcmp(roster[1], game.computer.roster, sizeof roster[1]), 0);
    EXPECT_EQ(memcmp(parents, game.player.parents, sizeof parents), 0);
    EXPECT_EQ(memcmp(offers, game.shop_offers, sizeof offers), 0);
    EXPECT_STREQ(game.player.roster[0].name, "Line\nFeed\rReturn\x1a" "End");
    EXPECT_EQ(game.player.money, 0x001A0D0A);
    EXPECT_EQ(memcmp(&game.computer.roster[2].hp_regen, regen_bytes, 4), 0);
}

TEST_F(SaveFile, AShopSaveReloadsTheOffersOfTheShopsEntry) {
    set_stage(STAGE_SHOP);
    Unit offers[SHOP_OFFERS], roster[MAX_ROSTER];
    memcpy((void*)offers, game.shop_offers, sizeof offers);
    memcpy((void*)roster, game.player.roster, sizeof roster);

    // Purchases after the entry are not in the file.
    game.player.roster[1].max_hp += 50;
    game.shop_purchases = 2;
    game.shop_action = 4;
    game.shop_selected_unit = &game.player.roster[1];
    game.shop_rolled_name = "hp";
    shop_reroll_units();

    load_game();
    EXPECT_EQ(game.stage, STAGE_SHOP);
    EXPECT_EQ(memcmp(offers, game.shop_offers, sizeof offers), 0);
    EXPECT_EQ(memcmp(roster, game.player.roster, sizeof roster), 0);
    EXPECT_EQ(game.shop_purchases, 0);
    EXPECT_EQ(game.shop_max_purchases, 5);
    EXPECT_EQ(game.shop_action, 0);
    EXPECT_EQ(game.shop_selected_unit, nullptr);
    EXPECT_EQ(game.shop_rolled_name, nullptr);
}

TEST_F(SaveFile, ASetupSaveReloadsAFreshlyPreparedBattleWithoutUnlockingTwice) {
    game.battles = 2;
    set_stage(STAGE_SETUP); // unlocks tier 2
    ASSERT_EQ(game.player.nroster, 8);
    Unit roster[MAX_ROSTER];
    memcpy((void*)roster, game.player.roster, sizeof roster);

    // Buy, place and fight a little before quitting.
    game.player.army[6][5] = game.player.roster[0];
    game.player.army_size = 1;
    game.player.money = 17;
    game.stage = STAGE_BATTLE;
    for (int i = 0; i < 400; i++) ASSERT_TRUE(battle_step());
    ASSERT_GT(game.computer.nunits, 2);

    load_game();
    EXPECT_EQ(game.stage, STAGE_SETUP);
    EXPECT_EQ(loaded_state_problem(), "");
    for (Player* p : {&game.player, &game.computer}) {
        expect_prepared(*p);
        EXPECT_EQ(p->nroster, 8);
        EXPECT_EQ(p->max_tier, 2);
    }
    EXPECT_EQ(memcmp(roster, game.player.roster, sizeof roster), 0);
}

TEST_F(SaveFile, AFirstSetupSaveReloadsTheRostersOfThatMoment) {
    set_stage(STAGE_FIRST_SETUP);
    Unit roster[MAX_ROSTER];
    memcpy((void*)roster, game.player.roster, sizeof roster);
    roll_units(99, true);
    ASSERT_NE(memcmp(roster, game.player.roster, sizeof roster), 0);

    load_game();
    EXPECT_EQ(game.stage, STAGE_FIRST_SETUP);
    EXPECT_EQ(game.battles, 0);
    EXPECT_EQ(memcmp(roster, game.player.roster, sizeof roster), 0);
    EXPECT_EQ(loaded_state_problem(), "");
}

TEST_F(SaveFile, NoPointerReadFromTheFileIsKept) {
    // A game caught between battles with a full battlefield: every kind of reference is set.
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    for (int i = 0; i < 1500; i++) ASSERT_TRUE(battle_step());
    Unit* foreign = (Unit*)(uintptr_t)0x5a5a5a5a5a5aull;
    for (Player* p : {&game.player, &game.computer}) {
        p->objective = foreign;
        p->enemy = (Player*)foreign;
        p->base = p->tower = foreign;
        for (Unit& u : p->units) {
            u.target = u.cast_target = foreign;
            u.casting_spell = (Spell*)foreign;
            u.effects[0].bearer = foreign;
            u.owner = (Player*)foreign;
        }
        p->roster[3].effects[4].bearer = foreign;
        p->parents[0].owner = (Player*)foreign;
        p->army[2][2].target = foreign;
        p->nprojectiles = 5;
        for (Projectile& shot : p->projectiles) shot.source = shot.target = foreign;
    }
    game.shop_shown_unit = game.shop_selected_unit = foreign;
    game.shop_rolled_name = (const char*)foreign;
    game.stage = STAGE_CROSSOVER;
    save_game();
    game.inspected_unit = &game.player.units[7];
    game.leader = &game.computer;

    load_game();
    EXPECT_EQ(game.stage, STAGE_CROSSOVER);
    EXPECT_EQ(loaded_state_problem(), "");
    EXPECT_EQ(game.player.nprojectiles, 5) << "the pools are kept; only their references are cleared";
    EXPECT_EQ(game.player.units[0].effects[0].bearer, &game.player.units[0]) << "an effect is borne by its unit";
}

TEST_F(SaveFile, DamagedFilesAreRefusedAndChangeNothing) {
    set_stage(STAGE_SETUP);
    const std::vector<unsigned char> good = read_file(save.path());
    ASSERT_EQ(good.size(), 2055816u);
    const size_t P = PLAYER_AT, C = COMPUTER_AT;
    const size_t ROSTER = offsetof(Player, roster), UNITS = offsetof(Player, units), ARMY = offsetof(Player, army);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"half", [](auto& b) { b.resize(b.size() / 2); }},
        {"one byte long", [](auto& b) { b.push_back(0); }},
        {"stage 0", [](auto& b) { put_int(b, STAGE_AT, 0); }},
        {"stage 4", [](auto& b) { put_int(b, STAGE_AT, STAGE_BATTLE); }},
        {"stage 5", [](auto& b) { put_int(b, STAGE_AT, STAGE_POST_BATTLE); }},
        {"stage 11", [](auto& b) { put_int(b, STAGE_AT, 11); }},
        {"stage -1", [](auto& b) { put_int(b, STAGE_AT, -1); }},
        {"battles -1", [](auto& b) { put_int(b, BATTLES_AT, -1); }},
        {"battles 2048", [](auto& b) { put_int(b, BATTLES_AT, 2048); }},
        {"result 3", [](auto& b) { put_int(b, 4 * 100, 3); }},
        {"shop choice 4", [](auto& b) { put_int(b, SHOP_AT + 17760, 4); }},
        {"shop action 7", [](auto& b) { put_int(b, SHOP_AT + 18040, 7); }},
        {"shop offer tier 4", [](auto& b) { put_int(b, SHOP_AT + 1480 * 5 + 132, 4); }},
        {"nroster 13", [&](auto& b) { put_int(b, P + offsetof(Player, nroster), 13); }},
        {"nroster -1", [&](auto& b) { put_int(b, C + offsetof(Player, nroster), -1); }},
        {"nroster 5", [&](auto& b) { put_int(b, P + offsetof(Player, nroster), 5); }},
        {"nunits 1", [&](auto& b) { put_int(b, P + offsetof(Player, nunits), 1); }},
        {"nunits 513", [&](auto& b) { put_int(b, C + offsetof(Player, nunits), 513); }},
        {"first army unit 3", [&](auto& b) { put_int(b, P + offsetof(Player, first_army_unit), 3); }},
        {"nprojectiles 2049", [&](auto& b) { put_int(b, P + offsetof(Player, nprojectiles), 2049); }},
        {"nprojectiles -1", [&](auto& b) { put_int(b, C + offsetof(Player, nprojectiles), -1); }},
        {"army size 73", [&](auto& b) { put_int(b, P + offsetof(Player, army_size), 73); }},
        {"nsaved 13", [&](auto& b) { put_int(b, P + offsetof(Player, nsaved), 13); }},
        {"nbanned -1", [&](auto& b) { put_int(b, C + offsetof(Player, nbanned), -1); }},
        {"max tier 4", [&](auto& b) { put_int(b, P + offsetof(Player, max_tier), 4); }},
        {"tier 0", [&](auto& b) { put_int(b, C + offsetof(Player, tier), 0); }},
        {"tier above max tier", [&](auto& b) { put_int(b, P + offsetof(Player, tier), 2); }},
        {"tiers behind the unlocks of battle 6",
         [&](auto& b) { put_int(b, BATTLES_AT, 6); }},
        {"roster tier 9", [&](auto& b) { put_int(b, P + ROSTER + 132, 9); }},
        {"roster tier 0", [&](auto& b) { put_int(b, C + ROSTER + 1480 * 3 + 132, 0); }},
        {"damage type 5", [&](auto& b) { put_int(b, P + ROSTER + 212, 5); }},
        {"armour type -1", [&](auto& b) { put_int(b, P + ROSTER + 216, -1); }},
        {"spell type 11", [&](auto& b) { put_int(b, P + ROSTER + 1216 + 56, 11); }},
        {"effect spell type 12", [&](auto& b) { put_int(b, C + ROSTER + 248 + 88 * 2, 12); }},
        {"parent slot 12", [&](auto& b) { put_int(b, P + offsetof(Player, parents) + 1444, 12); }},
        {"roster slot -1", [&](auto& b) { put_int(b, P + ROSTER + 1440, -1); }},
        {"max hp NaN", [&](auto& b) { put_float(b, P + ROSTER + 184, nan); }},
        {"damage infinite", [&](auto& b) { put_float(b, C + ROSTER + 200, INFINITY); }},
        {"negative attack interval", [&](auto& b) { put_float(b, P + ROSTER + 172, -1000); }},
        {"negative spell cooldown", [&](auto& b) { put_float(b, P + ROSTER + 1216 + 32, -5); }},
        {"building damage type 9", [&](auto& b) { put_int(b, C + UNITS + 1480 + 212, 9); }},
        {"army unit tier 7",
         [&](auto& b) {
             put_int(b, P + ARMY, 1); // an occupied cell
             put_int(b, P + ARMY + 132, 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        ASSERT_NE(bytes, good);
        write_file(save.path(), bytes.data(), bytes.size());
        new_game();
        game.stage = STAGE_TITLE;
        take_snapshot();
        std::string errors = load_capturing_errors();
        EXPECT_NE(errors.find("Save file is damaged"), std::string::npos) << errors;
        EXPECT_TRUE(game_unchanged());
    }

    // The same file undamaged is taken.
    write_file(save.path(), good.data(), good.size());
    EXPECT_EQ(load_capturing_errors(), "");
    EXPECT_EQ(game.stage, STAGE_SETUP);
}

TEST_F(SaveFile, OversizedFiguresAreHeldToBoundsThatKeepEveryPriceInRange) {
    set_stage(STAGE_CROSSOVER);
    std::vector<unsigned char> bytes = read_file(save.path());
    const size_t unit = PLAYER_AT + offsetof(Player, roster) + sizeof(Unit); // roster slot 1
    put_float(bytes, unit + offsetof(Unit, max_hp), 1e30f);
    put_float(bytes, unit + offsetof(Unit, dmg_max), -3e20f);
    put_float(bytes, unit + offsetof(Unit, attack_interval_ms), 1e-30f);
    put_int(bytes, unit + offsetof(Unit, armor), 2000000000);
    put_float(bytes, unit + offsetof(Unit, spells) + offsetof(Spell, mana_cost), 5e12f);
    write_file(save.path(), bytes.data(), bytes.size());
    game.stage = STAGE_TITLE;
    const Unit untouched = game.player.roster[0];

    EXPECT_EQ(load_capturing_errors(), "");
    EXPECT_EQ(memcmp(&untouched, &game.player.roster[0], sizeof(Unit)), 0) << "sound units are left alone";
    const Unit& u = game.player.roster[1];
    EXPECT_EQ(u.max_hp, 1e8f);
    EXPECT_EQ(u.dmg_max, -1e8f);
    EXPECT_EQ(u.attack_interval_ms, 1e-5f);
    EXPECT_EQ(u.armor, 20000000);
    EXPECT_EQ(u.spells[0].mana_cost, 1e8f);
    EXPECT_GT(u.cost, 0) << "the price was computed in range";
}

TEST_F(SaveFile, AnArmyCellThatIsEmptyIsNotJudged) {
    set_stage(STAGE_SHOP);
    std::vector<unsigned char> bytes = read_file(save.path());
    const size_t cell = PLAYER_AT + offsetof(Player, army) + sizeof(Unit) * 7;
    put_int(bytes, cell + 132, 77); // stale junk in a cell whose id is 0
    write_file(save.path(), bytes.data(), bytes.size());
    game.stage = STAGE_TITLE;
    EXPECT_EQ(load_capturing_errors(), "");
    EXPECT_EQ(game.stage, STAGE_SHOP);
}

TEST_F(SaveFile, AMissingOrUnreadableFileLeavesTheGameAsItWas) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder in place of the file" : "no file");
        if (folder) {
            ASSERT_EQ(mkdir(save.path().c_str(), 0755), 0);
        }
        game.stage = STAGE_TITLE;
        take_snapshot();
        std::string errors = load_capturing_errors();
        EXPECT_NE(errors, "");
        EXPECT_TRUE(game_unchanged());
    }
    rmdir(save.path().c_str());
    EXPECT_EQ(load_capturing_errors(), "Cannot open save file " + save.path() + ": No such file or directory\n");
}

TEST_F(SaveFile, AFailedSaveReportsItAndLeavesThePreviousFileIntact) {
    set_stage(STAGE_FIRST_SETUP);
    const std::vector<unsigned char> old = read_file(save.path());
    ASSERT_EQ(old.size(), 2055816u);
    game.battles = 5;
    game.stage = STAGE_SHOP;

    // The temporary name is taken by a folder: the save cannot be written next to the old one.
    std::string temp = temp_name(save.path());
    ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
    EXPECT_EQ(save_capturing_errors(), "Cannot save " + save.path() + ": creating " + temp +
                                           " failed: Is a directory (the next save point tries again)\n");
    EXPECT_TRUE(save_notice().shown && save_notice().failed);
    EXPECT_STREQ(save_notice().text, "Not saved: a folder stands where the file goes. Your save from the campaign's "
                                     "start is kept.");
    EXPECT_EQ(read_file(save.path()), old);
    ASSERT_EQ(rmdir(temp.c_str()), 0);

    // The save file's own name is a folder: the image is written but cannot replace it.
    std::string folder_path = save.dir() + "/taken";
    ASSERT_EQ(mkdir(folder_path.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder_path + "/inside").c_str(), 0755), 0);
    save_game_path = folder_path.c_str();
    std::string errors = save_capturing_errors();
    EXPECT_NE(errors.find("renaming " + folder_path + " failed: Is a directory"), std::string::npos) << errors;
    struct stat st;
    EXPECT_NE(stat(temp_name(folder_path).c_str(), &st), 0) << "the temporary file is removed";
    EXPECT_EQ(stat((folder_path + "/inside").c_str(), &st), 0);

    // Folders that do not exist, or a regular file where a folder should be.
    std::string in_missing = save.dir() + "/missing/game.save";
    std::string under_file = save.path() + "/game.save";
    for (const std::string& path : {in_missing, under_file}) {
        SCOPED_TRACE(path);
        save_game_path = path.c_str();
        errors = save_capturing_errors();
        EXPECT_EQ(errors.rfind("Cannot save " + path + ": creating ", 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_TRUE(save_notice().failed);
        EXPECT_NE(stat(path.c_str(), &st), 0);
    }
    save_game_path = save.path().c_str();
    EXPECT_EQ(read_file(save.path()), old);

    // And once the way is clear the new image replaces the old one, and the notice goes.
    EXPECT_EQ(save_capturing_errors(), "");
    EXPECT_FALSE(save_notice().shown);
    std::vector<unsigned char> now = read_file(save.path());
    ASSERT_EQ(now.size(), 2055816u);
    EXPECT_EQ(int_at(now, BATTLES_AT), 5);
    EXPECT_EQ(int_at(now, STAGE_AT), STAGE_SHOP);
}

} // namespace

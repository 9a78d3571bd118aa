// The family tree: descent recorded through crossovers with save and ban marks and a shop exchange,
// battle figures, the side file (round trip, damaged files refused with the game still loading, a
// fuzz loop), the family marks, and the tree screen's view that leaves the game untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"
#include "game_start.h"
#include "ui/between_battles.h"
#include "ui/lineage_screen.h"
#include "units/genetics.h"
#include "units/lineage.h"
#include "units/random.h"

using namespace game_start;

namespace {

// Figures of one battle in which every listed slot fought.
struct SlotFigures {
    // Used directly as an index into the figures array, so it must lie in 0 to LINEAGE_SLOTS - 1.
    // A slot listed twice keeps its last figures.
    int slot;
    double damage;
    int kills;
    int deaths;
};

// Slots left out of the list keep zeroed figures, so they count as not having fought.
void add_battle(int side, std::initializer_list<SlotFigures> slots) {
    LineageBattleFigures f[LINEAGE_SLOTS] = {};
    // The fourth value sets the fought flag, so a listed slot counts as having fought even with
    // zero damage, kills and deaths.
    for (const SlotFigures& s : slots) f[s.slot] = {s.damage, s.kills, s.deaths, 1, {}};
    lineage_add_battle(side, f);
}

// Every entry of the newest generation names the parents the breeding itself recorded in the roster;
// kept and carried units name their own slot.
void expect_descent_matches_roster(const Player& p) {
    // Call this straight after a crossover. A shop purchase or a tier unlock puts bought or rolled
    // entries in the generation, and the last branch below rejects those.
    const LineageGeneration& g = *lineage_newest(lineage_side(p));
    // A failed ASSERT leaves just this helper, which keeps the loop from indexing mismatched
    // arrays. The calling test carries on.
    ASSERT_EQ(g.nslots, p.nroster);
    for (int i = 0; i < p.nroster; i++) {
        SCOPED_TRACE("slot " + std::to_string(i));
        const LineageUnit& e = g.slots[i];
        const Unit& u = p.roster[i];
        EXPECT_STREQ(e.name, u.name);
        EXPECT_EQ(e.max_hp, u.max_hp);
        EXPECT_EQ(e.parent_a, u.parent_a);
        EXPECT_EQ(e.parent_b, u.parent_b);
        if (e.origin == ORIGIN_KEPT || e.origin == ORIGIN_CARRIED) {
            EXPECT_EQ(e.parent_a, i);
            EXPECT_EQ(e.parent_b, i);
        } else {
            EXPECT_EQ(e.origin, ORIGIN_BRED);
            EXPECT_EQ(strncmp(e.changes, "Mutation", 8), 0) << e.changes;
        }
    }
}

// Copies both trees aside and compares them entry by entry.
struct TreeCopy {
    // Holds values, not pointers, because the live trees are rebuilt between take() and the
    // comparison.
    std::vector<LineageGeneration> gens[LINEAGE_SIDES];
    void take() {
        for (int s = 0; s < LINEAGE_SIDES; s++) {
            gens[s].clear();
            for (int i = 0; i < lineage[s].count; i++) gens[s].push_back(*lineage_generation(s, i));
        }
    }
    // Call take() first. Generations are compared by age through lineage_generation, so a tree
    // that sits elsewhere in the ring after loading still matches.
    void expect_same_as_now() const {
        for (int s = 0; s < LINEAGE_SIDES; s++) {
            // Must hold before the loop, which uses the live count to index the copied vector.
            ASSERT_EQ(lineage[s].count, (int)gens[s].size());
            for (int i = 0; i < lineage[s].count; i++) {
                const LineageGeneration& a = gens[s][i];
                const LineageGeneration& b = *lineage_generation(s, i);
                EXPECT_EQ(a.number, b.number);
                EXPECT_EQ(a.battle, b.battle);
                // Both counts are asserted because they set the length of the memcmp calls below.
                // Entries beyond them are not compared.
                ASSERT_EQ(a.nslots, b.nslots);
                ASSERT_EQ(a.nended, b.nended);
                // Compares raw bytes, so padding and the bytes after a name's terminator have to
                // survive the file as well.
                EXPECT_EQ(memcmp(a.slots, b.slots, sizeof(LineageUnit) * a.nslots), 0) << "side " << s << " gen " << i;
                EXPECT_EQ(memcmp(a.ended, b.ended, sizeof(LineageUnit) * a.nended), 0) << "side " << s << " gen " << i;
            }
        }
    }
};

// The game, the trees and the screen are globals shared by the tests, so each test begins with a
// new game and a closed screen. The save directory is a member and therefore exists before SetUp
// runs.
class Lineage : public ::testing::Test {
protected:
    void SetUp() override {
        new_game();
        close_lineage_screen();
    }

    // Plays the between-battle cycle without battles: a battle's figures, the shop with one exchange
    // of slot 2 in the first visit, save and ban marks, then three crossovers.
    void three_crossovers() {
        Player& p = game.player;
        // Must come before the exchange: slot 2's 40.5 damage and 3 deaths belong to the unit
        // about to be replaced and should end with its line.
        add_battle(0, {{0, 120.0, 2, 1}, {2, 40.5, 0, 3}});
        game.battles = 1;
        set_stage(STAGE_SHOP);
        select_shop_unit(&p.roster[2]);
        pick_shop_offer(1);
        // Copied before shop_buy, so the later name check uses the offer as it stood when it was
        // picked.
        bought = game.shop_offers[1];
        // In a helper this ASSERT ends three_crossovers, not the test. The generation count
        // checked by several callers then shows that the crossovers did not happen.
        ASSERT_TRUE(shop_buy(p));
        select_shop_unit(&p.roster[3]);
        pick_shop_action(SHOP_RANDOM_UPGRADE);
        ASSERT_TRUE(shop_buy(p));
        click_shop_next();
        // Together with the first roster, three rounds leave four generations, numbered 0 to 3.
        for (int round = 0; round < 3; round++) {
            SCOPED_TRACE("crossover " + std::to_string(round + 1));
            crossover_left_click(p, p.roster[0], p.max_tier);  // save slot 0
            crossover_right_click(p, p.roster[1], p.max_tier); // ban slot 1
            click_crossover();
            expect_descent_matches_roster(p);
            expect_descent_matches_roster(game.computer);
            // Fetched again in each round, after the crossover, because every crossover adds a new
            // newest generation.
            const LineageGeneration& g = *lineage_newest(0);
            EXPECT_EQ(g.slots[0].origin, ORIGIN_KEPT);
            for (int i = 0; i < g.nslots; i++) {
                // Kept and carried units name their own slot as both parents, so one sitting in
                // slot 1 would wrongly look like a child of the banned unit.
                if (g.slots[i].origin != ORIGIN_BRED) continue;
                EXPECT_NE(g.slots[i].parent_a, 1) << "a banned unit has no children";
                EXPECT_NE(g.slots[i].parent_b, 1) << "a banned unit has no children";
            }
            // Brings the game back to where units can be marked for the next round. After the last
            // round the stage is STAGE_CROSSOVER, which the damaged-file test expects to find in
            // the save.
            click_crossover_again();
        }
    }

    Unit bought;
    SaveDir save;
};

TEST_F(Lineage, CrossoversRecordTheBreedingsParentsKeptUnitsAndTheShopExchange) {
    three_crossovers();
    ASSERT_EQ(lineage[0].count, 4);
    const LineageGeneration& g0 = *lineage_generation(0, 0);
    // The exchange ended the old unit's line with its battle figures and started a bought one.
    ASSERT_EQ(g0.nended, 1);
    EXPECT_EQ(g0.ended[0].slot, 2);
    EXPECT_EQ(g0.ended[0].ended, 1);
    EXPECT_EQ(g0.ended[0].origin, ORIGIN_ROLLED);
    EXPECT_EQ(g0.ended[0].battles, 1);
    EXPECT_EQ(g0.ended[0].deaths, 3);
    EXPECT_DOUBLE_EQ(g0.ended[0].damage_dealt, 40.5);
    EXPECT_EQ(g0.slots[2].origin, ORIGIN_BOUGHT);
    EXPECT_STREQ(g0.slots[2].name, bought.name);
    // The purchase followed the battle, so the new unit starts at zero while the old figures stay
    // with the ended line.
    EXPECT_EQ(g0.slots[2].battles, 0);
    // A parent of -1 means no recorded parent, as for a bought or rolled unit.
    EXPECT_EQ(g0.slots[2].parent_a, -1);
    // The upgrade is written as the shop showed it.
    EXPECT_EQ(strncmp(g0.slots[3].changes, "Shop: Rolled: ", 14), 0) << g0.slots[3].changes;
    // The kept unit carries its battles through every generation.
    for (int i = 1; i < 4; i++) {
        const LineageUnit& kept = lineage_generation(0, i)->slots[0];
        // Totals move along with a kept unit: one battle stays one battle after three crossovers,
        // neither reset nor counted again.
        EXPECT_EQ(kept.battles, 1);
        EXPECT_EQ(kept.kills, 2);
        EXPECT_DOUBLE_EQ(kept.damage_dealt, 120.0);
    }
    // Generation numbers follow the crossovers.
    for (int i = 0; i < 4; i++) EXPECT_EQ(lineage_generation(0, i)->number, i);
}

TEST_F(Lineage, AnUnlockedTierJoinsTheNewestGenerationAsRolledUnits) {
    game.battles = 2;
    prepare_battle(false); // the tier-2 unlock
    ASSERT_EQ(game.player.nroster, 8);
    // Slot 5 is in the roster but not yet in the tree. Its figures must not create an entry or
    // raise the unit count.
    add_battle(0, {{5, 10.0, 1, 0}});
    // Held by reference across lineage_sync, so the second count check passes only if the sync
    // extends this same generation in place.
    const LineageGeneration& g = *lineage_newest(0);
    EXPECT_EQ(g.nslots, 4) << "the battle added figures before the tree saw the new slots";
    lineage_sync(game.player);
    ASSERT_EQ(g.nslots, 8);
    for (int i = 4; i < 8; i++) {
        EXPECT_EQ(g.slots[i].origin, ORIGIN_ROLLED);
        EXPECT_EQ(g.slots[i].tier, 2);
    }
}

TEST_F(Lineage, TheNewestGenerationsAreKeptWhenTheRingIsFull) {
    // With generation 0 this makes MAX_GENERATIONS + 41 in all, so the 41 oldest, numbers 0 to 40,
    // drop out and 41 becomes the oldest kept.
    for (int i = 0; i < MAX_GENERATIONS + 40; i++) crossover_units(game.player);
    EXPECT_EQ(lineage[0].count, MAX_GENERATIONS);
    EXPECT_EQ(lineage_newest(0)->number, MAX_GENERATIONS + 40);
    EXPECT_EQ(lineage_generation(0, 0)->number, 41);
    // Checks that descent is still recorded correctly after the ring has wrapped.
    expect_descent_matches_roster(game.player);
}

TEST_F(Lineage, BattleFiguresCountedByTheGameGiveWhoFoughtAndDied) {
    Player& p = game.player;
    // Slot 1 spawned three times from two cells, one copy is still alive; slot 3 spawned and lives.
    p.army[0][0] = p.roster[1];
    p.army[0][0].spawn_count = 2;
    // A second cell with the same roster unit: spawns are summed over cells, giving 2 + 1 = 3 for
    // slot 1.
    p.army[4][2] = p.roster[1];
    p.army[4][2].spawn_count = 1;
    p.army[1][1] = p.roster[3];
    p.army[1][1].spawn_count = 1;
    p.army[2][2] = p.roster[0]; // placed, never spawned
    // Entries 0 and 1 stay as new_game left them. They must not count as living copies, or the
    // expected deaths of slot 1 would come out too low.
    p.nunits = 4;
    p.units[2] = p.roster[1];
    // Positive hp makes this the one survivor of slot 1's three spawns, so its deaths are 3 - 1 =
    // 2. Slot 3 has one spawn and one survivor, hence none.
    p.units[2].hp = 5;
    p.units[3] = p.roster[3];
    p.units[3].hp = 1;
    // Not initialised here, so lineage_battle_figures has to write every slot read below,
    // including 0 and 2, which did not fight.
    LineageBattleFigures f[LINEAGE_SLOTS];
    lineage_battle_figures(p, f);
    struct Want {
        int slot, fought, deaths;
    } want[] = {{0, 0, 0}, {1, 1, 2}, {2, 0, 0}, {3, 1, 0}};
    for (const Want& w : want) {
        SCOPED_TRACE("slot " + std::to_string(w.slot));
        EXPECT_EQ(f[w.slot].fought, w.fought);
        EXPECT_EQ(f[w.slot].deaths, w.deaths);
    }
}

// --- Family marks ------------------------------------------------------------------------------------

// Three generations of four slots, by hand:
//   gen 1: 0 kept; 1 bred 0+2; 2 bred 2+3; 3 bought
//   gen 2: 0 bred 1+1; 1 bred 0+3; 2 kept; 3 bred 2+2; and an ended line (old slot 3, bred 3+0)
void hand_tree() {
    lineage_start();
    LineageSide& s = lineage[0];
    // With the ring starting at 0, array index, generation index and generation number are all the
    // same, which lets the expected marks be written by hand.
    s.first = 0;
    s.count = 3;
    struct E {
        int origin, a, b;
    };
    const E gens[3][4] = {
        {{ORIGIN_ROLLED, -1, -1}, {ORIGIN_ROLLED, -1, -1}, {ORIGIN_ROLLED, -1, -1}, {ORIGIN_ROLLED, -1, -1}},
        {{ORIGIN_KEPT, 0, 0}, {ORIGIN_BRED, 0, 2}, {ORIGIN_BRED, 2, 3}, {ORIGIN_BOUGHT, -1, -1}},
        {{ORIGIN_BRED, 1, 1}, {ORIGIN_BRED, 0, 3}, {ORIGIN_KEPT, 2, 2}, {ORIGIN_BRED, 2, 2}},
    };
    for (int g = 0; g < 3; g++) {
        LineageGeneration& gen = s.generations[g];
        // Clears names, figures and the ended lines, so what is not set below reads as zero.
        memset(&gen, 0, sizeof gen);
        gen.number = g;
        gen.nslots = 4;
        for (int i = 0; i < 4; i++) {
            gen.slots[i].slot = i;
            gen.slots[i].tier = 1;
            gen.slots[i].origin = gens[g][i].origin;
            gen.slots[i].parent_a = gens[g][i].a;
            gen.slots[i].parent_b = gens[g][i].b;
        }
    }
    LineageGeneration& g2 = s.generations[2];
    g2.nended = 1;
    // Copies slot 3 for its slot number and tier. Origin and parents are then replaced, since this
    // unit held the slot before the present one. Its parents are slots 3 and 0 of generation 1.
    g2.ended[0] = g2.slots[3];
    g2.ended[0].origin = ORIGIN_BRED;
    g2.ended[0].parent_a = 3;
    g2.ended[0].parent_b = 0;
    g2.ended[0].ended = 1;
}

TEST_F(Lineage, FamilyMarksHoldAncestryAndDescendantsOnly) {
    hand_tree();
    // In a row of marks the ended lines follow the slots, so the first ended line sits at index
    // LINEAGE_SLOTS.
    const int ENDED0 = LINEAGE_SLOTS;
    struct Case {
        const char* name;
        int gen, entry;
        // Pairs of generation and entry, the chosen unit included. For generation 0, slot 3, the
        // path runs through 1/2, bred from 2+3, to 2/2 and 2/3. The bought unit in 1/3 shares the
        // slot but not the blood.
        std::vector<std::pair<int, int>> marked;
    } cases[] = {
        {"a first-roster unit: its descendants", 0, 2, {{0, 2}, {1, 1}, {1, 2}, {2, 0}, {2, 2}, {2, 3}}},
        {"a first-roster unit whose slot later holds a bought unit", 0, 3, {{0, 3}, {1, 2}, {2, 2}, {2, 3}}},
        {"a middle unit: parents and children, not its siblings", 1, 1, {{0, 0}, {0, 2}, {1, 1}, {2, 0}}},
        {"a bought unit: no ancestry, and the line that ended after it", 1, 3, {{1, 3}, {2, 1}, {2, ENDED0}}},
        {"an ended line: its ancestry, no descendants", 2, ENDED0, {{2, ENDED0}, {1, 3}, {1, 0}, {0, 0}}},
        {"a kept unit through two generations", 2, 2, {{2, 2}, {1, 2}, {0, 2}, {0, 3}}},
    };
    // Reused for all cases without clearing, so lineage_family has to reset it: a mark left from
    // the previous case would fail the comparison.
    static bool marks[MAX_GENERATIONS][LINEAGE_ENTRIES];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lineage_family(0, c.gen, c.entry, marks);
        for (int g = 0; g < 3; g++) {
            // Visits every entry, not just the expected ones, so an extra mark fails as surely as
            // a missing one.
            for (int e = 0; e < LINEAGE_ENTRIES; e++) {
                bool want = false;
                for (auto m : c.marked) want = want || (m.first == g && m.second == e);
                EXPECT_EQ(marks[g][e], want) << "generation " << g << " entry " << e;
            }
        }
    }
}

// --- The side file -----------------------------------------------------------------------------------

// Reads a whole file.
std::vector<unsigned char> file_bytes(const std::string& path) { return read_file(path); }

// FNV-1a 64 of a byte range: lets a test damage a field behind a valid checksum.
uint64_t fnv(const unsigned char* data, size_t size) {
    // This has to give the same result as the checksum lineage_decode verifies. Otherwise resealed
    // files would stop at the checksum and never reach the field checks.
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++) {
        h ^= data[i];
        // Unsigned 64-bit multiplication wraps around by definition, and the hash relies on that.
        h *= 1099511628211ull;
    }
    return h;
}

// The checksum sits in bytes 24 to 31 and covers everything from byte 32 on. The vector must be
// longer than 32 bytes, since the unsigned subtraction would wrap for a shorter one.
void reseal(std::vector<unsigned char>& bytes) {
    uint64_t h = fnv(bytes.data() + 32, bytes.size() - 32);
    memcpy(&bytes[24], &h, 8);
}

std::string lineage_file(const SaveDir& save) { return save.dir() + "/game.lineage"; }

TEST_F(Lineage, TheFileKeepsEveryFieldAndFollowsTheSave) {
    three_crossovers();
    // Added after the last crossover, so that the newest generation of both sides has figures of
    // its own to carry through the file.
    add_battle(0, {{1, 7.25, 1, 1}});
    add_battle(1, {{0, 3.0, 0, 2}});
    save_game();
    TreeCopy before;
    before.take();
    ASSERT_FALSE(file_bytes(lineage_file(save)).empty()) << "written beside the save file";
    EXPECT_EQ(file_bytes(save.path()).size(), 2055816u) << "the save file itself is unchanged in size";

    // Replaces the trees in memory, so a match afterwards has to come from the file.
    lineage_start();
    testing::internal::CaptureStderr();
    load_game();
    // A refused file prints a line to stderr, so silence means the file was accepted.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    before.expect_same_as_now();
}

TEST_F(Lineage, ANewGameAfterTheSaveIsDeletedReplacesTheStaleTree) {
    three_crossovers();
    save_game();
    ASSERT_EQ(lineage[0].count, 4);
    // Removes the save alone. The lineage file with its four generations stays behind as the stale
    // history.
    remove(save.path().c_str());
    new_game();
    set_stage(STAGE_FIRST_SETUP); // the new game's first save
    EXPECT_EQ(lineage[0].count, 1);
    lineage_start();
    lineage[0].count = 0; // nothing left in memory: only the file can tell
    testing::internal::CaptureStderr();
    load_game();
    // A refused file would also end in a single generation, built from the loaded roster. The
    // empty stderr is what tells that apart from a tree really read.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(lineage[0].count, 1) << "the file holds the new game's tree, not the old history";
    EXPECT_EQ(lineage_newest(0)->number, 0);
}

TEST_F(Lineage, DamagedOrForeignFilesAreRefusedAndTheGameStillLoads) {
    three_crossovers();
    save_game();
    const std::vector<unsigned char> good = file_bytes(lineage_file(save));
    ASSERT_GT(good.size(), 64u);
    const size_t count_at = 32; // the human side's generation count
    // A fixed seed makes the random-bytes case the same on every run.
    std::mt19937 rng(7);

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        // A piece of the message expected on stderr, so each case must be refused for its own
        // reason and not by some other check.
        const char* reason;
    };
    std::vector<Case> cases;
    // Empty bytes mean that no file is written at all.
    cases.push_back({"missing", {}, "missing"});
    // The header survives the cut, so the refusal comes from comparing the length.
    cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2), "wrong size"});
    cases.push_back({"header only, cut", std::vector<unsigned char>(good.begin(), good.begin() + 20), "truncated"});
    {
        std::vector<unsigned char> b = good;
        // The version lies in the header, outside the checksummed range, so no reseal is needed.
        b[8] = 2;
        cases.push_back({"wrong version", b, "wrong version"});
    }
    {
        std::vector<unsigned char> b = good;
        b[good.size() - 100] ^= 0x10;
        cases.push_back({"bad checksum", b, "bad checksum"});
    }
    {
        std::vector<unsigned char> b(good.size());
        for (auto& c : b) c = (unsigned char)rng();
        cases.push_back({"random bytes", b, "not a lineage file"});
    }
    {
        std::vector<unsigned char> b = good;
        // One above the limit, the smallest count that must be refused. Without the reseal below,
        // the checksum would reject the file first.
        int32_t count = MAX_GENERATIONS + 1;
        memcpy(&b[count_at], &count, 4);
        reseal(b);
        cases.push_back({"generation count out of range", b, "generation count"});
    }
    {
        std::vector<unsigned char> b = good;
        int32_t nslots = 13;
        // The side's count takes 4 bytes and the generation's number and battle 8 more, so the
        // unit count is at 32 + 4 + 8 = 44.
        memcpy(&b[count_at + 4 + 8], &nslots, 4);
        reseal(b);
        cases.push_back({"unit count out of range", b, "unit count"});
    }
    {
        std::vector<unsigned char> b = good;
        int32_t parent = 12;
        // Four 4-byte fields precede the units of a generation, which puts the first unit at 32 +
        // 4 + 16 = 52. Adding offsetof works because units are stored in their memory layout.
        size_t first_unit = count_at + 4 + 16;
        memcpy(&b[first_unit + offsetof(LineageUnit, parent_a)], &parent, 4);
        reseal(b);
        cases.push_back({"parent slot out of range", b, "parent slot"});
    }
    {
        std::vector<unsigned char> b = good;
        int32_t battles = 9;
        // Another header field outside the checksum. Battle 9 is later than the saved game, whose
        // battle count was set to 1.
        memcpy(&b[12], &battles, 4);
        cases.push_back({"a file written after the save", b, "written at battle 9, after this save"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the file of the previous case; without this the missing case could find one.
        remove(lineage_file(save).c_str());
        if (!c.bytes.empty()) write_file(lineage_file(save), c.bytes.data(), c.bytes.size());
        // Set to a stage other than the saved one, so that finding STAGE_CROSSOVER afterwards
        // proves the save was loaded.
        game.stage = STAGE_TITLE;
        testing::internal::CaptureStderr();
        load_game();
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(game.stage, STAGE_CROSSOVER) << "the saved game loads";
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "one line: " << errors;
        // The tree starts again from the loaded roster.
        ASSERT_EQ(lineage[0].count, 1);
        const LineageGeneration& g = *lineage_newest(0);
        ASSERT_EQ(g.nslots, game.player.nroster);
        for (int i = 0; i < g.nslots; i++) EXPECT_STREQ(g.slots[i].name, game.player.roster[i].name);
    }
}

TEST_F(Lineage, FuzzedFilesAreRefusedOrDecodedWithinBounds) {
    three_crossovers();
    // Static, as are the decoded trees below, to keep large buffers off the stack.
    static uint8_t image[1 << 20];
    size_t size = lineage_encode(image, sizeof image, game.battles);
    ASSERT_GT(size, 0u);
    std::vector<unsigned char> good(image, image + size);
    static LineageSide into[LINEAGE_SIDES];
    std::mt19937 rng(13);
    int accepted = 0;
    for (int it = 0; it < 2000; it++) {
        std::vector<unsigned char> b = good;
        // Four kinds take turns, 500 rounds each: 0 changes the length, 1 flips bits under the old
        // checksum, 2 flips bits and reseals, 3 writes random bytes and reseals.
        int kind = it % 4;
        if (kind == 0) {
            // Gives a length from 0 to the original plus 63; any growth is filled with zeros.
            b.resize(rng() % (good.size() + 64));
        } else {
            int flips = 1 + (int)(rng() % 8);
            for (int k = 0; k < flips; k++) {
                // Starts at 32, so the header stays intact and the damage lands in the checksummed
                // part.
                size_t at = 32 + rng() % (b.size() - 32);
                b[at] = kind == 3 ? (unsigned char)rng() : (unsigned char)(b[at] ^ (1u << (rng() % 8)));
            }
        }
        if (kind >= 2 && b.size() > 32) reseal(b); // past the checksum, into the field checks
        int32_t battles = -1;
        const char* fault = lineage_decode(b.data(), b.size(), into, &battles);
        // A null fault means accepted. The contents of into are examined in that case alone.
        if (fault) continue;
        accepted++;
        for (int s = 0; s < LINEAGE_SIDES; s++) {
            ASSERT_GE(into[s].count, 0);
            ASSERT_LE(into[s].count, MAX_GENERATIONS);
            for (int i = 0; i < into[s].count; i++) {
                // Indexed directly, because lineage_generation reads the global trees and not this
                // decoded copy.
                const LineageGeneration& g = into[s].generations[i];
                ASSERT_LE(g.nslots, LINEAGE_SLOTS);
                ASSERT_LE(g.nended, MAX_ENDED_LINES);
                for (int e = 0; e < g.nslots; e++) {
                    ASSERT_GE(g.slots[e].parent_a, -1);
                    ASSERT_LT(g.slots[e].parent_a, LINEAGE_SLOTS);
                    // A terminator inside the name field keeps later string reads within it.
                    ASSERT_NE(memchr(g.slots[e].name, 0, LINEAGE_NAME_SIZE), nullptr);
                }
            }
        }
    }
    // Flips inside names, figures and padding are legitimately accepted: the loop reached the decoder.
    EXPECT_GT(accepted, 0);
}

// --- The screen's view -------------------------------------------------------------------------------

TEST_F(Lineage, TheScreenOpensFromMutationAndSetupAndLeavesTheGameAndRandomSequenceAlone) {
    three_crossovers();
    struct Case {
        GameStage stage;
        bool opens;
    } cases[] = {{STAGE_MUTATION, true}, {STAGE_SETUP, true}, {STAGE_FIRST_SETUP, true},
                 {STAGE_SHOP, false},    {STAGE_BATTLE, false}, {STAGE_CROSSOVER, false}};
    static Game before;
    for (const Case& c : cases) {
        SCOPED_TRACE((int)c.stage);
        game.stage = c.stage;
        game_srand(4321);
        // Copied byte for byte, padding included, so the memcmp further down can compare the whole
        // record.
        memcpy((void*)&before, (const void*)&game, sizeof(Game));
        EXPECT_EQ(lineage_screen_keys(true, false), c.opens);
        EXPECT_EQ(lineage_screen_is_open(), c.opens);
        // Where the screen stays shut there is no view to operate, so the remaining checks are
        // skipped.
        if (!c.opens) continue;
        // The newest generation is in view first.
        Rectangle newest = lineage_card_rect(lineage[0].count - 1, 0);
        EXPECT_GE(newest.x, 0.0f);
        EXPECT_LE(newest.x + newest.width, 3840.0f);
        // Scroll, drag, hover and click a unit, as a player would.
        lineage_view_input({{2000, 1000}, 3.0f, false, false, false});
        lineage_view_input({{2000, 1000}, -3.0f, false, false, false});
        // A press, a move of 300 to the right and a release: a drag, as opposed to the click
        // further down.
        lineage_view_input({{1000, 900}, 0, true, true, false});
        lineage_view_input({{1300, 950}, 0, false, true, false});
        lineage_view_input({{1300, 950}, 0, false, false, true});
        // Asked for after the scrolling and dragging, since those can move the card.
        Rectangle card = lineage_card_rect(lineage[0].count - 1, 1);
        Vector2 at = {card.x + 50, card.y + 50};
        // Press and release at the same point make a click, which selects the card under it.
        lineage_view_input({at, 0, true, true, false});
        lineage_view_input({at, 0, false, false, true});
        EXPECT_EQ(lineage_view.selected.gen, lineage[0].count - 1);
        EXPECT_EQ(lineage_view.selected.entry, 1);
        EXPECT_TRUE(lineage_screen_keys(false, true)) << "Escape closes";
        EXPECT_FALSE(lineage_screen_is_open());
        EXPECT_EQ(memcmp((const void*)&before, (const void*)&game, sizeof(Game)), 0) << "the game record is untouched";
        int expected[4], got[4];
        // Drawn before reseeding, so these continue from wherever the screen left the generator.
        // They equal the first four numbers after seed 4321 only if nothing was drawn in between.
        for (int& v : got) v = game_rand();
        game_srand(4321);
        for (int& v : expected) v = game_rand();
        EXPECT_EQ(memcmp(expected, got, sizeof got), 0) << "no random number was drawn";
    }
}

TEST_F(Lineage, ScrollingReachesTheOldestAndDrawsOnlyVisibleColumns) {
    // With the first roster this fills the ring exactly, without dropping a generation.
    for (int i = 0; i < MAX_GENERATIONS - 1; i++) crossover_units(game.player);
    game.stage = STAGE_MUTATION;
    open_lineage_screen();
    for (float wheel : {0.0f, 1.0f, 2.5f, 40.0f, 1000.0f}) {
        SCOPED_TRACE(wheel);
        // Opened anew in each pass, so a wheel amount is judged from the opening view and not on
        // top of the previous one.
        open_lineage_screen();
        lineage_view_input({{2000, 1000}, wheel, false, false, false});
        int first, last;
        lineage_visible_columns(first, last);
        int want_first = -1, want_last = -1;
        for (int g = 0; g < lineage[0].count; g++) {
            Rectangle r = lineage_card_rect(g, 0);
            // The card is centred in its column, so half the spare width leads back to the
            // column's left edge.
            float col_x = r.x - (LINEAGE_COLUMN_W - LINEAGE_CARD_W) / 2.0f;
            // Both comparisons are strict: a column that merely touches the edge of the 3840-wide
            // view does not count as visible.
            if (col_x + LINEAGE_COLUMN_W > 0 && col_x < 3840.0f) {
                if (want_first < 0) want_first = g;
                want_last = g;
            }
        }
        EXPECT_EQ(first, want_first);
        EXPECT_EQ(last, want_last);
        EXPECT_LE(last - first + 1, 8);
    }
    // Scrolled all the way back, the first roster's column starts at the left margin.
    EXPECT_FLOAT_EQ(lineage_card_rect(0, 0).x - (LINEAGE_COLUMN_W - LINEAGE_CARD_W) / 2.0f, LINEAGE_LEFT);
    close_lineage_screen();
}

} // namespace

// Whole seeded battles must stay bit for bit what they were: a hash of both sides after every wave
// is compared with the values recorded before the battle code was tuned for speed. And the
// simulator kelvo-sim must repeat its output byte for byte, keep the game's log out with --quiet,
// report a stalemate, leave no save file behind, and refuse bad options with status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/game.h"
#include "game/stages.h"
#include "../tools/sim/new_game.h"
#include "game_start.h"
#include "quiet_stdout.h"
#include "sim_hash.h"

namespace {

// A battle played step by step, with the state hash after every step that spawned a wave and at the end.
struct HashedBattle {
    std::vector<uint64_t> hashes;
    int steps = 0;
    int result = 0;
    int explosions = 0;     // explosion records made
    unsigned effect_types = 0; // bit t set when an effect of spell type t was seen on a unit
};

// Plays the prepared battle to its end with both sides played by the computer opponent.
HashedBattle play_hashed_battle() {
    const int step_limit = 60 * 60 * 60; // an hour of game time; these battles end long before
    HashedBattle b;
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    int round = game.round;
    QuietStdout quiet;
    while (b.steps < step_limit && battle_step()) {
        b.steps++;
        if (game.round != round) {
            round = game.round;
            b.hashes.push_back(sim_hash::battle_state());
        }
        for (int i = 0; i < game.nexplosions; i++) b.explosions += game.explosions[i].start_time == game.now;
        for (const Player* p : {&game.player, &game.computer}) {
            for (int i = 0; i < p->nunits; i++) {
                for (const Effect& e : p->units[i].effects) b.effect_types |= 1u << e.spell.type;
            }
        }
    }
    b.hashes.push_back(sim_hash::battle_state());
    b.result = game.battles > 0 ? game.battle_results[game.battles - 1] : 0;
    return b;
}

// The hashes as C++ source, for updating the table below after an intended change of the rules.
std::string as_table(const std::vector<uint64_t>& hashes) {
    std::string text;
    char item[32];
    for (size_t i = 0; i < hashes.size(); i++) {
        snprintf(item, sizeof item, "0x%016llxull,%s", (unsigned long long)hashes[i], i % 3 == 2 ? "\n" : " ");
        text += item;
    }
    return text;
}

// Compares a battle with its recorded hashes wave by wave and names the first wave that differs.
void expect_same_battle(const HashedBattle& b, const std::vector<uint64_t>& recorded, int steps, int result) {
    EXPECT_EQ(b.steps, steps);
    EXPECT_EQ(b.result, result);
    size_t same = 0;
    while (same < b.hashes.size() && same < recorded.size() && b.hashes[same] == recorded[same]) same++;
    if (same == recorded.size() && same == b.hashes.size()) return;
    // The last recorded hash is the end of the battle, the others follow the waves.
    std::string where = same + 1 == recorded.size() ? "at the end" : "after wave " + std::to_string(same + 1);
    ADD_FAILURE() << "the state first differs " << where << " (" << b.hashes.size() << " hashes, "
                  << recorded.size() << " recorded); this run's hashes:\n"
                  << as_table(b.hashes);
}

// The first battle of a new game (seed 3), both sides played by the computer opponent: tier 1,
// melee and ranged units, the first casters after wave 9.
TEST(StateHash, FirstBattleOfANewGameIsUnchangedAfterEveryWave) {
    game_start::new_game();
    HashedBattle b = play_hashed_battle();
    const std::vector<uint64_t> recorded = {
        0xf59b131ca0d0d930ull, 0xbf542cafa5e6b7b1ull, 0x708dd6fc2ce8e6c0ull,
        0x56821548b382df70ull, 0x86b15960a52a606cull, 0x7c5db3782fec5974ull,
        0xd143bf535493dbf9ull, 0x1f833e739d006b0cull, 0x234facd7816479e0ull,
        0x18f26fbbf4fb3950ull, 0x8b705da0b31ffea6ull, 0x8a83d9ebcb7c6c89ull,
        0xafeff1d4dffe31e1ull, 0x8c8790e6a31b1aafull, 0xadd80cdfa852213cull,
        0x77761f185aa18ccaull, 0x62c70b58154de4d6ull, 0x4361ba7ba8c3bb0dull,
        0x363c34142f643730ull, 0x024f5d47ac5044b1ull, 0x1800a3a05f558004ull,
        0x5329691804a9a420ull, 0x69a06753aef3e997ull, 0x093121a2d1f3dd31ull,
        0xa406e25269154f2bull, 0x9ade1444058c4307ull, 0x32988487f7644255ull,
        0x4ead3bd925660af2ull, 0x3e1712fe13eb1c99ull, 0x5575ac00871d1df7ull,
        0x3ca8e9784b3f4548ull, 0xeb31504947cc4a5full, 0x6366e779da5ca269ull,
        0x2fea7db1ebd9fcc7ull, 0x09e380096f46255bull, 0xefc4a86f4f029124ull,
        0x48a5eed2328f2e74ull, 0xa252741d3fe3bcc2ull, 0x85e82c1d4c5bc20aull,
        0x2d875822b2a9eafeull, 0xddadfeef61b0adcaull, 0xa25acdbbf9402fc0ull,
        0x955fb4c504eeb721ull, 0xa9491596a0e5cd3bull, 0x7b84b704a66c14a9ull,
        0xc7cec76cb2a17f5aull, 0xd1a19193611aeaafull,
    };
    expect_same_battle(b, recorded, 82534, 2);
}

// A battle with all three tiers unlocked and the income upgrades of the sixth battle: the spells
// of tiers 2 and 3 (fireballs, slows, curses, poison, shields, silence) come into play.
TEST(StateHash, ThreeTierBattleIsUnchangedAfterEveryWave) {
    headless_three_tier_battle();
    HashedBattle b = play_hashed_battle();
    const std::vector<uint64_t> recorded = {
        0x94b72a8404d9922cull, 0x717709808a300ee6ull, 0x4fa76fa619cfe98bull,
        0x1c5597b9b85485a7ull, 0xa3940ec7a4b7bd84ull, 0x2be7d5633bf818d3ull,
        0xa3425ece8c24d795ull, 0x4e053d2d1538322dull, 0xede91f32e7302f60ull,
        0xd0c3ce9641446f89ull, 0x69caef3411ec7421ull, 0xd45cb8d3f8e56a13ull,
        0x097535c9b3ed3a90ull, 0x88959065d0240950ull, 0xbc5c154c16fcc4c2ull,
        0xd5a453279aee32f4ull, 0x4ce20cd65c855b37ull, 0x73d951d06d2b3bb5ull,
        0x0dbfd7a3e773e03full, 0x213eac832dc169bdull, 0x7e2181a7d7fc8b9full,
        0x53bd718270b6ccd2ull, 0x495d4f2824d3abe1ull, 0x7d34e084678d980bull,
        0xa8bee7c949087bdeull, 0x665178591ec0c962ull, 0x2fc54a788533157full,
        0x6aa0745c6580ce99ull, 0xed095380c1fc9ca9ull, 0x6d31428c2dfacaf6ull,
        0x4501af3f93d4f657ull, 0x536d97ca949445ceull, 0x49b31e21c9690769ull,
        0x2d173fd825e0cf79ull, 0x0ccf037684c7f474ull, 0x78836b89599352abull,
    };
    expect_same_battle(b, recorded, 63142, 2);
    // The battle does what it is here for: spell effects of several kinds and fireball blasts.
    EXPECT_GT(b.explosions, 0);
    for (SpellType t : {SPELL_SLOW, SPELL_LIGHTING_CURSE, SPELL_POISON, SPELL_MAGIC_SHIELD, SPELL_SILENCE})
        EXPECT_TRUE(b.effect_types & (1u << t)) << "no effect of spell type " << t;
}

// --- The simulator -------------------------------------------------------------------------------

// kelvo-sim of the build this test binary belongs to (the tools land in the build root, the
// tests one folder below); empty when it is not there.
std::string simulator_path() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));       // .../build/tests
    dir = dir.substr(0, dir.rfind('/'));       // .../build
    std::string path = dir + "/kelvo-sim";
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

// What one run of the simulator gave.
struct SimRun {
    int status = -1;
    std::string out, err;
};

// Runs the simulator with `args` inside `dir`, capturing both output streams.
SimRun run_simulator(const std::string& sim, const std::string& dir, const std::string& args) {
    SimRun r;
    std::string err_path = dir + "/stderr.txt";
    std::string cmd = "cd '" + dir + "' && '" + sim + "' " + args + " 2>'" + err_path + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, got);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::vector<unsigned char> err = game_start::read_file(err_path);
    r.err.assign(err.begin(), err.end());
    remove(err_path.c_str());
    return r;
}

// The lines of `text` that start with `prefix`.
int count_lines(const std::string& text, const std::string& prefix) {
    int n = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) n++;
        at = end + 1;
    }
    return n;
}

class Simulator : public ::testing::Test {
protected:
    // Finds the simulator and makes a scratch working directory for it.
    void SetUp() override {
        sim_ = simulator_path();
        if (sim_.empty()) GTEST_SKIP() << "kelvo-sim is not built beside this test binary";
        char pattern[] = "/tmp/kelvo-simtest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Removes the scratch directory with whatever the runs left in it.
    void TearDown() override {
        if (!dir_.empty()) (void)!system(("rm -rf '" + dir_ + "'").c_str());
    }
    std::string sim_, dir_;
};

// Two battles capped at 3,000 steps (50 s of game time, too short for any army to take a tower
// and a base): the same options give the same bytes on standard output and in the CSV file, the
// stalemates are reported, and the working directory gets no save file.
TEST_F(Simulator, SameOptionsGiveTheSameOutputByteForByte) {
    const std::string args = "--battles 2 --seed 3 --max-steps 3000 --quiet";
    SimRun first = run_simulator(sim_, dir_, args + " --csv first.csv");
    SimRun second = run_simulator(sim_, dir_, args + " --csv second.csv");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(first.out, second.out);
    std::vector<unsigned char> csv1 = game_start::read_file(dir_ + "/first.csv");
    std::vector<unsigned char> csv2 = game_start::read_file(dir_ + "/second.csv");
    EXPECT_FALSE(csv1.empty());
    EXPECT_EQ(csv1, csv2);

    EXPECT_EQ(count_lines(first.out, "battle "), 2) << first.out;
    EXPECT_EQ(count_lines(first.out, "summary: "), 1) << first.out;
    EXPECT_EQ(count_lines(first.out, "battle   1  stalemate"), 1) << first.out;
    EXPECT_EQ(count_lines(first.out, "battle   2  stalemate"), 1) << first.out;
    EXPECT_NE(first.out.find("stalemate: no base fell within the step cap"), std::string::npos);
    EXPECT_NE(first.out.find("Player won 0, Computer won 0, stalemates 2"), std::string::npos) << first.out;
    EXPECT_EQ(count_lines(first.out, "===="), 0) << "--quiet keeps the game's own lines out";
    EXPECT_EQ(count_lines(std::string(csv1.begin(), csv1.end()), "1,stalemate,"), 1);
    EXPECT_NE(access((dir_ + "/game.save").c_str(), F_OK), 0) << "the save file went to the working directory";
}

// Without --quiet the game's own lines come too; with a chart the file is a PNG image.
TEST_F(Simulator, WithoutQuietTheGameLogIsKeptAndTheChartIsAPng) {
    SimRun r = run_simulator(sim_, dir_, "--battles 1 --max-steps 2000 --chart chart.png");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GT(count_lines(r.out, "==== Round "), 0);
    EXPECT_EQ(count_lines(r.out, "battle   1  stalemate"), 1) << r.out;
    std::vector<unsigned char> png = game_start::read_file(dir_ + "/chart.png");
    ASSERT_GT(png.size(), 8u);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
}

// The Player's family tree as CSV: one row per generation and slot, generation 0 rolled, the next bred
// from slots of the one before, the same bytes for the same options, nothing left in the working folder.
TEST_F(Simulator, LineageCsvHasOneRowPerGenerationAndSlotWithParentSlots) {
    const std::string args = "--battles 2 --seed 3 --max-steps 3000 --quiet --shop upgrade";
    SimRun first = run_simulator(sim_, dir_, args + " --lineage first.csv");
    SimRun second = run_simulator(sim_, dir_, args + " --lineage second.csv");
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<unsigned char> a = game_start::read_file(dir_ + "/first.csv");
    EXPECT_EQ(a, game_start::read_file(dir_ + "/second.csv"));
    std::string text(a.begin(), a.end());
    ASSERT_EQ(text.compare(0, 24, "generation,after_battles"), 0) << text.substr(0, 200);
    // Rows "generation,after_battles,slot,line_ended,name,tier,kind,origin,parent_a,parent_b,...".
    std::vector<std::vector<std::string>> rows;
    size_t at = text.find('\n') + 1;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        at = end + 1;
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') quoted = !quoted;
            else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else field += c;
        }
        fields.push_back(field);
        rows.push_back(fields);
    }
    ASSERT_EQ(rows.size(), 8u) << text;
    int fought = 0; // first-roster units with one battle: the autoplayed first battle used some of them
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(i);
        const std::vector<std::string>& r = rows[i];
        ASSERT_GE(r.size(), 26u);
        EXPECT_EQ(r[0], i < 4 ? "0" : "1");
        EXPECT_EQ(r[2], std::to_string(i % 4));
        if (i < 4) {
            EXPECT_EQ(r[7], "rolled");
            EXPECT_EQ(r[8], "-1");
            fought += r[21] == "1";
        } else {
            EXPECT_TRUE(r[7] == "bred" || r[7] == "kept by a save mark") << r[7];
            for (int k : {8, 9}) EXPECT_TRUE(r[k] >= "0" && r[k] <= "3" && r[k].size() == 1) << r[k];
        }
    }
    EXPECT_GT(fought, 0);
    EXPECT_NE(first.out.find("side file game.lineage"), std::string::npos) << first.out;
    EXPECT_NE(access((dir_ + "/game.lineage").c_str(), F_OK), 0) << "the tree's file went to the working directory";
}

TEST_F(Simulator, HelpExplainsEveryOption) {
    SimRun r = run_simulator(sim_, dir_, "--help");
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--battles", "--seed", "--max-steps", "--csv", "--units-csv", "--chart", "--quiet", "--speed",
                               "--shop", "--lineage", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(Simulator, BadOptionsAreRefusedWithStatusTwo) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--battles", "needs a value"},
        {"--battles 0", "--battles wants"},
        {"--battles 12x", "--battles wants"},
        {"--battles=-3", "--battles wants"},
        {"--seed 4294967296", "--seed wants"},
        {"--max-steps 0", "--max-steps wants"},
        {"--speed 3", "--speed wants 1, 2, 4 or 8"},
        {"--shop buy-everything", "--shop wants"},
        {"--chart plot.jpg", "must end in .png"},
        {"--csv=", "needs a file name"},
        {"--quiet=yes", "takes no value"},
        {"stray", "unknown option 'stray'"},
    };
    for (const auto& c : cases) {
        SimRun r = run_simulator(sim_, dir_, c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << " said: " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}

} // namespace

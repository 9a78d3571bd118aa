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

#include <csignal>

#include <dirent.h>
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
        0x18f26fbbf4fb3950ull, 0xab6858aafb19cd1eull, 0xb4db72f7ddf750a3ull,
        0xb90775c063ed7fcdull, 0x83fec2b3b718333bull, 0x262efd38ebb3b5eeull,
        0x531c41e353c2335aull, 0xc02f5b464b7455e9ull, 0x7ef312399bb6ea42ull,
        0xa82747e41309aa5full, 0x829d4ec6d69ce32eull, 0x816c52fc465fbd99ull,
        0x50cb01e0dd4a2107ull, 0x9b92beb8f5b323c5ull, 0xb520e16d821a8574ull,
        0x4c5226c117dd9e9eull, 0x9e70a1868209791bull, 0x07ded5c1d686a84dull,
        0x8bb670b7a2dedd4aull, 0x24cc56810f6cd8c7ull, 0x9986b8ea5995e736ull,
        0x79abf2d3a89e1a20ull, 0x53ff3f6768a67037ull, 0x68ca4aff7041a037ull,
        0xaeb4c93ce6a77ba3ull, 0xfc7ccc2adfc49a2full, 0x5217af2a2a27b37cull,
        0x40ff336f53775cb8ull, 0x68fb1cd26a61f2f6ull, 0x720fae646bc170beull,
        0xcea88f8d4006128eull, 0x6484a45e4e235dd6ull, 0xf54b3bb2f9958e9bull,
        0x81497fcc33944869ull, 0xb28ae9dd1299665full, 0xaa7c0fe7d7f6d919ull,
        0x8b494e34550606baull, 0xce4b8a36e57a1537ull,
    };
    expect_same_battle(b, recorded, 82534, 2);
}

// A battle with all three tiers unlocked and the income upgrades of the sixth battle: the spells
// of tiers 2 and 3 (fireballs, slows, curses, poison, shields, silence) come into play.
TEST(StateHash, ThreeTierBattleIsUnchangedAfterEveryWave) {
    headless_three_tier_battle();
    HashedBattle b = play_hashed_battle();
    const std::vector<uint64_t> recorded = {
        0x94b72a8404d9922cull, 0x717709808a300ee6ull, 0x0ccf332bdfe56a5full,
        0x432fc04b2abcda99ull, 0xfbca76b75ad2a2bcull, 0x7755acd94e825fddull,
        0x21604b48d9ce7985ull, 0xc0be51cdb06b950dull, 0xc1f3aef17d82d214ull,
        0x7e4a394384c59121ull, 0x17cf6f28e1349637ull, 0x2a343a2097ceffffull,
        0x1ff0999a5a6a0b28ull, 0x73d99d6a332e32deull, 0xe022f99312431496ull,
        0xcad7fe790334786aull, 0x68c7de18284a6911ull, 0x4a889427d6a5f99full,
        0xe78c328f810dbe13ull, 0xd5de3d51f3e7471full, 0xedc8a6b7455aae1bull,
        0xde068e4c3da2bf82ull, 0x948c8a8c5cfce139ull, 0x2d47cd229b6b6356ull,
        0xd027d7768945c08eull, 0xb6ba1b962ff02642ull, 0x7235f5b804521295ull,
        0x53c326c892dceaa5ull, 0x046c241c7e1a12c9ull, 0x2c69c97f45a93e7aull,
        0x73469a6f61f55838ull, 0x6441ed82a68acb8eull, 0xc116964c4f861dd5ull,
        0xe5cd6fd7ebfbddadull, 0xe195430953d316b4ull, 0xcb5bd2707325fee3ull,
    };
    expect_same_battle(b, recorded, 63142, 2);
    // Every death is one side's loss and the other side's kill, curses and poison included.
    EXPECT_EQ(game.player.kills, game.computer.losses);
    EXPECT_EQ(game.computer.kills, game.player.losses);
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

// Every output the simulator writes is checked, the close too: a full disk (/dev/full) under any
// of them, or a full standard output, ends the run with status 1 and a line naming the output,
// never status 0 with a cut file. Files written only after the run (--chart, --lineage) are tried
// before it, so a path that cannot take them fails at once, with nothing written.
TEST_F(Simulator, AFullDiskOrABadOutputPathFailsWithAMessage) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--quiet >/dev/full", "cannot write the standard output: No space left on device"},
        {">/dev/full", "cannot write the standard output: No space left on device"},
        {"--quiet --csv /dev/full", "cannot write /dev/full: No space left on device"},
        {"--quiet --units-csv /dev/full", "cannot write /dev/full: No space left on device"},
        {"--quiet --lineage /dev/full", "cannot write /dev/full: No space left on device"},
        {"--quiet --lineage missing-folder/tree.csv", "cannot write missing-folder/tree.csv: No such file"},
        {"--quiet --chart missing-folder/chart.png", "cannot write missing-folder/chart.png: No such file"},
        {"--quiet --chart a-folder.png", "cannot write a-folder.png: Is a directory"},
    };
    ASSERT_EQ(mkdir((dir_ + "/a-folder.png").c_str(), 0755), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        SimRun r = run_simulator(sim_, dir_, std::string("--battles 1 --max-steps 600 ") + c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // The bad paths are found before the first battle, not after the whole run.
    for (const char* option : {"--chart missing-folder/c.png", "--lineage missing-folder/l.csv"}) {
        SimRun r = run_simulator(sim_, dir_, std::string("--battles 3 --quiet ") + option);
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.out.find("battle "), std::string::npos) << option << ": a battle was played first";
    }
    // Trying a path that was free leaves no file there.
    SimRun early = run_simulator(sim_, dir_, "--battles 1 --max-steps 600 --quiet --chart fine.png --csv /dev/full");
    EXPECT_EQ(early.status, 1);
    EXPECT_NE(access((dir_ + "/fine.png").c_str(), F_OK), 0) << "the check of --chart left an empty file";
    SimRun help = run_simulator(sim_, dir_, "--help >/dev/full");
    EXPECT_EQ(help.status, 1);
    EXPECT_NE(help.err.find("cannot write the standard output"), std::string::npos) << help.err;
}

// Ctrl-C (SIGINT) or SIGTERM in the middle of a run: the simulator removes its temporary folder,
// with the save file of about 2 MB the run's save points wrote there, and ends by that signal.
TEST_F(Simulator, AnInterruptedRunLeavesNoTemporaryFolder) {
    const std::string tmp = dir_ + "/tmp";
    ASSERT_EQ(mkdir(tmp.c_str(), 0755), 0);
    // The files in the one folder the simulator made under `tmp` (-1 while it has made none).
    auto saved_files = [&]() {
        DIR* d = opendir(tmp.c_str());
        int files = -1;
        while (dirent* e = d ? readdir(d) : nullptr) {
            if (e->d_name[0] == '.') continue;
            files = 0;
            if (DIR* inner = opendir((tmp + "/" + e->d_name).c_str())) {
                while (dirent* f = readdir(inner)) files += f->d_name[0] != '.';
                closedir(inner);
            }
        }
        if (d) closedir(d);
        return files;
    };
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(sig));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            setenv("TMPDIR", tmp.c_str(), 1);
            signal(SIGINT, SIG_DFL);
            signal(SIGTERM, SIG_DFL);
            execl(sim_.c_str(), sim_.c_str(), "--battles", "2000", "--quiet", (char*)nullptr);
            _exit(127);
        }
        // Waits (at most a minute) for the first save point, so that the folder holds the save.
        for (int i = 0; i < 600 && saved_files() < 1; i++) usleep(100000);
        ASSERT_GE(saved_files(), 1) << "the run never saved";
        kill(pid, sig);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << "status " << st;
        EXPECT_EQ(saved_files(), -1) << "the temporary folder was left behind";
    }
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

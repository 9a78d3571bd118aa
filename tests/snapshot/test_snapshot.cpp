// A snapshot taken in the middle of a battle holds everything the battle's course depends on: one
// process plays on from the snapshot to the end (hash H1); a fresh process, after playing some of
// another battle so that nothing is left at its start-up value, restores the snapshot from a file
// and plays to the end (hash H2); H1 == H2, for several seeds and both modes.
//
// Both jobs run in child processes of this binary started without address randomisation, so the
// game record lies at the same address in both and the snapshot's references stay valid. The
// binary has its own main(): `--job take|restore FILE SEED MODE` runs one job.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../tools/sim/new_game.h"
#include "../quiet_stdout.h"
#include "../sim_hash.h"
#include "game/game.h"
#include "game/snapshot.h"
#include "game/stages.h"

namespace {

// Steps played before the snapshot: a minute and a half of game time, a few waves into the fight.
const int STEPS_BEFORE = 5400;
// An hour of game time: far beyond any of these battles.
const int STEP_LIMIT = 60 * 60 * 60;

Snapshot snapshot; // 2 MB: kept out of the stack

// What a job writes for the test: the end hash, the steps and the result, and where the record lay.
struct JobResult {
    uint64_t hash;
    uint64_t ticks;
    int32_t result;
    int32_t pad;
    uint64_t game_address;
};

// A new game with the rosters of `seed` in the chosen mode, its first battle entered with both
// sides played by the computer opponent.
void start_battle(uint32_t seed, bool normal) {
    headless_new_game();
    if (seed != 3) {
        roll_units((int)seed, false);
        prepare_battle(false);
    }
    game.normal_mode = normal;
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
}

// Plays on to the fallen base and reports.
JobResult play_to_end() {
    for (int i = 0; i < STEP_LIMIT && battle_step(); i++) {
    }
    JobResult r{};
    r.hash = sim_hash::battle_state();
    r.ticks = game.ticks;
    r.result = game.battles > 0 ? game.battle_results[game.battles - 1] : 0;
    r.game_address = (uint64_t)(uintptr_t)&game;
    return r;
}

bool write_bytes(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

bool read_bytes(const std::string& path, void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = fread(data, 1, size, f) == size;
    fclose(f);
    return ok;
}

// take: plays STEPS_BEFORE steps, writes the snapshot to FILE.snap, plays to the end.
// restore: plays part of another battle, reads FILE.snap, restores it, plays to the end.
// Either writes its JobResult to FILE.take or FILE.restore. Exit status 0 when all went well.
int run_job(const std::string& job, const std::string& file, uint32_t seed, bool normal) {
    QuietStdout quiet; // the game's wave and purchase lines
    if (job == "take") {
        start_battle(seed, normal);
        for (int i = 0; i < STEPS_BEFORE; i++) {
            if (!battle_step()) return 3; // ended before the snapshot: the test needs a longer battle
        }
        take_snapshot(snapshot);
        if (!write_bytes(file + ".snap", &snapshot, sizeof snapshot)) return 4;
    } else if (job == "restore") {
        headless_three_tier_battle(); // another battle, so no state is left at its start-up value
        game.autoplay = true;
        for (int i = 0; i < 3000 && battle_step(); i++) {
        }
        if (!read_bytes(file + ".snap", &snapshot, sizeof snapshot)) return 4;
        restore_snapshot(snapshot);
    } else {
        return 2;
    }
    JobResult r = play_to_end();
    return write_bytes(file + "." + job, &r, sizeof r) ? 0 : 4;
}

// Runs this binary's job in a fresh process without address randomisation; its exit status.
int run_child(const char* job, const std::string& file, uint32_t seed, bool normal) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        personality(ADDR_NO_RANDOMIZE);
        std::string seed_text = std::to_string(seed);
        execl("/proc/self/exe", "kelvo_snapshot_tests", "--job", job, file.c_str(), seed_text.c_str(),
              normal ? "normal" : "easy", (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Snapshot, ABattleRestoredInAFreshProcessEndsExactlyAsTheOriginal) {
    char pattern[] = "/tmp/kelvo-snapshot-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    for (uint32_t seed : {3u, 5u, 8u}) {
        for (bool normal : {false, true}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (normal ? ", Normal Mode" : ", Easy Mode"));
            std::string file = dir + "/battle";
            ASSERT_EQ(run_child("take", file, seed, normal), 0);
            ASSERT_EQ(run_child("restore", file, seed, normal), 0);
            JobResult h1{}, h2{};
            ASSERT_TRUE(read_bytes(file + ".take", &h1, sizeof h1));
            ASSERT_TRUE(read_bytes(file + ".restore", &h2, sizeof h2));
            ASSERT_EQ(h1.game_address, h2.game_address) << "the two processes put the game record apart";
            EXPECT_NE(h1.result, 0) << "the battle did not end";
            EXPECT_GT(h1.ticks, (uint64_t)STEPS_BEFORE);
            EXPECT_EQ(h2.ticks, h1.ticks);
            EXPECT_EQ(h2.result, h1.result);
            EXPECT_EQ(h2.hash, h1.hash);
        }
    }
    (void)!system(("rm -rf '" + dir + "'").c_str());
}

} // namespace

// A job when asked for one, else the tests.
int main(int argc, char** argv) {
    if (argc == 6 && strcmp(argv[1], "--job") == 0)
        return run_job(argv[2], argv[3], (uint32_t)strtoul(argv[4], nullptr, 10), strcmp(argv[5], "normal") == 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

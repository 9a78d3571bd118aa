// Replays: a battle recorded with the player's commands plays back to the same end at any speed, in
// this process or a fresh one (kelvo-sim --replay); seeking gives the state of playing to the same
// step; a missing, damaged or foreign file is refused whole; watching a replay leaves the campaign;
// while a replay plays only the view's commands and the replay's own act. A sandbox played on from
// any step of a replay ends as the replay did when no command is given, leaves every campaign file
// and the game record as they were, and a kept sandbox run verifies as any replay.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tools/sim/new_game.h"
#include "../tools/sim/replay_script.h"
#include "battle/sounds.h"
#include "battle/state.h"
#include "game/commands.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/replay.h"
#include "game/save_point.h"
#include "game/snapshot.h"
#include "game/stages.h"
#include "quiet_stdout.h"
#include "ui/replay_screen.h"
#include "ui/sandbox_screen.h"
#include "units/random.h"

namespace {

std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), (std::streamsize)bytes.size());
}

// kelvo-sim of this build, or "" when it is not built.
std::string simulator_path() { return access(KELVO_SIM_PATH, X_OK) == 0 ? KELVO_SIM_PATH : ""; }

// How the original battle ended.
struct Original {
    std::string file;
    uint64_t hash = 0;
    uint64_t ledger_hash = 0;
    uint64_t steps = 0;
    int result = 0;
    Ledger ledger;
};

// A frame's input during the recorded battle: commands, or a click whose sound draws a number.
using FrameInput = void (*)(int frame);

// The player's hand in the recorded battle: buys in the first seconds, moves and sells later, the
// speed changed, a pause of a few frames, clicks on the field (their sound draws from the
// generator) and failed purchases (whose complaint draws too).
void busy_player(int frame) { replay_script::scripted_hand(frame); }

// Plays the battle stage frame by frame as the window does: the fallen-base test, then the frame's
// steps; `input` comes before each frame's steps.
void play_frames(FrameInput input) {
    QuietStdout quiet;
    for (int frame = 0; frame < 60 * 60 * 60 && game.stage == STAGE_BATTLE; frame++) {
        if (input) input(frame);
        if (!end_battle_if_decided()) run_battle_frame();
    }
}

// A battle from its setup won at once with "I am a pot", twice, played to its end: its replay is
// written.
void win_at_once() {
    set_stage(STAGE_BATTLE);
    issue_command(make_command(CMD_POT));
    issue_command(make_command(CMD_POT));
    while (battle_step()) {
    }
}

class Replay : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvo-replaytest-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        save_ = dir_ + "/game.save";
        save_game_path = save_.c_str();
    }
    void TearDown() override {
        if (replay_playing()) replay_leave();
        replay_set_recording(false);
        save_game_path = "game.save";
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // A new game whose first battle is fought by the computer's rule on both sides (autoplay), with
    // the human's `input`, recorded from "Fight!".
    Original record_first_battle(FrameInput input) {
        headless_new_game();
        game.autoplay = true;
        replay_set_recording(true);
        set_stage(STAGE_FIRST_SETUP);
        set_stage(STAGE_BATTLE);
        play_frames(input);
        return ended();
    }

    // The end of the battle just played.
    Original ended() {
        Original o;
        o.file = replay_last_written();
        o.hash = replay_state_hash();
        o.ledger_hash = replay_ledger_hash();
        o.steps = game.ticks;
        o.result = game.battles > 0 ? game.battle_results[game.battles - 1] : 0;
        memcpy((void*)&o.ledger, (const void*)&ledger, sizeof ledger);
        return o;
    }

    // The first battle fought by the computer's rule alone, on its result screen, its replay loaded:
    // where "Watch Again" starts.
    void load_first_battle() {
        Original o = record_first_battle(nullptr);
        ASSERT_EQ(game.stage, STAGE_POST_BATTLE);
        ASSERT_FALSE(o.file.empty());
        ASSERT_TRUE(replay_load(o.file.c_str())) << replay_error();
    }

    std::string dir_, save_;
};

// Recorded at x1 with buys, a move, a sale, speed changes, a pause, clicks and a failed purchase;
// played back at x8 in this process, the battle ends at the same step with the same state hash,
// the same ledger (every report figure) and the same result; kelvo-sim --replay in a fresh process
// gives the recorded hash.
TEST_F(Replay, ABattleWithCommandsPlaysBackAtX8AndInAFreshProcess) {
    Original o = record_first_battle(busy_player);
    ASSERT_NE(o.result, 0);
    ASSERT_FALSE(o.file.empty()) << "no replay written";
    struct stat st;
    ASSERT_EQ(stat(o.file.c_str(), &st), 0);
    printf("replay of %llu steps (%.1f min): %lld bytes\n", (unsigned long long)o.steps, o.steps / 3600.0,
           (long long)st.st_size);
    ASSERT_GT(o.steps, 15u * 3600u) << "a battle of more than 15 minutes";
    EXPECT_LT(st.st_size, 200 * 1024) << "a replay of a 15-minute battle stays under 200 KB";

    headless_new_game(); // another game in between: the replay carries all it needs
    ASSERT_TRUE(replay_load(o.file.c_str())) << replay_error();
    EXPECT_EQ(replay_info().final_hash, o.hash);
    EXPECT_EQ(replay_info().outcome, o.result);
    EXPECT_GT(replay_info().nentries, 10u);
    ASSERT_TRUE(replay_start());
    game.sim_speed = 8;
    play_frames(nullptr);
    ASSERT_TRUE(replay_finished());
    EXPECT_TRUE(replay_matches());
    EXPECT_EQ(replay_end_hash(), o.hash);
    EXPECT_EQ(game.ticks, o.steps);
    EXPECT_EQ(game.battle_results[game.battles - 1], o.result);
    EXPECT_EQ(memcmp((const void*)&ledger, (const void*)&o.ledger, sizeof ledger), 0) << "the battle report differs";
    replay_leave();

    std::string sim = simulator_path();
    if (sim.empty()) GTEST_SKIP() << "kelvo-sim is not built beside this test binary";
    std::string cmd = "'" + sim + "' --replay '" + o.file + "' > '" + dir_ + "/sim.out' 2>&1";
    int status = system(cmd.c_str());
    std::string out = read_bytes(dir_ + "/sim.out");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    char hash[32];
    snprintf(hash, sizeof hash, "hash %016llx", (unsigned long long)o.hash);
    EXPECT_NE(out.find(std::string("same")), std::string::npos) << out;
    EXPECT_NE(out.rfind(hash), out.find(hash)) << "the recorded and the re-simulated hash: " << out;
}

// The clicks' and the complaints' draws are part of the replay: without them the generator would
// part from the recorded battle's at the first click.
TEST_F(Replay, DrawsBetweenStepsAreKept) {
    Original o = record_first_battle(busy_player);
    ASSERT_TRUE(replay_load(o.file.c_str())) << replay_error();
    // A viewer's own clicks and pauses between the steps of the playback change nothing.
    ASSERT_TRUE(replay_start());
    {
        QuietStdout quiet;
        for (int frame = 0; game.stage == STAGE_BATTLE && frame < 60 * 60 * 60; frame++) {
            if (frame % 7 == 0) queue_sound(SOUND_CLICK, 1.0f, 0.025f);
            if (frame % 50 == 0) toggle_pause();
            if (!end_battle_if_decided()) run_battle_frame();
        }
    }
    EXPECT_TRUE(replay_matches());
    EXPECT_EQ(replay_end_hash(), o.hash);
}

// Seeking to step t, backwards and forwards, from checkpoints or not, gives the state (hash and
// ledger) that playing from the start to t gives.
TEST_F(Replay, SeekingGivesTheStateOfPlayingThere) {
    Original o = record_first_battle(busy_player);
    ASSERT_TRUE(replay_load(o.file.c_str())) << replay_error();
    const uint32_t length = replay_info().steps;
    const uint32_t targets[] = {length / 2, 0, 1, 125, REPLAY_CHECKPOINT_EVERY, REPLAY_CHECKPOINT_EVERY + 1,
                                length / 3, length - 1, 7000, length, 333};
    // Playing from the start to each target, the hashes to reach.
    std::vector<uint64_t> played, played_ledger;
    for (uint32_t t : targets) {
        ASSERT_TRUE(replay_start());
        {
            QuietStdout quiet;
            while (replay_step_now() < t && battle_step()) {
            }
        }
        played.push_back(replay_state_hash());
        played_ledger.push_back(replay_ledger_hash());
    }
    ASSERT_TRUE(replay_start());
    {
        QuietStdout quiet;
        replay_scan();
    }
    EXPECT_EQ(replay_step_now(), 0u);
    EXPECT_GT(replay_checkpoint_count(), (int)(length / REPLAY_CHECKPOINT_EVERY / 8));
    // The timeline is the whole battle's, as the original's report has it.
    ReplayTimeline line = replay_timeline();
    ASSERT_EQ(line.nwaves, o.ledger.nwaves);
    ASSERT_EQ(line.nsamples, o.ledger.nsamples);
    EXPECT_GT(line.nsamples, 100);
    EXPECT_EQ(memcmp(line.samples, o.ledger.samples, sizeof(LedgerSample) * (size_t)line.nsamples), 0);
    EXPECT_EQ(memcmp(line.wave_seconds, o.ledger.wave_seconds, sizeof(float) * (size_t)line.nwaves), 0);
    for (size_t i = 0; i < sizeof targets / sizeof targets[0]; i++) {
        SCOPED_TRACE(testing::Message() << "seek to " << targets[i]);
        QuietStdout quiet;
        replay_seek(targets[i]);
        EXPECT_EQ(replay_step_now(), targets[i]);
        EXPECT_EQ(replay_state_hash(), played[i]);
        EXPECT_EQ(replay_ledger_hash(), played_ledger[i]);
    }
    // From a seek the playback goes on to the recorded end.
    replay_seek(length / 4);
    {
        QuietStdout quiet;
        while (battle_step()) {
        }
    }
    EXPECT_TRUE(replay_matches()) << replay_step_now() << " " << replay_end_hash() << " " << replay_info().final_hash
                                  << " " << replay_end_ledger_hash() << " " << replay_info().ledger_hash;
}

// Damaged (a flipped bit anywhere, a cut), foreign (another magic, another version), missing and
// unreadable files are refused whole with one line, and the game record stays as it was.
TEST_F(Replay, DamagedForeignAndMissingFilesAreRefusedWhole) {
    Original o = record_first_battle(nullptr);
    const std::string good = read_bytes(o.file);
    ASSERT_GT(good.size(), 200u);
    auto flipped = [&](size_t at) {
        std::string b = good;
        b[at] = (char)(b[at] ^ 0x10);
        return b;
    };
    std::string other_magic = good, other_version = good;
    other_magic[0] = 'X';
    other_version[8] = 9;
    const struct {
        const char* name;
        std::string bytes;  // empty: the file is missing
        const char* why;
    } cases[] = {
        {"bit flip in the header", flipped(50), "damaged"},
        {"bit flip in the commands", flipped(130), "damaged"},
        {"bit flip in the start state", flipped(good.size() / 2), "damaged"},
        {"bit flip in the last byte", flipped(good.size() - 1), "damaged"},
        {"cut in half", good.substr(0, good.size() / 2), "damaged"},
        {"cut inside the header", good.substr(0, 60), "damaged"},
        {"empty", std::string("", 0), "not a Kelvo replay"},
        {"another magic", other_magic, "not a Kelvo replay"},
        {"another version", other_version, "another version"},
        {"missing", std::string(), "no such file"},
    };
    static Snapshot before, after;
    take_snapshot(before);
    const std::string save_before = read_bytes(save_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_ + "/case.replay";
        remove(path.c_str());
        if (strcmp(c.name, "missing") != 0) write_bytes(path, c.bytes);
        EXPECT_FALSE(replay_load(path.c_str()));
        EXPECT_FALSE(replay_start()) << "a refused file cannot be started";
        std::string line = replay_error();
        EXPECT_NE(line.find(c.why), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(line.rfind("Replay ", 0), 0u) << line;
        take_snapshot(after);
        EXPECT_EQ(memcmp((const void*)&after, (const void*)&before, sizeof before), 0) << "the game changed";
    }
    EXPECT_EQ(read_bytes(save_), save_before);
    // A folder is no replay either.
    EXPECT_FALSE(replay_load(dir_.c_str()));

    // The simulator refuses a damaged file with one line and its own exit status.
    std::string sim = simulator_path();
    if (sim.empty()) GTEST_SKIP() << "kelvo-sim is not built beside this test binary";
    write_bytes(dir_ + "/flipped.replay", flipped(good.size() / 3));
    std::string cmd = "'" + sim + "' --replay '" + dir_ + "/flipped.replay' > '" + dir_ + "/sim.out' 2> '" + dir_ +
                      "/sim.err'";
    int status = system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(read_bytes(dir_ + "/sim.out"), "");
    std::string err = read_bytes(dir_ + "/sim.err");
    EXPECT_NE(err.find("damaged"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

// Watching a replay in the running game and leaving it puts the campaign back: the game record, the
// battle state and the ledger, game.save and the family tree's file are as they were.
TEST_F(Replay, WatchingLeavesTheCampaignAsItWas) {
    Original o = record_first_battle(busy_player);
    QuietStdout quiet;
    set_stage(get_next_stage().stage); // the shop, saved
    const std::string save_before = read_bytes(save_);
    const std::string tree_before = read_bytes(dir_ + "/game.lineage");
    ASSERT_FALSE(save_before.empty());
    static Snapshot before, after;
    take_snapshot(before);
    ASSERT_TRUE(replay_load(o.file.c_str())) << replay_error();
    ASSERT_TRUE(replay_start());
    play_frames(nullptr);
    ASSERT_TRUE(replay_matches());
    set_stage(STAGE_SHOP); // a screen that would save in the campaign saves nothing from a replay
    replay_leave();
    take_snapshot(after);
    EXPECT_EQ(memcmp((const void*)&after, (const void*)&before, sizeof before), 0);
    EXPECT_EQ(read_bytes(save_), save_before);
    EXPECT_EQ(read_bytes(dir_ + "/game.lineage"), tree_before);
    EXPECT_EQ(game.stage, STAGE_SHOP);
}

// The folder keeps the newest REPLAY_KEEP replays and every pinned one; the list gives them newest
// first with their battle number and pin.
TEST_F(Replay, TheFolderKeepsTheNewestAndThePinned) {
    headless_new_game();
    replay_set_recording(true);
    QuietStdout quiet;
    set_stage(STAGE_FIRST_SETUP);
    std::string first;
    const int battles = REPLAY_KEEP + 3;
    for (int b = 0; b < battles; b++) {
        if (b > 0) set_stage(STAGE_SETUP);
        win_at_once();
        std::string name = replay_last_written();
        name = name.substr(name.rfind('/') + 1);
        if (b == 0) {
            first = name;
            ASSERT_TRUE(replay_set_pinned(first.c_str(), true));
        }
    }
    static ReplayInfo listed[MAX_REPLAY_LIST];
    int n = replay_list(listed, MAX_REPLAY_LIST);
    ASSERT_EQ(n, REPLAY_KEEP + 1) << "the newest " << REPLAY_KEEP << " and the pinned first one";
    EXPECT_EQ(listed[0].battle, battles);
    EXPECT_EQ(listed[0].outcome, REPLAY_VICTORY);
    EXPECT_FALSE(listed[0].pinned);
    for (int i = 1; i < REPLAY_KEEP; i++) EXPECT_EQ(listed[i].battle, battles - i);
    EXPECT_EQ(std::string(listed[n - 1].name), first);
    EXPECT_TRUE(listed[n - 1].pinned);
    EXPECT_EQ(listed[n - 1].battle, 1);
    // Unpinned, it goes at the next battle's pruning.
    ASSERT_TRUE(replay_set_pinned(first.c_str(), false));
    EXPECT_FALSE(replay_list(listed, MAX_REPLAY_LIST) > 0 && listed[REPLAY_KEEP].pinned);
    set_stage(STAGE_SETUP);
    win_at_once();
    EXPECT_EQ(replay_list(listed, MAX_REPLAY_LIST), REPLAY_KEEP);
    EXPECT_FALSE(replay_set_pinned("../game.save", true)) << "only a replay of the folder";
}

// A replay file from outside the game is checked whole before anything is added: a damaged one is
// refused with the loader's line and the folder stays as it was; a sound one is written into the
// folder, byte for byte and pinned (newer battles never prune it), under its own name when the
// folder can hold it, else under one made from its header; the same file again is taken as it is,
// another file of a name already there gets "-2".
TEST_F(Replay, AFileFromOutsideIsCheckedThenAddedPinned) {
    headless_new_game();
    replay_set_recording(true);
    QuietStdout quiet;
    set_stage(STAGE_FIRST_SETUP);
    std::string battle[2];
    for (int b = 0; b < 2; b++) {
        if (b > 0) set_stage(STAGE_SETUP);
        win_at_once();
        battle[b] = read_bytes(replay_last_written());
        ASSERT_FALSE(battle[b].empty());
    }
    ASSERT_NE(battle[0], battle[1]);
    std::string damaged = battle[0];
    damaged[damaged.size() / 2] = (char)(damaged[damaged.size() / 2] ^ 1);
    const std::string outside = dir_ + "/outside";
    ASSERT_TRUE(make_folder(outside.c_str()));
    char folder[FILE_PATH_SIZE];
    ASSERT_TRUE(replay_folder(folder, sizeof folder));
    static ReplayInfo listed[MAX_REPLAY_LIST];
    const struct {
        const char* what;
        std::string bytes;
        const char* wanted;
        const char* added;  // null: refused
        int listed;         // replays in the folder afterwards
    } cases[] = {
        {"a damaged file", damaged, "shared.replay", nullptr, 2},
        {"a sound file", battle[0], "shared.replay", "shared.replay", 3},
        {"the same file again", battle[0], "shared.replay", "shared.replay", 3},
        {"another file of that name", battle[1], "shared.replay", "shared-2.replay", 4},
        {"a name the folder cannot hold", battle[1], "my battle (1).replay", "-battle0002-imported.replay", 5},
        {"a name without .replay", battle[1], "../game.save", "-battle0002-imported.replay", 5},
    };
    std::vector<std::string> added_names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = outside + "/upload.replay";
        write_bytes(path, c.bytes);
        char name[REPLAY_NAME_SIZE] = "x";
        bool added = replay_import(path.c_str(), c.wanted, name, sizeof name);
        EXPECT_EQ(replay_list(listed, MAX_REPLAY_LIST), c.listed);
        if (!c.added) {
            EXPECT_FALSE(added);
            EXPECT_STREQ(name, "");
            std::string line = replay_error();
            EXPECT_EQ(line, "Replay " + path + " refused: damaged (checksum mismatch)");
            continue;
        }
        ASSERT_TRUE(added) << replay_error();
        std::string got = name;
        EXPECT_EQ(got.size() - std::min(got.size(), strlen(c.added)), got.find(c.added)) << got;
        const std::string kept = std::string(folder) + "/" + got;
        EXPECT_EQ(read_bytes(kept), c.bytes);
        EXPECT_EQ(read_bytes(kept + ".pin"), "pinned\n");
        EXPECT_TRUE(replay_load(kept.c_str())) << replay_error();
        added_names.push_back(kept);
    }
    // More battles than REPLAY_KEEP do not push the added replays out.
    for (int b = 0; b < REPLAY_KEEP; b++) {
        set_stage(STAGE_SETUP);
        win_at_once();
    }
    EXPECT_GE(replay_list(listed, MAX_REPLAY_LIST), REPLAY_KEEP);
    for (const std::string& kept : added_names) EXPECT_TRUE(is_regular_file(kept.c_str())) << kept;
}

// A battle whose commands overflow the replay's array is cut at the step where it filled up: the
// file says so and still verifies up to the cut.
TEST_F(Replay, AFullCommandArrayCutsTheReplaySanely) {
    auto flood = [](int frame) {
        if (frame == 90)
            for (int i = 0; i < REPLAY_MAX_ENTRIES + 10; i++) issue_command(make_command(CMD_CAMERA_MODE));
    };
    Original o = record_first_battle(flood);
    ASSERT_TRUE(replay_load(o.file.c_str())) << replay_error();
    EXPECT_EQ(replay_info().outcome, REPLAY_CUT);
    EXPECT_EQ(replay_info().nentries, (uint32_t)REPLAY_MAX_ENTRIES);
    EXPECT_EQ(replay_info().steps, 90u);
    ASSERT_TRUE(replay_start());
    {
        QuietStdout quiet;
        while (!replay_finished() && battle_step()) {
        }
    }
    EXPECT_TRUE(replay_matches());
    EXPECT_EQ(replay_step_now(), 90u);
}

// --- Sandbox: "Play from here" ------------------------------------------------------------------------------

// Plays the running battle (a sandbox's) to its end, step by step.
void play_to_end() {
    QuietStdout quiet;
    while (battle_step()) {
    }
}

// The replay watched from its start, at step `step`, as "Watch Again" and a seek leave it.
void watch_at(uint32_t step) {
    QuietStdout quiet;
    issue_command(make_command(CMD_REPLAY_START));
    ASSERT_TRUE(replay_playing());
    issue_command(make_command(CMD_REPLAY_SEEK, (int32_t)step));
    ASSERT_EQ(replay_step_now(), step);
}

// A purchase the player can make now: the cheapest unit of an unlocked tier the money covers, onto
// the first empty army cell; CMD_NONE when there is none.
Command affordable_buy() {
    const Player& p = game.player;
    int slot = -1;
    for (int k = 0; k < p.nroster && k < MAX_ROSTER; k++) {
        const Unit& u = p.roster[k];
        if (u.id != 0 && u.tier <= p.tier && u.cost <= p.money && (slot < 0 || u.cost < p.roster[slot].cost)) slot = k;
    }
    for (int r = 0; r < ARMY_ROWS && slot >= 0; r++)
        for (int c = 0; c < ARMY_COLS; c++)
            if (p.army[r][c].id == 0) return replay_script::cell_command(CMD_BUY, slot, r, c);
    return make_command(CMD_NONE);
}

// The files of a folder (not its replays) with their bytes.
std::vector<std::pair<std::string, std::string>> campaign_files(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != ".." && name != "replays" && name != "sim.out")
                files.emplace_back(name, read_bytes(dir + "/" + name));
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Taken over at any step and given no command, the sandbox plays to the end the replay recorded:
// the same state hash, ledger, outcome, length and losses. The battle without the player's hand
// has no entry at all; the busy hand's last command comes at frame 1,200 (before step 4,000), so
// from the middle of its battle on the sandbox has nothing of the recording to miss.
TEST_F(Replay, ASandboxWithoutCommandsEndsAsTheReplay) {
    struct Case {
        const char* name;
        FrameInput hand;
        double at;  // the step of taking over, as a fraction of the battle
    };
    const Case cases[] = {
        {"no hand, at the start", nullptr, 0.0},
        {"no hand, a third in", nullptr, 1.0 / 3.0},
        {"no hand, just before the end", nullptr, -1.0},
        {"busy hand, half-way", busy_player, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Original o = record_first_battle(c.hand);
        ASSERT_TRUE(replay_load(o.file.c_str())) << replay_error();
        uint32_t steps = replay_info().steps;
        uint32_t at = c.at < 0 ? steps - 1 : (uint32_t)(c.at * steps);
        ASSERT_NO_FATAL_FAILURE(watch_at(at));
        issue_command(make_command(CMD_SANDBOX_START));
        ASSERT_TRUE(replay_sandbox()) << replay_error();
        EXPECT_FALSE(replay_playing());
        EXPECT_EQ(replay_sandbox_result().taken_over_at, at);
        play_to_end();
        const SandboxResult& r = replay_sandbox_result();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(replay_state_hash(), o.hash);
        EXPECT_EQ(replay_ledger_hash(), o.ledger_hash);
        EXPECT_EQ(game.ticks, o.steps);
        EXPECT_EQ(r.sandbox.outcome, o.result);
        EXPECT_EQ(r.sandbox.outcome, r.original.outcome);
        EXPECT_EQ(r.sandbox.steps, r.original.steps);
        EXPECT_EQ(r.sandbox.losses[0], r.original.losses[0]);
        EXPECT_EQ(r.sandbox.losses[1], r.original.losses[1]);
        EXPECT_GT(r.original.losses[0] + r.original.losses[1], 0) << "a battle in which units fell";
        issue_command(make_command(CMD_REPLAY_LEAVE));
        EXPECT_FALSE(replay_sandbox());
    }
}

// However a sandbox ends (won at once, lost, played to its end, left midway, or back to the replay
// and then left), the campaign's files (save, family tree, difficulty, ledger, commit record) are
// byte for byte as they were, the game record is the campaign's again, and nothing is written by
// the steps of the campaign a player might try from the sandbox (its result's button, the shop).
TEST_F(Replay, TheCampaignIsUntouchedHoweverASandboxEnds) {
    Original o = record_first_battle(busy_player);
    set_stage(get_next_stage().stage); // the shop, saved
    const auto files_before = campaign_files(dir_);
    ASSERT_GE(files_before.size(), 4u) << "the save and its side files";
    const std::string replay_file = o.file;
    static Snapshot before, after;
    take_snapshot(before);

    enum End { WON, LOST, PLAYED_OUT, LEFT_MIDWAY, BACK_THEN_LEFT };
    const struct {
        const char* name;
        End end;
    } cases[] = {{"won with the pot", WON},
                 {"lost", LOST},
                 {"played to its end", PLAYED_OUT},
                 {"left midway", LEFT_MIDWAY},
                 {"back to the replay, then left", BACK_THEN_LEFT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(replay_load(replay_file.c_str())) << replay_error();
        ASSERT_NO_FATAL_FAILURE(watch_at(replay_info().steps / 3));
        issue_command(make_command(CMD_SANDBOX_START));
        ASSERT_TRUE(replay_sandbox());
        game.player.money = 100000;
        issue_command(affordable_buy());
        {
            QuietStdout quiet;
            for (int i = 0; i < 300; i++) battle_step();
        }
        if (c.end == WON) {
            issue_command(make_command(CMD_POT));
            issue_command(make_command(CMD_POT));
        }
        if (c.end == LOST) game.player.units[0].hp = 0; // the player's base falls
        if (c.end != LEFT_MIDWAY && c.end != BACK_THEN_LEFT) {
            play_to_end();
            ASSERT_TRUE(replay_sandbox_result().finished);
            ASSERT_EQ(game.stage, STAGE_POST_BATTLE);
            if (c.end == WON || c.end == LOST) {
                EXPECT_EQ(replay_sandbox_result().sandbox.outcome, c.end == WON ? REPLAY_VICTORY : REPLAY_DEFEAT);
            }
            // The result's button and the campaign's next steps do nothing in a sandbox.
            for (CommandKind k : {CMD_RESULT_NEXT, CMD_SHOP_NEXT, CMD_CROSSOVER, CMD_NEXT_BATTLE})
                issue_command(make_command(k));
            EXPECT_EQ(game.stage, STAGE_POST_BATTLE);
            EXPECT_FALSE(replay_list_allowed()) << "no Replays list over a sandbox";
        }
        set_stage(STAGE_SHOP); // a save point's stage, entered from the sandbox, saves nothing
        if (c.end == BACK_THEN_LEFT) {
            issue_command(make_command(CMD_SANDBOX_BACK));
            ASSERT_TRUE(replay_playing());
        }
        EXPECT_EQ(campaign_files(dir_), files_before);
        issue_command(make_command(CMD_REPLAY_LEAVE));
        EXPECT_FALSE(replay_sandbox());
        EXPECT_FALSE(replay_playing());
        take_snapshot(after);
        EXPECT_EQ(memcmp((const void*)&after, (const void*)&before, sizeof before), 0) << "the game record";
        EXPECT_EQ(campaign_files(dir_), files_before);
        EXPECT_EQ(game.stage, STAGE_SHOP);
    }
    // The campaign goes on saving once the sandbox is left.
    set_stage(STAGE_CROSSOVER);
    EXPECT_NE(campaign_files(dir_), files_before);
}

// A sandbox with a purchase the original never made ends otherwise; kept, it is a replay marked as a
// sandbox run from its step, which plays back to its own end here and in kelvo-sim. "Back to
// Replay" then watches the original again at the step it was taken over, and it still plays to
// its recorded end.
TEST_F(Replay, AKeptSandboxRunVerifiesAndTheReplayGoesOn) {
    ASSERT_NO_FATAL_FAILURE(load_first_battle());
    const std::string original = replay_last_written();
    const uint64_t original_hash = replay_info().final_hash;
    // The first moment after a quarter of the battle at which the player's money buys a unit.
    uint32_t at = replay_info().steps / 4;
    ASSERT_NO_FATAL_FAILURE(watch_at(at));
    while (affordable_buy().kind == CMD_NONE && at + 60 < replay_info().steps / 2) {
        at += 60;
        QuietStdout quiet;
        issue_command(make_command(CMD_REPLAY_SEEK, (int32_t)at));
    }
    const Command buy = affordable_buy();
    ASSERT_EQ(buy.kind, CMD_BUY) << "no moment to buy a unit";
    const uint64_t hash_at = replay_state_hash();
    EXPECT_FALSE(replay_keep_sandbox()) << "no sandbox yet";
    issue_command(make_command(CMD_SANDBOX_START));
    ASSERT_TRUE(replay_sandbox());
    int army = game.player.army_size;
    issue_command(buy);
    EXPECT_EQ(game.player.army_size, army + 1) << "the player's commands act in a sandbox";
    issue_command(make_command(CMD_SANDBOX_KEEP));
    EXPECT_FALSE(replay_sandbox_result().kept) << "kept only once it has ended";
    play_to_end();
    ASSERT_TRUE(replay_sandbox_result().finished);
    const uint64_t sandbox_hash = replay_state_hash();
    EXPECT_NE(sandbox_hash, original_hash);
    EXPECT_EQ(std::string(replay_last_written()), original) << "\"Watch Again\" still plays the campaign's battle";
    issue_command(make_command(CMD_SANDBOX_KEEP));
    ASSERT_TRUE(replay_sandbox_result().kept) << replay_error();
    const std::string kept = replay_sandbox_kept_path();
    EXPECT_NE(kept.find("sandbox"), std::string::npos) << kept;

    // Back to the replay, paused at the step of taking over, in the state the replay has there.
    issue_command(make_command(CMD_SANDBOX_BACK));
    ASSERT_TRUE(replay_playing());
    EXPECT_FALSE(replay_sandbox());
    EXPECT_TRUE(game.paused);
    EXPECT_EQ(replay_step_now(), at);
    EXPECT_EQ(replay_state_hash(), hash_at);
    play_to_end();
    EXPECT_TRUE(replay_matches());
    issue_command(make_command(CMD_REPLAY_LEAVE));

    // The kept run in the list and played back.
    static ReplayInfo listed[MAX_REPLAY_LIST];
    int n = replay_list(listed, MAX_REPLAY_LIST);
    int sandboxes = 0;
    for (int i = 0; i < n; i++) {
        if (!(listed[i].flags & REPLAY_FLAG_SANDBOX)) continue;
        sandboxes++;
        EXPECT_EQ(listed[i].taken_over_at, at);
        EXPECT_EQ(listed[i].battle, 1);
    }
    EXPECT_EQ(sandboxes, 1);
    EXPECT_EQ(n, 2) << "the campaign's battle and the sandbox run";
    ASSERT_TRUE(replay_load(kept.c_str())) << replay_error();
    EXPECT_EQ(replay_info().final_hash, sandbox_hash);
    ASSERT_TRUE(replay_start());
    play_to_end();
    EXPECT_TRUE(replay_matches());
    replay_leave();

    std::string sim = simulator_path();
    if (sim.empty()) GTEST_SKIP() << "kelvo-sim is not built beside this test binary";
    std::string cmd = "'" + sim + "' --replay '" + kept + "' > '" + dir_ + "/sim.out' 2>&1";
    int status = system(cmd.c_str());
    std::string out = read_bytes(dir_ + "/sim.out");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("same"), std::string::npos) << out;
}

// "Play from here" needs a battle still going: at the replay's end, or with no replay playing, it is
// refused with its line and nothing changes.
TEST_F(Replay, PlayFromHereNeedsABattleGoingOn) {
    ASSERT_NO_FATAL_FAILURE(load_first_battle());
    issue_command(make_command(CMD_SANDBOX_START));
    EXPECT_FALSE(replay_sandbox()) << "no replay plays";
    EXPECT_EQ(game.stage, STAGE_POST_BATTLE);
    ASSERT_NO_FATAL_FAILURE(watch_at(replay_info().steps));
    uint64_t hash = replay_state_hash();
    issue_command(make_command(CMD_SANDBOX_START));
    EXPECT_FALSE(replay_sandbox());
    EXPECT_TRUE(replay_playing());
    EXPECT_EQ(replay_state_hash(), hash);
    EXPECT_NE(std::string(replay_error()).find("over"), std::string::npos) << replay_error();
}

// --- The replay screens' commands and texts ----------------------------------------------------------------

// "Watch Again" starts at step 0, unpaused, with the timeline of the whole battle (its samples
// reach the end, not the few played); seek goes to the step asked (clamped to the length); leave
// puts the result screen back with the battle count as it was.
TEST_F(Replay, StartSeekAndLeaveAreCommands) {
    ASSERT_NO_FATAL_FAILURE(load_first_battle());
    QuietStdout quiet;
    int battles = game.battles;
    game.paused = true;
    issue_command(make_command(CMD_REPLAY_START));
    ASSERT_TRUE(replay_playing());
    EXPECT_EQ(replay_step_now(), 0u);
    EXPECT_FALSE(game.paused);
    EXPECT_EQ(game.stage, STAGE_BATTLE);
    ReplayTimeline tl = replay_timeline();
    uint32_t steps = replay_info().steps;
    ASSERT_GT(steps, 600u);
    double covered = (double)tl.nsamples * (double)tl.sample_every_ns / 1e9;
    EXPECT_GE(covered, steps / 60.0 - 2.0 * (double)tl.sample_every_ns / 1e9) << "the timeline covers the battle";
    EXPECT_GT(tl.nwaves, 0);

    const uint32_t targets[] = {steps / 2, 1, steps, steps + 1000, 0};
    for (uint32_t target : targets) {
        issue_command(make_command(CMD_REPLAY_SEEK, (int32_t)target));
        EXPECT_EQ(replay_step_now(), target < steps ? target : steps) << "seek to " << target;
    }
    issue_command(make_command(CMD_REPLAY_LEAVE));
    EXPECT_FALSE(replay_playing());
    EXPECT_EQ(game.stage, STAGE_POST_BATTLE);
    EXPECT_EQ(game.battles, battles);
}

// While a replay plays, a command that would change the battle is dropped (the state hash, stage
// and pause stay), and the view's commands act.
TEST_F(Replay, OnlyTheViewsCommandsActInAReplay) {
    ASSERT_NO_FATAL_FAILURE(load_first_battle());
    QuietStdout quiet;
    issue_command(make_command(CMD_REPLAY_START));
    ASSERT_TRUE(replay_playing());
    issue_command(make_command(CMD_REPLAY_SEEK, (int32_t)(replay_info().steps / 3)));

    Command buy = make_command(CMD_BUY);
    buy.slot = 0;
    buy.row = 0;
    buy.col = 0;
    Command sell = make_command(CMD_SELL);
    Command move = make_command(CMD_MOVE);
    move.to_row = 1;
    const Command dropped[] = {
        buy, sell, move, make_command(CMD_TIER_UPGRADE), make_command(CMD_INCOME_UPGRADE),
        make_command(CMD_REROLL, 7), make_command(CMD_DIFFICULTY), make_command(CMD_POT), make_command(CMD_WIN),
        make_command(CMD_FIGHT), make_command(CMD_RESULT_NEXT), make_command(CMD_REPLAY_START),
    };
    for (const Command& c : dropped) {
        game.player.money = 100000; // a purchase would go through if the command acted
        uint64_t hash = replay_state_hash();
        bool normal = game.normal_mode, win = game.win_button;
        issue_command(c);
        EXPECT_EQ(replay_state_hash(), hash) << "command kind " << (int)c.kind;
        EXPECT_EQ(game.stage, STAGE_BATTLE) << "command kind " << (int)c.kind;
        EXPECT_EQ(game.normal_mode, normal) << "command kind " << (int)c.kind;
        EXPECT_EQ(game.win_button, win) << "command kind " << (int)c.kind;
        EXPECT_TRUE(replay_playing());
    }
    bool paused = game.paused;
    issue_command(make_command(CMD_PAUSE));
    EXPECT_NE(game.paused, paused);
    issue_command(make_command(CMD_SPEED, 8));
    EXPECT_EQ(game.sim_speed, 8);
    int mode = game.camera_mode;
    issue_command(make_command(CMD_CAMERA_MODE));
    EXPECT_NE(game.camera_mode, mode);
}

// The sandbox's comparison beside the original (with "-" until the sandbox has ended) and the
// list's word on how a replay's battle was played.
TEST(ReplayScreenTexts, SandboxComparisonAndKind) {
    SandboxResult r = {};
    r.original = BattleEnd{REPLAY_DEFEAT, 60 * 125, {14, 3}};
    r.sandbox = BattleEnd{REPLAY_VICTORY, 60 * 61, {2, 9}};
    const struct {
        bool finished;
        const char* cells[SANDBOX_ROWS][SANDBOX_COLUMNS];
    } cases[] = {
        {true, {{"Outcome", "Defeat", "Victory"}, {"Battle length", "2:05", "1:01"},
                {"Your units lost", "14", "2"}, {"Enemy units lost", "3", "9"}}},
        {false, {{"Outcome", "Defeat", "-"}, {"Battle length", "2:05", "-"},
                 {"Your units lost", "14", "-"}, {"Enemy units lost", "3", "-"}}},
    };
    for (const auto& c : cases) {
        r.finished = c.finished;
        char cells[SANDBOX_ROWS][SANDBOX_COLUMNS][SANDBOX_CELL_SIZE];
        sandbox_comparison_cells(r, cells);
        for (int row = 0; row < SANDBOX_ROWS; row++)
            for (int col = 0; col < SANDBOX_COLUMNS; col++)
                EXPECT_STREQ(cells[row][col], c.cells[row][col]) << row << "," << col << " finished " << c.finished;
    }
    ReplayInfo info = {};
    char text[48];
    replay_kind_text(info, text, sizeof text);
    EXPECT_STREQ(text, "in the campaign");
    info.flags = REPLAY_FLAG_SANDBOX;
    info.taken_over_at = 60 * 95;
    replay_kind_text(info, text, sizeof text);
    EXPECT_STREQ(text, "sandbox from 1:35");
}

// The list's texts and the timeline's mapping from a point to a step.
TEST(ReplayScreenTexts, DatesLengthsAndTimelineSteps) {
    const struct {
        int64_t seconds;
        const char* text;
    } dates[] = {
        {0, "1970-01-01 00:00"},
        {951782400, "2000-02-29 00:00"},           // a leap day of a century leap year
        {1700000000, "2023-11-14 22:13"},
        {4107542399, "2100-02-28 23:59"},          // 2100 is no leap year
    };
    for (const auto& d : dates) {
        char out[32];
        replay_date_text(d.seconds, out, sizeof out);
        EXPECT_STREQ(out, d.text) << d.seconds;
    }
    const struct {
        uint32_t steps;
        const char* text;
    } lengths[] = {{0, "0:00"}, {59, "0:00"}, {60 * 61, "1:01"}, {60 * 600, "10:00"}};
    for (const auto& l : lengths) {
        char out[16];
        replay_length_text(l.steps, out, sizeof out);
        EXPECT_STREQ(out, l.text) << l.steps;
    }
    Rectangle plot = {100.0f, 0.0f, 1000.0f, 50.0f};
    EXPECT_EQ(replay_step_at(plot, 50.0f, 3600), 0u) << "left of the plot";
    EXPECT_EQ(replay_step_at(plot, 600.0f, 3600), 1800u);
    EXPECT_EQ(replay_step_at(plot, 1100.0f, 3600), 3600u);
    EXPECT_EQ(replay_step_at(plot, 5000.0f, 3600), 3600u) << "right of the plot";
    // The timeline lies under the battlefield at every width: right of the left bar, inside the canvas.
    for (float w : {3840.0f, 2880.0f, 5120.0f}) {
        ReplayTimelineLayout l = replay_timeline_layout(w);
        EXPECT_GT(l.area.x, 0.27f * w);
        EXPECT_LT(l.area.x + l.area.width, w);
        EXPECT_LE(l.area.y + l.area.height, 2080.0f) << "above the bottom row of buttons";
        EXPECT_GT(l.plot.width, 0.0f);
    }
}

} // namespace

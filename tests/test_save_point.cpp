// The save point as one commit: every step of a real save point (each open, write, fsync, close,
// rename and folder flush of the side files (family tree, difficulty, ledger), the commit record and
// the save file) made to fail in turn, as a crash (a child process that dies at the step) and as an
// error, then a new start that must find a whole save with the tree and the difficulty that belong
// to it. Also: a failed save is shown and
// retried, a tree left behind by an older build is kept, and a new campaign keeps the old one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/lineage_file.h"
#include "game/save.h"
#include "game/save_point.h"
#include "game/stages.h"
#include "game_start.h"
#include "units/lineage.h"

using namespace game_start;

namespace {

// The steps a save point took, and which one fails how.
struct SeenStep {
    FileStep step;
    std::string path;
};
std::vector<SeenStep> seen;
int step_calls = 0;
int fail_at = -1;
int fail_error = EIO;
bool fail_by_crash = false;

int record_steps(FileStep step, const char* path) {
    seen.push_back({step, path});
    return 0;
}

int fail_one_step(FileStep step, const char* path) {
    (void)step;
    (void)path;
    if (step_calls++ != fail_at) return 0;
    if (fail_by_crash) _exit(9); // the process dies here, as under kill -9 or a power cut
    return fail_error;
}

// Each generation of both trees as its number and the names of its slots.
std::vector<std::string> tree_names() {
    std::vector<std::string> out;
    for (int side = 0; side < LINEAGE_SIDES; side++) {
        for (int i = 0; i < lineage[side].count; i++) {
            const LineageGeneration& g = *lineage_generation(side, i);
            std::string line = std::to_string(side) + ":" + std::to_string(g.number);
            for (int k = 0; k < g.nslots; k++) line += std::string(" ") + g.slots[k].name;
            out.push_back(line);
        }
    }
    return out;
}

class SavePoint : public ::testing::Test {
protected:
    void SetUp() override { new_game(); }
    void TearDown() override { file_step_fails = nullptr; }

    // Point A: one battle, the shop and a crossover, saved at each screen. Point B follows it with
    // a second crossover, whose one save point the tests break.
    void play_to_a() {
        new_game();
        set_stage(STAGE_FIRST_SETUP);
        game.battles = 1;
        set_stage(STAGE_SHOP);
        set_stage(STAGE_CROSSOVER);
        set_stage(STAGE_MUTATION);
        a_save = read_file(save.path());
        a_tree = tree_names();
        ASSERT_EQ(a_save.size(), 2055816u);
        game.stage = STAGE_CROSSOVER;
    }
    // Point B also changes the difficulty, which only its side file carries.
    void save_point_b() {
        game.normal_mode = true;
        set_stage(STAGE_MUTATION);
    }

    // A new start: nothing in memory, the save loaded from the folder. What the load wrote to
    // standard error.
    std::string start_again() {
        new_game();
        lineage[0].count = 0;
        lineage[1].count = 0;
        game.stage = STAGE_TITLE;
        testing::internal::CaptureStderr();
        loaded = load_game();
        return testing::internal::GetCapturedStderr();
    }

    // The save is whole and either point A or a later one; the tree is exactly the one written with
    // it: every generation of A, plus the newest when the save is newer.
    void expect_whole_with_its_tree(const std::string& errors, size_t newer_generations) {
        ASSERT_TRUE(loaded) << errors;
        std::vector<unsigned char> now = read_file(save.path());
        ASSERT_EQ(now.size(), 2055816u);
        EXPECT_EQ(errors.find("Lineage file"), std::string::npos) << "the tree matches its save: " << errors;
        EXPECT_EQ(errors.find("Mode file"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("Ledger file"), std::string::npos) << errors;
        EXPECT_EQ(game.normal_mode, now != a_save) << "the difficulty is the one saved with this save";
        std::vector<std::string> tree = tree_names();
        size_t extra = now == a_save ? 0 : newer_generations;
        ASSERT_EQ(tree.size(), a_tree.size() + extra) << (now == a_save ? "save A" : "the newer save");
        // Both sides hold A's generations, each followed by the newer ones.
        size_t per_side = a_tree.size() / 2;
        for (size_t i = 0; i < per_side; i++) {
            EXPECT_EQ(tree[i], a_tree[i]);
            EXPECT_EQ(tree[per_side + extra / 2 + i], a_tree[per_side + i]);
        }
    }

    SaveDir save{true};
    std::vector<unsigned char> a_save;
    std::vector<std::string> a_tree;
    bool loaded = false;
};

TEST_F(SavePoint, EveryStepFailingAsACrashOrAnErrorLeavesAWholeSaveWithItsTree) {
    // The steps of save point B, once without a fault.
    play_to_a();
    seen.clear();
    file_step_fails = record_steps;
    save_point_b();
    file_step_fails = nullptr;
    const std::vector<SeenStep> steps = seen;
    // Each of the five files is written whole (six steps), then each side file's rename and flush.
    ASSERT_EQ(steps.size(), 36u);
    for (FileStep s : {STEP_OPEN, STEP_WRITE, STEP_SYNC, STEP_CLOSE, STEP_RENAME, STEP_SYNC_FOLDER}) {
        for (const char* file : {"game.lineage.next", "game.mode.next", "game.ledger.next", "game.commit", "game.save"}) {
            bool found = false;
            for (const SeenStep& st : steps) found = found || (st.step == s && st.path.find(file) != std::string::npos);
            EXPECT_TRUE(found) << "step " << s << " of " << file;
        }
    }

    for (bool crash : {true, false}) {
        for (size_t at = 0; at < steps.size(); at++) {
            SCOPED_TRACE(std::string(crash ? "crash" : "error") + " at step " + std::to_string(steps[at].step) +
                         " of " + steps[at].path);
            play_to_a();
            step_calls = 0;
            fail_at = (int)at;
            fail_by_crash = crash;
            fail_error = EIO;
            if (crash) {
                fflush(nullptr);
                pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    file_step_fails = fail_one_step;
                    save_point_b();
                    _exit(0); // the step was never reached
                }
                int status = 0;
                ASSERT_EQ(waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << "the child died at the step";
            } else {
                file_step_fails = fail_one_step;
                testing::internal::CaptureStderr();
                save_point_b();
                std::string errors = testing::internal::GetCapturedStderr();
                file_step_fails = nullptr;
                EXPECT_TRUE(save_notice().shown) << "the player is told on screen";
                EXPECT_NE(errors.find("Input/output error"), std::string::npos) << errors;
                EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            }
            expect_whole_with_its_tree(start_again(), 2);

            // The next save point goes through and takes its tree with it.
            game.stage = STAGE_MUTATION;
            set_stage(STAGE_SETUP);
            EXPECT_FALSE(save_notice().shown);
            std::vector<std::string> written = tree_names();
            std::string errors = start_again();
            ASSERT_TRUE(loaded);
            EXPECT_EQ(errors.find("Lineage file"), std::string::npos) << errors;
            EXPECT_EQ(tree_names(), written);
        }
    }
}

TEST_F(SavePoint, AFullDiskIsShownAndTheNextSavePointTriesAgain) {
    play_to_a();
    for (int at : {1, 25}) { // writing the tree, writing the save
        SCOPED_TRACE(at);
        step_calls = 0;
        fail_at = at;
        fail_by_crash = false;
        fail_error = ENOSPC;
        file_step_fails = fail_one_step;
        testing::internal::CaptureStderr();
        save_point_b();
        std::string errors = testing::internal::GetCapturedStderr();
        file_step_fails = nullptr;
        EXPECT_TRUE(save_notice().shown && save_notice().failed);
        EXPECT_STREQ(save_notice().text, "Not saved: no space left on the disk. Your save from battle 1 is kept.");
        EXPECT_NE(errors.find("Cannot save " + save.path() + ": writing "), std::string::npos) << errors;
        EXPECT_NE(errors.find("No space left on device"), std::string::npos) << errors;
        EXPECT_EQ(read_file(save.path()), a_save);
        game.stage = STAGE_CROSSOVER;
    }
    save_point_b(); // the next save point
    EXPECT_FALSE(save_notice().shown);
    EXPECT_NE(read_file(save.path()), a_save);
    struct stat st;
    EXPECT_NE(stat((save.dir() + "/game.lineage.next").c_str(), &st), 0) << "nothing left waiting";
}

TEST_F(SavePoint, ATreeLeftBehindByAnOlderBuildKeepsItsGenerations) {
    // An older build renamed the save, then crashed before the tree: the new save stands beside the
    // tree of the save point before it.
    play_to_a();
    const std::vector<unsigned char> a_lineage = read_file(save.dir() + "/game.lineage");
    save_point_b();
    write_file(save.dir() + "/game.lineage", a_lineage.data(), a_lineage.size());
    remove((save.dir() + "/game.commit").c_str());
    std::string errors = start_again();
    ASSERT_TRUE(loaded);
    EXPECT_NE(errors.find("was behind the save"), std::string::npos) << errors;
    std::vector<std::string> tree = tree_names();
    ASSERT_EQ(tree.size(), a_tree.size()) << "every generation kept";
    for (size_t i = 0; i < tree.size(); i++) EXPECT_EQ(tree[i].substr(0, 4), a_tree[i].substr(0, 4));
    // The newest generation now holds the loaded roster.
    const LineageGeneration& g = *lineage_newest(0);
    for (int k = 0; k < g.nslots; k++) EXPECT_STREQ(g.slots[k].name, game.player.roster[k].name);
}

TEST_F(SavePoint, ANewCampaignKeepsTheSavedOneAsPrevious) {
    play_to_a();
    const std::vector<unsigned char> a_lineage = read_file(save.dir() + "/game.lineage");
    // Start, or SPACE on the title and the story: a new game whose first save point comes.
    new_game();
    set_stage(STAGE_FIRST_SETUP);
    EXPECT_TRUE(save_notice().shown);
    EXPECT_FALSE(save_notice().failed);
    EXPECT_EQ(std::string(save_notice().text),
              "Your earlier campaign (battle 1) is kept as " + save.path() + ".previous.");
    EXPECT_EQ(read_file(save.path() + ".previous"), a_save);
    EXPECT_EQ(read_file(save.dir() + "/game.lineage.previous"), a_lineage);
    std::vector<unsigned char> fresh = read_file(save.path());
    ASSERT_EQ(fresh.size(), 2055816u);
    EXPECT_NE(fresh, a_save);

    // Later save points of the new campaign write over its own save only.
    game.battles = 1;
    set_stage(STAGE_SHOP);
    EXPECT_FALSE(save_notice().shown);
    EXPECT_EQ(read_file(save.path() + ".previous"), a_save);

    // Put back, the old campaign loads with its whole tree.
    ASSERT_EQ(rename((save.path() + ".previous").c_str(), save.path().c_str()), 0);
    ASSERT_EQ(rename((save.dir() + "/game.lineage.previous").c_str(), (save.dir() + "/game.lineage").c_str()), 0);
    expect_whole_with_its_tree(start_again(), 0);
}

}  // namespace

namespace {

TEST_F(SavePoint, ASecondInstanceInTheSameFolderIsRefused) {
    // Another process holds the folder's lock while this one starts.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    fflush(nullptr);
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        char c = lock_save_folder() ? 1 : 0;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 1) << "the first instance takes the lock";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lock_save_folder());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("already running in this folder"), std::string::npos) << errors;
    char go = 1;
    ASSERT_EQ(write(release[1], &go, 1), 1);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(lock_save_folder()) << "free once the other instance has ended";
    EXPECT_TRUE(lock_save_folder()) << "this process's own second start-up keeps its lock";
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// A game that ended in the middle of a save left "<file>.<process number>.tmp" files behind; the
// next start removes those of the game's files whose process is gone, and nothing else: not the
// files of a game still writing, not this process's own, not files that are not the game's.
TEST_F(SavePoint, TemporaryFilesOfAGameThatEndedAreRemovedAtStart) {
    fflush(nullptr);
    pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string gone = std::to_string(ended), live = std::to_string(getppid()),
                      self = std::to_string(getpid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"game.save." + gone + ".tmp", true},
        {"game.lineage.next." + gone + ".tmp", true},
        {"game.commit." + gone + ".tmp", true},
        {"kelvo.cfg." + gone + ".tmp", true},
        {"game.save." + live + ".tmp", false},  // a game that still runs (kept waiting on its lock)
        {"game.save." + self + ".tmp", false},
        {"notes." + gone + ".tmp", false},      // not one of the game's files
        {"game.save.tmp", false},
        {"game.save.12a.tmp", false},
        {"game.save", false},
    };
    for (const auto& c : cases) {
        FILE* f = fopen((save.dir() + "/" + c.name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << c.name;
        fputs("x", f);
        fclose(f);
    }
    testing::internal::CaptureStderr();
    int removed = remove_stale_temp_files(save.path().c_str());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(removed, 4);
    for (const auto& c : cases)
        EXPECT_EQ(access((save.dir() + "/" + c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_NE(errors.find("Removed 4 temporary files"), std::string::npos) << errors;
    EXPECT_EQ(remove_stale_temp_files(save.path().c_str()), 0) << "nothing stale is left";
}

// The pipes a writer paused in the middle of its write waits on.
int paused_ready[2], paused_go[2];

// Pauses the first write of this process: tells the other side, then waits for it.
int pause_before_writing(FileStep step, const char* path) {
    (void)path;
    if (step != STEP_WRITE) return 0;
    file_step_fails = nullptr;
    char c = 1;
    (void)!write(paused_ready[1], &c, 1);
    (void)!read(paused_go[0], &c, 1);
    return 0;
}

TEST_F(SavePoint, TwoWritersAtOnceNeverWriteOverEachOthersFile) {
    // Writer A has opened its temporary file and is paused before writing; writer B writes the same
    // file whole meanwhile; then A goes on. The file ends up as one writer's whole content.
    const std::string path = save.dir() + "/shared.bin";
    std::vector<unsigned char> a_bytes(1000, 'a'), b_bytes(3000, 'b');
    ASSERT_EQ(pipe(paused_ready), 0);
    ASSERT_EQ(pipe(paused_go), 0);
    fflush(nullptr);
    pid_t writer_a = fork();
    ASSERT_GE(writer_a, 0);
    if (writer_a == 0) {
        file_step_fails = pause_before_writing;
        _exit(write_file_whole(path.c_str(), a_bytes.data(), a_bytes.size()) ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(paused_ready[0], &c, 1), 1);
    EXPECT_TRUE(write_file_whole(path.c_str(), b_bytes.data(), b_bytes.size()));
    ASSERT_EQ(write(paused_go[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(writer_a, &status, 0), writer_a);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer A's file went through";
    std::vector<unsigned char> now = read_file(path);
    EXPECT_TRUE(now == a_bytes || now == b_bytes) << "a mix of " << now.size() << " bytes";
    EXPECT_EQ(now, a_bytes) << "the last writer's file stands";
    for (int fd : {paused_ready[0], paused_ready[1], paused_go[0], paused_go[1]}) close(fd);
}

}  // namespace

namespace {

TEST_F(SavePoint, ARefusedSaveIsNamedOnScreenAndKeptAside) {
    play_to_a();
    struct Case {
        const char* name;
        size_t cut;        // bytes kept of the save, or 0 for the whole save with a bad stage
        const char* text;  // the line on screen
    } cases[] = {
        {"cut short", 1000000, "Saved game is damaged (wrong size) and was not loaded; it is kept as game.save.damaged"},
        {"a stage out of range", 0, "Saved game is damaged (stage) and was not loaded; it is kept as game.save.damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = a_save;
        if (c.cut) bytes.resize(c.cut);
        else bytes[8196] = 77;
        write_file(save.path(), bytes.data(), bytes.size());
        std::string errors = start_again();
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(save_notice().shown && save_notice().warning);
        EXPECT_STREQ(save_notice().text, c.text);
        EXPECT_EQ(read_file(save.path() + ".damaged"), bytes) << "kept whole";
        EXPECT_TRUE(read_file(save.path()).empty()) << "the title no longer offers it";
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    }
}

}  // namespace

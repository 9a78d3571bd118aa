// The game's code allocates nothing while a battle runs: this binary replaces malloc, calloc,
// realloc, the aligned allocators and every operator new with counting versions, plays whole
// headless battles and expects the count over the stepped region to stay at zero. It is a binary
// of its own so that the replaced allocator touches no other test.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "../../tools/sim/new_game.h"
#include "../game_start.h"
#include "battle/sounds.h"
#include "game/commands.h"
#include "game/game.h"
#include "game/replay.h"
#include "game/stages.h"

// glibc's own allocator under the names it keeps for code that replaces the public ones.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* ptr, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* ptr);
}

namespace {
// Allocations counted while `counting` is set; one thread only, so plain variables suffice.
bool counting = false;
long allocations = 0;

inline void count_one() {
    if (counting) allocations++;
}

// operator new's contract: never null; a zero size still gives a unique pointer.
void* new_or_throw(size_t size, size_t alignment) {
    count_one();
    if (size == 0) size = 1;
    void* p = alignment > alignof(std::max_align_t) ? __libc_memalign(alignment, size) : __libc_malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}
} // namespace

// The C allocation functions: each counts one allocation and hands over to glibc.
extern "C" {
void* malloc(size_t size) {
    count_one();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    count_one();
    return __libc_calloc(count, size);
}
void* realloc(void* ptr, size_t size) {
    count_one();
    return __libc_realloc(ptr, size);
}
void free(void* ptr) { __libc_free(ptr); }
void* memalign(size_t alignment, size_t size) {
    count_one();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    count_one();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    count_one();
    void* p = __libc_memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

// Every form of operator new counts one allocation; delete only frees.
void* operator new(size_t size) { return new_or_throw(size, 0); }
void* operator new[](size_t size) { return new_or_throw(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return new_or_throw(size, (size_t)a); }
void* operator new[](size_t size, std::align_val_t a) { return new_or_throw(size, (size_t)a); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    count_one();
    return __libc_malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    count_one();
    return __libc_malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace {

// Allocations made by `work` alone.
template <class F>
long allocations_in(F work) {
    allocations = 0;
    counting = true;
    work();
    counting = false;
    return allocations;
}

TEST(NoAllocation, TheCounterSeesEveryKindOfAllocation) {
    // Through volatile pointers so that the compiler cannot drop a pair it can see through.
    const struct {
        const char* what;
        long (*run)();
    } cases[] = {
        {"malloc", [] { return allocations_in([] { void* (*volatile m)(size_t) = malloc; free(m(64)); }); }},
        {"calloc", [] { return allocations_in([] { void* (*volatile c)(size_t, size_t) = calloc; free(c(4, 16)); }); }},
        {"operator new", [] { return allocations_in([] { delete new std::string(100, 'x'); }); }},
        {"fopen", [] { return allocations_in([] { if (FILE* f = fopen("/dev/null", "r")) fclose(f); }); }},
    };
    for (const auto& c : cases) EXPECT_GE(c.run(), 1) << c.what;
}

// Plays the prepared battle to its end, one step at a time. Returns the steps played.
int play_battle() {
    const int step_limit = 60 * 60 * 60;
    int steps = 0;
    while (steps < step_limit && battle_step()) steps++;
    return steps;
}

// Counts the allocations of whole battles with the game's log going to /dev/null. The log goes
// through stdout's buffer, which the test framework's own output has already allocated; the
// warm-up line below makes sure of it, so printing in the counted region allocates nothing.
class BattleAllocations : public ::testing::Test {
protected:
    // Warms up stdout's buffer, silences the log and points the save file at a scratch folder.
    void SetUp() override {
        printf("warming up stdout's buffer before the counted region\n");
        fflush(stdout);
        saved_stdout_ = dup(STDOUT_FILENO);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDOUT_FILENO);
        close(null_fd);
        save_ = new game_start::SaveDir(); // stage entries write the save file; not into the working dir
    }
    // Restores the save file name and the standard output.
    void TearDown() override {
        delete save_;
        fflush(stdout);
        dup2(saved_stdout_, STDOUT_FILENO);
        close(saved_stdout_);
    }
    int saved_stdout_ = -1;
    game_start::SaveDir* save_ = nullptr;
};

TEST_F(BattleAllocations, FirstBattleOfANewGameAllocatesNothing) {
    game_start::new_game();
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    int steps = 0;
    long n = allocations_in([&] { steps = play_battle(); });
    EXPECT_GT(steps, 5000) << "a whole battle, well past its first waves";
    EXPECT_EQ(game.stage, STAGE_POST_BATTLE);
    EXPECT_EQ(n, 0) << "allocations in " << steps << " steps";
}

// All three tiers: casters with spells, effects, fireballs and their explosions.
TEST_F(BattleAllocations, ThreeTierBattleAllocatesNothing) {
    headless_three_tier_battle();
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    int steps = 0;
    long n = allocations_in([&] { steps = play_battle(); });
    EXPECT_GT(steps, 5000);
    EXPECT_EQ(game.stage, STAGE_POST_BATTLE);
    EXPECT_EQ(n, 0) << "allocations in " << steps << " steps";
}

// A recorded battle with the player's commands and clicks between its steps allocates nothing until
// it is decided (the replay file is written after that), and neither does its playback, checkpoints
// included (their memory is taken once, when the first replay starts).
TEST_F(BattleAllocations, RecordingAndPlayingBackAllocateNothing) {
    game_start::new_game();
    game.autoplay = true;
    replay_set_recording(true);
    set_stage(STAGE_BATTLE); // the start state is kept here, before the first step
    auto decided = [] { return game.player.units[0].hp <= 0 || game.computer.units[0].hp <= 0; };
    int steps = 0;
    long recording = allocations_in([&] {
        for (; !decided() && steps < 60 * 60 * 60; steps++) {
            if (steps % 600 == 0) {
                Command buy = make_command(CMD_BUY);
                buy.row = (int8_t)(steps / 600 % ARMY_ROWS);
                issue_command(buy);
                queue_sound(SOUND_CLICK, 1.0f, 0.025f);
            }
            battle_step();
        }
    });
    EXPECT_GT(steps, 5000);
    EXPECT_EQ(recording, 0) << "allocations in " << steps << " recorded steps";
    battle_step(); // the end: the replay is written
    replay_set_recording(false);
    ASSERT_TRUE(replay_load(replay_last_written())) << replay_error();
    ASSERT_TRUE(replay_start());
    long playing = allocations_in([&] {
        while (!decided()) battle_step();
    });
    EXPECT_EQ(playing, 0) << "allocations in the playback";
    battle_step();
    EXPECT_TRUE(replay_matches());
    replay_leave();
}

// The stage entries between battles write the save file, and the C library's file functions
// allocate their stream; this records that and shows the counter is live around game code.
TEST_F(BattleAllocations, SavingTheGameBetweenBattlesDoesAllocate) {
    game_start::new_game();
    long n = allocations_in([] { set_stage(STAGE_CROSSOVER); });
    EXPECT_GE(n, 1) << "fopen's stream";
}

} // namespace

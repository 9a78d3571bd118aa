// Seeking in a replay: the first battle of a new game (both sides played by the computer's rule,
// 82,534 steps, 23 minutes of battle time) recorded, loaded, played through once for its
// checkpoints, then seeks to steps spread over the whole battle, and the seek that re-simulates the
// most (to the step before a checkpoint, from the end).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "../tools/sim/new_game.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/replay.h"
#include "game/stages.h"
#include "raylib.h"

namespace {

// Records the battle into a temporary folder once, and leaves the loaded replay scanned.
bool prepare_replay(benchmark::State& state) {
    static bool ready = false;
    static char folder[4200];
    static std::string save;
    if (ready) return true;
    SetTraceLogLevel(LOG_WARNING);
    if (!make_temp_folder("kelvo-bench-replay-", folder, sizeof folder)) {
        state.SkipWithError("no temporary folder");
        return false;
    }
    save = std::string(folder) + "/game.save";
    save_game_path = save.c_str();
    // The game's wave lines go to the null device while the battle is recorded.
    fflush(stdout);
    int kept = dup(STDOUT_FILENO);
    int null_fd = open(null_device(), O_WRONLY);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    headless_new_game();
    game.autoplay = true;
    replay_set_recording(true);
    set_stage(STAGE_FIRST_SETUP);
    set_stage(STAGE_BATTLE);
    while (battle_step()) {
    }
    replay_set_recording(false);
    bool loaded = replay_load(replay_last_written()) && replay_start();
    if (loaded) replay_scan();
    fflush(stdout);
    if (kept >= 0) dup2(kept, STDOUT_FILENO);
    if (kept >= 0) close(kept);
    if (null_fd >= 0) close(null_fd);
    if (!loaded) {
        state.SkipWithError(replay_error());
        return false;
    }
    ready = true;
    return true;
}

void counters(benchmark::State& state) {
    state.counters["steps"] = replay_info().steps;
    state.counters["checkpoints"] = replay_checkpoint_count();
    state.counters["every"] = replay_checkpoint_count() > 1 ? replay_checkpoint_step(1) - replay_checkpoint_step(0) : 0;
    state.counters["file_bytes"] = replay_info().file_size;
}

// Seeks to steps spread over the battle in a scrambled order, each from where the last one left.
void BM_ReplaySeekAnywhere(benchmark::State& state) {
    if (!prepare_replay(state)) return;
    uint32_t length = replay_info().steps;
    uint32_t k = 0;
    for (auto _ : state) {
        k = k * 1103515245u + 12345u;
        replay_seek((uint32_t)((uint64_t)(k >> 8) * length >> 24));
    }
    counters(state);
}
BENCHMARK(BM_ReplaySeekAnywhere)->Unit(benchmark::kMillisecond);

// The longest seek: from the end back to the step before a checkpoint in the busiest part of the
// battle (the last one), so that a whole spacing of steps is re-simulated.
void BM_ReplaySeekWorst(benchmark::State& state) {
    if (!prepare_replay(state)) return;
    int n = replay_checkpoint_count();
    uint32_t target = n > 1 ? replay_checkpoint_step(n - 1) - 1 : replay_info().steps;
    for (auto _ : state) {
        state.PauseTiming();
        replay_seek(replay_info().steps);
        state.ResumeTiming();
        replay_seek(target);
    }
    counters(state);
}
BENCHMARK(BM_ReplaySeekWorst)->Unit(benchmark::kMillisecond);

} // namespace

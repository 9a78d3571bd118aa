// Start-up to the first title frame: the game's own start-up (window, audio, every asset, damage
// matrix, players, first battle) and its first frame, in this process, timed from the call of
// init_game to the return of the first run_frame. Needs an X display (run it under xvfb-run) and
// the assets folder; skipped without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "bench_folder.h"
#include "game/game.h"

namespace {

// init_game and the first run_frame, once per repetition; the window is closed untimed.
void BM_StartupToFirstTitleFrame(benchmark::State& state) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return state.SkipWithError("no DISPLAY: run under xvfb-run");
    if (!bench_folder::enter_game_folder()) return state.SkipWithError("no assets folder found");
    SetTraceLogLevel(LOG_WARNING);
    for (auto _ : state) {
        reset_game();
        auto start = std::chrono::steady_clock::now();
        init_game();
        run_frame();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (game.stage != STAGE_TITLE) state.SkipWithError("the first frame was not the title");
        CloseAudioDevice();
        CloseWindow();
    }
}
BENCHMARK(BM_StartupToFirstTitleFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Start-up to the first title frame: the game's own start-up (window, audio, every asset, damage
// matrix, players, first battle) and its first frame, in this process, timed from the call of
// init_game to the return of the first run_frame. Needs an X display (run it under xvfb-run) and
// the assets folder; skipped without them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "game/game.h"

namespace {

// Moves into the nearest folder, from the working directory or this program's folder upwards,
// that holds the game's assets, as the game expects; false when there is none.
bool enter_game_folder() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string starts[2] = {".", n > 0 ? std::string(self, (size_t)n) : "."};
    for (std::string dir : starts) {
        if (dir != "." && dir.find('/') != std::string::npos) dir = dir.substr(0, dir.rfind('/'));
        for (int up = 0; up < 4; up++) {
            if (access((dir + "/assets/DejaVuSerif.ttf").c_str(), R_OK) == 0) return chdir(dir.c_str()) == 0;
            dir += "/..";
        }
    }
    return false;
}

// init_game and the first run_frame, once per repetition; the window is closed untimed.
void BM_StartupToFirstTitleFrame(benchmark::State& state) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) return state.SkipWithError("no DISPLAY: run under xvfb-run");
    if (!enter_game_folder()) return state.SkipWithError("no assets folder found");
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

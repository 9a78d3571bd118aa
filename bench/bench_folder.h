// Finding the game's folder, and the display, for the benchmarks that open a window and load the assets.
#pragma once

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "game/loader.h"
#include "raylib.h"

namespace bench_folder {

// Moves into the nearest folder, from the working directory or this program's folder upwards,
// that holds the game's assets, as the game expects; false when there is none.
inline bool enter_game_folder() {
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

// Skips the benchmark unless a display and the assets are there, then moves into the game's folder
// and quiets raylib's log; true when the benchmark may open the game's window.
inline bool can_open_game(benchmark::State& state) {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no DISPLAY: run under xvfb-run");
        return false;
    }
    if (!enter_game_folder()) {
        state.SkipWithError("no assets folder found");
        return false;
    }
    SetTraceLogLevel(LOG_WARNING);
    return true;
}

// Closes what init_game opened: the picture decoders (joined), the audio device and the window.
inline void close_game() {
    stop_loading();
    CloseAudioDevice();
    CloseWindow();
}

} // namespace bench_folder

// Finding the game's folder for the benchmarks that open a window and load the assets.
#pragma once

#include <string>

#include <unistd.h>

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

} // namespace bench_folder

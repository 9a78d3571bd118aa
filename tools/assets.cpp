// kelvo-assets: writes every picture, sound and the music the game loads into a folder
// (default "assets"), deterministically, from code. Usage: kelvo-assets [--force] [dir]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "assets/generator.h"

// Parses the arguments, generates what is missing (or everything with --force) and reports.
int main(int argc, char** argv) {
    bool force = false;
    std::string dir = "assets";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--force") == 0) {
            force = true;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: kelvo-assets [--force] [dir]\n");
            return 2;
        } else {
            dir = argv[i];
        }
    }
    SetTraceLogLevel(LOG_WARNING);
    auto start = std::chrono::steady_clock::now();
    int made = 0;
    int failed = art::generate(dir, force, 2, &made);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (made == 0) std::printf("kelvo-assets: %s is complete\n", dir.c_str());
    else std::printf("kelvo-assets: %d jobs into %s in %.1f s, %d failed\n", made, dir.c_str(), secs, failed);
    return failed ? 1 : 0;
}

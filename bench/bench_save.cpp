// Cost of writing and reading the 2,055,816-byte save file of a game in its first setup. The file
// goes to a temporary folder (TMPDIR, else /tmp), on the same kind of disk as the working directory
// here; saving includes the flush to disk that the game does.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "../tools/sim/new_game.h"
#include "game/game.h"
#include "game/save.h"
#include "game/stages.h"

namespace {

// A temporary folder that the save file name points into while the object lives.
class SaveFolder {
public:
    // Makes the folder and points the save file name into it.
    SaveFolder() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kelvo-bench-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) {
            dir_ = buf.data();
            path_ = dir_ + "/game.save";
            save_game_path = path_.c_str();
        }
    }
    // Removes the file and the folder and restores the game's own file name.
    ~SaveFolder() {
        if (dir_.empty()) return;
        unlink(path_.c_str());
        unlink((dir_ + "/game.lineage").c_str());
        rmdir(dir_.c_str());
        save_game_path = "game.save";
    }
    // True when the folder was made.
    bool ok() const { return !dir_.empty(); }

private:
    std::string dir_, path_;
};

// A new game that has entered its first setup, which saves it.
bool saved_new_game() {
    headless_new_game();
    set_stage(STAGE_FIRST_SETUP);
    return access(save_game_path, R_OK) == 0;
}

// save_game of a new game in its first setup, flush to disk included.
void BM_SaveGame(benchmark::State& state) {
    SaveFolder folder;
    if (!folder.ok() || !saved_new_game()) return state.SkipWithError("cannot write a save file");
    for (auto _ : state) save_game();
    state.SetBytesProcessed((int64_t)state.iterations() * SAVE_FILE_SIZE);
}
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond)->UseRealTime();

// load_game of that file: read, checked, taken, and the battle prepared again.
void BM_LoadGame(benchmark::State& state) {
    SaveFolder folder;
    if (!folder.ok() || !saved_new_game()) return state.SkipWithError("cannot write a save file");
    for (auto _ : state) load_game();
    if (game.stage != STAGE_FIRST_SETUP) state.SkipWithError("the save file was not taken");
    state.SetBytesProcessed((int64_t)state.iterations() * SAVE_FILE_SIZE);
}
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

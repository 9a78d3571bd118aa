// kelvo-sim --replay FILE: loads the replay into a fresh game, plays it step by step with its
// commands at their steps, and prints the outcome and the final hash beside the recorded ones.
#include "replay.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "battle/sounds.h"
#include "game/commands.h"
#include "game/game.h"
#include "game/platform.h"
#include "game/replay.h"
#include "game/save_point.h"
#include "game/stages.h"
#include "raylib.h"
#include "new_game.h"
#include "replay_script.h"

namespace {

const char* outcome_name(int outcome) {
    return outcome == REPLAY_VICTORY ? "victory" : outcome == REPLAY_DEFEAT ? "defeat" : "cut";
}

// The game's own log lines (waves, purchases) go to the null device between quiet_begin and
// quiet_end, so that standard output holds the simulator's lines only.
int kept_stdout = -1;

void quiet_begin() {
    fflush(stdout);
    kept_stdout = dup(STDOUT_FILENO);
    int null_fd = open(null_device(), O_WRONLY);
    if (kept_stdout >= 0 && null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    if (null_fd >= 0) close(null_fd);
}

void quiet_end() {
    fflush(stdout);
    if (kept_stdout >= 0) {
        dup2(kept_stdout, STDOUT_FILENO);
        close(kept_stdout);
        kept_stdout = -1;
    }
}

// Plays the loaded replay to its end.
void play_to_end() {
    quiet_begin();
    // One step past the recorded length at most: a replay that goes on differs from its record.
    uint32_t cap = replay_info().steps + 1;
    while (!replay_finished() && replay_step_now() <= cap && battle_step()) {
    }
    quiet_end();
}

// Records the first battle of a new game (the human's side played by the computer's rule, with the
// scripted hand above) frame by frame as the window plays it, and writes its replay to `path`.
int record_replay(const char* path) {
    SetTraceLogLevel(LOG_WARNING);
    set_binary_mode(stdout);
    char folder[4200];
    if (!make_temp_folder("kelvo-sim-replay-", folder, sizeof folder)) {
        fprintf(stderr, "kelvo-sim: cannot make a temporary folder\n");
        return 1;
    }
    std::string save = std::string(folder) + "/game.save";
    save_game_path = save.c_str();
    headless_new_game();
    game.autoplay = true;
    replay_set_recording(true);
    quiet_begin();
    set_stage(STAGE_BATTLE);
    for (int frame = 0; frame < 60 * 60 * 60 && game.stage == STAGE_BATTLE; frame++) {
        replay_script::scripted_hand(frame);
        if (!end_battle_if_decided()) run_battle_frame();
    }
    quiet_end();
    std::string written = replay_last_written();
    bool ok = false;
    if (FILE* f = fopen(written.c_str(), "rb")) {
        static unsigned char bytes[4 << 20];
        size_t n = fread(bytes, 1, sizeof bytes, f);
        fclose(f);
        ok = n > 0 && n < sizeof bytes && write_file_whole(path, bytes, n);
    }
    remove(written.c_str());
    remove_folder((std::string(folder) + "/replays").c_str());
    remove_folder(folder);
    if (!ok) {
        fprintf(stderr, "kelvo-sim: cannot write the replay %s\n", path);
        return 1;
    }
    printf("recorded %s: %s after %llu steps, hash %016llx, ledger %016llx\n", path,
           game.battle_results[0] == 1 ? "victory" : "defeat", (unsigned long long)game.ticks,
           (unsigned long long)replay_state_hash(), (unsigned long long)replay_ledger_hash());
    return 0;
}

int run_replay(const char* path) {
    SetTraceLogLevel(LOG_WARNING); // raylib logs each decompression at the info level
    set_binary_mode(stdout);
    headless_new_game();
    if (!replay_load(path) || !replay_start()) {
        fprintf(stderr, "kelvo-sim: %s\n", replay_error());
        return 1;
    }
    const ReplayInfo& info = replay_info();
    play_to_end();
    bool same = replay_matches();
    printf("replay %s: battle %d, recorded by %s: %s after %u steps (%.1f s), hash %016llx, ledger %016llx\n",
           info.name, info.battle, info.build_id, outcome_name(info.outcome), info.steps, info.steps / 60.0,
           (unsigned long long)info.final_hash, (unsigned long long)info.ledger_hash);
    if (!replay_finished()) {
        printf("re-simulated: no end after %u steps: DIFFERS\n", replay_step_now());
        return 3;
    }
    int outcome = game.battle_results[game.battles - 1];
    printf("re-simulated: %s after %u steps (%.1f s), hash %016llx, ledger %016llx: %s\n",
           info.outcome == REPLAY_CUT ? "cut" : outcome_name(outcome), replay_step_now(), replay_step_now() / 60.0,
           (unsigned long long)replay_end_hash(), (unsigned long long)replay_end_ledger_hash(),
           same ? "same" : "DIFFERS");
    return same ? 0 : 3;
}

} // namespace

int sim_replay_option(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "--record-replay") == 0) return record_replay(argv[2]);
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--replay") == 0) {
            if (argc != 3 || i != 1) {
                fprintf(stderr, "kelvo-sim: --replay FILE takes no other option\n");
                return 2;
            }
            return run_replay(argv[2]);
        }
        if (strncmp(argv[i], "--replay=", 9) == 0) {
            if (argc != 2) {
                fprintf(stderr, "kelvo-sim: --replay FILE takes no other option\n");
                return 2;
            }
            return run_replay(argv[i] + 9);
        }
    }
    return -1;
}

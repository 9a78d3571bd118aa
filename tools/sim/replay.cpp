// kelvo-sim --replay FILE: loads the replay into a fresh game, plays it step by step with its
// commands at their steps, and prints the outcome and the final hash beside the recorded ones.
#include "replay.h"

#include <cstdio>
#include <initializer_list>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "game/game.h"
#include "game/platform.h"
#include "game/replay.h"
#include "game/stages.h"
#include "raylib.h"
#include "new_game.h"

namespace {

const char* outcome_name(int outcome) {
    return outcome == REPLAY_VICTORY ? "victory" : outcome == REPLAY_DEFEAT ? "defeat" : "cut";
}

// Plays the loaded replay to its end; the game's own log lines (waves, purchases) go to the null
// device, so that standard output holds the simulator's lines only.
void play_to_end() {
    fflush(stdout);
    int copy = dup(STDOUT_FILENO);
    int null_fd = open(null_device(), O_WRONLY);
    if (copy >= 0 && null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    if (null_fd >= 0) close(null_fd);
    // One step past the recorded length at most: a replay that goes on differs from its record.
    uint32_t cap = replay_info().steps + 1;
    while (!replay_finished() && replay_step_now() <= cap && battle_step()) {
    }
    fflush(stdout);
    if (copy >= 0) {
        dup2(copy, STDOUT_FILENO);
        close(copy);
    }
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

// Start-up to the first title frame: the game's own start-up (picture decoders, window, loading
// bar, audio, font, sounds, damage matrix, players, first battle) and its frames until one draws
// the title, in this process, timed from the call of init_game to the return of that frame; and
// the breakdown of start-up up to the last picture's upload. Needs
// an X display (run it under xvfb-run) and the assets folder; skipped without them. The launchers
// start the game with GLIBC_TUNABLES=glibc.malloc.hugetlb=1: set it for this benchmark too to time
// the start a player gets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "bench_folder.h"
#include "game/game.h"
#include "game/loader.h"

namespace {

// Milliseconds from the start of start-up to a moment of it; 0 when the moment was not reached.
double ms_since_start(uint64_t at) { return at ? (double)(at - load_times().start) * 1e-6 : 0.0; }

// Runs frames until one is not the loading bar (or `limit` frames); the number of frames run.
int run_frames_while_loading(int limit) {
    int frames = 0;
    do {
        run_frame();
        frames++;
    } while (loading_frame_shown() && frames < limit);
    return frames;
}

// init_game and the frames up to the first that draws the title, once per repetition.
void BM_StartupToFirstTitleFrame(benchmark::State& state) {
    if (!bench_folder::can_open_game(state)) return;
    for (auto _ : state) {
        reset_game();
        auto start = std::chrono::steady_clock::now();
        init_game();
        int frames = run_frames_while_loading(100000);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (game.stage != STAGE_TITLE || loading_frame_shown()) state.SkipWithError("the title was never drawn");
        state.counters["loading_frames"] = frames - 1;
        bench_folder::close_game();
    }
}
BENCHMARK(BM_StartupToFirstTitleFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Start-up on the title until every picture is uploaded, timed to that moment, with the breakdown
// in the counters (ms from the start of init_game): window = the window open, first_frame = the
// loading bar shown, title_pictures = the title's pictures uploaded, title_frame = the first title
// frame drawn, all_pictures = every picture uploaded; decode = decoding summed over pictures
// (worker threads), upload = uploading summed (main thread), worst_screen_upload = the longest
// upload in a frame that drew a screen (its stall) and screen_upload_mib its most bytes.
void BM_StartupBreakdown(benchmark::State& state) {
    if (!bench_folder::can_open_game(state)) return;
    for (auto _ : state) {
        reset_game();
        auto start = std::chrono::steady_clock::now();
        init_game();
        run_frames_while_loading(100000);
        double title_frame = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (int frames = 0; !load_times().all_uploaded && frames < 100000; frames++) run_frame();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!load_times().all_uploaded) state.SkipWithError("the pictures never all uploaded");
        const LoadTimes& t = load_times();
        state.counters["window"] = ms_since_start(t.window_open);
        state.counters["first_frame"] = ms_since_start(t.first_frame);
        state.counters["title_pictures"] = ms_since_start(t.title_ready);
        state.counters["title_frame"] = title_frame;
        state.counters["all_pictures"] = ms_since_start(t.all_uploaded);
        state.counters["decode"] = (double)t.decode_ns * 1e-6;
        state.counters["upload"] = (double)t.upload_ns * 1e-6;
        state.counters["worst_screen_upload"] = (double)t.biggest_screen_upload_ns * 1e-6;
        state.counters["screen_upload_mib"] = (double)t.biggest_screen_upload_bytes / (1 << 20);
        bench_folder::close_game();
    }
}
BENCHMARK(BM_StartupBreakdown)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

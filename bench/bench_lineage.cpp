// The family tree screen with 256 generations of twelve units: one whole frame (the view's input,
// the visible columns, their links and cards, the heading, and with the second argument a selected
// family and the hover panel) drawn into the real window. Needs an X display (run it under
// xvfb-run) and the assets folder; skipped without them.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_folder.h"
#include "game/game.h"
#include "game/stages.h"
#include "players/economy.h"
#include "ui/between_battles.h"
#include "ui/lineage_screen.h"
#include "units/genetics.h"
#include "units/lineage.h"

namespace {

// A game whose sides have all three tiers and 256 generations in their trees.
void full_tree() {
    roll_units(4, false);
    for (Player* p : {&game.player, &game.computer}) {
        unlock_tier(*p, 2);
        unlock_tier(*p, 3);
    }
    lineage_start();
    for (int i = 0; i < MAX_GENERATIONS - 1; i++) crossover_units(game.player);
    game.stage = STAGE_MUTATION;
}

// The game started in its window, frames unthrottled, with the full trees; false (the benchmark
// skipped) without a display or the assets.
bool start_game_with_tree(benchmark::State& state) {
    if (!bench_folder::can_open_game(state)) return false;
    reset_game();
    init_game();
    SetTargetFPS(0); // frames as fast as they can be drawn
    // The sprites must be on the card faces before a frame is timed.
    while (!stage_pictures_ready(STAGE_MUTATION)) pump_loading(STAGE_MUTATION);
    full_tree();
    return true;
}

// Argument 0: the newest generations in view, nothing selected; 1: a unit of the newest generation
// selected (its family lit, the rest dimmed) and the mouse over it with its panel.
void BM_LineageScreenFrame(benchmark::State& state) {
    if (!start_game_with_tree(state)) return;
    open_lineage_screen();
    if (state.range(0) == 1) {
        Rectangle card = lineage_card_rect(lineage[0].count - 1, 5);
        Vector2 at = {card.x + 40.0f, card.y + 40.0f};
        lineage_view_input({at, 0, true, true, false});
        lineage_view_input({at, 0, false, false, true});
        float s = (float)GetScreenHeight() / 2160.0f;
        SetMousePosition((int)(at.x * s), (int)(at.y * s));
    }
    if (lineage_view.selected.gen < 0 && state.range(0) == 1) state.SkipWithError("no unit was selected");
    for (auto _ : state) {
        BeginDrawing();
        draw_lineage_screen();
        EndDrawing();
    }
    close_lineage_screen();
    bench_folder::close_game();
}
BENCHMARK(BM_LineageScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// For scale: one frame of the mutation screen of the same game, drawn the same way in the same window.
void BM_MutationScreenFrame(benchmark::State& state) {
    if (!start_game_with_tree(state)) return;
    for (auto _ : state) {
        BeginDrawing();
        do_mutation_stage();
        EndDrawing();
    }
    bench_folder::close_game();
}
BENCHMARK(BM_MutationScreenFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

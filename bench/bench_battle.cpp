// Cost of one simulation step: armies of 64 to 512 units per side that all walk (every unit pays
// the target search over the enemy pool and the separation over its own), and a typical step of
// two armies of about 150 per side in a fight.
#include <benchmark/benchmark.h>

#include "bench_world.h"
#include "game/game.h"
#include "game/replay.h"
#include "game/stages.h"
#include "units/random.h"

namespace {

using bench_world::Layout;

// Steps measured between two returns to the snapshot: the armies move less than two bodies'
// widths in that time, so every measured step sees the situation that was set up.
const int STEPS_PER_SNAPSHOT = 50;

// Runs the measured steps, going back to the snapshot (untimed) every STEPS_PER_SNAPSHOT steps.
void measure_steps(benchmark::State& state) {
    bench_world::save_snapshot();
    int since = 0;
    for (auto _ : state) {
        if (since == STEPS_PER_SNAPSHOT) {
            state.PauseTiming();
            bench_world::restore_snapshot();
            since = 0;
            state.ResumeTiming();
        }
        simulation_step();
        since++;
    }
}

// N melee and ranged units per side (510 fills the pool of 512 with the base and the tower) in a block at the back of each half, 4,000 units apart and
// more than 3,000 from the enemy tower: nothing is in sight of anyone, so every army unit searches
// the whole enemy pool, finds nothing and marches on the enemy tower, pushed by all its comrades.
void BM_StepAllWalking(benchmark::State& state) {
    const int n = (int)state.range(0);
    bench_world::three_tier_game();
    game_srand(1);
    const int fighters[] = {0, 1, 4, 5, 8, 9}; // the melee and ranged unit of each tier
    bench_world::place_army(game.player, n, fighters, 6, Layout{1000, -50, 75, 50, 30});
    bench_world::place_army(game.computer, n, fighters, 6, Layout{5000, 50, 75, 50, 30});

    // The set-up must be what it claims: after a step every army unit walks without a target.
    simulation_step();
    for (Player* p : {&game.player, &game.computer}) {
        if (p->nunits != p->first_army_unit + n) return state.SkipWithError("army not placed whole");
        for (int i = p->first_army_unit; i < p->nunits; i++) {
            const Unit& u = p->units[i];
            if (u.target || (u.push.x == 0.0f && u.push.y == 0.0f)) return state.SkipWithError("a unit is not walking");
        }
    }
    measure_steps(state);
    state.counters["units_per_side"] = n;
}
BENCHMARK(BM_StepAllWalking)->Arg(64)->Arg(128)->Arg(256)->Arg(510)->Unit(benchmark::kMicrosecond);

// About 150 units per side of all twelve roster kinds (melee, ranged and casters of three tiers)
// facing each other 600 apart in the middle of the field, three seconds into their fight: some
// units strike, some shoot, some cast, some still walk, projectiles fly and units die.
// With `recording`, the battle is being recorded for a replay as the game records every battle.
void step_typical_fight(benchmark::State& state, bool recording) {
    bench_world::three_tier_game();
    game_srand(1);
    const int all_kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    bench_world::place_army(game.player, 150, all_kinds, 12, Layout{2700, -90, 135, 95, 15});
    bench_world::place_army(game.computer, 150, all_kinds, 12, Layout{3300, 90, 135, 95, 15});
    for (int i = 0; i < 180; i++) simulation_step();

    int engaged = 0;
    for (Player* p : {&game.player, &game.computer}) {
        for (int i = p->first_army_unit; i < p->nunits; i++) engaged += p->units[i].target != nullptr;
    }
    state.counters["units_player"] = game.player.nunits - game.player.first_army_unit;
    state.counters["units_computer"] = game.computer.nunits - game.computer.first_army_unit;
    state.counters["with_target"] = engaged;
    state.counters["projectiles"] = game.player.nprojectiles + game.computer.nprojectiles;
    replay_set_recording(recording);
    if (recording) {
        game.stage = STAGE_BATTLE;
        replay_begin_recording();
    }
    measure_steps(state);
    replay_set_recording(false);
}
void BM_StepTypicalFight(benchmark::State& state) { step_typical_fight(state, false); }
BENCHMARK(BM_StepTypicalFight)->Unit(benchmark::kMicrosecond);
void BM_StepTypicalFightRecorded(benchmark::State& state) { step_typical_fight(state, true); }
BENCHMARK(BM_StepTypicalFightRecorded)->Unit(benchmark::kMicrosecond);

} // namespace

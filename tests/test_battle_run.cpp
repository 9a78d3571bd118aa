// A whole battle of a new game, both sides played by the computer opponent, run headless to a
// fallen base: it must end, and the same seed must give the same battle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "game/game.h"
#include "game/stages.h"
#include "game_start.h"

namespace {

// What one battle came to.
struct Outcome {
    bool ended;
    int steps;
    int result; // battle_results[0]: 1 the human won, 2 it lost
    int rounds;
    int kills[2], losses[2];
    float base_hp[2], tower_hp[2];
    int nunits[2];
    uint64_t now;
    double seconds; // wall time of the run
};

// One hour of game time: far beyond any battle the opponents fight against each other.
const int STEP_LIMIT = 60 * 60 * 60;

// A new game's first battle with both sides autoplayed, from the first step to the fallen base.
Outcome run_autoplay_battle() {
    game_start::new_game();
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    Outcome o{};
    auto start = std::chrono::steady_clock::now();
    while (o.steps < STEP_LIMIT && battle_step()) o.steps++;
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.ended = game.stage == STAGE_POST_BATTLE;
    o.result = game.battle_results[0];
    o.rounds = game.round;
    o.now = game.now;
    Player* sides[2] = {&game.player, &game.computer};
    for (int i = 0; i < 2; i++) {
        o.kills[i] = sides[i]->kills;
        o.losses[i] = sides[i]->losses;
        o.base_hp[i] = sides[i]->units[0].hp;
        o.tower_hp[i] = sides[i]->units[1].hp;
        o.nunits[i] = sides[i]->nunits;
    }
    return o;
}

TEST(BattleRun, AutoplayedBattleEndsAtAFallenBaseAndRepeatsExactly) {
    Outcome first = run_autoplay_battle();
    Outcome second = run_autoplay_battle();

    ASSERT_TRUE(first.ended) << "no base fell within " << STEP_LIMIT << " steps";
    EXPECT_TRUE(first.result == 1 || first.result == 2);
    EXPECT_EQ(game.battles, 1);
    EXPECT_TRUE(first.base_hp[0] <= 0 || first.base_hp[1] <= 0);
    EXPECT_EQ(first.result == 1, first.base_hp[1] <= 0 && first.base_hp[0] > 0);
    EXPECT_GT(first.kills[0] + first.kills[1], 0) << "armies met and fought";
    EXPECT_GE(first.rounds, 1);

    EXPECT_TRUE(second.ended);
    EXPECT_EQ(first.steps, second.steps);
    EXPECT_EQ(first.result, second.result);
    EXPECT_EQ(first.rounds, second.rounds);
    EXPECT_EQ(first.now, second.now);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(first.kills[i], second.kills[i]) << "side " << i;
        EXPECT_EQ(first.losses[i], second.losses[i]) << "side " << i;
        EXPECT_EQ(first.base_hp[i], second.base_hp[i]) << "side " << i;
        EXPECT_EQ(first.tower_hp[i], second.tower_hp[i]) << "side " << i;
        EXPECT_EQ(first.nunits[i], second.nunits[i]) << "side " << i;
    }

    printf("Autoplayed battle: %d steps (%.1f s of game time), %d waves, %s; kills %d/%d, losses %d/%d; "
           "wall time %.3f s and %.3f s\n",
           first.steps, first.now / 1e9, first.rounds, first.result == 1 ? "the human won" : "the computer won",
           first.kills[0], first.kills[1], first.losses[0], first.losses[1], first.seconds, second.seconds);
}

} // namespace

// A whole battle of a new game, both sides played by the computer opponent, run headless to a
// fallen base: it must end, and the same seed must give the same battle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "game/game.h"
#include "game/stages.h"
#include "battle/spells.h"
#include "game_start.h"
#include "players/ai.h"
#include "raymath.h"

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

// The game clock restarts at 0 every battle, so nothing a building remembers of the last battle's
// clock may hold back its attacks in the next one. A new game's first battle is played to its end,
// then the whole cycle (shop, crossover with the computer's choice of units kept for the human too,
// mutation, setup) leads to the second, both sides played by the computer opponent.
TEST(BattleRun, InTheSecondBattleTheComputersTowerFiresSoonAfterAnEnemyComesInReach) {
    game_start::SaveDir save; // the stage entries write the save file
    game_start::new_game();
    game.autoplay = true;
    set_stage(STAGE_FIRST_SETUP);
    game.stage = STAGE_BATTLE;
    int steps = 0;
    while (steps < STEP_LIMIT && battle_step()) steps++;
    ASSERT_EQ(game.stage, STAGE_POST_BATTLE) << "the first battle did not end";
    Unit& tower = game.computer.units[1];
    ASSERT_GT(tower.last_hit_time, 0u) << "the tower never fired in the first battle";

    set_stage(get_next_stage().stage);
    set_stage(STAGE_CROSSOVER);
    crossover_ai(game.player);
    set_stage(STAGE_MUTATION);
    set_stage(STAGE_SETUP);
    game.stage = STAGE_BATTLE;

    // The first moment a live human army unit stands within the tower's reach, and the tower's
    // first blow (its last_hit_time moves) after that.
    const uint64_t minute = 60000000000ull;
    uint64_t in_reach_at = 0, blow_at = 0;
    uint64_t last_hit = tower.last_hit_time;
    for (steps = 0; steps < STEP_LIMIT && battle_step(); steps++) {
        if (tower.last_hit_time != last_hit) {
            last_hit = tower.last_hit_time;
            if (in_reach_at != 0 && blow_at == 0) blow_at = last_hit;
        }
        if (in_reach_at == 0 && tower.hp > 0) {
            const Player& enemy = game.player;
            for (int i = enemy.first_army_unit; i < enemy.nunits; i++) {
                const Unit& u = enemy.units[i];
                float reach = contact_allowance(tower) + tower.radius + u.radius;
                if (u.hp > 0 && Vector2DistanceSqr(u.pos, tower.pos) < reach * reach) in_reach_at = game.now;
            }
        }
        if (blow_at != 0 || (in_reach_at != 0 && game.now > in_reach_at + minute)) break;
    }
    ASSERT_NE(in_reach_at, 0u) << "no human unit came within the tower's reach in the second battle";
    EXPECT_NE(blow_at, 0u) << "the tower did not fire within a minute of an enemy in reach at "
                           << in_reach_at / 1e9 << " s (its last blow stands at " << tower.last_hit_time / 1e9
                           << " s)";
    EXPECT_LE(blow_at, in_reach_at + minute);
}

} // namespace

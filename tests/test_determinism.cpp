// A battle is a pure function of its start state: played frame by frame as the battle stage plays
// it, it is the same battle at every speed and whatever the sound playback can start.
#include <gtest/gtest.h>

#include <cstring>

#include "../tools/sim/new_game.h"
#include "battle/state.h"
#include "game/game.h"
#include "game/snapshot.h"
#include "game/stages.h"
#include "quiet_stdout.h"
#include "sim_hash.h"
#include "ui/battlefield.h"
#include "ui/sound.h"

namespace {

// Where a battle ended: the state hash, the steps it took and its result.
struct BattleEnd {
    uint64_t hash = 0;
    uint64_t steps = 0;
    int result = 0;
};

// What the sound playback after each frame finds in the mixer.
enum Playback { NO_PLAYBACK, EVERY_SLOT_BUSY, EVERY_SLOT_FREE };

bool slot_busy(int) { return true; }
bool slot_free(int) { return false; }

// The battle screen's walk over the explosions, drawing nothing.
void no_drawing(const Explosion&, int) {}

// Plays the prepared battle (both sides autoplayed) frame by frame at `speed` as the battle stage
// does: the frame's steps, the screen's walk over the explosions, then the queued sounds.
BattleEnd play_frames(int speed, Playback playback) {
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    game.sim_speed = speed;
    QuietStdout quiet; // the game's wave and purchase lines
    const int frame_limit = 60 * 60 * 60;
    for (int frame = 0; frame < frame_limit && game.stage == STAGE_BATTLE; frame++) {
        if (end_battle_if_decided()) break;
        run_battle_frame();
        for_each_explosion(no_drawing);
        if (playback == EVERY_SLOT_BUSY) play_queued_sounds(slot_busy);
        if (playback == EVERY_SLOT_FREE) play_queued_sounds(slot_free);
    }
    BattleEnd end;
    end.hash = sim_hash::battle_state();
    end.steps = game.ticks;
    end.result = game.battles > 0 ? game.battle_results[game.battles - 1] : 0;
    return end;
}

// The two battles of the recorded state hashes: the first of a new game, and one with all three
// tiers (spells, fireball blasts, many explosions).
const struct {
    const char* name;
    void (*start)();
} battles[] = {
    {"first battle of a new game", headless_new_game},
    {"three-tier battle", headless_three_tier_battle},
};

// At speeds 1, 2, 4 and 8: the same steps, the same result, the same final state. At speed 1 that
// is the battle whose hashes are recorded (82,534 steps, lost).
TEST(Determinism, EverySpeedPlaysTheSameBattle) {
    for (const auto& b : battles) {
        b.start();
        BattleEnd at1 = play_frames(1, NO_PLAYBACK);
        ASSERT_NE(at1.result, 0) << b.name << ": the battle did not end";
        if (b.start == headless_new_game) {
            EXPECT_EQ(at1.steps, 82534u);
            EXPECT_EQ(at1.hash, 0xce4b8a36e57a1537ull) << "the recorded final state of the first battle";
        }
        for (int speed : {2, 4, 8}) {
            SCOPED_TRACE(testing::Message() << b.name << " at speed " << speed);
            b.start();
            BattleEnd at = play_frames(speed, NO_PLAYBACK);
            EXPECT_EQ(at.steps, at1.steps);
            EXPECT_EQ(at.result, at1.result);
            EXPECT_EQ(at.hash, at1.hash);
        }
    }
}

// Sound playback that finds every slot busy (so nothing starts) or every slot free leaves the
// battle as it is without any playback (at speed 8 too, which plays the same battle as speed 1).
TEST(Determinism, SoundPlaybackCannotChangeTheBattle) {
    for (const auto& b : battles) {
        SCOPED_TRACE(b.name);
        b.start();
        BattleEnd silent = play_frames(1, NO_PLAYBACK);
        const struct {
            int speed;
            Playback playback;
        } runs[] = {{1, EVERY_SLOT_BUSY}, {8, EVERY_SLOT_BUSY}, {1, EVERY_SLOT_FREE}};
        for (const auto& run : runs) {
            SCOPED_TRACE(testing::Message() << "speed " << run.speed << ", playback " << run.playback);
            b.start();
            BattleEnd end = play_frames(run.speed, run.playback);
            EXPECT_EQ(end.steps, silent.steps);
            EXPECT_EQ(end.hash, silent.hash);
        }
    }
}

// A new game starts from the same state whatever was played before it: the game record and the
// battle state outside it (the generator, the position copies, the ledger's book) are what a new
// game in a fresh process has.
TEST(Determinism, ANewGameForgetsEveryBattlePlayedBefore) {
    static Snapshot fresh, after_battles;
    headless_new_game();
    take_snapshot(fresh);
    for (const auto& b : battles) {
        b.start();
        game.autoplay = true;
        QuietStdout quiet;
        for (int i = 0; i < 6000 && battle_step(); i++) {
        }
    }
    headless_new_game();
    take_snapshot(after_battles);
    EXPECT_EQ(memcmp((const void*)&after_battles.battle, (const void*)&fresh.battle, sizeof fresh.battle), 0);
    EXPECT_EQ(memcmp((const void*)&after_battles.game, (const void*)&fresh.game, sizeof fresh.game), 0);
}

} // namespace

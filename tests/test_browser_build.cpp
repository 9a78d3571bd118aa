// Rules of the browser build that run the same on the desktop: the page's frame pacing (60 game
// frames a second on any display rate, every owed frame made up on a slow page within a bound) and "Quit" starting over at the title
// with the loaded assets kept.
#include <gtest/gtest.h>

#include <cstring>

#include "../web/pacing.h"
#include "game/game.h"
#include "game/stages.h"
#include "game_start.h"

namespace {

struct RateCase {
    const char* name;
    double display_hz;
    double jitter_ms;  // each callback arrives this much late on every other call
};

// Names the case in failure messages.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class FramePacing : public ::testing::TestWithParam<RateCase> {};

// Over ten seconds of display callbacks the game runs 600 frames, give or take one, whatever the
// display's rate; never more than one frame in a call when the display is at least 60 Hz.
TEST_P(FramePacing, SixtyGameFramesASecondOnEveryDisplay) {
    const RateCase& c = GetParam();
    FramePacer pacer{};
    int frames = 0, most_in_a_call = 0;
    const int calls = (int)(10.0 * c.display_hz);
    for (int i = 0; i <= calls; i++) {
        double t = 5000.0 + i * 1000.0 / c.display_hz + (i % 2 ? c.jitter_ms : 0.0);
        int due = frames_due(pacer, t);
        frames += due;
        if (due > most_in_a_call) most_in_a_call = due;
    }
    EXPECT_NEAR(frames, 601, 1);
    EXPECT_EQ(most_in_a_call, 1);
}

INSTANTIATE_TEST_SUITE_P(Displays, FramePacing,
                         ::testing::Values(RateCase{"hz60", 60.0, 0.0}, RateCase{"hz60_jitter", 60.0, 1.5},
                                           RateCase{"hz75", 75.0, 0.0}, RateCase{"hz120", 120.0, 0.0},
                                           RateCase{"hz144", 144.0, 0.5}, RateCase{"hz165", 165.0, 0.0},
                                           RateCase{"hz240", 240.0, 0.3}),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

// A slow display is owed every frame of the time between its calls: two per call at 30 Hz, sixty
// after a second's stall. A stall longer than the bound (a tab hidden for minutes) owes the bound
// and the schedule goes on from the call's time.
TEST(FramePacing, SlowDisplaysAreOwedEveryFrameUpToTheBound) {
    FramePacer pacer{};
    EXPECT_EQ(frames_due(pacer, 0.0), 1);
    EXPECT_EQ(frames_due(pacer, 1000.0 / 30.0), 2);
    EXPECT_EQ(frames_due(pacer, 2000.0 / 30.0), 2);
    const double after_stall = 2000.0 / 30.0 + 1000.0;
    EXPECT_EQ(frames_due(pacer, after_stall), 60);
    const double hidden = after_stall + 5 * 60 * 1000.0;
    EXPECT_EQ(frames_due(pacer, hidden), MAX_OWED_FRAMES);
    EXPECT_EQ(frames_due(pacer, hidden + 5.0), 0);
    EXPECT_EQ(frames_due(pacer, hidden + GAME_FRAME_MS), 1);
}

// Frames given back (no time to run them) are owed at the next call, on top of the new ones.
TEST(FramePacing, FramesNotRunAreOwedAtTheNextCall) {
    FramePacer pacer{};
    EXPECT_EQ(frames_due(pacer, 0.0), 1);
    EXPECT_EQ(frames_due(pacer, 500.0), 30);
    frames_not_run(pacer, 20);
    EXPECT_EQ(frames_due(pacer, 500.0 + 100.0), 26);
}

// Game time keeps up with real time on a slow page: over ten seconds of 4 Hz display calls that
// may each run at most `run` frames (the rest given back), the game runs 600 frames, give or
// take one, as long as the calls can run more frames than a call's time owes.
TEST(FramePacing, GameTimeKeepsUpOnASlowPage) {
    for (int run : {16, 40, MAX_OWED_FRAMES}) {
        SCOPED_TRACE(run);
        FramePacer pacer{};
        int frames = 0;
        for (int i = 0; i <= 40; i++) {
            int due = frames_due(pacer, 5000.0 + i * 250.0);
            int done = due < run ? due : run;
            frames_not_run(pacer, due - done);
            frames += done;
        }
        EXPECT_NEAR(frames, 601, 1);
    }
}

// "Quit" in the browser: from the middle of a battle back to the title with a new game's state
// (the seed-3 rosters, the first battle prepared), the asset handles untouched.
TEST(RestartAtTitle, ANewGameAtTheTitleWithTheAssetsKept) {
    game_start::new_game();
    static Player fresh_player, fresh_computer;
    memcpy((void*)&fresh_player, &game.player, sizeof(Player));
    memcpy((void*)&fresh_computer, &game.computer, sizeof(Player));

    game.backgrounds[2].id = 77;
    game.font.texture.id = 12;
    game.music.frameCount = 4321;
    game.sound_pew.frameCount = 99;
    game.autoplay = true;
    game.stage = STAGE_BATTLE;
    for (int i = 0; i < 1200 && battle_step(); i++) {
    }
    game.battles = 3;
    game.sim_speed = 8;
    ASSERT_GT(game.player.nunits, 2);

    restart_at_title();
    EXPECT_EQ(game.stage, STAGE_TITLE);
    EXPECT_EQ(game.battles, 0);
    EXPECT_EQ(game.sim_speed, 1);
    EXPECT_FALSE(game.autoplay);
    EXPECT_EQ(game.backgrounds[2].id, 77u);
    EXPECT_EQ(game.font.texture.id, 12u);
    EXPECT_EQ(game.music.frameCount, 4321u);
    EXPECT_EQ(game.sound_pew.frameCount, 99u);
    game_start::expect_prepared(game.player);
    game_start::expect_prepared(game.computer);
    for (int s = 0; s < MAX_ROSTER; s++) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(game.player.roster[s].name, fresh_player.roster[s].name);
        EXPECT_EQ(game.player.roster[s].cost, fresh_player.roster[s].cost);
        EXPECT_STREQ(game.computer.roster[s].name, fresh_computer.roster[s].name);
    }
}

} // namespace

// The volume and quit buttons drawn for real in a hidden window: one click on "Mute" on the result
// screen (which draws the battle screen under its own layer) is handled once. Skips without a display.
#include <gtest/gtest.h>

#include <string>

#include "game/game.h"
#include "game_start.h"
#include "hidden_window.h"
#include "ui/between_battles.h"
#include "ui/kit.h"

namespace {

// raylib's recorded-input events, replayed to press the left button and place the pointer.
enum : unsigned int { EVENT_MOUSE_BUTTON_UP = 5, EVENT_MOUSE_BUTTON_DOWN = 6, EVENT_MOUSE_POSITION = 7 };

void play_event(unsigned int type, int a, int b = 0) {
    AutomationEvent e{};
    e.type = type;
    e.params[0] = a;
    e.params[1] = b;
    PlayAutomationEvent(e);
}

class VolumeControlsTest : public HiddenWindowTest {
protected:
    static void SetUpTestSuite() { open_window(1280, 720, "volume test"); }

    void SetUp() override {
        HiddenWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        game_start::new_game();
        game.font = font;
        update_ui();
    }

    // One frame of the result screen after a won first battle, with the pointer at window pixel
    // (x, y) and the left button down or up; returns what the frame printed.
    static std::string result_frame(int x, int y, bool down) {
        game.frames += 1;
        PollInputEvents(); // this frame's button state becomes the previous one
        play_event(EVENT_MOUSE_POSITION, x, y);
        play_event(down ? EVENT_MOUSE_BUTTON_DOWN : EVENT_MOUSE_BUTTON_UP, MOUSE_BUTTON_LEFT);
        testing::internal::CaptureStdout();
        BeginDrawing();
        do_post_battle_stage();
        EndDrawing();
        return testing::internal::GetCapturedStdout();
    }
};


TEST_F(VolumeControlsTest, OneClickOnTheResultScreenMutesOnceAndASecondRestores) {
    game.stage = STAGE_POST_BATTLE;
    game.battle_results[0] = 1;
    game.battles = 1;
    SetMasterVolume(1.0f);
    ASSERT_FLOAT_EQ(GetMasterVolume(), 1.0f) << "the master volume cannot be set without an audio device";

    // The middle of the "Mute" box, in window pixels (the canvas is 2160 units high).
    float scale = (float)GetScreenHeight() / 2160.0f;
    Rectangle mute = volume_controls_layout(1.0f, visible_canvas_width(game.screen_size)).volume;
    int x = (int)((mute.x + mute.width / 2) * scale), y = (int)((mute.y + mute.height / 2) * scale);

    result_frame(x, y, false);
    std::string out = result_frame(x, y, true);
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);
    EXPECT_EQ(out, "volume: 1.000000\n");
    // Held down, the button does nothing more.
    EXPECT_EQ(result_frame(x, y, true), "");
    EXPECT_FLOAT_EQ(GetMasterVolume(), 0.0f);

    // "Unmute" has its own width, so its box starts elsewhere; its middle is clicked.
    Rectangle unmute = volume_controls_layout(0.0f, visible_canvas_width(game.screen_size)).volume;
    x = (int)((unmute.x + unmute.width / 2) * scale);
    result_frame(x, y, false);
    out = result_frame(x, y, true);
    EXPECT_FLOAT_EQ(GetMasterVolume(), 1.0f);
    EXPECT_EQ(out, "volume: 0.000000\n");
    result_frame(x, y, false);
}

}  // namespace

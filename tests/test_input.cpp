// Input and camera without a window: panning, wheel zoom, the automatic camera goal, the key
// bindings and the SPACE action per stage, and the picking of battlefield units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "game/game.h"
#include "game/input.h"

namespace {

// A clean game with both bases placed, no army units, the camera at zoom 1 in a 1080p window.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game();
        init_dmg_matrix();
        game.field_size = {6000, 1600};
        game.screen_size = {1920, 1080};
        game.zoom_goal = 1.0f;
        game.camera.zoom = 1.0f;
        game.camera.target = {3000, 800};
        setup_side(game.player, {768, 800});
        setup_side(game.computer, {5232, 800});
        game.player.enemy = &game.computer;
        game.computer.enemy = &game.player;
    }

    static void setup_side(Player& p, Vector2 base_pos) {
        p.base = &p.units[0];
        p.tower = &p.units[1];
        p.units[0].pos = base_pos;
        p.units[0].radius = 140;
        p.units[0].hp = p.units[0].max_hp = 1000;
        p.units[0].owner = &p;
        p.units[1].pos = {base_pos.x < 3000 ? 1800.0f : 4200.0f, 800};
        p.units[1].radius = 76;
        p.units[1].hp = p.units[1].max_hp = 500;
        p.units[1].owner = &p;
        p.first_army_unit = 2;
        p.nunits = 2;
    }

    // Adds a live army unit to the side's battle pool.
    static Unit& add_unit(Player& p, Vector2 pos, float hp = 100) {
        Unit& u = p.units[p.nunits++];
        u = Unit{};
        u.pos = pos;
        u.radius = 30;
        u.hp = hp;
        u.max_hp = 100;
        u.owner = &p;
        return u;
    }
};

TEST_F(InputTest, CameraTargetStaysInsideTheField) {
    struct Case {
        Vector2 start;
        float zoom;
        Vector2 delta;
        Vector2 expected;
    };
    const Case cases[] = {
        {{3000, 800}, 1, {64, 0}, {2936, 800}},      // positive delta moves the view left
        {{3000, 800}, 2, {-64, 0}, {3032, 800}},     // at zoom 2 the move is halved
        {{3000, 800}, 0.5f, {0, 64}, {3000, 672}},   // at zoom 0.5 it is doubled
        {{20, 800}, 1, {64, 0}, {0, 800}},           // not below x 0
        {{5990, 800}, 1, {-64, 0}, {6000, 800}},     // not beyond the field width
        {{3000, 30}, 1, {0, 64}, {3000, 0}},         // not above y 0
        {{3000, 1580}, 1, {0, -64}, {3000, 1600}},   // not below the field height
        {{10, 10}, 1, {500, 500}, {0, 0}},
    };
    for (const Case& c : cases) {
        game.camera.target = c.start;
        game.camera.zoom = c.zoom;
        move_camera_target(c.delta);
        EXPECT_FLOAT_EQ(game.camera.target.x, c.expected.x) << "start " << c.start.x << "," << c.start.y;
        EXPECT_FLOAT_EQ(game.camera.target.y, c.expected.y) << "start " << c.start.x << "," << c.start.y;
    }
}

TEST_F(InputTest, CameraTargetNeverLeavesTheFieldBeforeTheZoomEasedIn) {
    // The zoom starts at 0; a pan on that first frame must not put the target outside the field.
    game.camera.zoom = 0;
    move_camera_target({0, 64});
    EXPECT_GE(game.camera.target.x, 0);
    EXPECT_LE(game.camera.target.x, 6000);
    EXPECT_FLOAT_EQ(game.camera.target.y, 0);
}

TEST_F(InputTest, PanKeysMove64OverZoomWithUpAndLeftWinning) {
    struct Case {
        bool up, down, left, right;
        float zoom;
        Vector2 moved;
    };
    const Case cases[] = {
        {true, false, false, false, 1, {0, -64}},
        {false, true, false, false, 1, {0, 64}},
        {true, true, false, false, 1, {0, -64}},   // W + S: up only
        {false, false, true, true, 1, {-64, 0}},   // A + D: left only
        {false, false, false, true, 2, {32, 0}},   // D at zoom 2: 32 units right
        {true, false, false, true, 4, {16, -16}},  // both axes in one frame
        {false, false, false, false, 1, {0, 0}},
    };
    for (const Case& c : cases) {
        game.camera.target = {3000, 800};
        game.camera.zoom = c.zoom;
        pan_camera(c.up, c.down, c.left, c.right);
        EXPECT_FLOAT_EQ(game.camera.target.x - 3000, c.moved.x);
        EXPECT_FLOAT_EQ(game.camera.target.y - 800, c.moved.y);
    }
}

TEST_F(InputTest, WheelZoomMultipliesByOneFifthAndStaysWithinLimits) {
    game.zoom_goal = 1.0f;
    zoom_by_wheel(1);
    EXPECT_FLOAT_EQ(game.zoom_goal, 1.2f);
    zoom_by_wheel(-1);
    EXPECT_FLOAT_EQ(game.zoom_goal, (float)(1.2f - 0.2 * 1.2f));

    game.zoom_goal = 0.3f;
    for (int i = 0; i < 5; i++) zoom_by_wheel(-1);
    EXPECT_FLOAT_EQ(game.zoom_goal, 0.25f);

    game.zoom_goal = 4.5f;
    zoom_by_wheel(1);
    EXPECT_FLOAT_EQ(game.zoom_goal, 5.0f);
    zoom_by_wheel(3);
    EXPECT_FLOAT_EQ(game.zoom_goal, 5.0f);
}

TEST_F(InputTest, RealZoomFollowsTheWantedZoomRelativeToA2160Window) {
    // 15% of the way per frame.
    game.screen_size = {3840, 2160};
    game.zoom_goal = 1.0f;
    game.camera.zoom = 0;
    zoom_by_wheel(0);
    EXPECT_NEAR(game.camera.zoom, 0.15f, 1e-6);

    // In a 1080-pixel window a wanted zoom of 1 settles at a real zoom of 0.5.
    game.screen_size = {1920, 1080};
    for (int i = 0; i < 300; i++) zoom_by_wheel(0);
    EXPECT_NEAR(game.camera.zoom, 0.5f, 1e-5);
}

TEST_F(InputTest, AutoGoalFitsTheSpreadOfBothArmies) {
    // 3000 wide and 600 high: the zoom fits the width, 6000 / 3000 * 0.25.
    add_unit(game.player, {1000, 500});
    add_unit(game.player, {2500, 1100});
    add_unit(game.computer, {4000, 800});
    CameraGoal goal = auto_camera_goal();
    EXPECT_FLOAT_EQ(goal.zoom, 0.5f);
    EXPECT_FLOAT_EQ(goal.point.x, 2500);
    EXPECT_FLOAT_EQ(goal.point.y, 800);

    // Taller than wide: the zoom fits the height.
    game.player.nunits = 2;
    game.computer.nunits = 2;
    add_unit(game.player, {1000, 200});
    add_unit(game.computer, {1400, 1000});
    goal = auto_camera_goal();
    EXPECT_FLOAT_EQ(goal.zoom, 1600.0f / 800 * 0.25f);

    // All units in one column: 1.5.
    game.player.nunits = 2;
    game.computer.nunits = 2;
    add_unit(game.player, {2000, 200});
    add_unit(game.computer, {2000, 900});
    EXPECT_FLOAT_EQ(auto_camera_goal().zoom, 1.5f);
}

TEST_F(InputTest, AutoGoalIgnoresBuildingsAndTheDead) {
    add_unit(game.player, {1000, 500});
    add_unit(game.player, {5900, 1500}, 0);  // dead: not in the box
    add_unit(game.computer, {2000, 700});
    add_unit(game.computer, {100, 100}, -5);
    CameraGoal goal = auto_camera_goal();
    EXPECT_FLOAT_EQ(goal.point.x, 1500);
    EXPECT_FLOAT_EQ(goal.point.y, 600);
    EXPECT_FLOAT_EQ(goal.zoom, 6000.0f / 1000 * 0.25f);
}

TEST_F(InputTest, AutoGoalLooksAheadOfALoneArmy) {
    // Only the human's army in the pools: 300 to the right of its centre at zoom 1.
    add_unit(game.player, {1000, 600});
    add_unit(game.player, {2000, 1000});
    CameraGoal goal = auto_camera_goal();
    EXPECT_FLOAT_EQ(goal.point.x, 1800);
    EXPECT_FLOAT_EQ(goal.point.y, 800);
    EXPECT_FLOAT_EQ(goal.zoom, 1.0f);

    // The computer's army is in its pool but the human has nobody alive: 300 to the left.
    game.player.nunits = 2;
    add_unit(game.computer, {4000, 600});
    add_unit(game.computer, {5000, 1000});
    goal = auto_camera_goal();
    EXPECT_FLOAT_EQ(goal.point.x, 4200);
    EXPECT_FLOAT_EQ(goal.zoom, 1.0f);

    // Both have units in the pool but only the human's live: 300 to the right.
    game.computer.units[2].hp = 0;
    game.computer.units[3].hp = 0;
    add_unit(game.player, {1000, 800});
    add_unit(game.player, {2000, 800});
    goal = auto_camera_goal();
    EXPECT_FLOAT_EQ(goal.point.x, 1800);
    EXPECT_FLOAT_EQ(goal.zoom, 1.0f);
}

TEST_F(InputTest, AutoGoalWithNobodyOnTheFieldIsBesideTheHumanBase) {
    CameraGoal goal = auto_camera_goal();
    EXPECT_FLOAT_EQ(goal.point.x, 768 + 300);
    EXPECT_FLOAT_EQ(goal.point.y, 800);
    EXPECT_FLOAT_EQ(goal.zoom, 1.0f);
}

TEST_F(InputTest, AutoGoalHeadsForTheBaseDuringTwoSecondsAfterTheFirstWave) {
    add_unit(game.player, {1000, 500});
    add_unit(game.computer, {4000, 1100});
    game.round_started_at = 3000000240ull;
    struct Case {
        int round;
        uint64_t since_wave;
        bool at_base;
    };
    const Case cases[] = {
        {1, 0, true},
        {1, 1999999999ull, true},
        {1, 2000000000ull, false},
        {2, 100000000ull, false},  // only after the first wave
        {0, 0, false},
    };
    for (const Case& c : cases) {
        game.round = c.round;
        game.now = game.round_started_at + c.since_wave;
        CameraGoal goal = auto_camera_goal();
        if (c.at_base) {
            EXPECT_FLOAT_EQ(goal.point.x, 768) << c.round << " " << c.since_wave;
            EXPECT_FLOAT_EQ(goal.point.y, 800);
            EXPECT_FLOAT_EQ(goal.zoom, 1.0f);
        } else {
            EXPECT_FLOAT_EQ(goal.point.x, 2500) << c.round << " " << c.since_wave;
            EXPECT_FLOAT_EQ(goal.zoom, 6000.0f / 3000 * 0.25f);
        }
    }
}

TEST_F(InputTest, TargetEasesFivePercentTowardsTheGoalWithTheXFactor) {
    game.camera.target = {1000, 400};
    game.camera.zoom = 1.0f;
    game.camera_mode = 1;
    follow_camera_goal(CameraGoal{{2000, 800}, 10.0f}, 0);
    EXPECT_FLOAT_EQ(game.camera.target.x, (float)(1000 + (0.95 * 2000 - 1000) * 0.05));
    EXPECT_FLOAT_EQ(game.camera.target.y, 420);
    // Auto camera: the zoom heads 2% of the way to the goal zoom, limited to 2.
    EXPECT_FLOAT_EQ(game.camera.zoom, (float)(1.0 + (2.0 - 1.0) * 0.02));

    game.camera.zoom = 1.0f;
    follow_camera_goal(CameraGoal{{2000, 800}, 0.1f}, 0);
    EXPECT_FLOAT_EQ(game.camera.zoom, (float)(1.0 + (0.5 - 1.0) * 0.02));

    // Auto follow ignores the goal zoom and zooms with the wheel.
    game.camera_mode = 2;
    game.camera.zoom = 0.5f;
    game.zoom_goal = 1.0f;
    follow_camera_goal(CameraGoal{{2000, 800}, 2.0f}, 1);
    EXPECT_FLOAT_EQ(game.zoom_goal, 1.2f);
    EXPECT_FLOAT_EQ(game.camera.zoom, (float)(0.5 + (0.5f * 1.2f - 0.5) * 0.15));
}

// While the battle is paused the automatic cameras hold still (a click must find the unit under the
// pointer); running, they head for the armies again.
TEST_F(InputTest, AutomaticCamerasHoldStillWhilePaused) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        game.stage = STAGE_BATTLE;
        game.camera_mode = mode;
        game.camera.target = {1000, 400};
        game.camera.zoom = 1.0f;
        game.paused = true;
        InputFrame in = {};
        for (int frame = 0; frame < 10; frame++) apply_input(in);
        EXPECT_FLOAT_EQ(game.camera.target.x, 1000);
        EXPECT_FLOAT_EQ(game.camera.target.y, 400);
        game.paused = false;
        apply_input(in);
        EXPECT_NE(game.camera.target.x, 1000) << "running, the camera follows its goal";
    }
}

TEST_F(InputTest, FreeCameraDragsWithTheRightButtonAndIgnoresTheGoal) {
    game.camera_mode = 0;
    game.camera.target = {3000, 800};
    game.zoom_goal = 4.0f;  // in a 1080-pixel window the real zoom settles at 2
    game.camera.zoom = 2.0f;
    InputFrame in = {};
    in.mouse_delta = {50, -20};
    apply_input(in);
    EXPECT_FLOAT_EQ(game.camera.target.x, 3000);  // right button up: no drag
    in.right_down = true;
    apply_input(in);
    EXPECT_FLOAT_EQ(game.camera.target.x, 3000 - 25);
    EXPECT_FLOAT_EQ(game.camera.target.y, 800 + 10);
    EXPECT_FLOAT_EQ(game.camera.offset.x, 960);
    EXPECT_FLOAT_EQ(game.camera.offset.y, 540);
}

TEST_F(InputTest, SpeedKeysSetPowersOfTwoAndTheLastKeyWins) {
    struct Case {
        bool keys[4];
        int speed;
    };
    const Case cases[] = {
        {{true, false, false, false}, 1},
        {{false, true, false, false}, 2},
        {{false, false, true, false}, 4},
        {{false, false, false, true}, 8},
        {{true, false, false, true}, 8},
    };
    for (const Case& c : cases) {
        game.sim_speed = 3;
        InputFrame in = {};
        for (int i = 0; i < 4; i++) in.speed[i] = c.keys[i];
        apply_input(in);
        EXPECT_EQ(game.sim_speed, c.speed);
    }
}

TEST_F(InputTest, KeysForPauseStepCameraModeAndWin) {
    InputFrame in = {};
    in.pause = true;
    apply_input(in);
    EXPECT_TRUE(game.paused);
    apply_input(in);
    EXPECT_FALSE(game.paused);

    in = {};
    in.single_step = true;
    apply_input(in);
    EXPECT_EQ(game.single_steps, 1);

    in = {};
    in.camera_mode = true;
    game.camera_mode = 2;
    apply_input(in);
    EXPECT_EQ(game.camera_mode, 0);
    apply_input(in);
    EXPECT_EQ(game.camera_mode, 1);

    // X does nothing until the win button is offered.
    in = {};
    in.win = true;
    apply_input(in);
    EXPECT_GT(game.computer.base->hp, 0);
    game.win_button = true;
    apply_input(in);
    EXPECT_FALSE(game.win_button);
    EXPECT_EQ(game.computer.base->hp, 0);
}

TEST_F(InputTest, SpaceActsPerStageWithoutSaving) {
    InputFrame in = {};
    in.space = true;

    game.stage = STAGE_TITLE;
    apply_input(in);
    EXPECT_EQ(game.stage, STAGE_INTRO);

    // The intro advances a slide and stamps its start.
    game.slide = 2;
    apply_input(in);
    EXPECT_EQ(game.stage, STAGE_INTRO);
    EXPECT_EQ(game.slide, 3);
    EXPECT_NE(game.slide_start, 0u);

    game.player.army_size = 1; // with an army SPACE fights without asking
    for (GameStage s : {STAGE_FIRST_SETUP, STAGE_SETUP}) {
        game.stage = s;
        apply_input(in);
        EXPECT_EQ(game.stage, STAGE_BATTLE);
    }
    game.paused = false;
    apply_input(in);
    EXPECT_TRUE(game.paused);
    EXPECT_EQ(game.stage, STAGE_BATTLE);

    // The cutscene's first slide and the finale's first two go on to the next slide.
    game.stage = STAGE_CUTSCENE;
    game.slide = 0;
    apply_input(in);
    EXPECT_EQ(game.stage, STAGE_CUTSCENE);
    EXPECT_EQ(game.slide, 1);
    game.stage = STAGE_FINALE;
    game.slide = 1;
    apply_input(in);
    EXPECT_EQ(game.stage, STAGE_FINALE);
    EXPECT_EQ(game.slide, 2);

    // An unknown stage ignores the key.
    game.stage = (GameStage)42;
    apply_input(in);
    EXPECT_EQ((int)game.stage, 42);
}

// The SPACE actions that save the game run in a scratch folder so that no game.save is left behind.
class SavingSpaceTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        char pattern[] = "/tmp/kelvo-input-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_NE(getcwd(old_dir, sizeof old_dir), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        ASSERT_EQ(chdir(old_dir), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string dir;
    char old_dir[4096];
};

TEST_F(SavingSpaceTest, SpaceLeavesTheIntroAndTheShopWithASave) {
    InputFrame in = {};
    in.space = true;
    // With a save file the intro is skipped at once; without one only after slide 5.
    game.stage = STAGE_INTRO;
    game.slide = 0;
    game.save_exists = true;
    apply_input(in);
    EXPECT_EQ(game.stage, STAGE_FIRST_SETUP);
    EXPECT_EQ(access("game.save", F_OK), 0);

    game.stage = STAGE_INTRO;
    game.save_exists = false;
    game.slide = 6;
    apply_input(in);
    EXPECT_EQ(game.stage, STAGE_FIRST_SETUP);

    game.stage = STAGE_SHOP;
    apply_input(in);
    EXPECT_EQ(game.stage, STAGE_CROSSOVER);
}

TEST_F(InputTest, RerollOnlyInTheFirstSetupWithAnEmptyArmy) {
    // A reroll rebuilds both sides and puts the camera back beside the human base.
    struct Case {
        GameStage stage;
        int army_size;
        bool rolls;
    };
    const Case cases[] = {
        {STAGE_FIRST_SETUP, 0, true},
        {STAGE_FIRST_SETUP, 1, false},
        {STAGE_SETUP, 0, false},
        {STAGE_BATTLE, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        game.stage = c.stage;
        game.player.army_size = c.army_size;
        game.player.nroster = 0;
        InputFrame in = {};
        in.reroll = true;
        apply_input(in);
        EXPECT_EQ(game.player.nroster > 0, c.rolls) << "stage " << c.stage << " army " << c.army_size;
    }
}

TEST_F(InputTest, LeftClickInspectsTheUnitUnderTheMouseOrClearsIt) {
    // Camera centred on (1000, 800) at zoom 1: window pixel (960, 540) is that world point.
    game.camera_mode = 0;
    game.zoom_goal = 2.0f;  // in a 1080-pixel window the real zoom stays 1
    game.camera.zoom = 1.0f;
    game.camera.target = {1000, 800};
    Unit& enemy = add_unit(game.computer, {1000, 800});
    Unit& mine_low = add_unit(game.player, {1010, 800});
    Unit& mine_high = add_unit(game.player, {990, 800});
    add_unit(game.player, {1000, 810}, 0);  // dead units are never picked

    InputFrame in = {};
    in.mouse = {960, 540};
    apply_input(in);
    EXPECT_EQ(game.hovered_unit, &mine_high);  // the human's unit in the highest live slot wins
    EXPECT_EQ(game.inspected_unit, nullptr);

    in.left_pressed = true;
    apply_input(in);
    EXPECT_EQ(game.inspected_unit, &mine_high);

    // Enemy alone under the mouse.
    mine_low.hp = 0;
    mine_high.hp = 0;
    apply_input(in);
    EXPECT_EQ(game.inspected_unit, &enemy);

    // A click on empty ground clears the panel; hovering alone keeps it.
    in.mouse = {100, 100};
    in.left_pressed = false;
    apply_input(in);
    EXPECT_EQ(game.inspected_unit, &enemy);
    EXPECT_EQ(game.hovered_unit, nullptr);
    in.left_pressed = true;
    apply_input(in);
    EXPECT_EQ(game.inspected_unit, nullptr);
}

TEST_F(InputTest, FirstFrameClickBeforeTheZoomEasedInPicksNothing) {
    // The first frame of the game: no window size measured yet and the camera at zoom 0, so the
    // mouse has no battlefield position. Free camera and auto follow keep the zoom at 0 then.
    for (int mode : {0, 2}) {
        SetUp();
        game.screen_size = {0, 0};
        game.camera.zoom = 0.0f;
        game.camera_mode = mode;
        add_unit(game.computer, {3000, 800});
        add_unit(game.player, {2000, 800});
        InputFrame in = {};
        in.mouse = {700, 400};
        in.left_pressed = true;
        apply_input(in);
        EXPECT_EQ(game.camera.zoom, 0.0f) << "mode " << mode;
        EXPECT_EQ(game.hovered_unit, nullptr) << "mode " << mode;
        EXPECT_EQ(game.inspected_unit, nullptr) << "mode " << mode;
    }
}

TEST_F(InputTest, HoveredHudUnitsAreClearedEveryFrame) {
    Unit unit = {};
    game.hovered_roster_unit = &unit;
    game.hovered_army_unit = &unit;
    apply_input(InputFrame{});
    EXPECT_EQ(game.hovered_roster_unit, nullptr);
    EXPECT_EQ(game.hovered_army_unit, nullptr);
}

}  // namespace

// Keyboard and mouse handling of every stage: the battlefield camera and its three modes, the key
// bindings, the SPACE action per stage, and the picking of battlefield units under the mouse.
#include "game/input.h"

#include <cmath>

#include "game/commands.h"
#include "game/game.h"
#include "game/stages.h"
#include "players/army.h"
#include "ui/kit.h"
#include "ui/lineage_screen.h"
#include "ui/replay_screen.h"
#include "ui/sound.h"

// The automatic camera heads for the human base for this long after the first wave.
static const uint64_t FIRST_WAVE_FOCUS_NS = 2000000000ull;

InputFrame read_input() {
    InputFrame in = {};
    in.mouse = GetMousePosition();
    in.mouse_delta = GetMouseDelta();
    in.wheel = GetMouseWheelMoveV().y;
    in.left_pressed = IsMouseButtonPressed(MOUSE_BUTTON_LEFT);
    in.right_down = IsMouseButtonDown(MOUSE_BUTTON_RIGHT);
    in.pause = IsKeyPressed(KEY_P);
    in.single_step = IsKeyPressed(KEY_RIGHT_BRACKET) || IsKeyPressedRepeat(KEY_RIGHT_BRACKET);
    for (int i = 0; i < 4; i++) in.speed[i] = IsKeyPressed(KEY_ONE + i);
    in.up = IsKeyDown(KEY_W) || IsKeyDown(KEY_UP);
    in.down = IsKeyDown(KEY_S) || IsKeyDown(KEY_DOWN);
    in.left = IsKeyDown(KEY_A) || IsKeyDown(KEY_LEFT);
    in.right = IsKeyDown(KEY_D) || IsKeyDown(KEY_RIGHT);
    in.camera_mode = IsKeyPressed(KEY_C);
    in.space = IsKeyPressed(KEY_SPACE);
    in.space_down = IsKeyDown(KEY_SPACE);
    in.win = IsKeyPressed(KEY_X);
    in.reroll = IsKeyPressed(KEY_R);
    return in;
}

void handle_events() {
    begin_frame_commands();
    // While the family tree is open it takes the frame's keys and mouse; the screen under it stands still.
    if (lineage_screen_keys(IsKeyPressed(KEY_L), IsKeyPressed(KEY_ESCAPE))) return;
    // The replays list takes the frame's input the same way; Escape leaves a watched replay.
    ReplayKeys keys = {IsKeyPressed(KEY_ESCAPE), IsKeyPressed(KEY_H), IsKeyPressed(KEY_V),
                       IsKeyPressed(KEY_F),      IsKeyPressed(KEY_B), IsKeyPressed(KEY_K)};
    if (replay_screen_keys(keys)) return;
    apply_input(read_input());
}

void handle_zoom() {
    zoom_by_wheel(GetMouseWheelMoveV().y);
}

void zoom_by_wheel(float wheel) {
    game.zoom_goal = (float)(game.zoom_goal + 0.2 * game.zoom_goal * wheel);
    if (game.zoom_goal < 0.25f) game.zoom_goal = 0.25f;
    if (game.zoom_goal > 5.0f) game.zoom_goal = 5.0f;
    // The wanted zoom is relative to a 2160-pixel-high window.
    game.camera.zoom += (game.screen_size.y / 2160 * game.zoom_goal - game.camera.zoom) * 0.15;
}

void move_camera_target(Vector2 delta) {
    float x = game.camera.target.x - delta.x / game.camera.zoom;
    float y = game.camera.target.y - delta.y / game.camera.zoom;
    // Written so that a NaN (a pan before the zoom has eased in from 0) also lands inside the field.
    if (!(x >= 0)) x = 0;
    if (x > game.field_size.x) x = game.field_size.x;
    if (!(y >= 0)) y = 0;
    if (y > game.field_size.y) y = game.field_size.y;
    game.camera.target = {x, y};
}

void pan_camera(bool up, bool down, bool left, bool right) {
    if (up) {
        move_camera_target({0, 64});
    } else if (down) {
        move_camera_target({0, -64});
    }
    if (left) {
        move_camera_target({64, 0});
    } else if (right) {
        move_camera_target({-64, 0});
    }
}

// Widens the box around the live army units of one side (buildings excluded); returns their count.
static int widen_box(const Player& p, float& min_x, float& min_y, float& max_x, float& max_y) {
    int alive = 0;
    for (int i = p.first_army_unit; i < p.nunits; i++) {
        const Unit& u = p.units[i];
        if (u.hp <= 0) continue;
        alive++;
        if (u.pos.x < min_x) min_x = u.pos.x;
        if (u.pos.y < min_y) min_y = u.pos.y;
        if (u.pos.x > max_x) max_x = u.pos.x;
        if (u.pos.y > max_y) max_y = u.pos.y;
    }
    return alive;
}

CameraGoal auto_camera_goal() {
    float min_x = game.field_size.x, min_y = game.field_size.y, max_x = 0, max_y = 0;
    int n_h = widen_box(game.player, min_x, min_y, max_x, max_y);
    int n_c = widen_box(game.computer, min_x, min_y, max_x, max_y);

    Vector2 base = game.player.base->pos;
    float cx = (min_x + max_x) / 2;
    float cy = (min_y + max_y) / 2;
    // Zoom that fits the box; an empty box (min above max) makes it negative.
    float w = max_x - min_x;
    float h = max_y - min_y;
    float fit = w > h ? game.field_size.x / w * 0.25f : game.field_size.y / h * 0.25f;

    float z;
    if (game.computer.nunits == game.computer.first_army_unit) {
        z = 1.0f;
        if (fit < 0) {
            cx = base.x;
            cy = base.y;
        }
        cx += 300;
    } else {
        if (min_x == max_x) {
            z = 1.5f;
        } else {
            z = fit;
            if (z < 0) {
                z = 1.0f;
                cx = base.x;
                cy = base.y;
            }
        }
        // One side without live units: look ahead of the other side's army.
        if (n_h == 0 && n_c != 0) {
            cx -= 300;
            z = 1.0f;
        } else if (n_c == 0) {
            cx += 300;
            z = 1.0f;
        }
    }

    // Right after the first wave the camera shows the player's own units leaving the base.
    if (game.round == 1 && game.now - game.round_started_at < FIRST_WAVE_FOCUS_NS) {
        z = 1.0f;
        cx = base.x;
        cy = base.y;
    }
    return CameraGoal{{cx, cy}, z};
}

void follow_camera_goal(CameraGoal goal, float wheel) {
    game.camera.target.x += (0.95 * goal.point.x - game.camera.target.x) * 0.05;
    game.camera.target.y += (goal.point.y - game.camera.target.y) * 0.05;
    if (game.camera_mode == 1) {
        game.camera.zoom += (fmin(fmax(goal.zoom, 0.5), 2.0) - game.camera.zoom) * 0.02;
    } else {
        zoom_by_wheel(wheel);
    }
}

// Hover (and with a click, inspect) the live units of one side under mouse_world.
static void pick_from(Player& p, bool left_pressed) {
    for (int i = 0; i < p.nunits; i++) {
        Unit& u = p.units[i];
        if (u.hp <= 0) continue;
        float dx = game.mouse_world.x - u.pos.x;
        float dy = game.mouse_world.y - u.pos.y;
        if (dx * dx + dy * dy > u.radius * u.radius) continue;
        game.hovered_unit = &u;
        if (left_pressed) game.inspected_unit = &u;
    }
}

void pick_units(bool left_pressed) {
    // Before the camera has zoomed in (zoom 0 on the first frame) the mouse has no place on the
    // battlefield: its coordinates are not numbers, and every distance test against them would pass.
    if (!std::isfinite(game.mouse_world.x) || !std::isfinite(game.mouse_world.y)) return;
    // The human's units are scanned last so that they win over overlapping enemies.
    pick_from(game.computer, left_pressed);
    pick_from(game.player, left_pressed);
}

void apply_input(const InputFrame& in) {
    game.camera.offset = {game.screen_size.x * 0.5f, game.screen_size.y * 0.5f};
    if (game.camera_mode == 0) {
        zoom_by_wheel(in.wheel);
        if (in.right_down) move_camera_target(in.mouse_delta);
    } else if (game.paused && game.stage == STAGE_BATTLE) {
        // Paused, the automatic camera holds still, so that a click finds the unit under the
        // pointer; Auto Follow still zooms with the wheel.
        if (game.camera_mode == 2) zoom_by_wheel(in.wheel);
    } else {
        follow_camera_goal(auto_camera_goal(), in.wheel);
    }
    game.mouse_world = GetScreenToWorld2D(in.mouse, game.camera);

    if (in.pause) issue_command(make_command(CMD_PAUSE));
    if (in.single_step) issue_command(make_command(CMD_SINGLE_STEP));
    for (int i = 0; i < 4; i++) {
        if (in.speed[i]) issue_command(make_command(CMD_SPEED, (int)pow(2.0, i)));
    }
    pan_camera(in.up, in.down, in.left, in.right);
    if (in.camera_mode) issue_command(make_command(CMD_CAMERA_MODE));
    if (space_passes(in.space, in.space_down, monotonic_ns())) space_action();
    if (game.win_button && in.win) issue_command(make_command(CMD_WIN));
    if (in.reroll && rosters_may_be_rerolled(game.player, game.stage == STAGE_FIRST_SETUP)) {
        issue_command(make_command(CMD_REROLL, (int)(uint32_t)monotonic_ns()));
    }
    if (in.left_pressed) {
        game.inspected_unit = nullptr;
        queue_sound(SOUND_CLICK, 1.0f, 0.025f);
    }
    game.hovered_roster_unit = nullptr;
    game.hovered_army_unit = nullptr;
    game.hovered_unit = nullptr;
    pick_units(in.left_pressed);
}

// Keyboard, mouse and camera: the per-frame input work.
#pragma once

#include <cstdint>

#include "game/commands.h"
#include "game/game.h"
#include "raylib.h"

void handle_events();
void handle_zoom();
void move_camera_target(Vector2 delta);

// Everything handle_events reads from the keyboard and mouse in one frame. Reading it is kept
// apart from acting on it so that the camera, keys and picking run without a window.
struct InputFrame {
    Vector2 mouse;        // raw mouse position, window pixels
    Vector2 mouse_delta;  // mouse movement since the last frame, pixels
    float wheel;          // vertical wheel movement, notches
    bool left_pressed;    // left button went down this frame
    bool right_down;      // right button held
    bool pause;           // P pressed
    bool single_step;     // ] pressed or auto-repeated
    bool speed[4];        // keys 1..4 pressed
    bool up, down, left, right;  // W/UP, S/DOWN, A/LEFT, D/RIGHT held
    bool camera_mode;     // C pressed
    bool space;           // SPACE pressed
    bool space_down;      // SPACE held
    bool win;             // X pressed
    bool reroll;          // R pressed
};

// Where the automatic camera wants to look and how close.
struct CameraGoal {
    Vector2 point;
    float zoom;
};

// Polls raylib for this frame's input.
InputFrame read_input();
// The 14 steps of handle_events on an input frame that was already read.
void apply_input(const InputFrame& in);
// Wheel zoom: the wanted zoom grows 20% per notch within 0.25..5, the real zoom follows 15% a frame.
void zoom_by_wheel(float wheel);
// Moves the camera 64 / zoom world units a frame per direction held; up beats down, left beats right.
void pan_camera(bool up, bool down, bool left, bool right);
// The goal of the automatic camera modes, from both armies on the field.
CameraGoal auto_camera_goal();
// One frame of camera modes 1 and 2: the target eases to the goal; mode 1 also eases its zoom.
void follow_camera_goal(CameraGoal goal, float wheel);
// Hover and click picking of live battlefield units under mouse_world.
void pick_units(bool left_pressed);

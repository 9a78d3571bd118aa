// Keyboard, mouse and camera: the per-frame input work.
#pragma once

#include "raylib.h"

void handle_events();
void toggle_pause();
void next_slide();
void handle_zoom();
void move_camera_target(Vector2 delta);

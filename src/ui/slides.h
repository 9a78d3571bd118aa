// The title screen and the story slides.
#pragma once

#include "game/game.h"

void draw_loading();
void draw_slides(const char* texts[][5], Texture* pictures, int count, GameStage next);
void draw_intro();
void draw_cutscene();
void draw_finale();

// The mouse as the slide player sees it in one frame: window pixels and the left button's press.
struct SlideInput {
    Vector2 mouse;
    bool pressed;
};

// One frame of a slide table with the given mouse; draw_slides plays it with the real one.
void play_slides(const char* texts[][5], Texture* pictures, int count, GameStage next, SlideInput input);

// The slide on screen and the opacity of the black cover over it (0..1).
struct SlideView {
    int shown;
    float cover;
};

// What draw_slides shows for slide index `slide`, t seconds after slide_start.
SlideView slide_view(int slide, float t);
// Where a picture of the given size is drawn in a window of the given size.
Rectangle slide_picture_rect(Vector2 window, float picture_w, float picture_h);

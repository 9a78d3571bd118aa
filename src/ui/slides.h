// The title screen and the story slides.
#pragma once

#include "game/game.h"
#include "game/settings.h"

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

// The three stories and the tables they are told from.
enum StoryPart : int32_t {
    STORY_INTRO = 0,    // seven slides before the first army setup
    STORY_CUTSCENE = 1, // two slides after the fourth battle
    STORY_FINALE = 2,   // three slides after the ninth battle
    STORY_PART_COUNT = 3,
};

// A slide table: `count` slides of five lines each (a null line is empty).
struct StoryTable {
    const char* (*texts)[5];
    int count;
};

// The table of a story in a language (StoryLanguage); out-of-range values fall back to the intro
// and to Russian.
StoryTable story_table(StoryPart part, int32_t language);

// Where the title screen puts its parts, canvas units.
struct TitleLayout {
    Rectangle name;        // the game's name in large letters
    Rectangle subtitle;
    Rectangle start;       // "Start"
    Rectangle load;        // "Load Saved Game"
    Rectangle story_label; // "Story:"
    Rectangle separator;   // "/"
    Rectangle language[STORY_LANGUAGE_COUNT]; // the buttons "Русский" and "English", by StoryLanguage
};
TitleLayout title_layout();

// The title's language buttons: switches the story language and writes the settings file.
void choose_story_language(int32_t language);

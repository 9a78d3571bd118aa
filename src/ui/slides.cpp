// The title screen and the story slide player with the intro, cutscene and finale texts.
#include <algorithm>

#include "game/game.h"
#include "game/input.h"
#include "game/save.h"
#include "game/stages.h"
#include "ui/battlefield.h"
#include "ui/kit.h"
#include "ui/slides.h"

static const char* intro_texts[7][5] = {
    {"Сам дьявол был повержен. Но существо таких масштабов не могло",
     "умереть бесследно, и мир треснул, породив бесчисленное количество пещер,", "называемых Ямы.", nullptr,
     nullptr},
    {"Даже после смерти тело монстра жило,", "пряча свои части тел в каждую щель, куда можно забиться.", nullptr,
     nullptr, nullptr},
    {"И кровь хлынула в эти трещины.", nullptr, nullptr, nullptr, nullptr},
    {"И в этой крови начала зарождаться жизнь.", nullptr, nullptr, nullptr, nullptr},
    {"Сложнее и сложнее, и люди начали встречать новых, более могучих демонов,",
     " что вновь собирали армии, чтобы двинуться на человечество.", nullptr, nullptr, nullptr},
    {"И ты, анон, выбран нами в качестве шпиона.",
     "Твоя маскировка позволит тебе принять роль настоящего повелителя демонов,",
     "и низшие черти будут подчиняться тебе.",
     " Направь этот хаос против самого себя, зачисти Яму и сохрани свой народ.", nullptr},
    {"Уничтожь зарождающиеся коконы, порождающие зло.", nullptr, nullptr, nullptr, nullptr},
};

static const char* cutscene_texts[2][5] = {
    {"Стой! Прекрати! Ты же понимаешь, что тебе отсюда уже не выбраться!? Кто тебя ждёт там, наверху?", nullptr,
     nullptr, nullptr, nullptr},
    {"Ты же понимаешь, что мы с тобой... уже...", nullptr, nullptr, nullptr, nullptr},
};

static const char* finale_texts[3][5] = {
    {"Давать задачу зачистить Яму одному человеку было ошибкой.", nullptr, nullptr, nullptr, nullptr},
    {"Мы недооценили, насколько опасна эта кровь. Кажется, нам нужен новый охотник на демонов.", nullptr, nullptr,
     nullptr, nullptr},
    {"Теперь у нас появился новый босс.", "- - - - -", "Поздравляю, ты прошел игру. Дальше только бесконечные бои.",
     nullptr, nullptr},
};

// The title screen: "Start" and "Load Saved Game" over the noise backdrop; notes whether a save exists.
void draw_loading() {
    ClearBackground(default_bg_color);
    draw_background_noise(1.0f);
    begin_ui();
    game.save_exists = FileExists(save_game_path);

    Vector2 pos = {1840, 930};
    if (draw_button("Start", pos, ButtonConfig{1.0f, 0, false, GOLD, BLACK, 0})) game.stage = STAGE_INTRO;

    pos = {1740, 1030};
    if (draw_button("Load Saved Game", pos, ButtonConfig{1.0f, 0, !game.save_exists, WHITE, BLACK, 0})) load_game();
    end_ui();
}

// Which slide is shown and how dark the black cover over it is, t seconds after the slide began.
SlideView slide_view(int slide, float t) {
    SlideView view;
    if (slide == 0) {
        view.shown = 0;
        view.cover = 1.0f - 2.0f * t;
    } else if (t < 0.5f) {
        view.shown = slide - 1;
        view.cover = 2.0f * t;
    } else {
        view.shown = slide;
        view.cover = 1.0f - std::min(2.0f * (t - 0.5f), 1.0f);
    }
    view.cover = std::clamp(view.cover, 0.0f, 1.0f);
    return view;
}

// The picture fills the window width, centred vertically, keeping its aspect.
Rectangle slide_picture_rect(Vector2 window, float picture_w, float picture_h) {
    float d = picture_w > 0 ? window.x * picture_h / picture_w : window.y;
    return Rectangle{0, window.y / 2 - d / 2, window.x, d};
}

// Plays one frame of a slide table with the real mouse.
void draw_slides(const char* texts[][5], Texture* pictures, int count, GameStage next) {
    play_slides(texts, pictures, count, next, SlideInput{GetMousePosition(), IsMouseButtonPressed(MOUSE_BUTTON_LEFT)});
}

// Picture, text band and fade of the current slide, then its buttons. A click on the picture
// advances (or leaves after the last slide); which buttons are offered is decided by the slide that
// was current when the frame began, so a click that advances onto the last slide through the
// picture does not also hit the "To the Dungeon" button drawn where "Next" was.
void play_slides(const char* texts[][5], Texture* pictures, int count, GameStage next, SlideInput input) {
    float W = game.screen_size.x, H = game.screen_size.y;
    float s = game.ui_scale, fs = game.scaled_font_size, lh = game.scaled_line_height;

    ClearBackground(BLACK);
    if (game.slide_start == 0) game.slide_start = monotonic_ns();
    float t = (float)((double)(monotonic_ns() - game.slide_start) / 1e9);
    const int current = game.slide;
    SlideView view = slide_view(current, t);
    int shown = std::clamp(view.shown, 0, count - 1);

    const Texture& picture = pictures[shown];
    Rectangle dest = slide_picture_rect(game.screen_size, (float)picture.width, (float)picture.height);
    DrawTexturePro(picture, Rectangle{0, 0, (float)picture.width, (float)picture.height}, dest, Vector2{0, 0}, 0,
                   WHITE);

    bool picture_clicked = false;
    if (input.pressed && CheckCollisionPointRec(input.mouse, dest)) {
        if (current < count - 1) {
            next_slide();
            picture_clicked = true;
        } else {
            set_stage(next); // the stage is left once per click, even when the click is on the button too
            return;
        }
    }

    DrawRectangleRec(Rectangle{0, H - 7 * lh, W, 7 * lh}, Fade(BLACK, 0.7f));
    float x = std::max(30.0f, W / 4) + 20 * s;
    for (int i = 0; i < 5; i++) {
        const char* line = texts[shown][i];
        if (line) draw_text(line, x, H - 7 * lh + lh + 5 * s + (float)i * (lh + 10 * s), fs, WHITE);
    }
    DrawRectangleRec(Rectangle{0, 0, W, H}, Fade(BLACK, view.cover));

    Vector2 mouse = input.mouse;
    bool pressed = input.pressed;
    if (current < count - 1) {
        Vector2 pos = {W - 6 * fs, H - 3 * lh};
        if (draw_button("Next", pos, ButtonConfig{s, 0, false, GOLD, GRAY, 0}, mouse, pressed) && !picture_clicked)
            next_slide();
        if (game.save_exists) {
            pos = {W - 12 * fs, H - 3 * lh};
            if (draw_button("Skip", pos, ButtonConfig{s, 0, false, WHITE, GRAY, 0}, mouse, pressed)) set_stage(next);
        }
    } else {
        Vector2 pos = {W - 6 * fs - 100 * s, H - 3 * lh};
        if (draw_button("To the Dungeon", pos, ButtonConfig{s, 0, false, GOLD, GRAY, 0}, mouse, pressed))
            set_stage(next);
    }
}

// The seven intro slides, then the first army setup.
void draw_intro() { draw_slides(intro_texts, game.intro_slides, 7, STAGE_FIRST_SETUP); }

// The two cutscene slides after the fourth battle, then the shop.
void draw_cutscene() { draw_slides(cutscene_texts, game.cutscene_slides, 2, STAGE_SHOP); }

// The three finale slides after the ninth battle, then the shop.
void draw_finale() { draw_slides(finale_texts, game.finale_slides, 3, STAGE_SHOP); }

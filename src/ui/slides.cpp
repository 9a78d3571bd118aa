// The title screen with the story language choice, and the story slide player with the intro,
// cutscene and finale texts in Russian and in English.
#include <algorithm>

#include "game/commands.h"
#include "game/game.h"
#include "game/input.h"
#include "game/save.h"
#include "game/settings.h"
#include "game/stages.h"
#include "ui/battlefield.h"
#include "ui/kit.h"
#include "ui/replay_screen.h"
#include "ui/slides.h"

static const char* intro_texts_ru[7][5] = {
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

static const char* cutscene_texts_ru[2][5] = {
    {"Стой! Прекрати! Ты же понимаешь, что тебе отсюда уже не выбраться!? Кто тебя ждёт там, наверху?", nullptr,
     nullptr, nullptr, nullptr},
    {"Ты же понимаешь, что мы с тобой... уже...", nullptr, nullptr, nullptr, nullptr},
};

static const char* finale_texts_ru[3][5] = {
    {"Давать задачу зачистить Яму одному человеку было ошибкой.", nullptr, nullptr, nullptr, nullptr},
    {"Мы недооценили, насколько опасна эта кровь. Кажется, нам нужен новый охотник на демонов.", nullptr, nullptr,
     nullptr, nullptr},
    {"Теперь у нас появился новый босс.", "- - - - -", "Поздравляю, ты прошел игру. Дальше только бесконечные бои.",
     nullptr, nullptr},
};

// The same story in English, line for line: each slide keeps the Russian line breaks and empty
// lines; no English line starts with a space (the Russian text's leading spaces are its own).
static const char* intro_texts_en[7][5] = {
    {"The Devil himself was defeated. But a creature of such magnitude could not",
     "die without a trace, and the world cracked, giving birth to countless caves",
     "called the Pits.", nullptr, nullptr},
    {"Even after death the monster's body lived on,",
     "hiding its body parts in every crack it could squeeze into.", nullptr, nullptr, nullptr},
    {"And blood gushed into these cracks.", nullptr, nullptr, nullptr, nullptr},
    {"And in this blood, life began to emerge.", nullptr, nullptr, nullptr, nullptr},
    {"More and more complex, and people began to meet new, mightier demons,",
     "who were again gathering armies to march on humanity.", nullptr, nullptr, nullptr},
    {"And you, anon, have been chosen by us as a spy.",
     "Your disguise will let you take on the role of a true demon lord,",
     "and the lesser imps will obey you.",
     "Turn this chaos against itself, clear out the Pit and save your people.", nullptr},
    {"Destroy the emerging cocoons that breed evil.", nullptr, nullptr, nullptr, nullptr},
};

static const char* cutscene_texts_en[2][5] = {
    {"Stop! Enough! You do understand that you can no longer get out of here!? Who is waiting for you up there?",
     nullptr, nullptr, nullptr, nullptr},
    {"You do understand that you and I... are already...", nullptr, nullptr, nullptr, nullptr},
};

static const char* finale_texts_en[3][5] = {
    {"Giving the task of clearing out the Pit to a single man was a mistake.", nullptr, nullptr, nullptr, nullptr},
    {"We underestimated how dangerous this blood is. It seems we need a new demon hunter.", nullptr, nullptr,
     nullptr, nullptr},
    {"Now we have a new boss.", "- - - - -", "Congratulations, you have beaten the game. From here on, only endless battles.",
     nullptr, nullptr},
};

// Every story table by part and language; the two languages of a part have the same slides.
static const StoryTable story_tables[STORY_PART_COUNT][STORY_LANGUAGE_COUNT] = {
    {{intro_texts_ru, 7}, {intro_texts_en, 7}},
    {{cutscene_texts_ru, 2}, {cutscene_texts_en, 2}},
    {{finale_texts_ru, 3}, {finale_texts_en, 3}},
};

StoryTable story_table(StoryPart part, int32_t language) {
    if (part < 0 || part >= STORY_PART_COUNT) part = STORY_INTRO;
    if (language < 0 || language >= STORY_LANGUAGE_COUNT) language = STORY_RUSSIAN;
    return story_tables[part][language];
}

// Title texts and sizes, canvas units.
static const char* const TITLE_NAME = "Kelvo";
static const char* const TITLE_SUBTITLE = "Breed your demon army. Clear the Pit.";
static const float TITLE_NAME_SIZE = 240.0f;
static const float TITLE_SUBTITLE_SIZE = 60.0f;
static const char* const STORY_LABEL = "Story:";
static const char* const STORY_SEPARATOR = "/";
// Names of the story languages on their buttons, indexed by StoryLanguage.
static const char* const story_language_names[STORY_LANGUAGE_COUNT] = {"Русский", "English"};

// A title-screen button with the usual look.
static ButtonConfig title_button(Color text, bool disabled = false) {
    return ButtonConfig{1.0f, 0, disabled, text, BLACK, 0};
}

TitleLayout title_layout() {
    TitleLayout t;
    const float F = (float)game.font_size;
    float name_w = measure_text(TITLE_NAME, TITLE_NAME_SIZE);
    t.name = Rectangle{1920.0f - name_w / 2.0f, 380.0f, name_w, TITLE_NAME_SIZE};
    float sub_w = measure_text(TITLE_SUBTITLE, TITLE_SUBTITLE_SIZE);
    t.subtitle = Rectangle{1920.0f - sub_w / 2.0f, 660.0f, sub_w, TITLE_SUBTITLE_SIZE};
    Vector2 nowhere{-1.0f, -1.0f};
    t.start = button_layout("Start", Vector2{1840, 930}, title_button(GOLD), nowhere, false).rect;
    t.load = button_layout("Load Saved Game", Vector2{1740, 1030}, title_button(WHITE), nowhere, false).rect;

    // "Story: Русский / English" in one row, centred under the buttons.
    const float gap = 15.0f, y = 1160.0f;
    float label_w = measure_text(STORY_LABEL, F), slash_w = measure_text(STORY_SEPARATOR, F);
    Rectangle ru = button_layout(story_language_names[0], Vector2{0, y}, title_button(GOLD), nowhere, false).rect;
    Rectangle en = button_layout(story_language_names[1], Vector2{0, y}, title_button(GOLD), nowhere, false).rect;
    float total = label_w + gap + ru.width + gap + slash_w + gap + en.width;
    float x = 1920.0f - total / 2.0f;
    t.story_label = Rectangle{x, y + 10.0f, label_w, F};
    x += label_w + gap;
    t.language[STORY_RUSSIAN] = Rectangle{x, y, ru.width, ru.height};
    x += ru.width + gap;
    t.separator = Rectangle{x, y + 10.0f, slash_w, F};
    x += slash_w + gap;
    t.language[STORY_ENGLISH] = Rectangle{x, y, en.width, en.height};
    return t;
}

void choose_story_language(int32_t language) {
    if (language < 0 || language >= STORY_LANGUAGE_COUNT || language == game.story_language) return;
    game.story_language = language;
    save_settings();
}

// The first story picture fills the window behind the backdrop, dimmed so that the title reads.
static void draw_title_picture() {
    const Texture& picture = game.intro_slides[0];
    if (picture.id == 0) return;
    Vector2 W = game.screen_size;
    // Cover the window: scale to whichever side needs more, centred.
    float k = std::max(W.x / (float)picture.width, W.y / (float)picture.height);
    float w = (float)picture.width * k, h = (float)picture.height * k;
    Rectangle dest{(W.x - w) / 2.0f, (W.y - h) / 2.0f, w, h};
    DrawTexturePro(picture, Rectangle{0, 0, (float)picture.width, (float)picture.height}, dest, Vector2{0, 0}, 0,
                   WHITE);
    DrawRectangleRec(Rectangle{0, 0, W.x, W.y}, Fade(default_bg_color, 0.7f));
}

// The title screen: the name and subtitle, "Start" and "Load Saved Game" and the story language
// choice over the dimmed first story picture and the noise backdrop; notes whether a save exists.
void draw_loading() {
    ClearBackground(default_bg_color);
    draw_title_picture();
    draw_background_noise(1.0f);
    begin_ui();
    game.save_exists = FileExists(save_game_path);
    TitleLayout t = title_layout();
    const float F = (float)game.font_size;

    draw_text(TITLE_NAME, t.name.x + 8.0f, t.name.y + 8.0f, TITLE_NAME_SIZE, Fade(BLACK, 0.6f));
    draw_text(TITLE_NAME, t.name.x, t.name.y, TITLE_NAME_SIZE, GOLD);
    draw_text(TITLE_SUBTITLE, t.subtitle.x + 3.0f, t.subtitle.y + 3.0f, TITLE_SUBTITLE_SIZE, Fade(BLACK, 0.6f));
    draw_text(TITLE_SUBTITLE, t.subtitle.x, t.subtitle.y, TITLE_SUBTITLE_SIZE, RAYWHITE);

    Vector2 pos = {t.start.x, t.start.y};
    if (draw_button("Start", pos, title_button(GOLD))) issue_command(make_command(CMD_START));

    pos = {t.load.x, t.load.y};
    if (draw_button("Load Saved Game", pos, title_button(WHITE, !game.save_exists))) load_game();

    draw_text(STORY_LABEL, t.story_label.x, t.story_label.y, F, WHITE);
    draw_text(STORY_SEPARATOR, t.separator.x, t.separator.y, F, LIGHTGRAY);
    for (int32_t lang = 0; lang < STORY_LANGUAGE_COUNT; lang++) {
        // The language in use is gold; the other one grey until the mouse is over it.
        pos = {t.language[lang].x, t.language[lang].y};
        Color text = lang == game.story_language ? GOLD : LIGHTGRAY;
        ButtonConfig cfg = title_button(text);
        if (lang == game.story_language) cfg.border_color = GOLD;
        if (draw_button(story_language_names[lang], pos, cfg)) choose_story_language(lang);
    }
    draw_replays_button(1920.0f, 1290.0f); // under the story's languages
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
            issue_command(make_command(CMD_NEXT_SLIDE));
            picture_clicked = true;
        } else {
            // the stage is left once per click, even when the click is on the button too
            issue_command(make_command(CMD_END_STORY, next));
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
            issue_command(make_command(CMD_NEXT_SLIDE));
        if (game.save_exists) {
            pos = {W - 12 * fs, H - 3 * lh};
            if (draw_button("Skip", pos, ButtonConfig{s, 0, false, WHITE, GRAY, 0}, mouse, pressed))
                issue_command(make_command(CMD_END_STORY, next));
        }
    } else {
        Vector2 pos = {W - 6 * fs - 100 * s, H - 3 * lh};
        if (draw_button("To the Dungeon", pos, ButtonConfig{s, 0, false, GOLD, GRAY, 0}, mouse, pressed))
            issue_command(make_command(CMD_END_STORY, next));
    }
}

// The seven intro slides, then the first army setup.
void draw_intro() {
    StoryTable t = story_table(STORY_INTRO, game.story_language);
    draw_slides(t.texts, game.intro_slides, t.count, STAGE_FIRST_SETUP);
}

// The two cutscene slides after the fourth battle, then the shop.
void draw_cutscene() {
    StoryTable t = story_table(STORY_CUTSCENE, game.story_language);
    draw_slides(t.texts, game.cutscene_slides, t.count, STAGE_SHOP);
}

// The three finale slides after the ninth battle, then the shop.
void draw_finale() {
    StoryTable t = story_table(STORY_FINALE, game.story_language);
    draw_slides(t.texts, game.finale_slides, t.count, STAGE_SHOP);
}

// Start-up (window, audio, assets, players, first battle) and the body of the frame loop.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "game/input.h"
#include "game/stages.h"
#include "ui/battle_screen.h"
#include "ui/between_battles.h"
#include "ui/slides.h"

// Monotonic clock reading of the previous frame's start.
static uint64_t prev_frame_ns;

// Loads a texture and gives it bilinear filtering.
Texture load_texture(const char* path) {
    Texture texture = LoadTexture(path);
    SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
    return texture;
}

// Refreshes the window size and the UI scale and the scaled font and line metrics from it.
void update_ui() {
    game.screen_size = {(float)GetScreenWidth(), (float)GetScreenHeight()};
    game.ui_scale = game.screen_size.y / 2160.0f;
    game.scaled_font_size = (float)game.font_size * game.ui_scale;
    game.scaled_line_height = game.ui_scale * game.line_height;
}

// Story pictures and backgrounds load with plain LoadTexture and bilinear filtering.
static void load_numbered(Texture* out, const char* pattern, int count) {
    char path[64];
    for (int i = 0; i < count; i++) {
        snprintf(path, sizeof path, pattern, i + 1);
        out[i] = LoadTexture(path);
        SetTextureFilter(out[i], TEXTURE_FILTER_BILINEAR);
    }
}

// Every picture, sound, the font with its Cyrillic range, and the looping music, in start-up order.
static void load_assets() {
    load_numbered(game.intro_slides, "assets/powerpoint/a%d.jpg", 7);
    load_numbered(game.cutscene_slides, "assets/cutscene/b%d.jpg", 2);
    load_numbered(game.finale_slides, "assets/finale/c%d.jpg", 3);
    load_numbered(game.backgrounds, "assets/bg%d.jpg", 3);
    game.units_texture = load_texture("assets/units.png");
    game.cross_texture = load_texture("assets/cross.png");
    game.icons = load_texture("assets/icons.png");
    game.projectiles_texture = load_texture("assets/projectiles.png");
    game.dmg_armor_info_texture = load_texture("assets/dmg_armor_info.png");

    game.sound_pew = LoadSound("assets/pew.wav");
    game.sound_click = LoadSound("assets/click.wav");
    game.sound_hit = LoadSound("assets/hit.wav");
    game.sound_explosion = LoadSound("assets/explosion.wav");
    game.sound_shot = LoadSound("assets/shot.wav");
    game.sound_death = LoadSound("assets/death.wav");
    game.sound_swing = LoadSound("assets/swing.wav");
    game.sound_upgrade = LoadSound("assets/upgrade.wav");
    game.sound_victory = LoadSound("assets/victory.wav");
    game.sound_defeat = LoadSound("assets/defeat.wav");
    game.sound_pause = LoadSound("assets/pause.wav");
    game.sound_unpause = LoadSound("assets/unpause.wav");
    game.sound_not_enough_money[0] = LoadSound("assets/not-enough-money-1.wav");
    game.sound_not_enough_money[1] = LoadSound("assets/not-enough-money-2.wav");

    // ASCII, then the Cyrillic block U+0410..U+045E that the story needs, then 207..255.
    int codepoints[256];
    for (int i = 0; i < 128; i++) codepoints[i] = i;
    for (int i = 128; i <= 206; i++) codepoints[i] = 1040 + (i - 128);
    for (int i = 207; i < 256; i++) codepoints[i] = i;
    game.font = LoadFontEx("assets/DejaVuSerif.ttf", game.font_size, codepoints, 256);
    SetTextureFilter(game.font.texture, TEXTURE_FILTER_TRILINEAR);

    game.music = LoadMusicStream("assets/ambient_r2.mp3");
    SetMusicVolume(game.music, 0.25f);
    PlayMusicStream(game.music);
}

// Window, audio, assets, then the windowless start-up state; the frame clock starts here.
void init_game() {
#ifdef __EMSCRIPTEN__
    // In a browser: a canvas of the game's own 16:9 size that the page scales (a browser window
    // gives no screen size); the page paces the frames, so raylib does not wait.
    SetConfigFlags(FLAG_MSAA_4X_HINT);
    InitWindow(1920, 1080, "Kelvo");
#else
    SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_WINDOW_UNDECORATED | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT |
                   FLAG_WINDOW_ALWAYS_RUN);
    InitWindow(GetScreenWidth(), GetScreenHeight(), "Kelvo");
    SetTargetFPS(60);
#endif
    SetExitKey(0);
    InitAudioDevice();
    load_assets();
    init_game_state();
    prev_frame_ns = monotonic_ns();
}

// Damage matrix, both players linked, named and coloured, the seed-3 rosters and the first battle.
void init_game_state() {
    init_dmg_matrix();
    game.computer.enemy = &game.player;
    game.zoom_goal = 1.0f;
    game.field_size = {6000, 1600};
    game.player.tier = game.player.max_tier = 1;
    game.computer.tier = game.computer.max_tier = 1;
    game.player.enemy = &game.computer;
    snprintf(game.player.name, sizeof game.player.name, "%s", "Player");
    snprintf(game.computer.name, sizeof game.computer.name, "%s", "Computer");
    game.player.color = {81, 15, 29, 255};
    game.computer.color = {0, 82, 172, 255};
    roll_units(3, false);
    prepare_battle(false);
}

// One frame: clocks, music, input, UI metrics, the pulsing clear colour, then the stage's routine.
void run_frame() {
    BeginDrawing();
    uint64_t t = monotonic_ns();
    uint64_t elapsed = t - prev_frame_ns;
    game.real_time += (float)((double)elapsed * 1e-9);
    UpdateMusicStream(game.music);
    handle_events();
    update_ui();
    float f = sinf(game.real_time * 0.3f) * 0.5f + 0.5f;
    default_bg_color = ColorLerp(Color{80, 80, 80, 255}, Color{51, 51, 51, 255}, f);

    switch (game.stage) {
    case STAGE_TITLE: draw_loading(); break;
    case STAGE_INTRO: draw_intro(); break;
    case STAGE_FIRST_SETUP:
    case STAGE_SETUP: draw_battle(); break;
    case STAGE_BATTLE: do_battle_stage(Duration{elapsed}); break;
    case STAGE_POST_BATTLE: do_post_battle_stage(); break;
    case STAGE_SHOP: do_shop_stage(); break;
    case STAGE_CROSSOVER: do_crossover_stage(); break;
    case STAGE_MUTATION: do_mutation_stage(); break;
    case STAGE_CUTSCENE: draw_cutscene(); break;
    case STAGE_FINALE: draw_finale(); break;
    default: break; // a stage from a damaged save: nothing is drawn, input keeps working
    }

    EndDrawing();
    prev_frame_ns = t;
}

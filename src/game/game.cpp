// Start-up (window, audio, assets, players, first battle) and the body of the frame loop.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "game/button_edges.h"
#include "game/game.h"
#include "game/input.h"
#include "game/loader.h"
#include "game/replay.h"
#include "game/save.h"
#include "game/stages.h"
#include "ui/battle_screen.h"
#include "ui/between_battles.h"
#include "ui/lineage_screen.h"
#include "ui/replay_screen.h"
#include "ui/sandbox_screen.h"
#include "ui/slides.h"
#include "ui/sound.h"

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

// The pulsing clear colour, from the real-time clock.
static void update_bg_color() {
    float f = sinf(game.real_time * 0.3f) * 0.5f + 0.5f;
    default_bg_color = ColorLerp(Color{80, 80, 80, 255}, Color{51, 51, 51, 255}, f);
}

// A big-endian 16- or 32-bit number.
static uint32_t be16(const unsigned char* p) { return (uint32_t)p[0] << 8 | p[1]; }
static uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }

// The font loader trusts the table directory: a table that reaches past the end of a cut file is
// read out of bounds. Each table must lie inside the file.
const char* font_file_fault(const unsigned char* data, int size) {
    if (data == nullptr || size < 12) return "too short";
    uint32_t version = be32(data);
    if (version != 0x00010000u && version != 0x74727565u /* "true" */ && version != 0x4F54544Fu /* "OTTO" */)
        return "not a TrueType or OpenType font";
    uint32_t tables = be16(data + 4);
    if (tables == 0 || 12u + 16u * tables > (uint32_t)size) return "cut inside its table directory";
    for (uint32_t i = 0; i < tables; i++) {
        const unsigned char* record = data + 12 + 16 * i;
        uint64_t end = (uint64_t)be32(record + 8) + be32(record + 12);
        if (end > (uint64_t)size) return "cut short: a table reaches past its end";
    }
    return nullptr;
}

// Loads a font after checking its file; a missing or damaged one gives one line on standard error
// and the built-in font, so that text is drawn and measured (buttons keep their size) with it.
static Font load_font_checked(const char* path, int size, int* codepoints, int count) {
    int bytes = 0;
    unsigned char* data = FileExists(path) ? LoadFileData(path, &bytes) : nullptr;
    const char* fault = data ? font_file_fault(data, bytes) : "missing";
    Font font = {};
    if (fault == nullptr) {
        font = LoadFontFromMemory(".ttf", data, bytes, size, codepoints, count);
        if (!IsFontValid(font)) fault = "not readable";
    }
    if (data) UnloadFileData(data);
    if (fault == nullptr) return font;
    report_asset_fault("Font", path, fault, "the built-in font is used instead");
    return GetFontDefault();
}

#ifndef __EMSCRIPTEN__
// True when the file starts as an MP3 does: an ID3 tag or an MPEG audio frame's sync bits.
static bool looks_like_mp3(const char* path) {
    unsigned char head[3] = {};
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return false;
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    if (n < sizeof head) return false;
    return (head[0] == 'I' && head[1] == 'D' && head[2] == '3') || (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0);
}

// Starts the looping music. A missing or damaged file gives one line and the game plays on
// without music (game.music stays empty, which the frame's music update and the exit skip).
// Without an audio device no stream can be made, which says nothing about the file: the file is
// then only checked, not loaded.
static void load_music(const char* path) {
    game.music = Music{};
    bool present = FileExists(path);
    bool readable = present && looks_like_mp3(path);
    if (readable && !IsAudioDeviceReady()) return;
    if (readable) game.music = LoadMusicStream(path);
    if (!IsMusicValid(game.music)) {
        report_asset_fault("Music", path, present ? "damaged (not a readable MP3)" : "missing",
                           "the game plays without music");
        game.music = Music{};
        return;
    }
    SetMusicVolume(game.music, 0.25f);
    PlayMusicStream(game.music);
}
#endif

// Sounds, the font with its Cyrillic range, and the looping music; the pictures come from the
// loader (game/loader.cpp).
static void load_assets() {
#ifndef __EMSCRIPTEN__
    load_sounds(); // in the browser, once their files have arrived (web/main.cpp)
#endif

    // ASCII, then the Cyrillic block U+0410..U+045E that the story needs, then 207..255.
    int codepoints[256];
    for (int i = 0; i < 128; i++) codepoints[i] = i;
    for (int i = 128; i <= 206; i++) codepoints[i] = 1040 + (i - 128);
    for (int i = 207; i < 256; i++) codepoints[i] = i;
    game.font = load_font_checked("assets/DejaVuSerif.ttf", game.font_size, codepoints, 256);
    SetTextureFilter(game.font.texture, TEXTURE_FILTER_TRILINEAR);

#ifdef __EMSCRIPTEN__
    // In the browser the sounds and the music arrive after the title (web/main.cpp loads the sounds
    // then), and the page plays the music on the browser's own audio thread: raylib's mixer runs on
    // the page's thread between frames, so frames that came late broke the music up. The page
    // follows the game's master volume (Mute).
    EM_ASM({ if (Module.kelvoPlayMusic) Module.kelvoPlayMusic(UTF8ToString($0), $1); }, "assets/ambient_r2.mp3", 0.25);
#else
    load_music("assets/ambient_r2.mp3");
#endif
}

// Opens the window, starts the picture decoders and shows the loading bar at once, then audio,
// font, sounds and the windowless start-up state; the pictures upload over the next frames.
void init_game() {
    if (!lock_save_folder()) exit(1);
    start_loading(monotonic_ns());
#ifdef __EMSCRIPTEN__
    // In a browser: a canvas of the game's own 16:9 size that the page scales (a browser window
    // gives no screen size); the page paces the frames, so raylib does not wait. Multisampling
    // unless the page asks for the lighter drawing (it does on a software WebGL renderer, where
    // multisampling costs a third of the frames).
    if (!EM_ASM_INT({ return Module.kelvoLightDrawing ? 1 : 0; })) SetConfigFlags(FLAG_MSAA_4X_HINT);
    InitWindow(1920, 1080, "Kelvo");
#else
    SetConfigFlags(FLAG_WINDOW_RESIZABLE | FLAG_WINDOW_UNDECORATED | FLAG_MSAA_4X_HINT | FLAG_VSYNC_HINT |
                   FLAG_WINDOW_ALWAYS_RUN);
    InitWindow(GetScreenWidth(), GetScreenHeight(), "Kelvo");
    SetTargetFPS(60);
#endif
    // Without a window (no display, no OpenGL context) nothing can be drawn or uploaded: say so and
    // stop, instead of running on with a missing context.
    if (!IsWindowReady()) {
        stop_loading();
        fputs("Cannot open the game window\n", stderr);
        exit(1);
    }
    note_window_open();
    hook_button_edges();
    SetExitKey(0);
    update_ui();
    update_bg_color();
    BeginDrawing();
    draw_loading_bar(0.0f);
    EndDrawing();
    note_frame(true);
    InitAudioDevice();
    load_assets();
    init_game_state();
    replay_set_recording(true); // every battle of the game is kept as a replay
    prev_frame_ns = monotonic_ns();
}

// The battle stage's frame: this frame's steps, then the battle screen, or the result screen once
// a base has fallen. The steps are fixed, whatever the frame's real length.
static void step_and_draw_battle() {
    if (!end_battle_if_decided()) run_battle_frame();
    if (game.stage == STAGE_BATTLE) draw_battle();
    else do_post_battle_stage();
}

// One frame: clocks, music, picture uploads, then either the loading bar or input, UI metrics, the
// pulsing clear colour and the stage's routine.
void run_frame() {
    game.frames += 1;
    deliver_button_edges();
    BeginDrawing();
    uint64_t t = monotonic_ns();
    uint64_t elapsed = t - prev_frame_ns;
    game.real_time += (float)((double)elapsed * 1e-9);
    UpdateMusicStream(game.music);

    // Until every picture the stage draws is uploaded, the frame shows the loading bar and takes no
    // input, so no screen is ever drawn or played without its pictures.
    pump_loading(game.stage);
    bool waiting = !stage_pictures_ready(game.stage);
    note_frame(waiting);
    if (waiting) {
        update_ui();
        update_bg_color();
        draw_loading_bar(stage_loading_progress(game.stage));
        EndDrawing();
        prev_frame_ns = t;
        return;
    }
    handle_events();
    update_ui();
    update_bg_color();

    if (lineage_screen_is_open()) {
        draw_lineage_screen(); // a view over the game: the stage under it is neither run nor drawn
    } else if (replay_list_is_open()) {
        draw_replay_list(); // a view like the family tree
    } else if (replay_playing()) {
        do_replay_frame(); // the watched battle in the battle stage's place, with its timeline
    } else if (replay_sandbox()) {
        do_sandbox_frame(); // the battle played on from a replay, then its end beside the original's
    } else switch (game.stage) {
    case STAGE_TITLE: draw_loading(); break;
    case STAGE_INTRO: draw_intro(); break;
    case STAGE_FIRST_SETUP:
    case STAGE_SETUP: draw_battle(); break;
    case STAGE_BATTLE: step_and_draw_battle(); break;
    case STAGE_POST_BATTLE: do_post_battle_stage(); break;
    case STAGE_SHOP: do_shop_stage(); break;
    case STAGE_CROSSOVER: do_crossover_stage(); break;
    case STAGE_MUTATION: do_mutation_stage(); break;
    case STAGE_CUTSCENE: draw_cutscene(); break;
    case STAGE_FINALE: draw_finale(); break;
    default: break; // a stage from a damaged save: nothing is drawn, input keeps working
    }

    play_queued_sounds(); // the sounds the input, the steps and the screen made this frame
    EndDrawing();
    prev_frame_ns = t;
}

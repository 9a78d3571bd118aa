// The picture loader: decodes the game's pictures off the main thread while the window opens and
// uploads them on the main thread a few at a time, each before the first screen that draws it.
#pragma once

#include <cstdint>

#include "game/game.h"

// Which screens draw a picture; a picture may serve several.
enum PictureUse : uint8_t {
    USE_TITLE = 1 << 0,    // the title screen
    USE_INTRO = 1 << 1,    // the intro slides
    USE_FIELD = 1 << 2,    // army setup, battle and the screens between battles
    USE_CUTSCENE = 1 << 3, // the cutscene after the fourth battle
    USE_FINALE = 1 << 4,   // the finale after the ninth battle
};

// One picture of the game: its file, where its texture goes, its filter and the screens it serves.
struct PictureEntry {
    const char* path;
    Texture* slot;
    int filter; // TextureFilter
    uint8_t uses; // PictureUse bits
    const char* instead; // what the game shows when the file is missing or damaged
};

// Number of pictures the loader handles (every picture file the game draws).
constexpr int PICTURE_COUNT = 20;

// Timings of the last start-up, in monotonic ns; 0 = not reached yet.
struct LoadTimes {
    uint64_t start;           // init_game called
    uint64_t window_open;     // InitWindow returned
    uint64_t first_frame;     // the first loading frame was shown
    uint64_t title_ready;     // everything the title draws was uploaded
    uint64_t all_uploaded;    // every picture was uploaded
    uint64_t decode_ns;       // decoding, summed over pictures (on whatever thread decoded them)
    uint64_t upload_ns;       // uploading, summed over pictures (main thread)
    uint64_t biggest_screen_upload_ns;    // the longest upload in a frame that drew a screen (its stall)
    uint64_t biggest_screen_upload_bytes; // the most bytes uploaded in a frame that drew a screen
};

// The picture table, in decode order: the title's first, then the intro's, the field's, the rest.
const PictureEntry* picture_table();

// The PictureUse bits of the pictures a stage draws (0 for a stage that draws none).
uint8_t stage_picture_uses(GameStage stage);

// Sets every picture waiting to be decoded, for a start-up timed from start_ns. Call before the
// window opens.
void start_loading(uint64_t start_ns);

// Notes that the window has opened and starts decoding, the title's pictures first (on worker
// threads where the build has them).
void note_window_open();

// Uploads decoded pictures, in table order, favouring those the given stage needs: while the stage
// lacks a picture (the loading bar shows) one whole picture per call, otherwise one strip of rows
// of at most 4 MiB; in a build without threads it first decodes one picture on this thread.
void pump_loading(GameStage stage);

// True when every picture the stage draws has been uploaded.
bool stage_pictures_ready(GameStage stage);

// Fraction (0..1) of the pictures the stage draws that are uploaded.
float stage_loading_progress(GameStage stage);

// Draws the loading frame's contents: the game's background colour and a progress bar.
void draw_loading_bar(float progress);

// Stops the workers, waits for them and frees pictures decoded but never uploaded (those wait
// again, to be decoded on the main thread if the game goes on). Textures already uploaded stay.
// Safe to call more than once.
void stop_loading();

// True when the last frame showed the loading bar instead of its stage.
bool loading_frame_shown();

// Records that a frame was shown, the loading bar or a stage.
void note_frame(bool loading_bar);

// Timings of the current or last start-up.
const LoadTimes& load_times();

// The assets folder: when it is missing, start-up says so in one line (standard error and on
// screen) instead of a line for each of its files.
bool assets_folder_missing();

// One line on standard error for an asset file that is missing or damaged, "<what> <path> is
// <fault>: <instead>", unless the whole assets folder is missing (said once already). Safe on the
// decoder threads.
void report_asset_fault(const char* what, const char* path, const char* fault, const char* instead);

// The line the screens show while an asset the player would miss is gone (no assets folder, or a
// picture that failed to load); null when everything loaded.
const char* asset_notice();

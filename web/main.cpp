// The browser build's program: the save folder kept in IndexedDB, start-up, then the game's frame
// run by the page's display callback at 60 game frames a second; and the calls the page makes.
#include <emscripten.h>

#include <cstdio>

#include "../web/pacing.h"
#include "game/game.h"
#include "game/save.h"

// The save file inside the folder that the page mounts on IndexedDB before start-up.
static const char* const WEB_SAVE_PATH = "/save/game.save";

static FramePacer pacer;
static bool first_frame_drawn;
static int frames_run;  // game frames since start-up

// Called by the browser once per display frame: runs the game frames that are due.
static void web_frame() {
    int due = frames_due(pacer, emscripten_get_now());
    for (int i = 0; i < due; i++) run_frame();
    frames_run += due;
    if (due > 0 && !first_frame_drawn) {
        first_frame_drawn = true;
        EM_ASM({
            if (Module.kelvoStarted) Module.kelvoStarted();
        });
    }
}

int main() {
    save_game_path = WEB_SAVE_PATH;
    init_game();
    emscripten_set_main_loop(web_frame, 0, 1);
    return 0;
}

// What the page asks of the game: the stage and the battle's progress (shown to the tests), and
// loading a save file from disk.
extern "C" {

EMSCRIPTEN_KEEPALIVE int kelvo_stage() { return (int)game.stage; }

EMSCRIPTEN_KEEPALIVE int kelvo_round() { return game.round; }

// Game frames run since start-up (a test holds a key for a number of frames, not of seconds).
EMSCRIPTEN_KEEPALIVE int kelvo_frames() { return frames_run; }

// Battle-pool units of a side (0 the human, 1 the computer), buildings included.
EMSCRIPTEN_KEEPALIVE int kelvo_units(int side) { return side == 0 ? game.player.nunits : game.computer.nunits; }

// Loads the save file at `path` with the game's own loader: 1 when it was taken, 0 when it was
// refused (the game is then untouched).
EMSCRIPTEN_KEEPALIVE int kelvo_load_save_file(const char* path) {
    const char* kept = save_game_path;
    save_game_path = path;
    bool taken = load_game();
    save_game_path = kept;
    return taken ? 1 : 0;
}
}

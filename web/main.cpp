// The browser build's program: the save folder kept in IndexedDB, start-up, then the game's frame
// run by the page's display callback at 60 game frames a second; and the calls the page makes.
#include <emscripten.h>

#include <cstdio>

#include "../web/pacing.h"
#include "battle/ledger.h"
#include "game/game.h"
#include "game/loader.h"
#include "game/replay.h"
#include "game/stages.h"
#include "game/save.h"
#include "game/settings.h"
#include "ui/battle_screen.h"
#include "ui/kit.h"
#include "ui/lineage_screen.h"
#include "ui/replay_screen.h"
#include "ui/slides.h"
#include "ui/sound.h"

// The save file inside the folder that the page mounts on IndexedDB before start-up.
static const char* const WEB_SAVE_PATH = "/save/game.save";

static FramePacer pacer;
static bool first_frame_drawn;
static int frames_run;    // game frames since start-up
static int frames_drawn;  // of which drawn (and so reading input)

// A game frame that the display never shows: a running battle takes the frame's steps, and nothing
// is drawn. Input and the screens wait for the drawn frame; the music is played by the page.
static void run_frame_undrawn() {
    if (game.stage != STAGE_BATTLE || lineage_screen_is_open() || !stage_pictures_ready(game.stage)) return;
    if (!end_battle_if_decided()) run_battle_frame();
}

// The master volume last handed to the page's music (Mute sets it to 0).
static float music_master_volume = -1.0f;

// Called by the browser once per display frame: runs the game frames that are owed, and draws only
// the last of them (a frame drawn and then drawn over before it is shown would be work thrown away,
// on the slow machines that fall behind in the first place). The owed frames before it run while
// the call's catch-up budget lasts; the rest stay owed for the next call, so game time keeps up
// with real time on a slow page and a long backlog never holds a display frame for long.
static void web_frame() {
    double start = emscripten_get_now();
    int due = frames_due(pacer, start);
    if (due == 0) return;
    int undrawn = 0;
    while (undrawn < due - 1 && emscripten_get_now() - start < CATCH_UP_BUDGET_MS) {
        run_frame_undrawn();
        undrawn++;
    }
    frames_not_run(pacer, due - 1 - undrawn);
    run_frame();
    frames_run += undrawn + 1;
    frames_drawn += 1;
    if (GetMasterVolume() != music_master_volume) {
        music_master_volume = GetMasterVolume();
        EM_ASM({ if (Module.kelvoMusicMasterVolume) Module.kelvoMusicMasterVolume($0); }, music_master_volume);
    }
    if (EM_ASM_INT({ return Module.kelvoTakeArrivedAssets ? Module.kelvoTakeArrivedAssets() : 0; })) load_sounds();
    if (!first_frame_drawn) {
        first_frame_drawn = true;
        EM_ASM({
            if (Module.kelvoStarted) Module.kelvoStarted();
        });
    }
}

int main() {
    save_game_path = WEB_SAVE_PATH;
    init_game();
    load_settings();  // kelvo.cfg beside the save, read back from IndexedDB with it
    emscripten_set_main_loop(web_frame, 0, 1);
    return 0;
}

// What the page asks of the game: the stage and the battle's progress (shown to the tests), loading
// a campaign from disk, and the replays it downloads and uploads.
extern "C" {

EMSCRIPTEN_KEEPALIVE int kelvo_stage() { return (int)game.stage; }

EMSCRIPTEN_KEEPALIVE int kelvo_round() { return game.round; }

// Drawn frames since start-up: each reads input once (a test holds a key for a number of them,
// not of seconds).
EMSCRIPTEN_KEEPALIVE int kelvo_frames() { return frames_drawn; }

// Game frames run since start-up, drawn or not.
EMSCRIPTEN_KEEPALIVE int kelvo_game_frames() { return frames_run; }

// Battle-pool units of a side (0 the human, 1 the computer), buildings included.
EMSCRIPTEN_KEEPALIVE int kelvo_units(int side) { return side == 0 ? game.player.nunits : game.computer.nunits; }

// The human player's money and the units standing in its army grid.
EMSCRIPTEN_KEEPALIVE int kelvo_money() { return game.player.money; }

EMSCRIPTEN_KEEPALIVE int kelvo_army_units() {
    int n = 0;
    for (const auto& row : game.player.army)
        for (const Unit& u : row) n += u.id != 0;
    return n;
}

// 1 once every picture the current stage draws is uploaded (until then it shows the loading bar).
EMSCRIPTEN_KEEPALIVE int kelvo_stage_ready() { return stage_pictures_ready(game.stage) ? 1 : 0; }

// 1 once every picture of the battle screens is uploaded (they load after the title's).
EMSCRIPTEN_KEEPALIVE int kelvo_field_pictures_ready() { return stage_pictures_ready(STAGE_BATTLE) ? 1 : 0; }

// 1 while the family tree is open over the stage.
EMSCRIPTEN_KEEPALIVE int kelvo_lineage_open() { return lineage_screen_is_open() ? 1 : 0; }

// The story's language (0 Russian, 1 English).
EMSCRIPTEN_KEEPALIVE int kelvo_story_language() { return game.story_language; }

// The centre of a story language's button on the title (axis 0 x, 1 y), in interface units.
EMSCRIPTEN_KEEPALIVE float kelvo_language_button(int language, int axis) {
    Rectangle r = title_layout().language[language == STORY_ENGLISH ? STORY_ENGLISH : STORY_RUSSIAN];
    return axis == 0 ? r.x + r.width / 2 : r.y + r.height / 2;
}

// The window's size, as the screens lay out their buttons by it.
static Vector2 window_size() { return Vector2{(float)GetScreenWidth(), (float)GetScreenHeight()}; }

// 1 in Normal Mode, 0 in Easy Mode.
EMSCRIPTEN_KEEPALIVE int kelvo_normal_mode() { return game.normal_mode ? 1 : 0; }

// 1 when the last battle's figures are there to show (the result tables, "Last battle").
EMSCRIPTEN_KEEPALIVE int kelvo_last_battle_known() { return ledger.finished ? 1 : 0; }

// The centre of a button of the battle's bottom-right row (0 "I am a pot", 1 the difficulty) on
// axis 0 (x) or 1 (y), in interface units.
EMSCRIPTEN_KEEPALIVE float kelvo_battle_button(int which, int axis) {
    BattleCornerLayout l = battle_corner_layout(visible_canvas_width(window_size()), game.win_button, game.normal_mode);
    Rectangle r = which == 0 ? l.pot : l.mode;
    return axis == 0 ? r.x + r.width / 2 : r.y + r.height / 2;
}

// 1 while a replay plays or a sandbox runs (the campaign is on hold), else 0.
EMSCRIPTEN_KEEPALIVE int kelvo_campaign_on_hold() { return campaign_on_hold() ? 1 : 0; }

// Rows of the Replays list while it is open, -1 while it is closed.
EMSCRIPTEN_KEEPALIVE int kelvo_replay_list_rows() { return replay_list_is_open() ? replay_list_view.count : -1; }

// Loads the save file at `path` with the game's own loader, with the side files beside it (the
// family tree, the difficulty and the last battle's figures, each checked by its own loader: one
// that is missing or refused restarts the tree, means Easy Mode or no figures), and makes it the
// campaign's save point in the save folder: 1 when it was taken, 0 when it was refused (the game
// and its save are then untouched). A refused upload is the page's to report: the loader has moved
// it aside as "<path>.damaged" for the page to remove, and the game's own notice, which speaks of
// the player's save, is put back as it was.
EMSCRIPTEN_KEEPALIVE int kelvo_load_save_file(const char* path) {
    // An open replay or sandbox holds the campaign it puts back on leaving: it is left first, so
    // that the campaign loaded now is the one that stays.
    if (campaign_on_hold()) replay_leave();
    const char* kept = save_game_path;
    SaveNotice kept_notice = save_notice();
    save_game_path = path;
    bool taken = load_game();
    save_game_path = kept;
    if (!taken) {
        restore_save_notice(kept_notice);
        return 0;
    }
    save_game_as_loaded();  // a failure is on screen, as for any save point
    return 1;
}

// The replay "Download replay" gives: the one being watched, else the newest in the replays folder;
// "" when there is none.
EMSCRIPTEN_KEEPALIVE const char* kelvo_replay_to_download() {
    static ReplayInfo listed[MAX_REPLAY_LIST];
    static char path[FILE_PATH_SIZE + REPLAY_NAME_SIZE];
    char folder[FILE_PATH_SIZE];
    path[0] = 0;
    if (!replay_folder(folder, sizeof folder)) return path;
    const char* name = nullptr;
    if (replay_playing()) name = replay_info().name;
    else if (replay_list(listed, MAX_REPLAY_LIST) > 0) name = listed[0].name;
    if (name) snprintf(path, sizeof path, "%s/%s", folder, name);
    return path;
}

// The largest replay file the game takes: the page refuses a larger one before reading it.
EMSCRIPTEN_KEEPALIVE double kelvo_replay_size_limit() { return (double)replay_file_size_limit(); }

// Adds the uploaded replay file at `path` (named `name` on the player's disk) to the replays folder
// once the game's loader has taken it: 1 when added (kelvo_replay_added() names it there), 0 when
// refused (kelvo_replay_error() is the loader's line). An open Replays list shows it at once.
static char added_replay[REPLAY_NAME_SIZE];

EMSCRIPTEN_KEEPALIVE int kelvo_import_replay(const char* path, const char* name) {
    if (!replay_import(path, name, added_replay, sizeof added_replay)) return 0;
    if (replay_list_is_open()) open_replay_list();
    return 1;
}

EMSCRIPTEN_KEEPALIVE const char* kelvo_replay_added() { return added_replay; }

EMSCRIPTEN_KEEPALIVE const char* kelvo_replay_error() { return replay_error(); }
}

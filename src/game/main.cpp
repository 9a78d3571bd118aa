// The program: start-up, then one frame at a time until the window is asked to close.
#include <cstdio>

#include "game/game.h"
#include "game/settings.h"
#include "game/loader.h"
#include "game/platform.h"

#ifdef _WIN32
// The installer leaves this file beside the program; a copy unpacked from the zip has none.
static const char* const INSTALLED_MARK = "kelvo.installed";

// Windows starts a program from a shortcut or from Explorer in any folder, so the game works in its
// own folder, where its assets are. An installed copy lives in a folder the player cannot write to,
// so its save, family tree and settings go to the player's own folder %APPDATA%\Kelvo (the rule the
// Linux package's launcher follows); a copy from the zip keeps them beside itself.
static void use_program_folders() {
    char folder[1024];
    if (!program_folder(folder, sizeof folder) || !change_folder(folder)) {
        TraceLog(LOG_WARNING, "KELVO: cannot work in the program's folder; assets are read from the current one");
        return;
    }
    if (!FileExists(INSTALLED_MARK)) return;
    static char save_path[1100];
    char data[1024];
    if (!user_data_folder(data, sizeof data) ||
        snprintf(save_path, sizeof save_path, "%s/game.save", data) >= (int)sizeof save_path) {
        TraceLog(LOG_WARNING, "KELVO: no folder under %%APPDATA%% for the save; it is kept beside the game");
        return;
    }
    save_game_path = save_path;
}
#endif

int main() {
#ifdef _WIN32
    use_program_folders();
#endif
    init_game();
    load_settings();
    while (!WindowShouldClose()) run_frame();
    stop_loading();
    CloseWindow();
    return 0;
}

// The program: start-up, then one frame at a time until the window is asked to close.
#include <cstdio>

#include "game/button_edges.h"
#include "game/game.h"
#include "game/settings.h"
#include "game/loader.h"
#include "game/platform.h"
#include "game/save.h"
#include "game/save_point.h"
#include "ui/sound.h"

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

// Another copy of the game plays in this folder, so this one does not start: a player who started
// it from a menu would otherwise see nothing happen. A small window says why, until it is closed
// (its button, Enter, Escape or the window's own close).
static void show_already_running() {
    const int W = 900, H = 220;
    SetConfigFlags(FLAG_WINDOW_UNDECORATED | FLAG_MSAA_4X_HINT);
    InitWindow(W, H, "Kelvo");
    if (!IsWindowReady()) return;
    SetTargetFPS(30);
    SetExitKey(KEY_ESCAPE);
    hook_button_edges(); // a quick click (press and release between two frames) still counts
    const char* line = "Kelvo is already running in this folder.";
    const char* hint = "Switch to that window to play; this one starts nothing.";
    const Rectangle button = {W / 2.0f - 90, H - 80.0f, 180, 56};
    const Color ink = {81, 15, 29, 255};
    while (!WindowShouldClose()) {
        deliver_button_edges();
        bool over = CheckCollisionPointRec(GetMousePosition(), button);
        if ((over && IsMouseButtonReleased(MOUSE_BUTTON_LEFT)) || IsKeyPressed(KEY_ENTER) || IsKeyPressed(KEY_SPACE))
            break;
        BeginDrawing();
        ClearBackground(Color{230, 226, 216, 255});
        DrawRectangleLinesEx(Rectangle{0, 0, (float)W, (float)H}, 3, ink);
        DrawText(line, (W - MeasureText(line, 30)) / 2, 34, 30, ink);
        DrawText(hint, (W - MeasureText(hint, 20)) / 2, 84, 20, DARKGRAY);
        DrawRectangleRec(button, over ? Color{120, 30, 50, 255} : ink);
        DrawText("Close", (int)(button.x + (button.width - MeasureText("Close", 30)) / 2), (int)button.y + 13, 30,
                 RAYWHITE);
        EndDrawing();
    }
    CloseWindow();
}

int main() {
#ifdef _WIN32
    use_program_folders();
#endif
    if (!lock_save_folder()) {
        show_already_running();
        return 1;
    }
    remove_stale_temp_files(save_game_path); // the lock is ours: no other game writes here
    init_game();
    load_settings();
    while (!WindowShouldClose()) run_frame();
    stop_loading();
    close_audio();
    CloseWindow();
    return 0;
}

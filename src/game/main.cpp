// The program: start-up, then one frame at a time until the window is asked to close.
#include "game/game.h"
#include "game/settings.h"
#include "game/loader.h"

int main() {
    init_game();
    load_settings();
    while (!WindowShouldClose()) run_frame();
    stop_loading();
    CloseWindow();
    return 0;
}

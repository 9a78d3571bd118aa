// The program: start-up, then one frame at a time until the window is asked to close.
#include "game/game.h"
#include "game/settings.h"

int main() {
    init_game();
    load_settings();
    while (!WindowShouldClose()) run_frame();
    CloseWindow();
    return 0;
}

// The program: start-up, then one frame at a time until the window is asked to close.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "game/game.h"
#include "game/settings.h"
#include "game/loader.h"

// Starts the program over, once, with glibc's malloc asking for huge pages for the large blocks it
// maps. With a software OpenGL renderer the window's multisampled buffers and each battle
// background's texture (52 MB) are zero-filled in this process's memory, and faulting them in
// 4 KiB at a time was the slowest part of start-up: with huge pages the first frame came about
// 0.2 s sooner on the machine the game is tested on. glibc reads the setting only when a program
// starts, hence the new start (same process, same arguments). A glibc without the setting ignores
// it; a setting the player made is kept; if the new start fails, this one goes on.
static void restart_with_huge_pages(char** argv) {
#ifdef __linux__
    const char* tunables = getenv("GLIBC_TUNABLES");
    if (tunables && strstr(tunables, "glibc.malloc.hugetlb")) return;
    char value[1024];
    int n = snprintf(value, sizeof value, "glibc.malloc.hugetlb=1%s%s", tunables ? ":" : "", tunables ? tunables : "");
    if (n < 0 || n >= (int)sizeof value || setenv("GLIBC_TUNABLES", value, 1) != 0) return;
    execv("/proc/self/exe", argv);
#else
    (void)argv;
#endif
}

int main(int, char** argv) {
    restart_with_huge_pages(argv);
    init_game();
    load_settings();
    while (!WindowShouldClose()) run_frame();
    stop_loading();
    CloseWindow();
    return 0;
}

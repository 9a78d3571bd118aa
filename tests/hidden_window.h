// A base for test suites that draw for real: one hidden window and the UI font for the whole suite;
// every case skips when there is no display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "raylib.h"

// A suite derives from it and calls open_window from its own SetUpTestSuite.
class HiddenWindowTest : public ::testing::Test {
protected:
    static inline bool opened = false;
    static inline Font font{};

    // Opens the window and loads the UI font at size 40; nothing without a display.
    static void open_window(int width, int height, const char* title) {
        const char* display = getenv("DISPLAY");
        if (display == nullptr || display[0] == '\0') return;
        SetTraceLogLevel(LOG_WARNING);
        SetConfigFlags(FLAG_WINDOW_HIDDEN);
        InitWindow(width, height, title);
        opened = IsWindowReady();
        if (opened) font = LoadFontEx("assets/DejaVuSerif.ttf", 40, nullptr, 0);
    }

    static void TearDownTestSuite() {
        if (!opened) return;
        UnloadFont(font);
        CloseWindow();
        opened = false;
    }

    void SetUp() override {
        if (!opened) GTEST_SKIP() << "needs a display (DISPLAY unset or no window)";
        ASSERT_NE(font.texture.id, 0u) << "assets/DejaVuSerif.ttf is missing";
    }
};

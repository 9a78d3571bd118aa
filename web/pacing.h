// Pacing of the browser build's frames: the page is called once per display frame (60, 120, 144 Hz
// or anything else) and runs a game frame only when its 1/60 s has come, so the game keeps its 60
// frames a second of logic on every display.
#pragma once

// Length of one game frame, ms.
constexpr double GAME_FRAME_MS = 1000.0 / 60.0;
// A call this early before the next frame is due still runs it (display timestamps jitter).
constexpr double FRAME_EARLY_MS = 2.0;
// Most game frames run in one call after the page was slow; the rest of the delay is dropped.
constexpr int MAX_CATCH_UP_FRAMES = 3;

struct FramePacer {
    bool started;
    double next_ms;  // page time at which the next game frame is due, ms
};

// How many game frames to run in the call at page time `now_ms`, advancing the schedule.
inline int frames_due(FramePacer& pacer, double now_ms) {
    if (!pacer.started) {
        pacer.started = true;
        pacer.next_ms = now_ms;
    }
    if (now_ms < pacer.next_ms - FRAME_EARLY_MS) return 0;
    // Every frame whose time has come, allowing each the same early margin.
    int due = 1 + (int)((now_ms + FRAME_EARLY_MS - pacer.next_ms) / GAME_FRAME_MS);
    if (due > MAX_CATCH_UP_FRAMES) {
        pacer.next_ms = now_ms + GAME_FRAME_MS;  // a long stall (hidden tab, slow frame) is not made up
        return MAX_CATCH_UP_FRAMES;
    }
    pacer.next_ms += due * GAME_FRAME_MS;
    return due;
}

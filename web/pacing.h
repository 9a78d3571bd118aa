// Pacing of the browser build's frames: the page is called once per display frame (60, 120, 144 Hz
// or anything else) and runs a game frame only when its 1/60 s has come, so the game keeps its 60
// frames a second of logic on every display; a slow page runs every frame it owes and draws once.
#pragma once

// Length of one game frame, ms.
constexpr double GAME_FRAME_MS = 1000.0 / 60.0;
// A call this early before the next frame is due still runs it (display timestamps jitter).
constexpr double FRAME_EARLY_MS = 2.0;
// The most game frames owed at once (two seconds of game time). A longer stall (a tab hidden for
// minutes, a machine that cannot run the game at full speed) is not made up beyond this: the
// schedule goes on from the present, so the game neither races for minutes nor freezes.
constexpr int MAX_OWED_FRAMES = 120;
// Page time a call may spend on the frames it owes beyond the one it draws; frames left over stay
// owed for the next call, so a backlog is worked off over several display frames that each still
// show one picture.
constexpr double CATCH_UP_BUDGET_MS = 250.0;

struct FramePacer {
    bool started;
    double next_ms;  // page time at which the next game frame is due, ms
};

// How many game frames are owed at page time `now_ms` (at most MAX_OWED_FRAMES), taking them from
// the schedule: the caller runs them, or gives back those it did not run (frames_not_run).
inline int frames_due(FramePacer& pacer, double now_ms) {
    if (!pacer.started) {
        pacer.started = true;
        pacer.next_ms = now_ms;
    }
    if (now_ms < pacer.next_ms - FRAME_EARLY_MS) return 0;
    // Every frame whose time has come, allowing each the same early margin.
    int due = 1 + (int)((now_ms + FRAME_EARLY_MS - pacer.next_ms) / GAME_FRAME_MS);
    if (due > MAX_OWED_FRAMES) {
        // The frames beyond the bound are dropped: the schedule restarts from the present.
        pacer.next_ms = now_ms + GAME_FRAME_MS;
        return MAX_OWED_FRAMES;
    }
    pacer.next_ms += due * GAME_FRAME_MS;
    return due;
}

// Gives back `count` frames taken by frames_due that the call had no time to run: they are owed
// again at the next call.
inline void frames_not_run(FramePacer& pacer, int count) { pacer.next_ms -= count * GAME_FRAME_MS; }

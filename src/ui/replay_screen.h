// Replays on screen: "Watch Again" on the result screen, the watched battle with its label and its
// timeline, and the list of the replays on disk. The watched battle is the game's own battle stage
// (game/replay.h puts it in place); these screens draw it and turn clicks and keys into commands.
#pragma once

#include <cstdint>

#include "game/replay.h"
#include "raylib.h"

// The list's state; a view, never saved.
struct ReplayListView {
    bool open;
    bool back_to_list;   // the watched replay was opened from the list: leaving it reopens the list
    int count;
    int scroll;          // first row shown
    ReplayInfo rows[MAX_REPLAY_LIST];
};
extern ReplayListView replay_list_view;

// The timeline under the watched battle, on the canvas: the chart's box and its plot (time axis).
struct ReplayTimelineLayout {
    Rectangle area;
    Rectangle plot;
};
ReplayTimelineLayout replay_timeline_layout(float canvas_width);
// The step of the replay at canvas x on a plot, clamped to the replay's length.
uint32_t replay_step_at(Rectangle plot, float x, uint32_t steps);

// "YYYY-MM-DD HH:MM" (UTC) of seconds since 1970; "M:SS" of a length in steps.
void replay_date_text(int64_t seconds, char* out, int size);
void replay_length_text(uint32_t steps, char* out, int size);
// "Victory", "Defeat" or "Cut".
const char* replay_outcome_text(int32_t outcome);
// How the replay's battle was played, for the list: "in the campaign", or "sandbox from M:SS" (the
// moment of the replay it was played on from).
void replay_kind_text(const ReplayInfo& info, char* out, int size);

// Loads a replay file and starts watching it (a command); a refused file sets the warning line.
bool watch_replay_file(const char* path);
// The list: opened on the title and between battles, closed by Escape, H or its button.
bool replay_list_allowed();
void open_replay_list();
void close_replay_list();
bool replay_list_is_open();
// The keys of the replay and sandbox screens pressed this frame.
struct ReplayKeys {
    bool escape;
    bool h;  // the Replays list
    bool v;  // watch the battle just fought
    bool f;  // "Play from here"
    bool b;  // the sandbox back to the replay
    bool k;  // keep the sandbox run
};
// The keys of the replay screens: Escape leaves a watched replay (or a sandbox, to the campaign);
// H opens or closes the list; V watches the battle just fought from the result screen; F plays the
// watched replay on from here as a sandbox, where B goes back to the replay and K keeps the
// finished run. True when the list takes the frame's input (the screen under it stands still).
bool replay_screen_keys(const ReplayKeys& keys);

// The watched battle's frame: its steps, the battlefield and HUD, the "Replay" label, the timeline.
void do_replay_frame();
// The part of it a sandbox shares: this frame's steps, the battlefield and HUD, then the canvas
// begun for what goes over them; returns the visible canvas width.
float step_and_draw_watched_battle();
// The list's frame.
void draw_replay_list();
// "Watch Again [V]" and "Replays [H]" on the result screen, under the result's button.
void draw_result_replay_buttons(float y);
// "Replays [H]" centred on centre_x with its top at y (the title).
void draw_replays_button(float centre_x, float y);
// "Replays [H]" with its top-left at pos (the screens between battles and the army setup).
void draw_replays_button_at(Vector2 pos);

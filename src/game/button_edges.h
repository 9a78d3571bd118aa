// Mouse button presses and releases kept between frames. raylib looks at a button once a frame, so
// a press and its release that both arrive between two frames (a 0.12 s click at a few frames a
// second) would leave no trace: the game would never see the button pressed. The edges are hooked
// beside raylib's own GLFW callback (the same on the desktop and in the browser) and handed on at
// most one per button per frame, the rest one frame later each, in order: every click counts once.
#pragma once

#include <cstdint>

constexpr int EDGE_BUTTONS = 8;    // GLFW's mouse buttons
constexpr int EDGE_WAITING = 16;   // edges held back for later frames, all buttons together

struct ButtonEdge {
    int8_t button;
    int8_t action;  // 1 pressed, 0 released
    int8_t mods;
};

struct ButtonEdges {
    bool down[EDGE_BUTTONS];         // each button's state once every edge seen so far is handed on
    bool handed[EDGE_BUTTONS];       // an edge of the button was handed on since the frame began
    ButtonEdge waiting[EDGE_WAITING];
    int nwaiting;
};

// An edge from the system: true when it is to be handed on at once; false when it was held back
// for a later frame, or ignored (it repeats the button's state, or it cancels a waiting edge of
// the button when too many are waiting).
bool take_button_edge(ButtonEdges& edges, ButtonEdge edge);
// At the start of a frame: the oldest held-back edge of each button that got none since the last
// frame's input was read, taken out into `out`; returns how many. The new frame begins.
int start_button_edge_frame(ButtonEdges& edges, ButtonEdge out[EDGE_BUTTONS]);

// Hooks the edges beside raylib's mouse button callback; after the window is open.
void hook_button_edges();
// Hands the held-back edges on to raylib; at the start of every frame, before input is read.
void deliver_button_edges();

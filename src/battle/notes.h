// Floating texts in the battle world ("Crit" over a hit unit): the rules add them and move them at
// every step, the battle screen only draws them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raylib.h"

// 40 bytes; the text is a static string, not owned.
struct Note {
    const char* text;
    Vector2 pos;          // horizontal centre and top of the text, world units
    Color color;
    uint64_t duration;    // lifetime, ns of game clock
    uint64_t start_time;  // game clock when added; add_note stamps it
};

// (32 with 4-byte pointers: the text pointer is followed by no padding there.)
static_assert(sizeof(Note) == (sizeof(void*) == 8 ? 40 : 32), "Note size");

enum { MAX_NOTES = 1024 };

// Appends a note stamped with the game clock; a full pool drops it.
void add_note(Note note);
// Moves every note up for one step and retires the expired ones.
void update_notes();

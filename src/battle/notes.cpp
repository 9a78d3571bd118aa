// Floating notes: added by the rules (a "Crit" over a hit unit), moved and retired once per simulation step.
#include "battle/notes.h"

#include <cmath>

#include "battle/world.h"

// Appends a note stamped with the game clock; a full pool drops it.
void add_note(Note note) {
    if (world.nnotes >= MAX_NOTES) return;
    note.start_time = world.now;
    world.notes[world.nnotes++] = note;
}

// Notes rise 5 units a step at birth, easing towards 1; an expired note is swapped out for the last one.
void update_notes() {
    int i = 0;
    while (i < world.nnotes) {
        Note& note = world.notes[i];
        uint64_t elapsed = world.now - note.start_time;
        if (note.duration < elapsed) {
            world.nnotes--;
            world.notes[i] = world.notes[world.nnotes];
            continue;
        }
        // A zero-length note is at the end of its life at once (and never divides by zero).
        float t = note.duration == 0 ? 1.0f : (float)((double)elapsed / 1e9) / (float)((double)note.duration / 1e9);
        float ease = t == 1.0f ? 1.0f : 1.0f - powf(2.0f, -5.0f * t);
        note.pos.y -= 5.0f - 4.0f * ease;
        i++;
    }
}

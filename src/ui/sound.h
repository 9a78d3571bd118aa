// Playback of the sounds the frame queued, through a bounded pool of aliases; safe without an
// audio device. Nothing here draws from the game's generator: the pitch came with the event.
#pragma once

#include "battle/sounds.h"
#include "game/commands.h"
#include "raylib.h"

// Whether alias slot `slot` is playing, as the mixer reports it (tests can report every slot busy).
typedef bool (*SlotPlaying)(int slot);

// Starts `sound` at `volume` and `pitch` through the first free alias slot; at most seven copies
// of one sound and eighteen sounds in all play at once. True when it started.
bool start_sound(Sound sound, float volume, float pitch, SlotPlaying playing = nullptr);
// Plays the frame's queued sounds in order and empties the queue. The swing is heard only at
// speed 1 (faster, it would be a constant rattle); a sound with no free slot is left out.
void play_queued_sounds(SlotPlaying playing = nullptr);

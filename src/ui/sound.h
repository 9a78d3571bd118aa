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
// What is wrong with the WAV file in `data` (`size` bytes), in words for a player ("cut short: a
// part reaches past its end"); null when its parts lie inside the file and it holds sound data.
const char* wav_file_fault(const unsigned char* data, int size);
// Loads a WAV sound after checking its file; a missing or damaged one gives one line on standard
// error and an empty sound, which plays nothing.
Sound load_sound_checked(const char* path);
// Loads every sound of the game with load_sound_checked.
void load_sounds();
// Unloads the sound aliases, then the sounds and the music, then closes the audio device: what the
// game does before it ends, so that no audio buffer is left behind. Safe without a device.
void close_audio();

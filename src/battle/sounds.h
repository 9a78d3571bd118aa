// Sounds as events: a rule or a screen that makes a sound queues {sound, volume, pitch}, and the
// frame plays the queue after its steps. The pitch is drawn from the game's generator when the
// event is queued, always, so the battle never depends on what the sound card or the speed allow.
#pragma once

#include <cstdint>

// Every sound the game makes; 0 is none.
enum SoundId : int32_t {
    SOUND_NONE = 0,
    SOUND_PEW,
    SOUND_SHOT,
    SOUND_HIT,
    SOUND_SWING,
    SOUND_DEATH,
    SOUND_EXPLOSION,
    SOUND_VICTORY,
    SOUND_DEFEAT,
    SOUND_CLICK,
    SOUND_UPGRADE,
    SOUND_PAUSE,
    SOUND_UNPAUSE,
    SOUND_NOT_ENOUGH_MONEY_1,
    SOUND_NOT_ENOUGH_MONEY_2,
    SOUND_COUNT
};

// Sounds queued in one frame; at speed 8 a big fight asks for hundreds, of which the mixer's
// eighteen slots could play only a few, so the rest are dropped (after their pitch was drawn).
enum { MAX_SOUND_EVENTS = 64 };

// One queued sound.
struct SoundEvent {
    int32_t sound;  // SoundId
    float volume;
    float pitch;    // playback rate, 1 = as recorded
};
static_assert(sizeof(SoundEvent) == 12, "SoundEvent is three 4-byte fields");

// The frame's queue: the events in the order they were made, with the live count.
struct SoundQueue {
    SoundEvent events[MAX_SOUND_EVENTS];
    int32_t count;
};

// Draws one number from the game's generator and makes it a pitch in [1 - variation, 1 + variation].
float draw_sound_pitch(float pitch_variation);

// Draws one number for the pitch in [1 - pitch_variation, 1 + pitch_variation] and queues the
// sound; a full queue drops the event, never the draw.
void queue_sound(SoundId sound, float volume, float pitch_variation);

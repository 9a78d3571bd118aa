// The sound queue's one writer: every sound the game makes draws its pitch here.
#include "battle/sounds.h"

#include "battle/world.h"
#include "units/random.h"

// The pitch from one number of the generator, spread evenly over the range.
float draw_sound_pitch(float pitch_variation) {
    int r = game_rand();
    return (1.0f - pitch_variation) + (float)r * 2.0f * pitch_variation / 32767.0f;
}

// Draws the pitch, then appends the event when the queue has room.
void queue_sound(SoundId sound, float volume, float pitch_variation) {
    float pitch = draw_sound_pitch(pitch_variation);
    SoundQueue& q = world.sounds;
    if (q.count >= MAX_SOUND_EVENTS) return;
    q.events[q.count++] = SoundEvent{(int32_t)sound, volume, pitch};
}

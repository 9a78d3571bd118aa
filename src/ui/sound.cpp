// Sound effects through a fixed pool of aliases, with a random pitch; safe without an audio device.
#include "ui/sound.h"

#include "game/game.h"
#include "ui/kit.h"
#include "units/random.h"

// The loaded sound each alias slot was made from, told apart by its sample buffer, so that the
// seven-per-sound limit can count the slots playing the same sound.
static const void* alias_source[MAX_SOUND_ALIASES];

// A slot plays when it holds a live alias that raylib reports as playing.
static bool slot_playing(int slot) {
    const Sound& alias = game.sound_aliases[slot];
    return alias.stream.buffer != nullptr && IsSoundPlaying(alias);
}

// Plays a sound through a free alias slot with a random pitch; at most seven plays of one sound at once.
void play_sound(Sound sound, float volume, float pitch_variation) {
    int same = 0;
    int free_slot = -1;
    for (int i = 0; i < MAX_SOUND_ALIASES; i++) {
        if (slot_playing(i)) {
            if (alias_source[i] == sound.stream.buffer) same++;
        } else if (free_slot < 0) {
            free_slot = i;
        }
    }
    if (same >= 7 || free_slot < 0) return;

    // The draw happens for every started sound, valid or not, so the game's random sequence does
    // not depend on the machine having a sound card or the asset being present.
    bool valid = IsSoundValid(sound);
    Sound& slot = game.sound_aliases[free_slot];
    if (valid) {
        if (slot.stream.buffer != nullptr) UnloadSoundAlias(slot);
        slot = LoadSoundAlias(sound);
        alias_source[free_slot] = sound.stream.buffer;
    }
    int r = game_rand();
    float pitch = (1.0f - pitch_variation) + (float)r * 2.0f * pitch_variation / 32767.0f;
    if (!valid) return;
    SetSoundPitch(slot, pitch);
    SetSoundVolume(slot, volume);
    PlaySound(slot);
}

// Warns "Not enough money" and plays one of the two complaints, picked at random.
void not_enough_money() {
    set_warning("Not enough money");
    int r = game_rand();
    int k = (int)((float)r * 2.0f / 32767.0f);
    if (k > 1) k = 1;
    play_sound(game.sound_not_enough_money[k], 1.0f, 0.025f);
}

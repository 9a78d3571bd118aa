// Sound playback: the queued events through a fixed pool of aliases; safe without an audio device.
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

// The first free slot when fewer than seven copies of the sound play, else -1.
static int free_slot_for(Sound sound, SlotPlaying playing) {
    int same = 0;
    int free_slot = -1;
    for (int i = 0; i < MAX_SOUND_ALIASES; i++) {
        if (playing(i)) {
            if (alias_source[i] == sound.stream.buffer) same++;
        } else if (free_slot < 0) {
            free_slot = i;
        }
    }
    return same >= 7 ? -1 : free_slot;
}

// Loads an alias of the sound into a free slot and plays it there.
bool start_sound(Sound sound, float volume, float pitch, SlotPlaying playing) {
    if (!IsSoundValid(sound)) return false;
    int free_slot = free_slot_for(sound, playing ? playing : slot_playing);
    if (free_slot < 0) return false;
    Sound& slot = game.sound_aliases[free_slot];
    if (slot.stream.buffer != nullptr) UnloadSoundAlias(slot);
    slot = LoadSoundAlias(sound);
    alias_source[free_slot] = sound.stream.buffer;
    SetSoundPitch(slot, pitch);
    SetSoundVolume(slot, volume);
    PlaySound(slot);
    return true;
}

// The loaded sound of an event.
static Sound loaded_sound(int32_t id) {
    switch (id) {
    case SOUND_PEW: return game.sound_pew;
    case SOUND_SHOT: return game.sound_shot;
    case SOUND_HIT: return game.sound_hit;
    case SOUND_SWING: return game.sound_swing;
    case SOUND_DEATH: return game.sound_death;
    case SOUND_EXPLOSION: return game.sound_explosion;
    case SOUND_VICTORY: return game.sound_victory;
    case SOUND_DEFEAT: return game.sound_defeat;
    case SOUND_CLICK: return game.sound_click;
    case SOUND_UPGRADE: return game.sound_upgrade;
    case SOUND_PAUSE: return game.sound_pause;
    case SOUND_UNPAUSE: return game.sound_unpause;
    case SOUND_NOT_ENOUGH_MONEY_1: return game.sound_not_enough_money[0];
    case SOUND_NOT_ENOUGH_MONEY_2: return game.sound_not_enough_money[1];
    default: return Sound{};
    }
}

// Plays the queue in order: the swing only at speed 1; every other sound while a slot is free.
void play_queued_sounds(SlotPlaying playing) {
    SoundQueue& q = game.sounds;
    for (int i = 0; i < q.count; i++) {
        const SoundEvent& e = q.events[i];
        if (e.sound == SOUND_SWING && game.sim_speed != 1) continue;
        start_sound(loaded_sound(e.sound), e.volume, e.pitch, playing);
    }
    q.count = 0;
}

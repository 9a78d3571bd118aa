// Sound playback: the queued events through a fixed pool of aliases; safe without an audio device.
#include "ui/sound.h"

#include <cstring>
#include <initializer_list>

#include "game/game.h"
#include "game/loader.h"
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

// Aliases first: each alias is a buffer of its own over its sound's samples, which raylib frees
// only through UnloadSoundAlias; closing the device frees neither. Then the sounds, the music and
// the device, whose mixer thread stops there.
void close_audio() {
    for (Sound& alias : game.sound_aliases) {
        if (alias.stream.buffer != nullptr) UnloadSoundAlias(alias);
        alias = Sound{};
    }
    for (Sound* sound : {&game.sound_pew, &game.sound_not_enough_money[0], &game.sound_not_enough_money[1],
                         &game.sound_click, &game.sound_hit, &game.sound_explosion, &game.sound_swing,
                         &game.sound_shot, &game.sound_death, &game.sound_upgrade, &game.sound_victory,
                         &game.sound_defeat, &game.sound_pause, &game.sound_unpause}) {
        if (sound->stream.buffer != nullptr) UnloadSound(*sound);
        *sound = Sound{};
    }
    if (game.music.stream.buffer != nullptr) UnloadMusicStream(game.music);
    game.music = Music{};
    if (IsAudioDeviceReady()) CloseAudioDevice();
}

// A little-endian 16- or 32-bit number.
static uint32_t le16(const unsigned char* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

// The WAV reader takes the data chunk's size from its header and does not notice a file cut short:
// the missing samples would play as whatever the memory held. Every chunk up to and including the
// data chunk must lie inside the file.
const char* wav_file_fault(const unsigned char* data, int size) {
    if (data == nullptr || size < 12) return "too short";
    if (memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) return "not a WAV file";
    bool format = false;
    for (int64_t at = 12; at + 8 <= size;) {
        uint32_t length = le32(data + at + 4);
        if (at + 8 + (int64_t)length > size) return "cut short: a part reaches past its end";
        if (memcmp(data + at, "fmt ", 4) == 0) format = true;
        if (memcmp(data + at, "data", 4) == 0) return format && length > 0 ? nullptr : "without sound data";
        at += 8 + (int64_t)length + (length & 1);
    }
    return "without sound data";
}

Sound load_sound_checked(const char* path) {
    int bytes = 0;
    unsigned char* data = FileExists(path) ? LoadFileData(path, &bytes) : nullptr;
    const char* fault = data ? wav_file_fault(data, bytes) : "missing";
    Sound sound = {};
    if (fault == nullptr) {
        Wave wave = LoadWaveFromMemory(".wav", data, bytes);
        if (IsWaveValid(wave)) sound = LoadSoundFromWave(wave);
        else fault = "damaged (not a readable sound)";
        UnloadWave(wave);
    }
    if (data) UnloadFileData(data);
    if (fault != nullptr) report_asset_fault("Sound", path, fault, "it is not played");
    return sound;
}

void load_sounds() {
    const struct {
        Sound* slot;
        const char* path;
    } files[] = {
        {&game.sound_pew, "assets/pew.wav"},
        {&game.sound_click, "assets/click.wav"},
        {&game.sound_hit, "assets/hit.wav"},
        {&game.sound_explosion, "assets/explosion.wav"},
        {&game.sound_shot, "assets/shot.wav"},
        {&game.sound_death, "assets/death.wav"},
        {&game.sound_swing, "assets/swing.wav"},
        {&game.sound_upgrade, "assets/upgrade.wav"},
        {&game.sound_victory, "assets/victory.wav"},
        {&game.sound_defeat, "assets/defeat.wav"},
        {&game.sound_pause, "assets/pause.wav"},
        {&game.sound_unpause, "assets/unpause.wav"},
        {&game.sound_not_enough_money[0], "assets/not-enough-money-1.wav"},
        {&game.sound_not_enough_money[1], "assets/not-enough-money-2.wav"},
    };
    for (const auto& f : files) *f.slot = load_sound_checked(f.path);
}

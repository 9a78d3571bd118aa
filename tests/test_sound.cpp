// The sound player keeps the game's random sequence independent of the sound card and the assets,
// and keeps to its limits on a real (silent) audio device: seven copies of one sound, eighteen in
// all, the first free slot reused, and no number drawn when nothing starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "battle_fixture.h"
#include "game/game.h"
#include "ui/sound.h"
#include "units/random.h"

TEST(Sound, EveryStartedSoundDrawsOneNumberEvenWithoutDevice) {
    reset_game();
    Sound missing{}; // what LoadSound gives for a missing file
    game_srand(77);
    play_sound(missing, 1.0f, 0.025f);
    play_sound(missing, 1.0f, 0.025f);
    int after_two = game_rand();

    game_srand(77);
    game_rand();
    game_rand();
    EXPECT_EQ(after_two, game_rand());
    for (const Sound& alias : game.sound_aliases) EXPECT_EQ(alias.stream.buffer, nullptr);
}

TEST(Sound, NotEnoughMoneyWarnsAndDrawsForTheChoiceAndThePitch) {
    reset_game();
    game_srand(5);
    not_enough_money();
    ASSERT_NE(game.warning_text, nullptr);
    EXPECT_STREQ(game.warning_text, "Not enough money");
    EXPECT_NE(game.warning_time, 0u);
    int next = game_rand();
    game_srand(5);
    game_rand();
    game_rand();
    EXPECT_EQ(next, game_rand());
}

// An audio device that plays and makes no sound: ALSA's null device as the default, through an
// ALSA configuration in a private HOME (ALSA reads ~/.asoundrc when it first loads its settings),
// and no sound server to reach. The null device takes samples as fast as they come, so the test
// sounds last a minute: long enough to still be playing while a test looks, which each test checks.
class SilentDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/kelvo-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        FILE* f = fopen((home_ + "/.asoundrc").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("pcm.!default { type null }\n", f);
        fclose(f);
        for (Env& e : env_) {
            const char* v = getenv(e.name);
            e.had = v != nullptr;
            e.old = v ? v : "";
        }
        setenv("HOME", home_.c_str(), 1);
        setenv("PULSE_SERVER", "unix:/nonexistent", 1);
        SetTraceLogLevel(LOG_WARNING);
        InitAudioDevice();
        for (int k = 0; k < 4; k++) sounds_[k] = silence(60 + k); // lengths tell the sounds apart
    }

    static void TearDownTestSuite() {
        release_aliases();
        for (Sound& s : sounds_) {
            if (IsSoundValid(s)) UnloadSound(s);
            s = Sound{};
        }
        if (IsAudioDeviceReady()) CloseAudioDevice();
        SetTraceLogLevel(LOG_INFO); // raylib's default
        for (const Env& e : env_) {
            if (e.had) setenv(e.name, e.old.c_str(), 1);
            else unsetenv(e.name);
        }
        (void)!system(("rm -rf '" + home_ + "'").c_str());
    }

    // Every test starts with all eighteen slots empty.
    void SetUp() override {
        ASSERT_TRUE(IsAudioDeviceReady()) << "ALSA's null device did not open (is libasound2 installed?)";
        for (const Sound& s : sounds_) ASSERT_TRUE(IsSoundValid(s));
        release_aliases();
    }

    // `seconds` of silence, made into a sound in the device's format.
    static Sound silence(int seconds) {
        Wave w = {};
        w.sampleRate = 8000;
        w.sampleSize = 16;
        w.channels = 1;
        w.frameCount = (unsigned)(seconds * 8000);
        w.data = calloc(w.frameCount, 2);
        Sound s = LoadSoundFromWave(w);
        free(w.data);
        return s;
    }

    // Stops and releases the aliases that play_sound made, leaving the slots empty.
    static void release_aliases() {
        for (Sound& alias : game.sound_aliases) {
            if (alias.stream.buffer != nullptr) UnloadSoundAlias(alias);
            alias = Sound{};
        }
    }

    // True when the slot holds an alias of `s` (an alias has its source's length).
    static bool holds(int slot, const Sound& s) {
        const Sound& alias = game.sound_aliases[slot];
        return alias.stream.buffer != nullptr && alias.frameCount == s.frameCount;
    }

    static bool playing(int slot) {
        const Sound& alias = game.sound_aliases[slot];
        return alias.stream.buffer != nullptr && IsSoundPlaying(alias);
    }

    // Slots playing, in all or of one sound.
    static int playing_slots() {
        int n = 0;
        for (int i = 0; i < MAX_SOUND_ALIASES; i++) n += playing(i);
        return n;
    }
    static int playing_copies(const Sound& s) {
        int n = 0;
        for (int i = 0; i < MAX_SOUND_ALIASES; i++) n += playing(i) && holds(i, s);
        return n;
    }

    // Numbers drawn from the shared sequence by one play_sound call.
    static int draws_of_play(const Sound& s) {
        return battle_fixture::count_draws([&] { play_sound(s, 1.0f, 0.025f); });
    }

    // Starts `n` copies of `s`, each through the next slot and with one number drawn.
    static void start_copies(const Sound& s, int n) {
        for (int k = 0; k < n; k++) {
            int before = playing_slots();
            ASSERT_EQ(draws_of_play(s), 1);
            ASSERT_EQ(playing_slots(), before + 1);
        }
    }

    struct Env {
        const char* name;
        bool had;
        std::string old;
    };
    static inline Env env_[2] = {{"HOME", false, ""}, {"PULSE_SERVER", false, ""}};
    static inline std::string home_;
    static inline Sound sounds_[4];
};

TEST_F(SilentDevice, AtMostSevenCopiesOfOneSoundPlayAtOnce) {
    const Sound& a = sounds_[0];
    const Sound& b = sounds_[1];
    start_copies(a, 7);
    for (int i = 0; i < 7; i++) EXPECT_TRUE(holds(i, a)) << "slot " << i;

    // An eighth copy starts nothing and draws no number; the seven were playing all along, as they
    // still play now. Another sound still starts, in the next slot.
    EXPECT_EQ(draws_of_play(a), 0);
    ASSERT_EQ(playing_copies(a), 7) << "the device ran a one-minute sound out during the test";
    EXPECT_EQ(playing_slots(), 7);
    EXPECT_EQ(draws_of_play(b), 1);
    EXPECT_TRUE(playing(7) && holds(7, b));
}

TEST_F(SilentDevice, AtMostEighteenSoundsPlayInAll) {
    start_copies(sounds_[0], 7);
    start_copies(sounds_[1], 7);
    start_copies(sounds_[2], 4);
    const Sound& d = sounds_[3];
    EXPECT_EQ(draws_of_play(d), 0);
    ASSERT_EQ(playing_slots(), MAX_SOUND_ALIASES) << "the device ran a one-minute sound out during the test";
    for (int i = 0; i < MAX_SOUND_ALIASES; i++) EXPECT_FALSE(holds(i, d)) << "slot " << i;
}

TEST_F(SilentDevice, TheFirstFreedSlotIsReusedFirst) {
    start_copies(sounds_[0], 7);
    start_copies(sounds_[1], 7);
    start_copies(sounds_[2], 4);
    StopSound(game.sound_aliases[11]);
    StopSound(game.sound_aliases[4]);
    const Sound& d = sounds_[3];

    EXPECT_EQ(draws_of_play(d), 1);
    EXPECT_TRUE(playing(4) && holds(4, d));
    EXPECT_FALSE(playing(11));
    EXPECT_EQ(draws_of_play(d), 1);
    EXPECT_TRUE(playing(11) && holds(11, d));
    ASSERT_EQ(playing_slots(), MAX_SOUND_ALIASES) << "the device ran a one-minute sound out during the test";
}

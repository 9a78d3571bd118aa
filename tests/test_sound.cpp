// Sounds are events: queueing one draws its pitch, always, so the game's random sequence does not
// depend on the sound card, the assets or the mixer; playback draws nothing and keeps to its limits
// on a real (silent) audio device: seven copies of one sound, eighteen in all, the first free slot
// reused, the swing only at speed 1.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "battle_fixture.h"
#include "game/game.h"
#include "ui/sound.h"
#include "units/random.h"

TEST(Sound, EveryQueuedSoundDrawsItsPitchAndPlaybackDrawsNothing) {
    reset_game();
    EXPECT_EQ(battle_fixture::count_draws([] {
                  queue_sound(SOUND_HIT, 0.5f, 0.025f);
                  queue_sound(SOUND_DEATH, 1.0f, 0.1f);
              }),
              2);
    ASSERT_EQ(game.sounds.count, 2);
    EXPECT_EQ(game.sounds.events[0].sound, SOUND_HIT);
    EXPECT_EQ(game.sounds.events[0].volume, 0.5f);
    EXPECT_EQ(game.sounds.events[1].sound, SOUND_DEATH);
    for (const SoundEvent& e : {game.sounds.events[0], game.sounds.events[1]}) {
        float spread = e.sound == SOUND_HIT ? 0.025f : 0.1f;
        EXPECT_GE(e.pitch, 1.0f - spread);
        EXPECT_LE(e.pitch, 1.0f + spread);
    }
    // No device and no loaded sounds: nothing plays, no number is drawn, the queue empties.
    EXPECT_EQ(battle_fixture::count_draws([] { play_queued_sounds(); }), 0);
    EXPECT_EQ(game.sounds.count, 0);
    for (const Sound& alias : game.sound_aliases) EXPECT_EQ(alias.stream.buffer, nullptr);
}

TEST(Sound, AFullQueueDropsTheEventButNotTheDraw) {
    reset_game();
    for (int i = 0; i < MAX_SOUND_EVENTS; i++) queue_sound(SOUND_SHOT, 1.0f, 0.025f);
    EXPECT_EQ(battle_fixture::count_draws([] { queue_sound(SOUND_PEW, 1.0f, 0.025f); }), 1);
    EXPECT_EQ(game.sounds.count, MAX_SOUND_EVENTS);
    EXPECT_EQ(game.sounds.events[MAX_SOUND_EVENTS - 1].sound, SOUND_SHOT);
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
// and no sound server to reach. The null device alone takes samples as fast as the mixer makes them
// (a one-minute sound was seen to end within a third of a second on a quick machine), so its samples
// are also copied into a pipe that nobody reads: once the pipe is full the mixer waits on it, and
// no test sound can run out while a test looks. At the end a reader empties the pipe so that the
// device can close.
class SilentDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/kelvo-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        FILE* f = fopen((home_ + "/.asoundrc").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::string pipe_path = home_ + "/device.pipe";
        ASSERT_EQ(mkfifo(pipe_path.c_str(), 0600), 0);
        // Opened before the device so that the device's own open of the pipe does not wait.
        pipe_ = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(pipe_, 0);
        fprintf(f, "pcm.!default { type file slave.pcm \"null\" file \"%s\" format \"raw\" }\n",
                pipe_path.c_str());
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
        // The mixer may be waiting on the full pipe: a reader empties it until the device closes
        // its end.
        if (pipe_ >= 0) {
            fcntl(pipe_, F_SETFL, fcntl(pipe_, F_GETFL) & ~O_NONBLOCK);
            std::thread reader([] {
                char buffer[65536];
                while (read(pipe_, buffer, sizeof buffer) > 0) {
                }
            });
            if (IsAudioDeviceReady()) CloseAudioDevice();
            // Closing the device closed its end of the pipe; the reader sees the end and stops.
            reader.join();
            close(pipe_);
            pipe_ = -1;
        } else if (IsAudioDeviceReady()) {
            CloseAudioDevice();
        }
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

    // Stops and releases the aliases that start_sound made, leaving the slots empty.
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

    // Starts one copy of `s`; true when it started. Playback never draws from the shared sequence.
    static bool play(const Sound& s) {
        bool started = false;
        EXPECT_EQ(battle_fixture::count_draws([&] { started = start_sound(s, 1.0f, 1.0f); }), 0);
        return started;
    }

    // Starts `n` copies of `s`, each through the next slot.
    static void start_copies(const Sound& s, int n) {
        for (int k = 0; k < n; k++) {
            int before = playing_slots();
            ASSERT_TRUE(play(s));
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
    static inline int pipe_ = -1;
    static inline Sound sounds_[4];
};

TEST_F(SilentDevice, AtMostSevenCopiesOfOneSoundPlayAtOnce) {
    const Sound& a = sounds_[0];
    const Sound& b = sounds_[1];
    start_copies(a, 7);
    for (int i = 0; i < 7; i++) EXPECT_TRUE(holds(i, a)) << "slot " << i;

    // An eighth copy starts nothing; the seven were playing all along, as they still play now.
    // Another sound still starts, in the next slot.
    EXPECT_FALSE(play(a));
    ASSERT_EQ(playing_copies(a), 7) << "the device ran a one-minute sound out during the test";
    EXPECT_EQ(playing_slots(), 7);
    EXPECT_TRUE(play(b));
    EXPECT_TRUE(playing(7) && holds(7, b));
}

TEST_F(SilentDevice, AtMostEighteenSoundsPlayInAll) {
    start_copies(sounds_[0], 7);
    start_copies(sounds_[1], 7);
    start_copies(sounds_[2], 4);
    const Sound& d = sounds_[3];
    EXPECT_FALSE(play(d));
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

    EXPECT_TRUE(play(d));
    EXPECT_TRUE(playing(4) && holds(4, d));
    EXPECT_FALSE(playing(11));
    EXPECT_TRUE(play(d));
    EXPECT_TRUE(playing(11) && holds(11, d));
    ASSERT_EQ(playing_slots(), MAX_SOUND_ALIASES) << "the device ran a one-minute sound out during the test";
}

// The queue is played in order through the slots; the swing only at speed 1, the other sounds at
// every speed.
TEST_F(SilentDevice, TheQueueIsPlayedInOrderAndTheSwingOnlyAtSpeedOne) {
    for (int speed : {1, 2, 8}) {
        SCOPED_TRACE(speed);
        release_aliases();
        game.sound_swing = sounds_[0];
        game.sound_hit = sounds_[1];
        game.sim_speed = speed;
        queue_sound(SOUND_SWING, 1.0f, 0.025f);
        queue_sound(SOUND_HIT, 1.0f, 0.025f);
        play_queued_sounds();
        EXPECT_EQ(game.sounds.count, 0);
        if (speed == 1) {
            EXPECT_TRUE(playing(0) && holds(0, sounds_[0]));
            EXPECT_TRUE(playing(1) && holds(1, sounds_[1]));
        } else {
            EXPECT_TRUE(playing(0) && holds(0, sounds_[1])) << "the hit takes the first slot";
            EXPECT_EQ(playing_slots(), 1);
        }
    }
    game.sound_swing = Sound{};
    game.sound_hit = Sound{};
    game.sim_speed = 1;
}

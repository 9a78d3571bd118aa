// The sound player keeps the game's random sequence independent of the sound card and the assets.
#include <gtest/gtest.h>

#include <cstring>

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

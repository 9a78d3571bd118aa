// The settings file kelvo.cfg: its lines as the parser takes or skips them, the round trip through
// the file beside the save, and the damaged, oversized and unwritable forms that must never stop
// the game.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game/game.h"
#include "game/settings.h"
#include "game_start.h"

namespace {

// Serves as the defaults for the table below, so an English result can only have come from the
// text, while a Russian one also covers every line the parser must skip.
const Settings RUSSIAN = {STORY_RUSSIAN};

TEST(SettingsParse, TakesKnownLinesAndSkipsEveryOtherLine) {
    struct Case {
        const char* name;
        // A std::string with an explicit length, because some cases hold NUL bytes that would end
        // a C string early: "story=e\0n\n" is passed as all 10 bytes.
        std::string text;
        int32_t language;
    } cases[] = {
        {"empty file", "", STORY_RUSSIAN},
        {"English", "story=en\n", STORY_ENGLISH},
        {"Russian", "story=ru\n", STORY_RUSSIAN},
        {"no final newline", "story=en", STORY_ENGLISH},
        {"Windows line ends", "story=en\r\n", STORY_ENGLISH},
        {"spaces and tabs around key and value", "  story \t=  en \t\n", STORY_ENGLISH},
        {"unknown keys around it", "volume=0.5\nstory=en\nfullscreen=1\n", STORY_ENGLISH},
        {"the last valid line wins", "story=en\nstory=ru\n", STORY_RUSSIAN},
        {"a bad value later keeps the good one", "story=en\nstory=xx\n", STORY_ENGLISH},
        {"value in capitals is unknown", "story=EN\n", STORY_RUSSIAN},
        {"longer value", "story=english\n", STORY_RUSSIAN},
        {"empty value", "story=\n", STORY_RUSSIAN},
        {"no key", "=en\n", STORY_RUSSIAN},
        {"no equals sign", "story en\n", STORY_RUSSIAN},
        {"key with a suffix", "storyline=en\n", STORY_RUSSIAN},
        {"two equals signs", "story=en=ru\n", STORY_RUSSIAN},
        {"comment line", "# story=en\n", STORY_RUSSIAN},
        {"NUL inside the line", std::string("story=e\0n\n", 10), STORY_RUSSIAN},
        {"NUL in another line", std::string("x\0y\nstory=en\n", 13), STORY_ENGLISH},
        {"binary junk", std::string("\xff\xfe\x01=\x80\n\x00\x00", 8), STORY_RUSSIAN},
        {"blank lines", "\n\n\nstory=en\n\n", STORY_ENGLISH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes pointer and size, so the parser sees the bytes after a NUL too. In the "NUL in
        // another line" case the setting starts at byte 4, behind the NUL at byte 1.
        EXPECT_EQ(parse_settings(c.text.data(), c.text.size(), RUSSIAN).story_language, c.language);
    }
    // Defaults stand for everything the text does not set.
    EXPECT_EQ(parse_settings("volume=1\n", 9, Settings{STORY_ENGLISH}).story_language, STORY_ENGLISH);
}

TEST(SettingsFormat, WritesOneLinePerSettingAndRefusesASmallBuffer) {
    char out[64];
    // The return value is the text length without the terminator: "story=en" is 8 characters and
    // the newline makes 9.
    EXPECT_EQ(format_settings(Settings{STORY_ENGLISH}, out, sizeof out), 9);
    EXPECT_STREQ(out, "story=en\n");
    EXPECT_EQ(format_settings(Settings{STORY_RUSSIAN}, out, sizeof out), 9);
    EXPECT_STREQ(out, "story=ru\n");
    // An out-of-range language in the record is written as the default.
    format_settings(Settings{7}, out, sizeof out);
    EXPECT_STREQ(out, "story=ru\n");
    // Nine bytes hold the text but not its terminating NUL. Ten are needed, so the call must
    // report -1 rather than hand back a cut line.
    EXPECT_EQ(format_settings(Settings{STORY_ENGLISH}, out, 9), -1);
}

// A new game whose save file, and so its settings file, lie in a scratch folder.
class SettingsFileTest : public ::testing::Test {
protected:
    // Built before SetUp and destroyed after TearDown, so the settings files are removed while
    // this member still exists.
    game_start::SaveDir save;
    // The expected path, worked out here without settings_path so that the tests can check that
    // function against it.
    std::string cfg;

    void SetUp() override {
        reset_game();
        std::string save_path = save_game_path;
        // Keeps everything up to and including the last slash: "/a/b/game.save" gives
        // "/a/b/kelvo.cfg". With no slash, rfind returns npos, adding 1 wraps to 0, and the bare
        // file name remains.
        cfg = save_path.substr(0, save_path.rfind('/') + 1) + "kelvo.cfg";
    }

    void TearDown() override {
        // Not every test creates these files; remove then just returns an error, which is ignored.
        remove(cfg.c_str());
        remove((cfg + ".tmp").c_str());
    }

    void write_file(const std::string& text) {
        FILE* f = fopen(cfg.c_str(), "wb");
        // A failed ASSERT returns from this helper only; the calling test carries on to its own
        // checks.
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    std::string read_file() {
        std::string text;
        FILE* f = fopen(cfg.c_str(), "rb");
        // A marker no test writes, so a missing file can't be taken for an empty one, which reads
        // as "".
        if (!f) return "<missing>";
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
        return text;
    }
};

TEST_F(SettingsFileTest, PathIsBesideTheSaveFile) {
    char path[4096];
    ASSERT_TRUE(settings_path(path, sizeof path));
    EXPECT_EQ(std::string(path), cfg);
    const char* previous = save_game_path;
    // A save path without a folder part must give a bare settings name, relative to the working
    // directory.
    save_game_path = "game.save";
    ASSERT_TRUE(settings_path(path, sizeof path));
    EXPECT_STREQ(path, "kelvo.cfg");
    save_game_path = previous;
    // "kelvo.cfg" alone takes 10 bytes with its terminator, so 8 are too few whatever the folder
    // is.
    EXPECT_FALSE(settings_path(path, 8));
}

TEST_F(SettingsFileTest, RoundTripOfBothLanguages) {
    // English comes twice so that the file is replaced in both directions, not only created.
    for (int32_t language : {STORY_ENGLISH, STORY_RUSSIAN, STORY_ENGLISH}) {
        SCOPED_TRACE(language);
        game.story_language = language;
        ASSERT_TRUE(save_settings());
        EXPECT_EQ(read_file(), language == STORY_ENGLISH ? "story=en\n" : "story=ru\n");
        EXPECT_NE(access(game_start::temp_name(cfg).c_str(), F_OK), 0) << "the temporary file was left behind";
        // Switches to the other language before loading, so the check below passes only if
        // load_settings really brings the value back from the file.
        game.story_language = language == STORY_ENGLISH ? STORY_RUSSIAN : STORY_ENGLISH;
        load_settings();
        EXPECT_EQ(game.story_language, language);
    }
}

TEST_F(SettingsFileTest, MissingOrDamagedFileKeepsTheDefault) {
    struct Case {
        const char* name;
        // Tells a missing file from an empty one, since both have an empty text.
        bool exists;
        std::string text;
        int32_t language;
    } cases[] = {
        {"no file", false, "", STORY_RUSSIAN},
        {"empty file", true, "", STORY_RUSSIAN},
        {"junk", true, std::string("\x7f" "ELF\x02\x01\x01\x00story", 13), STORY_RUSSIAN},
        {"a save image by mistake", true, std::string(3000, '\0'), STORY_RUSSIAN},
        {"cut off inside the value", true, "story=e", STORY_RUSSIAN},
        {"byte-order mark before the setting", true, "\xEF\xBB\xBFstory=en\n", STORY_ENGLISH},
        {"good line after damage", true, std::string("\x01\x02\n##\nstory=en\n", 15), STORY_ENGLISH},
        // Only the first 4 KiB count, and of them only whole lines.
        {"setting past the size limit", true, std::string(SETTINGS_MAX_BYTES, '#') + "\nstory=en\n", STORY_RUSSIAN},
        {"line cut by the size limit", true,
         std::string(SETTINGS_MAX_BYTES - 6, '\n') + "story=en\n", STORY_RUSSIAN},
        {"setting inside the limit of a long file", true, "story=en\n" + std::string(10000, 'x'), STORY_ENGLISH},
        {"file exactly at the limit", true, std::string(SETTINGS_MAX_BYTES - 9, '\n') + "story=en\n",
         STORY_ENGLISH},
    };
    // The limit cases count bytes: after SETTINGS_MAX_BYTES - 6 newlines only "story=" fits and
    // the line is dropped, while after SETTINGS_MAX_BYTES - 9 the whole 9-byte line ends exactly
    // at the limit and counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's file; otherwise a case with exists = false would load it.
        remove(cfg.c_str());
        if (c.exists) write_file(c.text);
        game.story_language = STORY_RUSSIAN;
        load_settings();
        EXPECT_EQ(game.story_language, c.language);
    }
}

TEST_F(SettingsFileTest, AFifoInPlaceOfTheFileDoesNotHoldUpTheStart) {
    ASSERT_EQ(mkfifo(cfg.c_str(), 0600), 0);
    // Empties the stdio buffers before the fork, so the child gets no copy of pending output that
    // it could print a second time.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The load runs in a child because a blocked open would hang the whole test program. _exit
    // ends the child without running destructors or the remaining tests, so the parent's scratch
    // folder stays untouched.
    if (child == 0) {
        game.story_language = STORY_RUSSIAN;
        load_settings(); // opening a FIFO for reading waits for a writer that never comes
        _exit(game.story_language == STORY_RUSSIAN ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs; 100 polls of 50 ms give it about
    // 5 seconds.
    for (int i = 0; i < 100 && done == 0; i++) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) usleep(50000);
    }
    if (done == 0) {
        // A hung child is killed and then reaped by a blocking wait. done stays 0, so the check
        // below still reports the timeout.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_EQ(done, child) << "load_settings returned within 5 seconds";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the default stands";
    remove(cfg.c_str());
}

TEST_F(SettingsFileTest, UnwritableFolderKeepsTheOldFileAndTheGameGoesOn) {
    game.story_language = STORY_ENGLISH;
    // Puts a valid English file in place first, so there is an old version that the failed save
    // must leave intact.
    ASSERT_TRUE(save_settings());
    // A folder named like the temporary file makes the write fail before anything is renamed.
    ASSERT_EQ(mkdir(game_start::temp_name(cfg).c_str(), 0700), 0);
    game.story_language = STORY_RUSSIAN;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_settings());
    std::string err = testing::internal::GetCapturedStderr();
    rmdir(game_start::temp_name(cfg).c_str());
    EXPECT_NE(err.find("Cannot write settings file"), std::string::npos);
    // File and memory now differ on purpose: the file keeps the last successful save, while the
    // running game keeps the language just chosen.
    EXPECT_EQ(read_file(), "story=en\n");
    EXPECT_EQ(game.story_language, STORY_RUSSIAN);
}

}  // namespace

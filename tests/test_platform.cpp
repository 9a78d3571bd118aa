// The operating-system layer's folder calls as the simulator and the Windows game use them: unique
// temporary folders, the player's data folder made with its missing parents, replacing a file that
// exists (what every save after the first does).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "game/platform.h"

namespace {

// True only for an existing folder. A path that is missing and a path that names a plain file both
// give false, so the check after a removal needs no error handling.
bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file that cannot be opened reads as an empty string, and the replacement test relies on this
// when it looks for the temporary file that has moved away.
std::string read_all(const std::string& path) {
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buf[64];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        fclose(f);
    }
    return text;
}

void write_all(const std::string& path, const char* text) {
    FILE* f = fopen(path.c_str(), "wb");
    // A fatal assertion needs a function that returns void. It leaves only this helper, so the
    // calling test carries on after a failed open.
    ASSERT_NE(f, nullptr) << path;
    fputs(text, f);
    fclose(f);
}

// Sets an environment variable for one test and puts the old value back.
class EnvironmentVariable {
public:
    // The name is kept as a pointer, so it must outlive the object; the tests pass string
    // literals. A null value removes the variable for the object's lifetime.
    EnvironmentVariable(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        had_ = old != nullptr;
        // The old value is copied before setenv runs, because the pointer from getenv may not
        // survive a change to the environment.
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Unset and set-but-empty are different states, so had_ decides between putting the text back
    // and removing the variable.
    ~EnvironmentVariable() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

class PlatformFolders : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[4200];
        // A fatal failure here makes gtest skip the test body, so no test runs with an unset root.
        ASSERT_TRUE(make_temp_folder("kelvo-platform-test-", dir, sizeof dir));
        root = dir;
    }
    void TearDown() override {
        int status = std::system(("rm -rf '" + root + "'").c_str());
        (void)status; // a scratch folder left behind under TMPDIR fails nothing
    }
    std::string root;
};

TEST_F(PlatformFolders, TemporaryFoldersAreNewEmptyAndUnderTmpdir) {
    // Pointing TMPDIR into root keeps the folders made below inside the tree that TearDown
    // deletes, even if the test stops halfway.
    EnvironmentVariable tmpdir("TMPDIR", root.c_str());
    char a[4200], b[4200];
    ASSERT_TRUE(make_temp_folder("kelvo-sim-", a, sizeof a));
    ASSERT_TRUE(make_temp_folder("kelvo-sim-", b, sizeof b));
    EXPECT_NE(std::string(a), std::string(b));
    // rfind with start position 0 can match only at the front, so a result of 0 means that the
    // path starts with this prefix.
    EXPECT_EQ(std::string(a).rfind(root + "/kelvo-sim-", 0), 0u) << a;
    EXPECT_TRUE(is_folder(a));
    EXPECT_TRUE(remove_folder(a));
    EXPECT_FALSE(is_folder(a));
    EXPECT_TRUE(remove_folder(b));

    // Eight bytes cannot even hold the ten characters of the prefix, so this must fail whatever
    // TMPDIR is.
    char tiny[8];
    EXPECT_FALSE(make_temp_folder("kelvo-sim-", tiny, sizeof tiny)) << "a path that does not fit is refused";
}

TEST_F(PlatformFolders, UserDataFolderFollowsXdgDataHomeElseHomeAndMakesMissingParents) {
    struct Case {
        const char* name;
        std::string xdg, home, expected;
    } cases[] = {
        {"XDG_DATA_HOME wins", root + "/xdg/deep", root + "/home1", root + "/xdg/deep/kelvo"},
        {"HOME alone: ~/.local/share/kelvo", "", root + "/home2", root + "/home2/.local/share/kelvo"},
    };
    for (const Case& c : cases) {
        // A row without an xdg value removes the variable, so a setting from the machine running
        // the test cannot leak into the HOME case.
        EnvironmentVariable xdg("XDG_DATA_HOME", c.xdg.empty() ? nullptr : c.xdg.c_str());
        EnvironmentVariable home("HOME", c.home.c_str());
        char out[4200];
        ASSERT_TRUE(user_data_folder(out, sizeof out)) << c.name;
        EXPECT_EQ(std::string(out), c.expected) << c.name;
        EXPECT_TRUE(is_folder(out)) << c.name;
        // The first call has just created the folder, so this one takes the path where nothing is
        // left to create.
        ASSERT_TRUE(user_data_folder(out, sizeof out)) << c.name << ": a folder that exists is fine";
    }
    EnvironmentVariable xdg("XDG_DATA_HOME", nullptr);
    EnvironmentVariable home("HOME", nullptr);
    char out[4200];
    EXPECT_FALSE(user_data_folder(out, sizeof out)) << "neither variable set: no folder";
}

TEST_F(PlatformFolders, ReplaceFileOverwritesAnExistingFileAndFailsWithoutASource) {
    std::string path = root + "/game.save", temp = root + "/game.save.tmp";
    write_all(path, "first save");
    write_all(temp, "second save");
    ASSERT_TRUE(replace_file(temp.c_str(), path.c_str()));
    EXPECT_EQ(read_all(path), "second save");
    EXPECT_EQ(read_all(temp), "") << "the temporary file is gone";
    // The first call moved the source away, so the same arguments now have nothing to move and
    // must fail without touching the target.
    EXPECT_FALSE(replace_file(temp.c_str(), path.c_str()));
    EXPECT_EQ(read_all(path), "second save") << "a failed replacement leaves the file alone";
}

} // namespace

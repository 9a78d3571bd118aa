// The player's settings file "kelvo.cfg" beside the save file: plain key=value lines.
#pragma once

#include <cstddef>
#include <cstdint>

// The language the story slides are told in; Russian unless the player picks English.
enum StoryLanguage : int32_t {
    STORY_RUSSIAN = 0,
    STORY_ENGLISH = 1,
    STORY_LANGUAGE_COUNT = 2,
};

// Everything the settings file holds.
struct Settings {
    int32_t story_language; // StoryLanguage
};

// Largest settings file read; anything past it is ignored.
constexpr size_t SETTINGS_MAX_BYTES = 4096;

// Settings from the text of a settings file, starting from `defaults`: every line "key=value"
// with a known key and a valid value is taken (the last one wins); any other line is ignored.
Settings parse_settings(const char* text, size_t length, Settings defaults);
// The settings as key=value lines into out; the length written, or -1 when out is too small.
int format_settings(const Settings& settings, char* out, size_t size);
// The settings file's path: "kelvo.cfg" in the folder of the save file. False if it does not fit.
bool settings_path(char* out, size_t size);
// Reads the settings file into the game record; a missing or damaged file leaves the defaults.
void load_settings();
// Writes the game record's settings whole to a temporary file and renames it over the old one.
// False (with a message on standard error) when the file could not be written; the game goes on.
bool save_settings();

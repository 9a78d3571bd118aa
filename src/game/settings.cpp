// The settings file "kelvo.cfg": read at start-up, written whole when the player changes a setting.
// Unknown keys, bad values and lines that are not key=value are skipped, so an old, newer or
// damaged file never stops the game.
#include "game/settings.h"

#include <cstdio>
#include <cstring>

#include "game/game.h"
#include "game/platform.h"
#include "game/save.h"

static const char* const SETTINGS_FILE = "kelvo.cfg";

// Story language values as written in the file, indexed by StoryLanguage.
static const char* const story_language_values[STORY_LANGUAGE_COUNT] = {"ru", "en"};

// True when [s, s + n) holds exactly the text `word`.
static bool span_is(const char* s, size_t n, const char* word) { return strlen(word) == n && memcmp(s, word, n) == 0; }

// Narrows [*s, *s + *n) past spaces, tabs and a carriage return at either end.
static void trim(const char** s, size_t* n) {
    while (*n > 0 && (**s == ' ' || **s == '\t')) {
        (*s)++;
        (*n)--;
    }
    while (*n > 0 && ((*s)[*n - 1] == ' ' || (*s)[*n - 1] == '\t' || (*s)[*n - 1] == '\r')) (*n)--;
}

// Applies one line to the settings when it is a known key with a valid value.
static void apply_line(const char* line, size_t n, Settings& settings) {
    const char* eq = (const char*)memchr(line, '=', n);
    if (!eq) return;
    const char* key = line;
    size_t key_n = (size_t)(eq - line);
    const char* value = eq + 1;
    size_t value_n = n - key_n - 1;
    trim(&key, &key_n);
    trim(&value, &value_n);
    if (span_is(key, key_n, "story")) {
        for (int i = 0; i < STORY_LANGUAGE_COUNT; i++)
            if (span_is(value, value_n, story_language_values[i])) settings.story_language = i;
    }
}

Settings parse_settings(const char* text, size_t length, Settings defaults) {
    Settings settings = defaults;
    size_t start = 0;
    // A UTF-8 byte-order mark, as some editors write, is not part of the first line.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) start = 3;
    while (start < length) {
        const char* nl = (const char*)memchr(text + start, '\n', length - start);
        size_t end = nl ? (size_t)(nl - text) : length;
        // A line with a NUL byte in it is damaged: skipped whole.
        if (!memchr(text + start, '\0', end - start)) apply_line(text + start, end - start, settings);
        start = end + 1;
    }
    return settings;
}

int format_settings(const Settings& settings, char* out, size_t size) {
    int32_t lang = settings.story_language;
    if (lang < 0 || lang >= STORY_LANGUAGE_COUNT) lang = STORY_RUSSIAN;
    int n = snprintf(out, size, "story=%s\n", story_language_values[lang]);
    return n >= 0 && (size_t)n < size ? n : -1;
}

bool settings_path(char* out, size_t size) {
    const char* slash = strrchr(save_game_path, '/');
    int dir_n = slash ? (int)(slash - save_game_path + 1) : 0;
    int n = snprintf(out, size, "%.*s%s", dir_n, save_game_path, SETTINGS_FILE);
    return n >= 0 && (size_t)n < size;
}

void load_settings() {
    char path[4096];
    // Only a regular file is opened: a FIFO or a device in its place would block the start.
    if (!settings_path(path, sizeof path) || !is_regular_file(path)) return;
    FILE* f = fopen(path, "rb");
    if (!f) return; // no settings yet: the defaults stand
    static char text[SETTINGS_MAX_BYTES];
    size_t n = fread(text, 1, sizeof text, f);
    bool whole = n < sizeof text || fgetc(f) == EOF;
    fclose(f);
    // An oversized file is read up to its last whole line within the limit.
    if (!whole) {
        const char* last_nl = nullptr;
        for (size_t i = 0; i < n; i++)
            if (text[i] == '\n') last_nl = text + i;
        n = last_nl ? (size_t)(last_nl - text) : 0;
    }
    Settings settings = parse_settings(text, n, Settings{game.story_language});
    game.story_language = settings.story_language;
}

bool save_settings() {
    char path[4096], text[256];
    int n = format_settings(Settings{game.story_language}, text, sizeof text);
    bool ok = n > 0 && settings_path(path, sizeof path) && write_file_whole(path, text, (size_t)n);
    if (!ok) fputs("Cannot write settings file\n", stderr);
    return ok;
}

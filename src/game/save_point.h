// Files written whole and the save point's commit: the save file and its side files land together or
// not at all. The scheme is described at the top of save_point.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// The steps of writing one file whole, in their order; the test seam names them.
enum FileStep : int32_t {
    STEP_OPEN = 0,     // creating the temporary file
    STEP_WRITE = 1,    // writing and flushing its bytes
    STEP_SYNC = 2,     // fsync of the temporary file
    STEP_CLOSE = 3,
    STEP_RENAME = 4,   // renaming it over the file, or a ".next" file over its side file
    STEP_SYNC_FOLDER = 5,
    FILE_STEP_COUNT = 6,
};

enum {
    MAX_SIDE_FILES = 4,     // side files one save point can carry
    FILE_PATH_SIZE = 4096,
};

// One side file of a save point: where it goes and its whole content.
struct SaveSideFile {
    const char* path;
    const void* bytes;
    size_t size;
};

// The first failed step of the last write or commit: its step, the system's error number and the
// file it concerned. `failed` is false when everything went through.
struct FileFailure {
    bool failed;
    FileStep step;
    int error;
    char path[FILE_PATH_SIZE + 64];  // with a temporary file's suffix
};

// Test seam: when set, called before every step of a file write, rename or folder flush with the
// file it concerns; a result other than 0 makes the step fail as if the system had reported that
// error number (errno). Null in the game.
extern int (*file_step_fails)(FileStep step, const char* path);

// Writes `size` bytes to a temporary file beside `path` with a name unique to this process, flushes
// them to the disk and renames the file over `path`, then flushes the folder. A failure before the
// rename leaves the previous file as it was (the temporary file is removed). False when the file is
// not in place; last_file_failure() then says why. A failed folder flush after the rename is
// recorded there too but leaves the new file in place (true).
bool write_file_whole(const char* path, const void* bytes, size_t size);

// Commits a save point: `nsides` side files and the save file `save_path` with its `save_size`
// bytes, so that after a crash at any moment the next start (recover_save_point) finds either the
// old save with its old side files or the new save with the new ones. True when the new save is in
// place; false when the old save stands (last_file_failure() says why). A side file left waiting
// by a failed rename is put in place by the next commit or the next start.
bool commit_save_point(const char* save_path, const void* save_bytes, size_t save_size,
                       const SaveSideFile* sides, int nsides);

// Finishes or undoes a commit that a crash or an error interrupted, for the save file at
// `save_path` whose bytes hash to `save_hash` (save_file_hash): the side files of a save that
// landed are put in place, those of a save that never landed are removed.
void recover_save_point(const char* save_path, uint64_t save_hash);

// Moves the save file, its side files and the commit record aside to "<name>.previous" (replacing
// older ones), after finishing an interrupted commit, so that a new campaign's first save keeps the
// old campaign recoverable. False when the save file could not be moved; nothing was lost then.
bool keep_previous_campaign(const char* save_path, const SaveSideFile* sides, int nsides);

// FNV-1a 64 of a byte range: the hash the commit record binds files with.
uint64_t save_file_hash(const void* bytes, size_t size);

// The first failure of the last write_file_whole or commit_save_point.
const FileFailure& last_file_failure();

// Reads a whole file of at most `size` bytes into `out` (a side file); its length, or -1 when it
// cannot be read or is longer.
long read_small_file(const char* path, void* out, size_t size);

// The save file's path with `suffix` for its ".save" ("game.save" -> "game.lineage"); false when it
// does not fit.
bool save_sibling_path(char* out, size_t size, const char* save_path, const char* suffix);

// The path "<folder of save_path><name>" into `out`; false when it does not fit.
bool path_beside_save(char* out, size_t size, const char* save_path, const char* name);

// Removes the temporary files ("<file>.<process number>.tmp") that a game which ended in the middle
// of writing left in the save's folder: those of the save, its side files and the settings whose
// process no longer runs. Returns how many went (one line on standard error says so when any did).
int remove_stale_temp_files(const char* save_path);

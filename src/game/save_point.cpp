// Files written whole and the save point's commit.
//
// Every file the game writes is written whole: a temporary file with a name unique to the process
// ("<file>.<process number>.tmp"), flushed and fsynced, renamed over the file, then the folder
// fsynced so that a power loss keeps the new name.
//
// A save point is one commit of the save file "game.save" and its side files (today the family tree
// "game.lineage"), in four steps:
//   1. every side file is written whole as "<side>.next"; the side file itself is not touched;
//   2. the commit record "game.commit" is written whole: the FNV-1a 64 hash of the new save's bytes
//      and the name and hash of every ".next" file;
//   3. the save file is written whole. Its rename is the commit: before it the old save and the old
//      side files stand, after it the new save, whose side files wait in the ".next" files;
//   4. every "<side>.next" is renamed over "<side>".
// At the next start (a load, or a new campaign's first save) recover_save_point reads the commit
// record: when its save hash is the hash of the save on disk, every ".next" file it lists with the
// same hash is renamed over its side file (the commit is finished); otherwise the ".next" files
// belong to a save that never landed and are removed. A step that fails with an error before step 3
// leaves the old save point whole; a rename of step 4 that fails is retried at the start of the
// next commit, before any ".next" file is written again, and the commit fails if it still cannot be
// done. A new side file joins the commit by being added to the list save_game hands over: its
// format and its checks on load stay its own.
#include "game/save_point.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/platform.h"

int (*file_step_fails)(FileStep step, const char* path) = nullptr;

// The commit record "game.commit" (288 bytes), written whole at step 2.
struct CommitSide {
    char name[48];   // file name in the save's folder, terminated
    uint64_t size;
    uint64_t hash;   // FNV-1a 64 of the file's bytes
};
struct CommitRecord {
    char magic[8];   // "KLVCOMIT"
    int32_t version;
    int32_t nsides;
    uint64_t save_hash;
    uint64_t check;  // FNV-1a 64 of the record with this field zero
    CommitSide sides[MAX_SIDE_FILES];
};
static_assert(sizeof(CommitSide) == 64 && sizeof(CommitRecord) == 32 + 64 * MAX_SIDE_FILES, "commit record size");
static const char COMMIT_MAGIC[8] = {'K', 'L', 'V', 'C', 'O', 'M', 'I', 'T'};
static const int32_t COMMIT_VERSION = 1;

static FileFailure failure;
static CommitRecord record;
// Set when step 4 of the last commit left a ".next" file waiting: the renames still to do.
static bool sides_waiting;
static int nwaiting;
static char waiting_next[MAX_SIDE_FILES][FILE_PATH_SIZE];
static char waiting_path[MAX_SIDE_FILES][FILE_PATH_SIZE];

// --- Steps and their failures -----------------------------------------------------------------------

// True when the test seam makes this step fail; errno then holds the error it chose.
static bool injected(FileStep step, const char* path) {
    int error = file_step_fails ? file_step_fails(step, path) : 0;
    if (error != 0) errno = error;
    return error != 0;
}

// Records the first failure (the step, errno and the file) and returns false. A failure that stopped
// a write replaces an earlier folder flush that did not.
static bool fail(FileStep step, const char* path) {
    if (!failure.failed || (failure.step == STEP_SYNC_FOLDER && step != STEP_SYNC_FOLDER)) {
        failure.failed = true;
        failure.step = step;
        failure.error = errno;
        snprintf(failure.path, sizeof failure.path, "%s", path);
    }
    return false;
}

const FileFailure& last_file_failure() { return failure; }

uint64_t save_file_hash(const void* bytes, size_t size) {
    const uint8_t* data = (const uint8_t*)bytes;
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; i++) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

// `path` with `suffix` appended into `out`; false when it does not fit.
static bool with_suffix(char* out, size_t size, const char* path, const char* suffix) {
    int n = snprintf(out, size, "%s%s", path, suffix);
    return n > 0 && (size_t)n < size;
}

// The file name part of a path.
static const char* file_name(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool path_beside_save(char* out, size_t size, const char* save_path, const char* name) {
    int folder = (int)(file_name(save_path) - save_path);
    int n = snprintf(out, size, "%.*s%s", folder, save_path, name);
    return n > 0 && (size_t)n < size;
}

bool save_sibling_path(char* out, size_t size, const char* save_path, const char* suffix) {
    size_t n = strlen(save_path);
    if (n >= 5 && strcmp(save_path + n - 5, ".save") == 0) n -= 5;
    int written = snprintf(out, size, "%.*s%s", (int)n, save_path, suffix);
    return written > 0 && (size_t)written < size;
}

// Renames `from` over `path` and flushes the folder; the failed step is recorded.
static bool rename_step(const char* from, const char* path) {
    if (injected(STEP_RENAME, path) || !replace_file(from, path)) return fail(STEP_RENAME, path);
    if (injected(STEP_SYNC_FOLDER, path) || !sync_folder_of(path)) fail(STEP_SYNC_FOLDER, path);
    return true;
}

// write_file_whole without clearing the failure record, so a commit keeps its first failure.
static bool write_whole(const char* path, const void* bytes, size_t size) {
    char temp[FILE_PATH_SIZE + 32];
    char suffix[32];
    snprintf(suffix, sizeof suffix, ".%u.tmp", process_number());
    if (!with_suffix(temp, sizeof temp, path, suffix)) {
        errno = ENAMETOOLONG;
        return fail(STEP_OPEN, path);
    }
    FILE* f = injected(STEP_OPEN, temp) ? nullptr : fopen(temp, "wb");
    if (!f) return fail(STEP_OPEN, temp);
    bool ok = true;
    if (injected(STEP_WRITE, temp) || fwrite(bytes, 1, size, f) != size || fflush(f) != 0)
        ok = fail(STEP_WRITE, temp);
    if (ok && (injected(STEP_SYNC, temp) || !sync_file(f))) ok = fail(STEP_SYNC, temp);
    bool close_fails = injected(STEP_CLOSE, temp);
    int close_error = errno;
    bool closed = fclose(f) == 0;
    if (ok && (close_fails || !closed)) {
        if (close_fails) errno = close_error;
        ok = fail(STEP_CLOSE, temp);
    }
    if (ok) ok = rename_step(temp, path);
    if (!ok) remove(temp);
    return ok;
}

bool write_file_whole(const char* path, const void* bytes, size_t size) {
    failure.failed = false;
    return write_whole(path, bytes, size);
}

// --- The commit -------------------------------------------------------------------------------------

// Puts the side files a failed step 4 left waiting in place; false when one still cannot be.
static bool finish_waiting_sides() {
    if (!sides_waiting) return true;
    for (int i = 0; i < nwaiting; i++) {
        if (waiting_next[i][0] == 0) continue;
        if (!rename_step(waiting_next[i], waiting_path[i])) return false;
        waiting_next[i][0] = 0;
    }
    sides_waiting = false;
    return true;
}

bool commit_save_point(const char* save_path, const void* save_bytes, size_t save_size,
                       const SaveSideFile* sides, int nsides) {
    failure.failed = false;
    if (nsides < 0 || nsides > MAX_SIDE_FILES) nsides = nsides < 0 ? 0 : MAX_SIDE_FILES;
    if (!finish_waiting_sides()) return false;

    char next[MAX_SIDE_FILES][FILE_PATH_SIZE];
    memset(&record, 0, sizeof record);
    memcpy(record.magic, COMMIT_MAGIC, sizeof record.magic);
    record.version = COMMIT_VERSION;
    record.nsides = nsides;
    record.save_hash = save_file_hash(save_bytes, save_size);
    for (int i = 0; i < nsides; i++) {
        const SaveSideFile& side = sides[i];
        CommitSide& entry = record.sides[i];
        const char* name = file_name(side.path);
        if (strlen(name) >= sizeof entry.name || !with_suffix(next[i], sizeof next[i], side.path, ".next")) {
            errno = ENAMETOOLONG;
            return fail(STEP_OPEN, side.path);
        }
        snprintf(entry.name, sizeof entry.name, "%s", name);
        entry.size = side.size;
        entry.hash = save_file_hash(side.bytes, side.size);
        // Step 1: the side file's new content waits beside it.
        if (!write_whole(next[i], side.bytes, side.size)) return false;
    }
    record.check = save_file_hash(&record, sizeof record);

    // Step 2: the record that binds the ".next" files to the new save.
    char record_path[FILE_PATH_SIZE];
    if (!save_sibling_path(record_path, sizeof record_path, save_path, ".commit")) {
        errno = ENAMETOOLONG;
        return fail(STEP_OPEN, save_path);
    }
    bool landed = write_whole(record_path, &record, sizeof record) && write_whole(save_path, save_bytes, save_size);
    if (!landed) {
        // Steps 2 or 3 failed: the old save stands with its side files; the waiting files go.
        for (int i = 0; i < nsides; i++) remove(next[i]);
        return false;
    }

    // Step 4: the side files follow the save. A rename that fails is retried by the next commit.
    nwaiting = nsides;
    for (int i = 0; i < nsides; i++) {
        snprintf(waiting_next[i], sizeof waiting_next[i], "%s", next[i]);
        snprintf(waiting_path[i], sizeof waiting_path[i], "%s", sides[i].path);
    }
    sides_waiting = true;
    FileFailure kept = failure; // a failed folder flush after the save's rename
    failure.failed = false;
    finish_waiting_sides();
    if (kept.failed) failure = kept;
    return true;
}

long read_small_file(const char* path, void* out, size_t size) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    size_t got = fread(out, 1, size, f);
    bool whole = !ferror(f) && fgetc(f) == EOF;
    fclose(f);
    return whole ? (long)got : -1;
}

// Hashes a file of any size by pieces; false when it cannot be read.
static bool hash_file(const char* path, uint64_t* hash, uint64_t* size) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    static uint8_t piece[65536];
    uint64_t h = 1469598103934665603ull, n = 0;
    size_t got;
    while ((got = fread(piece, 1, sizeof piece, f)) > 0) {
        for (size_t i = 0; i < got; i++) {
            h ^= piece[i];
            h *= 1099511628211ull;
        }
        n += got;
    }
    bool ok = !ferror(f);
    fclose(f);
    *hash = h;
    *size = n;
    return ok;
}

// Reads and checks the commit record beside the save; false when it is missing or damaged.
static bool read_record(const char* save_path) {
    char record_path[FILE_PATH_SIZE];
    if (!save_sibling_path(record_path, sizeof record_path, save_path, ".commit")) return false;
    if (read_small_file(record_path, &record, sizeof record) != (long)sizeof record) return false;
    uint64_t check = record.check;
    record.check = 0;
    if (memcmp(record.magic, COMMIT_MAGIC, sizeof record.magic) != 0 || record.version != COMMIT_VERSION ||
        record.nsides < 0 || record.nsides > MAX_SIDE_FILES || save_file_hash(&record, sizeof record) != check)
        return false;
    for (int i = 0; i < record.nsides; i++) {
        const char* name = record.sides[i].name;
        // Only plain names in the save's folder: no separator, no way up.
        if (memchr(name, 0, sizeof record.sides[i].name) == nullptr || name[0] == 0 || name[0] == '.' ||
            strchr(name, '/') || strchr(name, '\\'))
            return false;
    }
    return true;
}

void recover_save_point(const char* save_path, uint64_t save_hash) {
    sides_waiting = false;
    if (!read_record(save_path)) return;
    bool landed = record.save_hash == save_hash;
    for (int i = 0; i < record.nsides; i++) {
        const CommitSide& entry = record.sides[i];
        char path[FILE_PATH_SIZE], next[FILE_PATH_SIZE + 8];
        if (!path_beside_save(path, sizeof path, save_path, entry.name) ||
            !with_suffix(next, sizeof next, path, ".next"))
            continue;
        uint64_t hash = 0, size = 0;
        if (!hash_file(next, &hash, &size)) continue; // already in place, or never written
        if (landed && hash == entry.hash && size == entry.size) {
            if (replace_file(next, path)) {
                sync_folder_of(path);
                fprintf(stderr, "Save point finished: %s put in place after an interrupted save\n", path);
            } else {
                fprintf(stderr, "Cannot put %s in place of %s: %s\n", next, path, file_error_words(errno));
            }
        } else {
            remove(next); // written for a save that never landed
        }
    }
}

// Renames `path` to "<path>.previous" when it exists; false when it exists and cannot be moved.
static bool move_aside(const char* path) {
    char previous[FILE_PATH_SIZE + 16];
    if (!with_suffix(previous, sizeof previous, path, ".previous")) return false;
    FILE* f = fopen(path, "rb");
    if (!f) return true;
    fclose(f);
    if (!replace_file(path, previous)) return false;
    sync_folder_of(previous);
    return true;
}

bool keep_previous_campaign(const char* save_path, const SaveSideFile* sides, int nsides) {
    uint64_t hash = 0, size = 0;
    if (!hash_file(save_path, &hash, &size)) return true; // no save: nothing to keep
    recover_save_point(save_path, hash);
    // The side files go first: a crash before the save has moved leaves the save in its place.
    for (int i = 0; i < nsides && i < MAX_SIDE_FILES; i++) move_aside(sides[i].path);
    char record_path[FILE_PATH_SIZE];
    if (save_sibling_path(record_path, sizeof record_path, save_path, ".commit")) move_aside(record_path);
    return move_aside(save_path);
}

// --- Temporary files of a process that ended mid-write ---------------------------------------------

// A folder scan for remove_stale_temp_files: where, which names are the game's, how many went.
struct StaleScan {
    char folder[FILE_PATH_SIZE];
    char stem[64]; // the save file's name up to its first dot, with the dot ("game.")
    int removed;
};

// Removes the file `name` of the scanned folder when it is "<file>.<process number>.tmp" of one
// of the game's files and no process with that number runs (this one's own are never stale).
static void remove_if_stale(const char* name, void* context) {
    StaleScan& scan = *(StaleScan*)context;
    size_t n = strlen(name);
    if (n < 6 || strcmp(name + n - 4, ".tmp") != 0) return;
    size_t end = n - 4, start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') start--;
    if (start == end || end - start > 9 || start < 2 || name[start - 1] != '.') return;
    if (strncmp(name, scan.stem, strlen(scan.stem)) != 0 && strncmp(name, "kelvo.cfg.", 10) != 0) return;
    unsigned pid = (unsigned)strtoul(name + start, nullptr, 10);
    if (pid == process_number() || process_running(pid)) return;
    char path[FILE_PATH_SIZE + 256];
    if (snprintf(path, sizeof path, "%s/%s", scan.folder, name) >= (int)sizeof path) return;
    if (remove(path) == 0) scan.removed++;
}

int remove_stale_temp_files(const char* save_path) {
    static StaleScan scan; // no room on the stack of a small thread, and one scan at a time
    scan = StaleScan{};
    const char* slash = strrchr(save_path, '/');
    const char* name = slash ? slash + 1 : save_path;
    int folder_length = slash ? (int)(slash - save_path) : 1;
    if (snprintf(scan.folder, sizeof scan.folder, "%.*s", folder_length, slash ? save_path : ".") >=
        (int)sizeof scan.folder)
        return 0;
    if (slash == save_path) snprintf(scan.folder, sizeof scan.folder, "/");
    const char* dot = strchr(name, '.');
    int stem_length = dot ? (int)(dot - name + 1) : (int)strlen(name);
    if (stem_length == 0 || snprintf(scan.stem, sizeof scan.stem, "%.*s", stem_length, name) >= (int)sizeof scan.stem)
        return 0;
    list_folder(scan.folder, remove_if_stale, &scan);
    if (scan.removed > 0)
        fprintf(stderr, "Removed %d temporary file%s that a game which ended mid-save left in %s\n", scan.removed,
                scan.removed == 1 ? "" : "s", scan.folder);
    return scan.removed;
}

// The thin layer over the operating system: the few file and thread calls whose form differs
// between Linux (and the browser's POSIX emulation) and Windows. Every other source stays portable
// and calls these instead of the system directly. No raylib types here: <windows.h> clashes with
// raylib.h, so a Windows implementation of this header must not include raylib.h.
#pragma once

#include <cstdio>

// Flushes the file's written bytes to the disk (fsync). False when the system reports a failure.
bool sync_file(FILE* f);

// Puts the file `from` in place of `path`, replacing an existing file in one step. False on failure,
// and then `path` is untouched.
bool replace_file(const char* from, const char* path);

// Removes the file `path`. True when it is gone afterwards (also when there was none). In the
// browser the page is told, as after replace_file, so that its lasting copy of the folder follows.
bool remove_file(const char* path);

// Flushes the folder that holds `path`, so that a rename into it survives a power loss. Does
// nothing where the system has no such call. False when the system reports a failure.
bool sync_folder_of(const char* path);

// Lowers the calling thread's scheduling priority a little; a failure only costs speed.
void lower_thread_priority();

// The reason for a failed file operation, in words a player reads ("no space left on the disk"),
// from the system's error number (errno).
const char* file_error_words(int error);

// The calling process's number, which makes temporary file names unique between two instances.
unsigned process_number();

// True when a process with the number `pid` is running (or cannot be told apart from one that is:
// a process of another user counts as running).
bool process_running(unsigned pid);

// Calls `each` with the name of every entry of the folder `path` (not "." and ".."), with `context`.
// False when the folder cannot be read.
bool list_folder(const char* path, void (*each)(const char* name, void* context), void* context);

// Takes a lock that lasts as long as the process on the file `path` (created when missing), so that
// a second instance of the game in the same folder is told apart. False when another process holds
// it; true where the system has no such lock (the browser runs one game per page).
bool lock_file(const char* path);

// True when `path` names a regular file (not a folder, a FIFO or a device, whose opening or reading
// could block or never end).
bool is_regular_file(const char* path);

// --- Folders, the null device and binary output: what the tools and the Windows game need ---------

// Makes the folder `path` (its parent must exist). True when it exists afterwards.
bool make_folder(const char* path);

// Removes the empty folder `path`. False on failure.
bool remove_folder(const char* path);

// Makes a new, empty folder with a unique name that starts with `prefix` in the system's temporary
// folder (TMPDIR or /tmp; on Windows TEMP), and writes its path into `out`. False on failure.
bool make_temp_folder(const char* prefix, char* out, size_t size);

// The name of the device that swallows what is written to it ("/dev/null", on Windows "NUL").
const char* null_device();

// Puts an open stream in binary mode, so that "\n" is written as one byte on every system (Windows
// would write "\r\n" in text mode). Files the programs write are opened with "wb" for the same reason.
void set_binary_mode(FILE* f);

// Writes the folder that holds the running program into `out`. False when the system cannot say.
bool program_folder(char* out, size_t size);

// Makes `path` the working directory. False on failure.
bool change_folder(const char* path);

// Writes the player's own data folder for the game into `out` and makes it when it is missing:
// %APPDATA%\Kelvo on Windows, $XDG_DATA_HOME/kelvo (by default ~/.local/share/kelvo) elsewhere.
// The path ends without a separator and uses '/' after the system's own part. False on failure.
bool user_data_folder(char* out, size_t size);

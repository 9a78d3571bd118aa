// The operating-system layer for Windows (the MinGW-w64 build). It includes <windows.h>, whose names
// clash with raylib.h (Rectangle, CloseWindow, ShowCursor), so nothing here may include raylib.h.
#ifdef _WIN32
#include "game/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <direct.h>
#include <fcntl.h>
#include <io.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

bool sync_file(FILE* f) { return _commit(_fileno(f)) == 0; }

// rename() refuses to replace an existing file on Windows, so every save after the first would fail;
// MoveFileEx replaces it, and with write-through returns only when the move is on the disk. A
// failure is also given as errno, as the C library's calls give theirs, for the message shown.
bool remove_file(const char* path) { return remove(path) == 0 || errno == ENOENT; }

bool replace_file(const char* from, const char* path) {
    if (MoveFileExA(from, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    default: errno = EACCES; break;
    }
    return false;
}

// Windows has no way to flush a folder; MOVEFILE_WRITE_THROUGH above already waited for the move.
bool sync_folder_of(const char*) { return true; }

unsigned process_number() { return (unsigned)GetCurrentProcessId(); }

bool process_running(unsigned pid) {
    if (pid == 0) return false;
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, (DWORD)pid);
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER; // no such process; else one we may not open
    bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return running;
}

bool list_folder(const char* path, void (*each)(const char* name, void* context), void* context) {
    char pattern[MAX_PATH + 4];
    if (snprintf(pattern, sizeof pattern, "%s\\*", path) >= (int)sizeof pattern) return false;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern, &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) each(found.cFileName, context);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return true;
}

// The file is opened without sharing and its handle kept until the process ends: a second instance
// cannot open it.
bool lock_file(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return true;
    return GetLastError() != ERROR_SHARING_VIOLATION; // a folder that cannot hold the lock: saving says so
}

bool is_regular_file(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void lower_thread_priority() { (void)SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

// --- Folders, the null device and binary output --------------------------------------------------

bool make_folder(const char* path) {
    if (_mkdir(path) == 0) return true;
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool remove_folder(const char* path) { return _rmdir(path) == 0; }

// The folder is named after the process and a counter, and made with _mkdir, which fails when the
// name is taken: then the next name is tried.
bool make_temp_folder(const char* prefix, char* out, size_t size) {
    char tmp[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof tmp, tmp);
    if (n == 0 || n > MAX_PATH) return false;
    if (tmp[n - 1] == '\\' || tmp[n - 1] == '/') tmp[n - 1] = 0;
    for (unsigned attempt = 0; attempt < 1000; attempt++) {
        int k = snprintf(out, size, "%s\\%s%lu-%u", tmp, prefix, (unsigned long)GetCurrentProcessId(),
                         (unsigned)(GetTickCount() + attempt));
        if (k <= 0 || (size_t)k >= size) return false;
        if (_mkdir(out) == 0) return true;
    }
    return false;
}

const char* null_device() { return "NUL"; }

void set_binary_mode(FILE* f) { (void)_setmode(_fileno(f), _O_BINARY); }

bool program_folder(char* out, size_t size) {
    DWORD n = GetModuleFileNameA(nullptr, out, (DWORD)size);
    if (n == 0 || n >= size) return false;
    char* slash = strrchr(out, '\\');
    if (!slash) return false;
    *slash = 0;
    return true;
}

bool change_folder(const char* path) { return SetCurrentDirectoryA(path) != 0; }

bool user_data_folder(char* out, size_t size) {
    const char* appdata = getenv("APPDATA");
    if (!appdata || !*appdata) return false;
    int n = snprintf(out, size, "%s/Kelvo", appdata);
    return n > 0 && (size_t)n < size && make_folder(out);
}
#endif

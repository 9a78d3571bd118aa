// The operating-system layer for Linux and the browser build (emscripten's POSIX emulation).
#ifndef _WIN32
#include "game/platform.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

bool sync_file(FILE* f) { return fsync(fileno(f)) == 0; }

// The browser's files live in memory: the page copies the save folder into IndexedDB after the
// frame in which a file of it was replaced or removed.
static void tell_page_file_changed(const char* path) {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module.kelvoFileChanged) Module.kelvoFileChanged(UTF8ToString($0));
    }, path);
#else
    (void)path;
#endif
}

bool replace_file(const char* from, const char* path) {
    if (rename(from, path) != 0) return false;
    tell_page_file_changed(path);
    return true;
}

bool remove_file(const char* path) {
    if (remove(path) != 0) return errno == ENOENT;
    tell_page_file_changed(path);
    return true;
}

bool sync_folder_of(const char* path) {
    char folder[4200];
    const char* slash = strrchr(path, '/');
    size_t length = slash ? (size_t)(slash - path) : 0;
    if (length >= sizeof folder) return false;
    if (slash) {
        memcpy(folder, path, length);
        folder[length] = 0;
        if (length == 0) strcpy(folder, "/");
    } else {
        strcpy(folder, ".");
    }
    int fd = open(folder, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool lock_file(const char* path) {
#ifdef __EMSCRIPTEN__
    (void)path;
    return true;
#else
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return true; // a folder that cannot hold the lock cannot hold a save either: saving says so
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true; // kept open, and held, until the process ends
    close(fd);
    return false;
#endif
}

bool is_regular_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

unsigned process_number() { return (unsigned)getpid(); }

bool process_running(unsigned pid) {
    if (pid == 0 || pid > (unsigned)INT_MAX) return false;
    return kill((pid_t)pid, 0) == 0 || errno != ESRCH;
}

bool list_folder(const char* path, void (*each)(const char* name, void* context), void* context) {
    DIR* d = opendir(path);
    if (!d) return false;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) each(e->d_name, context);
    }
    closedir(d);
    return true;
}

void lower_thread_priority() {
#ifdef __linux__
    (void)setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 10);
#endif
}

// --- Folders, the null device and binary output --------------------------------------------------

bool make_folder(const char* path) {
    struct stat st;
    return mkdir(path, 0755) == 0 || (stat(path, &st) == 0 && S_ISDIR(st.st_mode));
}

bool remove_folder(const char* path) { return rmdir(path) == 0; }

bool make_temp_folder(const char* prefix, char* out, size_t size) {
    const char* tmp = getenv("TMPDIR");
    int n = snprintf(out, size, "%s/%sXXXXXX", tmp && *tmp ? tmp : "/tmp", prefix);
    return n > 0 && (size_t)n < size && mkdtemp(out) != nullptr;
}

const char* null_device() { return "/dev/null"; }

void set_binary_mode(FILE*) {}

bool program_folder(char* out, size_t size) {
#ifdef __linux__
    ssize_t n = readlink("/proc/self/exe", out, size);
    if (n <= 0 || (size_t)n >= size) return false;
    out[n] = 0;
    char* slash = strrchr(out, '/');
    if (!slash) return false;
    *slash = 0;
    if (slash == out) strcpy(out, "/");
    return true;
#else
    (void)out;
    (void)size;
    return false;
#endif
}

bool change_folder(const char* path) { return chdir(path) == 0; }

bool user_data_folder(char* out, size_t size) {
    const char* data = getenv("XDG_DATA_HOME");
    const char* home = getenv("HOME");
    int n;
    if (data && *data) n = snprintf(out, size, "%s/kelvo", data);
    else if (home && *home) n = snprintf(out, size, "%s/.local/share/kelvo", home);
    else return false;
    if (n <= 0 || (size_t)n >= size) return false;
    // Makes every missing folder on the way (a new account may have no ~/.local/share yet).
    for (char* p = out + 1; *p; p++) {
        if (*p != '/') continue;
        *p = 0;
        make_folder(out);
        *p = '/';
    }
    return make_folder(out);
}
#endif

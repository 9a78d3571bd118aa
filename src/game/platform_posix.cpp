// The operating-system layer for Linux and the browser build (emscripten's POSIX emulation).
#ifndef _WIN32
#include "game/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

bool sync_file(FILE* f) { return fsync(fileno(f)) == 0; }

bool replace_file(const char* from, const char* path) { return rename(from, path) == 0; }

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

const char* file_error_words(int error) {
    switch (error) {
    case ENOSPC: return "no space left on the disk";
    case EDQUOT: return "the disk quota is used up";
    case EROFS: return "the folder is read-only";
    case EACCES:
    case EPERM: return "no permission to write in the folder";
    case ENOENT: return "the folder does not exist";
    case EIO: return "the disk reported an input/output error";
    case ENAMETOOLONG: return "the path is too long";
    case EISDIR: return "a folder stands where the file goes";
    case ENOTDIR: return "a file stands where a folder should be";
    default: return strerror(error);
    }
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

void lower_thread_priority() {
#ifdef __linux__
    (void)setpriority(PRIO_PROCESS, (id_t)syscall(SYS_gettid), 10);
#endif
}
#endif
